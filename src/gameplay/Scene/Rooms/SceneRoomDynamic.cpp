// The dynamic model's animation by room: every room shares the level's one animator and its
// timeline, and plays only the tracks its filter enables.
#include "Scene/Rooms/SceneRoom.h"

#include "lumora/collada/animation/CAnimationFilter.h"
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/scene/node/ISceneNode.h"

#include <cstring>
#include <string>

namespace {

// "_" and the second "_" piece of a room node's name; empty when the name has none.
std::string RoomTag(char const* name)
{
    // A null or empty name becomes "unnamed", which has no underscore, so the tag comes out empty.
    std::string const n = name != nullptr && *name != '\0' ? name : "unnamed";
    std::size_t const first = n.find('_');
    if (first == std::string::npos)
        return {};
    std::size_t const end = n.find('_', first + 1);
    // For room_12_a, first is 4 and end is 7, so the piece is "12" and the tag "_12". Without a
    // second underscore the rest of the name is taken.
    std::string const piece = n.substr(first + 1, end == std::string::npos ? std::string::npos : end - first - 1);
    return piece.empty() ? std::string() : "_" + piece;
}

} // namespace

void SceneRoom::InitDynamicNodeAnimator(boost::intrusive_ptr<lumora::collada::CSceneNodeAnimatorSet> const& animator)
{
    m_dynamicAnimator = animator;
    // Cleared before the early returns, so a room without an animator or a tag keeps no old filter
    // and AnimateDynamicNode does nothing for it.
    m_dynamicAnimFilter = nullptr;
    if (!animator)
        return;
    std::string const tag = RoomTag(GetNode() ? GetNode()->getName() : nullptr);
    if (tag.empty())
        return;
    boost::intrusive_ptr<lumora::collada::CAnimationFilter> filter =
        new lumora::collada::CAnimationFilter(boost::intrusive_ptr<lumora::collada::ISceneNodeAnimator>(animator));
    // No track is enabled to begin with; the loop then switches on those whose target id contains
    // the tag.
    filter->disableAnimation();
    int const tracks = animator->getTargetCount();
    for (int t = 0; t < tracks; ++t) {
        char const* target = animator->getTargetID(t);
        if (target != nullptr && std::strstr(target, tag.c_str()) != nullptr)
            filter->enableAnimation(t);
    }
    if (!filter->isNull())
        m_dynamicAnimFilter = filter;
}

void SceneRoom::AnimateDynamicNode(lumora::scene::ISceneNode* node, float timeMs)
{
    if (!m_dynamicAnimator || !m_dynamicAnimFilter || node == nullptr)
        return;
    boost::intrusive_ptr<lumora::collada::CAnimationTreeCookie> const cookie = m_dynamicAnimator->getCookie();
    if (!cookie)
        return;
    cookie->setFilter(m_dynamicAnimFilter);
    m_dynamicAnimator->animateNode(node, timeMs);
    // The cookie comes from the shared animator, so a filter left in it would still be set for
    // whoever animates next.
    cookie->setFilter(nullptr);
}
