#pragma once
// A standing state with its poses: calm, alternative, crouched alternative and the two
// transition stops, picked by the object's stance.
#include "World/States/GameObjectState.h"

class IdleState : public GameObjectState {
public:
    enum Pose { kCalm, kCrouchedAlt, kAlt, kCalmStop, kStop, kPoses };

    using GameObjectState::GameObjectState;
    void ResolveAnims(GameObject& object) override;
    int GetAnimId(bool calm, bool crouched, bool altPose, bool transitionStop, bool oneHand) const;

    GameObjectStateAnimId m_poses[kPoses];
};
