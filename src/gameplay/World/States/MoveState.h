#pragma once
// A moving state: forward (the main table), backward and the two side animations, and, when the
// record asks for them, eight blended mixes of a forward or backward animation with a side one
// (plain and one-hand, for the four quarters of the direction).
#include "World/States/GameObjectState.h"

#include <lumora/core/vector3d.h>

class MoveState : public GameObjectState {
public:
    enum Table { kBackward, kSideMinusX, kSidePlusX, kTables };
    static constexpr int kBlended = 8;

    using GameObjectState::GameObjectState;
    void ResolveAnims(GameObject& object) override;
    bool HasBlendedAnims() const { return m_blended[0] != -1; }
    int GetAnimFromDir(lumora::core::vector3df const& dir, bool oneHand, float& speed, float& forwardWeight,
                       float& sideWeight) const;

    GameObjectStateAnimId m_tables[kTables];
    int m_blended[kBlended] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
