#pragma once
// The animator tree of an animated 3D object, in one of four shapes: one animation-set player;
// two players blended (mixed); one player blended with a captured pose (transition); or both.
// It keeps handles to the players, blenders and pose inside so that the object can choose
// animations and move weights, switches key interpolation, and compiles a bone filter that
// limits the tree to the tracks of some bones.
#include "Scene/Objects/AnimatorTreeNode.h"

#include <lumora/collada/animation/CAnimationFilter.h>

#include <memory>
#include <string>
#include <vector>

class AnimatorTreeSelector {
public:
    // Bone names are joined with "-" in a work buffer of this size.
    static constexpr int kBoneNameBuffer = 64;

    AnimatorTreeSelector() = default;
    virtual ~AnimatorTreeSelector();
    AnimatorTreeSelector(AnimatorTreeSelector const&) = delete;
    AnimatorTreeSelector& operator=(AnimatorTreeSelector const&) = delete;

    // The tree of the shape for a scene node and its animation set; kept when the shape and the
    // set are the same, rebuilt (old handles gone) otherwise. Every blender starts at weights
    // (1, 0).
    void CreateTrees(lumora::scene::ISceneNode* node, AnimatorTreeNode::SetPtr const& set, bool mixed,
                     bool transition);
    // The same shape again over another set, with the bone filter last compiled (and its
    // switch) applied again.
    void RemakeOver(lumora::scene::ISceneNode* node, AnimatorTreeNode::SetPtr const& set);
    // A false flag leaves its blender's first input alone in effect.
    void SelectTree(bool mixed, bool transition, bool);
    void EnableInterpolation(bool on);
    // A filter enabling the tracks whose target names hold a bone name followed by "-"; in
    // effect once enabled. Names too long for the work buffer enable nothing.
    void CompileFilter(char const* const* boneNames, int count);
    void CompileFilter(char const* boneName) { CompileFilter(&boneName, 1); }
    void EnableFilter(bool on);
    void DestroyTrees();

    // The engine set the players play; null without a tree.
    lumora::collada::CAnimationSet* PlayedSet() const;
    // Whether that set holds the library (a file loaded after the set compiled does not).
    bool HoldsLibrary(int library) const;
    bool IsMixed() const { return m_mixed; }
    bool IsTransition() const { return m_transition; }
    AnimatorTreeNode* Tree() const { return m_tree.get(); }
    lumora::collada::CSceneNodeAnimatorSet* FirstSet() const { return m_firstSet; }
    lumora::collada::CSceneNodeAnimatorSet* SecondSet() const { return m_secondSet; }
    CustomSceneNodeAnimatorBlender* SetBlender() const { return m_setBlender; }
    CustomSceneNodeAnimatorBlender* TransitionBlender() const { return m_transitionBlender; }
    lumora::collada::CSceneNodeAnimatorSnapShot* SnapShot() const { return m_snapShot; }
    lumora::collada::CAnimationFilter* Filter() const { return m_filter.get(); }

private:
    bool m_mixed = false;
    bool m_transition = false;
    std::unique_ptr<AnimatorTreeNode> m_tree;
    boost::intrusive_ptr<lumora::collada::CAnimationFilter> m_filter;
    std::vector<std::string> m_filterBones;  // of the last CompileFilter
    bool m_filterOn = false;
    lumora::collada::CSceneNodeAnimatorSet* m_firstSet = nullptr;
    lumora::collada::CSceneNodeAnimatorSet* m_secondSet = nullptr;
    CustomSceneNodeAnimatorBlender* m_setBlender = nullptr;
    CustomSceneNodeAnimatorBlender* m_transitionBlender = nullptr;
    lumora::collada::CSceneNodeAnimatorSnapShot* m_snapShot = nullptr;
};
