#pragma once
// Bends chains of skeleton bones so that each chain's tip reaches its target, after the
// animation has posed the skeleton in the frame (cyclic coordinate descent, or a direct
// three-bone arm). All chains live in one bone array: a chain of N bones is N + 1 consecutive
// entries, tip first, its last entry the unturned base that anchors it; sibling bones that
// follow a bone's rotation lie further on, linked from it. Solving allocates nothing. The
// scene manager runs it once per frame it is registered in; it cannot be cloned.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/quaternion.h"
#include "lumora/memory/LumoraAllocator.h"
#include "lumora/scene/animator/CIKSolver.h"
#include "lumora/scene/animator/ISceneNodeAnimator.h"

#include <list>
#include <numbers>
#include <vector>

namespace lumora::scene {

struct SBoneNode {
    core::matrix4 Transform{core::matrix4::EM4CONST_IDENTITY};
    core::quaternion Rotation;
    boost::intrusive_ptr<ISceneNode> Node;
    core::vector3df MinAngles{-std::numbers::pi_v<float>, -std::numbers::pi_v<float>, -std::numbers::pi_v<float>};
    core::vector3df MaxAngles{std::numbers::pi_v<float>, std::numbers::pi_v<float>, std::numbers::pi_v<float>};
    int NextSibling = -1;
};

class CSceneNodeAnimatorCCDIK : public ISceneNodeAnimator {
public:
    explicit CSceneNodeAnimatorCCDIK(const boost::intrusive_ptr<ISceneNode>& skeletonRoot);

    // A chain of boneCount bones from tip upwards; shorter where the tree ends first.
    boost::intrusive_ptr<CIKSolver> addIKSolver(const boost::intrusive_ptr<ISceneNode>& tip, int boneCount,
                                                E_IK_SOLVER_TYPE type);
    // Angle limits in radians for the first chain bone of that name; nothing when none matches.
    void addDof(const boost::intrusive_ptr<CIKSolver>& solver, const char* boneName, const core::vector3df& minAngles,
                const core::vector3df& maxAngles);
    // The node named siblingName under the bone's parent follows the bone's rotation changes.
    bool addSiblingBone(const boost::intrusive_ptr<CIKSolver>& solver, const char* boneName, const char* siblingName);
    // Breaks the solver-animator reference cycle; the bone entries stay.
    void removeIKSolvers();

    // time: the frame's step in milliseconds. The node is not used.
    void animateNode(ISceneNode* node, float time) override;
    using ISceneNodeAnimator::animateNode;
    boost::intrusive_ptr<ISceneNodeAnimator> clone() const override { return nullptr; }

    const std::vector<SBoneNode, memory::LumoraAllocator<SBoneNode>>& getBones() const { return Bones; }
    const ISceneNode* getSkeletonRoot() const { return SkeletonRoot.get(); }

protected:
    int addRecursiveBones(const boost::intrusive_ptr<ISceneNode>& node, int count);
    void transformBone(int bone, int firstBone, const core::vector3df& axis, float angle);
    void solveCCD(const CIKSolver& solver);
    void solveCustom3BonesArm(const CIKSolver& solver);
    // Entry i's Transform (and its siblings') from entry i + 1's.
    void updateBoneTransform(int i);
    // The bones a solver may touch: its own chain, which must exist in full.
    bool isUsable(const CIKSolver& solver) const;

    std::vector<SBoneNode, memory::LumoraAllocator<SBoneNode>> Bones;
    std::list<boost::intrusive_ptr<CIKSolver>> Solvers;
    boost::intrusive_ptr<ISceneNode> SkeletonRoot;
};

} // namespace lumora::scene
