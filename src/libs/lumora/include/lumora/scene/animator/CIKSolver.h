#pragma once
// One inverse-kinematics chain of a CCD animator: a tip bone and its ancestors, a target (a
// point or a node), a precision, an iteration budget, a largest step angle and a weight that
// blends the solved pose over the animated one, fading in over a time. Made only by
// CSceneNodeAnimatorCCDIK::addIKSolver; the solver and its animator hold each other until
// the animator's removeIKSolvers.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/vector3d.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::scene {

class ISceneNode;
class CSceneNodeAnimatorCCDIK;

enum E_IK_SOLVER_TYPE : int {
    EIKST_CCD = 0,
    // Shoulder, elbow and hand solved directly; the hand takes the target node's orientation.
    EIKST_CUSTOM_3BONES_ARM = 1
};

class CIKSolver : public virtual IReferenceCounted {
public:
    void setStartFromTail(bool fromTail) { StartFromTail = fromTail; }
    void setPrecision(float distance) { PrecisionSQ = distance * distance; }
    void setMaxIterations(int iterations) { MaxIterations = iterations; }
    // Fades the weight to weight over time seconds.
    void setWeight(float weight, float time)
    {
        TargetWeight = weight;
        BlendTimeLeft = BlendTime = time;
    }
    void setMaxAngleSteps(float radians) { MaxAngleStep = radians; }
    void setTarget(const core::vector3df& target);
    void setTarget(const boost::intrusive_ptr<ISceneNode>& node);
    void addDof(const char* boneName, const core::vector3df& minAngles, const core::vector3df& maxAngles);
    bool addSiblingBone(const char* boneName, const char* siblingName);

    int getFirstBone() const { return FirstBone; }
    int getBoneCount() const { return BoneCount; }
    float getWeight() const { return Weight; }
    float getPrecisionSQ() const { return PrecisionSQ; }
    E_IK_SOLVER_TYPE getSolverType() const { return SolverType; }
    const boost::intrusive_ptr<ISceneNode>& getTargetNode() const { return TargetNode; }
    const core::vector3df& getTargetPosition() const { return TargetPosition; }

private:
    friend class CSceneNodeAnimatorCCDIK;
    explicit CIKSolver(CSceneNodeAnimatorCCDIK* animator);

    int FirstBone = -1;
    boost::intrusive_ptr<ISceneNode> TargetNode;
    core::vector3df TargetPosition;
    int BoneCount = 0;
    float PrecisionSQ = 0.0f;
    float Weight = 0.0f;
    float TargetWeight = 0.0f;
    float BlendTimeLeft = 0.0f;
    float BlendTime = 0.0f;
    float MaxAngleStep = 0.0f;
    int MaxIterations = 3;
    bool StartFromTail = false;
    boost::intrusive_ptr<CSceneNodeAnimatorCCDIK> Animator;
    E_IK_SOLVER_TYPE SolverType = EIKST_CCD;
};

} // namespace lumora::scene
