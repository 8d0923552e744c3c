/*
 * Bends chains of scene nodes so that their tips reach for a target. Each chain lies in Bones as a
 * run from the tip up through its ancestors, closed by an anchor entry that its solver does not
 * turn. Per frame, animateNode advances the weights, copies the nodes' transforms and rotations
 * into the entries, lets solveCCD or solveCustom3BonesArm turn those copies through transformBone,
 * and blends the result back into the nodes. Siblings sit outside the run, linked by index, and
 * take the same change as their bone.
 */
#include "lumora/scene/animator/CSceneNodeAnimatorCCDIK.h"

#include "scene/node/SceneNodeMath.h"
#include "lumora/scene/node/ISceneNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumora::scene {

namespace {

using core::matrix4;
using core::quaternion;
using core::vector3df;

// a (x) b: applying the result rotates by b first, then by a.
quaternion mul(const quaternion& a, const quaternion& b)
{
    return quaternion(a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y, a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
                      a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W, a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z);
}

// Undoes the rotation of q when q has unit length: mul(conj(q), q) is then (0, 0, 0, 1).
quaternion conj(const quaternion& q) { return quaternion(-q.X, -q.Y, -q.Z, q.W); }

// The world rotation of a transform.
quaternion worldRotation(const matrix4& m) { return quaternionFromMatrix(m); }

// Rounding can push a cosine to something like 1.0000001, for which acos and asin would return
// NaN.
float clampUnit(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

// The starting axis must not be parallel to v: X is taken when Z is strictly the largest component
// of v, and Z otherwise. For (0, 0, 1) that is X, for (0, 1, 0) it is Z.
vector3df findBestAxisVector(const vector3df& v)
{
    vector3df axis = (std::fabs(v.X) < std::fabs(v.Z) && std::fabs(v.Y) < std::fabs(v.Z)) ? vector3df(1, 0, 0)
                                                                                         : vector3df(0, 0, 1);
    axis -= v * axis.dotProduct(v);
    return normalized(axis);
}

// The angle is never negative; the sense of the turn lies in the axis, about which a positive turn
// carries g1 towards g2.
void findAxisAndAngle(const vector3df& g1, const vector3df& g2, vector3df& axis, float& angle)
{
    axis = g1.crossProduct(g2);
    if (axis.getLength() < 1e-4f) {
        axis = findBestAxisVector(g1);
        // Parallel vectors span no plane, so only the sign of the dot product is left to decide:
        // g1 = (1, 0, 0) and g2 = (-2, 0, 0) give -2, hence half a turn about Z.
        angle = g1.dotProduct(g2) > 0.0f ? 0.0f : std::numbers::pi_v<float>;
        return;
    }
    angle = std::acos(clampUnit(g1.dotProduct(g2) / (g1.getLength() * g2.getLength())));
    axis.normalize();
}

// An Euler angle into (-pi, pi], the way the engine wraps them.
float wrapAngle(double radians)
{
    double degrees = radians * 57.29577951308232;
    // One correction is enough because the callers pass results of asin and atan2, which stay
    // within half a turn. For example -1.5708 becomes 270 degrees, then 4.712, and the subtraction
    // below brings it back to -1.5708.
    if (degrees < 0.0)
        degrees += 360.0;
    float r = static_cast<float>(degrees) * 0.017453292f;
    if (r > 3.1415927f)
        r -= 6.2831855f;
    return r;
}

// Whether the levers are long enough and not yet aligned.
bool turnable(const vector3df& g1, const vector3df& g2)
{
    const float l1 = g1.getLengthSQ();
    const float l2 = g2.getLengthSQ();
    // The lengths are squared, so a lever of 1e-4 or less is turned away. The negated form rejects
    // NaN as well.
    if (!(l1 > 1e-8f) || !(l2 > 1e-8f))
        return false;
    return g1.dotProduct(g2) / (std::sqrt(l1) * std::sqrt(l2)) < 1.0f;
}

// A target node wins over the fixed position, and its position is read at each solve, so a moving
// node is followed.
vector3df targetOf(const CIKSolver& solver)
{
    return solver.getTargetNode() ? solver.getTargetNode()->getAbsolutePosition() : solver.getTargetPosition();
}

// Spherical interpolation from q0 at weight 0 to q1 at weight 1.
quaternion blend(quaternion q0, const quaternion& q1, float weight)
{
    float d = q0.dotProduct(q1);
    if (d < 0.0f) {
        // A quaternion and its negation are the same rotation; flipping q0 makes the blend take
        // the shorter way round.
        q0 = quaternion(-q0.X, -q0.Y, -q0.Z, -q0.W);
        d = -d;
    }
    // Close rotations are mixed linearly and normalized, since the sine used as divisor below goes
    // to zero as they meet.
    if (1.0f - d < 0.05f) {
        quaternion r(q0.X + (q1.X - q0.X) * weight, q0.Y + (q1.Y - q0.Y) * weight, q0.Z + (q1.Z - q0.Z) * weight,
                     q0.W + (q1.W - q0.W) * weight);
        return r.normalize();
    }
    const float theta = std::acos(clampUnit(d));
    const float s = std::sin(theta);
    // Two rotations 90 degrees apart have d = 0.7071 and theta = 0.785; at weight 0.5 both factors
    // are 0.3827 / 0.7071 = 0.541, which keeps the length at one.
    const float a = std::sin(theta * (1.0f - weight)) / s;
    const float b = std::sin(theta * weight) / s;
    return quaternion(q0.X * a + q1.X * b, q0.Y * a + q1.Y * b, q0.Z * a + q1.Z * b, q0.W * a + q1.W * b);
}

} // namespace

CSceneNodeAnimatorCCDIK::CSceneNodeAnimatorCCDIK(const boost::intrusive_ptr<ISceneNode>& skeletonRoot)
    : SkeletonRoot(skeletonRoot)
{
}

// The solver is listed and returned even when the tip is null or the count negative; it then gets
// no chain.
boost::intrusive_ptr<CIKSolver> CSceneNodeAnimatorCCDIK::addIKSolver(const boost::intrusive_ptr<ISceneNode>& tip,
                                                                     int boneCount, E_IK_SOLVER_TYPE type)
{
    boost::intrusive_ptr<CIKSolver> solver(new CIKSolver(this));
    Solvers.push_back(solver);
    solver->SolverType = type;
    solver->BoneCount = boneCount;
    if (!tip || boneCount < 0)
        return solver;
    const std::size_t before = Bones.size();
    solver->FirstBone = addRecursiveBones(tip, boneCount);
    // A tip whose ancestors end early makes a shorter chain; keep the real length so no
    // loop reaches into the next chain's entries.
    solver->BoneCount = static_cast<int>(Bones.size() - before) - 1;
    return solver;
}

// Adds the node and up to count ancestors next to each other and returns the node's index. The
// parent of the bone at i is thus at i + 1, which transformBone and updateBoneTransform rely on.
// The node must not be null.
int CSceneNodeAnimatorCCDIK::addRecursiveBones(const boost::intrusive_ptr<ISceneNode>& node, int count)
{
    SBoneNode bone;
    bone.Node = node;
    Bones.push_back(bone);
    const int index = static_cast<int>(Bones.size()) - 1;
    // Iterative so a deep request cannot exhaust the stack.
    ISceneNode* parent = node->getParent();
    for (int left = count - 1; left >= 0 && parent != nullptr; --left) {
        SBoneNode up;
        up.Node = parent;
        Bones.push_back(up);
        parent = parent->getParent();
    }
    return index;
}

// Limits are in radians and are compared with angles wrapped into (-pi, pi]. The first bone of
// that name in the chain gets them; an unknown name is ignored.
void CSceneNodeAnimatorCCDIK::addDof(const boost::intrusive_ptr<CIKSolver>& solver, const char* boneName,
                                     const vector3df& minAngles, const vector3df& maxAngles)
{
    if (!solver || boneName == nullptr || solver->FirstBone < 0)
        return;
    // Stops short of the anchor, which is not turned and so needs no limits.
    for (int i = solver->FirstBone; i < solver->FirstBone + solver->BoneCount; ++i) {
        SBoneNode& bone = Bones[static_cast<std::size_t>(i)];
        if (std::strcmp(bone.Node->getName(), boneName) == 0) {
            bone.MinAngles = minAngles;
            bone.MaxAngles = maxAngles;
            return;
        }
    }
}

bool CSceneNodeAnimatorCCDIK::addSiblingBone(const boost::intrusive_ptr<CIKSolver>& solver, const char* boneName,
                                             const char* siblingName)
{
    if (!solver || boneName == nullptr || siblingName == nullptr || solver->FirstBone < 0)
        return false;
    for (int i = solver->FirstBone; i < solver->FirstBone + solver->BoneCount; ++i) {
        ISceneNode* node = Bones[static_cast<std::size_t>(i)].Node.get();
        if (std::strcmp(node->getName(), boneName) != 0 || node->getParent() == nullptr)
            continue;
        boost::intrusive_ptr<ISceneNode> sibling = node->getParent()->getSceneNodeFromName(siblingName);
        // A later bone of the same name may still have such a sibling, so the search goes on.
        if (!sibling)
            continue;
        SBoneNode entry;
        entry.Node = sibling;
        // Appended behind the existing entries, so the chain's own run stays unbroken. The links
        // are indices because push_back can move the entries, which would leave pointers dangling.
        Bones.push_back(entry);
        const int added = static_cast<int>(Bones.size()) - 1;
        int last = i;
        // Walks to the end of the list, where a negative index stands for no further sibling, so
        // that siblings added earlier stay linked.
        while (Bones[static_cast<std::size_t>(last)].NextSibling >= 0)
            last = Bones[static_cast<std::size_t>(last)].NextSibling;
        Bones[static_cast<std::size_t>(last)].NextSibling = added;
        return true;
    }
    return false;
}

void CSceneNodeAnimatorCCDIK::removeIKSolvers()
{
    // Callers may still hold a solver; clearing its back pointer keeps its later calls from
    // reaching this animator.
    for (const boost::intrusive_ptr<CIKSolver>& solver : Solvers)
        solver->Animator = nullptr;
    Solvers.clear();
}

bool CSceneNodeAnimatorCCDIK::isUsable(const CIKSolver& solver) const
{
    if (solver.FirstBone < 0 || solver.BoneCount < 1)
        return false;
    // The arm needs shoulder, elbow and hand plus the entry that anchors the shoulder.
    if (solver.SolverType == EIKST_CUSTOM_3BONES_ARM && solver.BoneCount < 3)
        return false;
    // The sum is the index of the anchor, which must exist because the topmost turned bone reads
    // its parent's transform from there.
    return static_cast<std::size_t>(solver.FirstBone + solver.BoneCount) < Bones.size();
}

void CSceneNodeAnimatorCCDIK::animateNode(ISceneNode* /*node*/, float time)
{
    if (Bones.empty() || Solvers.empty())
        return;
    bool anyActive = false;
    for (const boost::intrusive_ptr<CIKSolver>& s : Solvers) {
        // Weights advance for every solver, even when none turns out active. With BlendTime 0.4
        // and as much left, steps of 100 bring a weight from 0 towards 1 as 0.25, 0.625, 0.906 and
        // 1, since each step covers a share of the remaining distance. A BlendTime of zero jumps
        // straight to the target weight.
        s->BlendTimeLeft = std::max(0.0f, s->BlendTimeLeft - time / 1000.0f);
        const float f = s->BlendTime > 0.0f ? 1.0f - s->BlendTimeLeft / s->BlendTime : 1.0f;
        s->Weight += f * (s->TargetWeight - s->Weight);
        anyActive = anyActive || (s->Weight > 0.0f && s->FirstBone >= 0);
    }
    if (!anyActive)
        return;

    for (const boost::intrusive_ptr<CIKSolver>& s : Solvers) {
        if (!(s->Weight > 0.0f) || !isUsable(*s))
            continue;
        const int first = s->FirstBone;
        const int base = first + s->BoneCount;
        // Includes the anchor, whose transform is the parent frame of the topmost bone. The
        // solvers work on these copies, so the nodes keep their rotations until the blend below.
        for (int i = first; i <= base; ++i)
            for (int b = i; b >= 0; b = Bones[static_cast<std::size_t>(b)].NextSibling) {
                SBoneNode& bone = Bones[static_cast<std::size_t>(b)];
                bone.Transform = bone.Node->getAbsoluteTransformation();
                bone.Rotation = bone.Node->getRotation();
            }

        if (s->SolverType == EIKST_CUSTOM_3BONES_ARM)
            solveCustom3BonesArm(*s);
        else
            solveCCD(*s);

        for (int i = first; i < base; ++i)
            for (int b = i; b >= 0; b = Bones[static_cast<std::size_t>(b)].NextSibling) {
                SBoneNode& bone = Bones[static_cast<std::size_t>(b)];
                // Starts from the node's present rotation, so a weight of 1 gives the solved pose
                // and a smaller one only part of the way.
                bone.Node->setRotation(blend(bone.Node->getRotation(), bone.Rotation, s->Weight));
            }
        // Done before the next solver copies its transforms, as its chain may share nodes with
        // this one.
        Bones[static_cast<std::size_t>(base)].Node->updateAbsolutePosition(true);
    }
}

// Cyclic coordinate descent: one bone at a time is turned so that the line from it to the tip
// points at the target, going round the chain until the tip is close enough or the budget is
// spent.
void CSceneNodeAnimatorCCDIK::solveCCD(const CIKSolver& solver)
{
    const int F = solver.FirstBone;
    const int N = solver.BoneCount;
    const float P = solver.PrecisionSQ;
    const vector3df T = targetOf(solver);
    // The tip is at F and the topmost bone at F + N - 1; StartFromTail walks upwards from the tip,
    // otherwise the walk goes down towards it.
    const int j0 = solver.StartFromTail ? F : F + N - 1;
    const int budget = N * std::max(solver.MaxIterations, 0);
    int k = 0;
    int j = j0;
    for (int l = 0;; ++l) {
        // Read anew at each step, because the turn before has moved the tip.
        const vector3df E = Bones[static_cast<std::size_t>(F)].Transform.getTranslation();
        const float t = T.getDistanceFromSQ(E);
        if (t > P) {
            const vector3df J = Bones[static_cast<std::size_t>(j)].Transform.getTranslation();
            const vector3df g1 = E - J;
            const vector3df g2 = T - J;
            if (turnable(g1, g2)) {
                vector3df axis;
                float angle = 0.0f;
                findAxisAndAngle(g1, g2, axis, angle);
                // Limits a single step, which spreads the bend over more bones instead of leaving
                // it to the first ones.
                if (solver.MaxAngleStep > 0.0f && angle > solver.MaxAngleStep)
                    angle = solver.MaxAngleStep;
                transformBone(j, F, axis, angle);
            }
        }
        if (++k == N) {
            k = 0;
            j = j0;
        } else {
            j += solver.StartFromTail ? 1 : -1;
        }
        // Tested after the turn, so 3 bones with MaxIterations 2 take up to seven steps, and
        // MaxIterations 0 still takes one. The distance is the one measured before the turn.
        if (l >= budget || t <= P)
            break;
    }
}

// Turns bone b by angle about a world axis, within its limits, then refreshes the transforms from
// b down to the tip at F. The entry at b + 1 must be the bone's parent.
void CSceneNodeAnimatorCCDIK::transformBone(int b, int F, const vector3df& worldAxis, float angle)
{
    SBoneNode& bone = Bones[static_cast<std::size_t>(b)];
    const SBoneNode& parent = Bones[static_cast<std::size_t>(b) + 1];

    matrix4 R(matrix4::EM4CONST_NOTHING);
    setRotationScale(R, worldRotation(parent.Transform), vector3df(1.0f, 1.0f, 1.0f));
    R.setDefinitelyIdentityMatrix(false);
    matrix4 inverse(matrix4::EM4CONST_NOTHING);
    if (R.getInverse(inverse))
        R = inverse;
    // Bone rotations are relative to the parent, so the world axis is brought into the parent's
    // frame by the inverse of its rotation.
    vector3df a = worldAxis;
    R.rotateVect(a);
    a.normalize();

    const float s = std::sin(angle / 2.0f);
    const quaternion d(a.X * s, a.Y * s, a.Z * s, std::cos(angle / 2.0f));
    // The step turns about an axis of the parent's frame: it applies after the bone's own
    // rotation.
    const quaternion o = bone.Rotation;
    const quaternion n = mul(d, o);

    // Euler angles of the candidate, clamped into the bone's limits.
    const float y = static_cast<float>(-std::asin(clampUnit(2.0f * (n.X * n.Z - n.W * n.Y))));
    const float c = std::cos(y);
    float x = 0.0f;
    float z = 0.0f;
    if (std::fabs(c) > 1e-8f) {
        x = std::atan2((2.0f * n.Y * n.Z + 2.0f * n.W * n.X) / c, (1.0f - 2.0f * n.X * n.X - 2.0f * n.Y * n.Y) / c);
        z = std::atan2((2.0f * n.X * n.Y + 2.0f * n.W * n.Z) / c, (1.0f - 2.0f * n.Y * n.Y - 2.0f * n.Z * n.Z) / c);
    } else {
        z = std::atan2(-(2.0f * n.X * n.Y - 2.0f * n.W * n.Z), 1.0f - 2.0f * n.X * n.X - 2.0f * n.Z * n.Z);
    }
    float e[3] = {wrapAngle(x), wrapAngle(y), wrapAngle(z)};
    const float lo[3] = {bone.MinAngles.X, bone.MinAngles.Y, bone.MinAngles.Z};
    const float hi[3] = {bone.MaxAngles.X, bone.MaxAngles.Y, bone.MaxAngles.Z};
    for (int i = 0; i < 3; ++i) {
        // With a maximum of 0.5, an angle of 0.8 becomes 0.5; angles inside the limits pass
        // unchanged.
        if (e[i] > hi[i])
            e[i] = hi[i];
        else if (e[i] < lo[i])
            e[i] = lo[i];
        // A full turn more is the same rotation: it only flips the sign of the quaternion built
        // below.
        if (e[i] < 0.0f)
            e[i] += 6.2831855f;
    }
    // Leaves before anything is written, so the bone and the transforms below it stay as they
    // were.
    if (e[0] * e[0] + e[1] * e[1] + e[2] * e[2] <= 1e-8f)
        return;

    const float sx = std::sin(e[0] / 2.0f), cx = std::cos(e[0] / 2.0f);
    const float sy = std::sin(e[1] / 2.0f), cy = std::cos(e[1] / 2.0f);
    const float sz = std::sin(e[2] / 2.0f), cz = std::cos(e[2] / 2.0f);
    // Composes X first, then Y, then Z, matching the way the angles were taken out above;
    // unclamped angles therefore give the candidate back, up to its sign.
    quaternion clamped(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                       cx * cy * cz + sx * sy * sz);
    clamped.normalize();
    // The change that carries the old rotation onto the clamped one, in the parent's frame;
    // siblings take the same change.
    const quaternion change = mul(clamped, conj(o));
    for (int i = b; i >= 0; i = Bones[static_cast<std::size_t>(i)].NextSibling) {
        SBoneNode& turned = Bones[static_cast<std::size_t>(i)];
        // For the bone itself this yields the clamped rotation, as conj(o) cancels o. A sibling
        // keeps its own offset from the bone, and its own limits are not consulted.
        turned.Rotation = mul(change, turned.Rotation);
    }
    // Runs from parent to child, since each transform is built on the entry above it, which must
    // be up to date by then.
    for (int i = b; i >= F; --i)
        updateBoneTransform(i);
}

// Rebuilds the world transform of entry i and its siblings from the solved rotation and the node's
// own scale and position. The siblings share the parent at i + 1.
void CSceneNodeAnimatorCCDIK::updateBoneTransform(int i)
{
    const matrix4& parent = Bones[static_cast<std::size_t>(i) + 1].Transform;
    for (int b = i; b >= 0; b = Bones[static_cast<std::size_t>(b)].NextSibling) {
        SBoneNode& bone = Bones[static_cast<std::size_t>(b)];
        matrix4 local(matrix4::EM4CONST_NOTHING);
        setRotationScale(local, bone.Rotation, bone.Node->getScale());
        local.setTranslation(bone.Node->getPosition());
        // The elements were set directly, so the identity mark is cleared; otherwise matrix code
        // could take the shortcut for an identity and skip them.
        local.setDefinitelyIdentityMatrix(false);
        if (parent.getDefinitelyIdentityMatrix())
            bone.Transform = local;
        else
            bone.Transform.setbyproduct(parent, local);
        bone.Transform.setDefinitelyIdentityMatrix(false);
    }
}

// Solves the arm directly in two turns: the elbow is bent until the hand is as far from the
// shoulder as the target is, then the shoulder swings the hand onto the target. F is the hand, F +
// 1 the elbow, F + 2 the shoulder.
void CSceneNodeAnimatorCCDIK::solveCustom3BonesArm(const CIKSolver& solver)
{
    const int F = solver.FirstBone;
    const auto at = [this](int i) -> SBoneNode& { return Bones[static_cast<std::size_t>(i)]; };
    const vector3df T = targetOf(solver);

    if (T.getDistanceFromSQ(at(F).Transform.getTranslation()) > solver.PrecisionSQ) {
        const vector3df shoulder = at(F + 2).Transform.getTranslation();
        const vector3df elbow = at(F + 1).Transform.getTranslation();
        const vector3df hand = at(F).Transform.getTranslation();
        const float D = T.getDistanceFrom(shoulder);
        const vector3df u = shoulder - elbow;
        const vector3df f = hand - elbow;
        const float lu = u.getLength();
        const float lf = f.getLength();
        // A zero-length bone has no elbow angle to set.
        if (lu > 0.0f && lf > 0.0f) {
            // Law of cosines for the angle at the elbow. With both bones of length 1, a target at
            // distance 1 gives a cosine of 0.5 and 60 degrees; at distance 3 the value -3.5 is
            // clamped to -1, which stretches the arm straight towards a target out of reach.
            const float wanted = std::acos(clampUnit((lf * lf + lu * lu - D * D) / (2.0f * lu * lf)));
            const float current = std::acos(clampUnit(u.dotProduct(f) / (lu * lf)));
            // A straight arm has no bending plane of its own: bend it about a perpendicular.
            vector3df axis = u.crossProduct(f);
            axis = axis.getLength() < 1e-4f ? findBestAxisVector(normalized(u)) : normalized(axis);
            // The axis points along u x f, so a positive difference opens the elbow and a negative
            // one closes it.
            transformBone(F + 1, F, axis, wanted - current);
        }
        // The hand is read again because bending the elbow moved it; the shoulder stayed in place,
        // so its earlier position still holds.
        const vector3df g1 = at(F).Transform.getTranslation() - shoulder;
        const vector3df g2 = T - shoulder;
        if (turnable(g1, g2)) {
            vector3df axis;
            float angle = 0.0f;
            findAxisAndAngle(g1, g2, axis, angle);
            transformBone(F + 2, F, axis, angle);
        }
    }
    if (solver.getTargetNode()) {
        // Removing the elbow's world rotation from the target's leaves the local rotation that
        // gives the hand the target's orientation. This happens even when the hand was already
        // close enough, and the hand's angle limits do not apply.
        at(F).Rotation = mul(conj(worldRotation(at(F + 1).Transform)),
                             worldRotation(solver.getTargetNode()->getAbsoluteTransformation()));
        updateBoneTransform(F);
    }
}

} // namespace lumora::scene
