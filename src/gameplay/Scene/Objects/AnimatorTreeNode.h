#pragma once
// The nodes of an object's animator tree: animation-set players and a captured pose at the
// leaves, two-input blenders above them. Each node owns its engine animator; a blender owns its
// two children. Only the root (depth 0) binds its animator to the scene node.
#include <lumora/collada/animation/CAnimationSet.h>
#include <lumora/collada/animation/CSceneNodeAnimatorBlender.h>
#include <lumora/collada/animation/CSceneNodeAnimatorSet.h>
#include <lumora/collada/animation/CSceneNodeAnimatorSnapShot.h>

#include <boost/intrusive_ptr.hpp>

#include <memory>

namespace lumora::scene {
class ISceneNode;
}

class CustomSceneNodeAnimatorBlender : public lumora::collada::CSceneNodeAnimatorBlender {};

class AnimatorTreeNode {
public:
    using SetPtr = boost::intrusive_ptr<lumora::collada::CAnimationSet>;
    AnimatorTreeNode() = default;
    virtual ~AnimatorTreeNode() = default;
    AnimatorTreeNode(AnimatorTreeNode const&) = delete;
    AnimatorTreeNode& operator=(AnimatorTreeNode const&) = delete;
    virtual lumora::collada::ISceneNodeAnimator* GetAnimator() const = 0;

protected:
    // The root's animator is bound to the scene node.
    static void Bind(lumora::collada::ISceneNodeAnimator& animator, lumora::scene::ISceneNode* node, int depth);
};

template <class Animator>
class TypedAnimatorTreeNode : public AnimatorTreeNode {
public:
    Animator* GetAnimator() const override { return m_animator.get(); }

protected:
    boost::intrusive_ptr<Animator> m_animator;
};

class AnimatorTreeNodeSet : public TypedAnimatorTreeNode<lumora::collada::CSceneNodeAnimatorSet> {
public:
    AnimatorTreeNodeSet(lumora::scene::ISceneNode* node, SetPtr const& set, int depth);
};

class AnimatorTreeNodeSnapShot : public TypedAnimatorTreeNode<lumora::collada::CSceneNodeAnimatorSnapShot> {
public:
    AnimatorTreeNodeSnapShot(lumora::scene::ISceneNode* node, SetPtr const& set, int depth);
};

template <class A, class B>
class AnimatorTreeNodeBlender : public TypedAnimatorTreeNode<CustomSceneNodeAnimatorBlender> {
public:
    AnimatorTreeNodeBlender(lumora::scene::ISceneNode* node, SetPtr const& set, int depth)
        : m_first(std::make_unique<A>(node, set, depth + 1)), m_second(std::make_unique<B>(node, set, depth + 1))
    {
        m_animator = new CustomSceneNodeAnimatorBlender;
        m_animator->addAnimator(m_first->GetAnimator());
        m_animator->addAnimator(m_second->GetAnimator());
        m_animator->compile();
        m_animator->setWeight(0, 1.0f);
        m_animator->setWeight(1, 0.0f);
        Bind(*m_animator, node, depth);
    }
    ~AnimatorTreeNodeBlender() override
    {
        m_first.reset();
        m_second.reset();
    }
    A& First() const { return *m_first; }
    B& Second() const { return *m_second; }

private:
    std::unique_ptr<A> m_first;
    std::unique_ptr<B> m_second;
};
