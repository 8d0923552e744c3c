#pragma once
// An interaction zone for jumping down a ledge: the path-finding tiles under it become jumpable,
// and a character may use it only when its goal lies on another ground level.
#include "World/Zones/InteractionZone.h"

class InteractionZoneJumpDown : public InteractionZone {
public:
    using InteractionZone::InteractionZone;

    void Initialize() override;
    bool CanInteract(GameObject* character) override;
};
