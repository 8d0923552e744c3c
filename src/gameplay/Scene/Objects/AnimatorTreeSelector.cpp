/*
 * Builds an object's animator tree in the shape asked for and keeps raw handles to its inner
 * parts, which live exactly as long as the tree. Shape changes go through CreateTrees, which tears
 * the old tree down first; SelectTree only moves blender weights on the tree that stands. The bone
 * filter is compiled against the tree's root and hung on that root's cookie, so a new tree needs
 * it compiled again, which RemakeOver does from the remembered bone names.
 */
#include "Scene/Objects/AnimatorTreeSelector.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Sets = AnimatorTreeNodeBlender<AnimatorTreeNodeSet, AnimatorTreeNodeSet>;
using SetAndPose = AnimatorTreeNodeBlender<AnimatorTreeNodeSet, AnimatorTreeNodeSnapShot>;
using SetsAndPose = AnimatorTreeNodeBlender<Sets, AnimatorTreeNodeSnapShot>;

// Only the first input in effect.
void FirstOnly(CustomSceneNodeAnimatorBlender* blender)
{
    if (!blender)
        return;
    blender->setWeight(0, 1.0f);
    blender->setWeight(1, 0.0f);
}

} // namespace

AnimatorTreeSelector::~AnimatorTreeSelector()
{
    DestroyTrees();
}

// The filter comes off first, while the tree and its cookie can still be reached. The handles
// point into the tree and must be nulled with it. The remembered bone names stay.
void AnimatorTreeSelector::DestroyTrees()
{
    EnableFilter(false);
    m_tree.reset();
    m_filter.reset();
    m_firstSet = m_secondSet = nullptr;
    m_setBlender = m_transitionBlender = nullptr;
    m_snapShot = nullptr;
}

void AnimatorTreeSelector::CreateTrees(lumora::scene::ISceneNode* node, AnimatorTreeNode::SetPtr const& set,
                                       bool mixed, bool transition)
{
    // An equal request keeps the running tree, with its weights, handles and filter untouched.
    if (m_tree && m_mixed == mixed && m_transition == transition && PlayedSet() == set.get())
        return;
    DestroyTrees();
    m_mixed = mixed;
    m_transition = transition;
    if (!mixed && !transition) {
        auto tree = std::make_unique<AnimatorTreeNodeSet>(node, set, 0);
        m_firstSet = tree->GetAnimator();
        // Moving the unique_ptr leaves the node where it is, so the handle taken above stays
        // valid.
        m_tree = std::move(tree);
    } else if (mixed && !transition) {
        auto tree = std::make_unique<Sets>(node, set, 0);
        m_firstSet = tree->First().GetAnimator();
        m_secondSet = tree->Second().GetAnimator();
        m_setBlender = tree->GetAnimator();
        m_tree = std::move(tree);
    } else if (!mixed) {
        auto tree = std::make_unique<SetAndPose>(node, set, 0);
        m_firstSet = tree->First().GetAnimator();
        m_snapShot = tree->Second().GetAnimator();
        m_transitionBlender = tree->GetAnimator();
        m_tree = std::move(tree);
    } else {
        // The outer blender is depth 0, the inner one and the pose depth 1, the two players depth
        // 2; only the outer one binds to the scene node.
        auto tree = std::make_unique<SetsAndPose>(node, set, 0);
        m_firstSet = tree->First().First().GetAnimator();
        m_secondSet = tree->First().Second().GetAnimator();
        m_setBlender = tree->First().GetAnimator();
        m_transitionBlender = tree->GetAnimator();
        m_snapShot = tree->Second().GetAnimator();
        m_tree = std::move(tree);
    }
}

// All players of a tree are made over the same set, so the first one answers for both.
lumora::collada::CAnimationSet* AnimatorTreeSelector::PlayedSet() const
{
    return m_firstSet ? m_firstSet->getAnimationSet().get() : nullptr;
}

bool AnimatorTreeSelector::HoldsLibrary(int library) const
{
    lumora::collada::CAnimationSet const* set = PlayedSet();
    return set && library >= 0 && library < set->getLibraryCount();
}

// Nothing is rebuilt: a true flag leaves the weights as they are, and a missing blender is
// skipped.
void AnimatorTreeSelector::SelectTree(bool mixed, bool transition, bool)
{
    m_mixed = mixed;
    m_transition = transition;
    if (!mixed)
        FirstOnly(m_setBlender);
    if (!transition)
        FirstOnly(m_transitionBlender);
}

void AnimatorTreeSelector::EnableInterpolation(bool on)
{
    if (!m_firstSet)
        return;
    auto const mode = on ? lumora::collada::EIM_DEFAULT : lumora::collada::EIM_STEP;
    // The second player is changed only together with the first, so checking the first is enough.
    if (m_firstSet->getInterpolationMode() == mode)
        return;
    m_firstSet->setInterpolationMode(mode);
    if (m_secondSet)
        m_secondSet->setInterpolationMode(mode);
}

void AnimatorTreeSelector::RemakeOver(lumora::scene::ISceneNode* node, AnimatorTreeNode::SetPtr const& set)
{
    // Both are copied before the rebuild: DestroyTrees switches the filter off, and CompileFilter
    // clears m_filterBones before it reads the names it is given, so these must not point into
    // that member.
    std::vector<std::string> const bones = m_filterBones;
    bool const on = m_filterOn;
    // The shape is read from the handles, not from m_mixed and m_transition, because SelectTree
    // can change those flags without changing the tree.
    CreateTrees(node, set, m_secondSet != nullptr, m_snapShot != nullptr);
    if (bones.empty())
        return;
    std::vector<char const*> names;
    for (std::string const& bone : bones)
        names.push_back(bone.c_str());
    CompileFilter(names.data(), static_cast<int>(names.size()));
    EnableFilter(on);
}

void AnimatorTreeSelector::CompileFilter(char const* const* boneNames, int count)
{
    if (!m_tree)
        return;
    m_filterBones.clear();
    for (int b = 0; b < count; ++b)
        if (boneNames[b])
            m_filterBones.emplace_back(boneNames[b]);
    // The old filter must be detached before m_filter is replaced, since EnableFilter removes only
    // the filter m_filter points to. The new one stays off until EnableFilter(true).
    EnableFilter(false);
    boost::intrusive_ptr<lumora::collada::ISceneNodeAnimator> root(m_tree->GetAnimator());
    m_filter = new lumora::collada::CAnimationFilter(root);
    // Starts with every track off, so only matching tracks are switched on below; without a set
    // the filter enables none.
    m_filter->disableAnimation();
    auto& set = root->getAnimationSet();
    if (!set)
        return;
    for (int i = 0; i < set->getTrackCount(); ++i) {
        char const* target = set->getTargetName(i);
        if (!target)
            continue;
        for (int b = 0; b < count; ++b) {
            char key[kBoneNameBuffer];
            // snprintf returns the full length it needed, so a cut key is skipped. A name of 62
            // characters plus "-" gives 63 and fits with its terminator; one of 63 gives 64 and is
            // passed over.
            if (!boneNames[b] || std::snprintf(key, sizeof key, "%s-", boneNames[b]) >= static_cast<int>(sizeof key))
                continue;
            // The key may stand anywhere in the target: "Hand-" is found in "LeftHand-x" but not
            // in "HandTip-x".
            if (std::strstr(target, key))
                m_filter->enableAnimation(i);
        }
    }
}

void AnimatorTreeSelector::EnableFilter(bool on)
{
    // The wish is recorded even when there is no filter, tree or cookie to act on. Switching off
    // clears the cookie only if it still holds this selector's own filter.
    m_filterOn = on;
    if (!m_filter || !m_tree)
        return;
    auto const& cookie = m_tree->GetAnimator()->getCookie();
    if (!cookie)
        return;
    if (on)
        cookie->setFilter(m_filter);
    else if (cookie->getFilter() == m_filter)
        cookie->setFilter(nullptr);
}
