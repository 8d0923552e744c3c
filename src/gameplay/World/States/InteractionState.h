#pragma once
// A state whose main animation the interaction zone or character in charge replaces.
#include "World/States/GameObjectState.h"

class InteractionState : public GameObjectState {
public:
    using GameObjectState::GameObjectState;
    void SetInteractionAnim(GameObjectStateAnimId const& anims) { m_main.SetAnimIds(anims); }
};
