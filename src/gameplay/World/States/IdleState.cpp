/*
 * Adds the idle poses to the base tables and picks one by stance: a transition stop comes first,
 * then crouching, then calm, then the alternative or main animation.
 */
#include "World/States/IdleState.h"

void IdleState::ResolveAnims(GameObject& object)
{
    GameObjectState::ResolveAnims(object);
    auto const& names = Data().extraAnims;
    for (int i = 0; i < kPoses && i < static_cast<int>(names.size()); ++i)
        m_poses[i].ResolveAnims(names[static_cast<std::size_t>(i)].c_str(), object);
}

int IdleState::GetAnimId(bool calm, bool crouched, bool altPose, bool transitionStop, bool oneHand) const
{
    auto pick = [oneHand](GameObjectStateAnimId const& table) { return table.GetAnimId(oneHand, false, false, -1); };
    if (transitionStop)
        return pick(m_poses[calm ? kCalmStop : kStop]);
    if (crouched)
        return pick(altPose ? m_poses[kCrouchedAlt] : m_secondary);
    // A calm pose that gives no animation falls through to the standing choice below.
    if (calm) {
        int const id = pick(m_poses[kCalm]);
        if (id >= 0)
            return id;
    }
    return pick(altPose ? m_poses[kAlt] : m_main);
}
