/*
 * Builds the leaves of an animator tree: each makes its engine animator over the given set, and a
 * set player also gets its own looping timeline before it is bound.
 */
#include "Scene/Objects/AnimatorTreeNode.h"

#include "Scene/Objects/CustomAnimators.h"

// Blenders pass depth + 1 to their children, so within a tree only the node made at depth 0 gets
// past this test.
void AnimatorTreeNode::Bind(lumora::collada::ISceneNodeAnimator& animator, lumora::scene::ISceneNode* node, int depth)
{
    if (depth == 0 && node)
        animator.onBind(node);
}

AnimatorTreeNodeSet::AnimatorTreeNodeSet(lumora::scene::ISceneNode* node, SetPtr const& set, int depth)
{
    m_animator = new lumora::collada::CSceneNodeAnimatorSet(set);
    m_animator->setTimelineCtrl(new CustomTimelineController);
    Bind(*m_animator, node, depth);
}

AnimatorTreeNodeSnapShot::AnimatorTreeNodeSnapShot(lumora::scene::ISceneNode*, SetPtr const& set, int)
{
    // A captured pose has no timeline and is never bound.
    m_animator = new lumora::collada::CSceneNodeAnimatorSnapShot(set);
}
