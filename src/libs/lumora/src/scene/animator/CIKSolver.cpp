/*
 * Holds the target of one bone chain and hands bone settings on to the animator that keeps the
 * chain's entries.
 */
#include "lumora/scene/animator/CIKSolver.h"

#include "lumora/scene/animator/CSceneNodeAnimatorCCDIK.h"
#include "lumora/scene/node/ISceneNode.h"

namespace lumora::scene {

CIKSolver::CIKSolver(CSceneNodeAnimatorCCDIK* animator) : Animator(animator) {}

void CIKSolver::setTarget(const core::vector3df& target)
{
    TargetPosition = target;
    TargetNode = nullptr;
}

void CIKSolver::setTarget(const boost::intrusive_ptr<ISceneNode>& node)
{
    // With a null node the target becomes the origin, because the position is reset as well.
    TargetNode = node;
    TargetPosition.set(0.0f, 0.0f, 0.0f);
}

void CIKSolver::addDof(const char* boneName, const core::vector3df& minAngles, const core::vector3df& maxAngles)
{
    // Animator is null once removeIKSolvers has run; the call then does nothing.
    if (Animator)
        Animator->addDof(this, boneName, minAngles, maxAngles);
}

bool CIKSolver::addSiblingBone(const char* boneName, const char* siblingName)
{
    return Animator && Animator->addSiblingBone(this, boneName, siblingName);
}

} // namespace lumora::scene
