#include "lumora/collada/node/CBillboardSceneNode.h"

#include "scene/node/SceneNodeMath.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/camera/ICameraSceneNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumora::collada {

namespace {

using core::matrix4;
using core::vector3df;

using scene::normalized;

vector3df rotated(const matrix4& m, vector3df v)
{
    m.rotateVect(v);
    return v;
}

// A matrix whose first three columns are the given vectors.
matrix4 frame(const vector3df& a, const vector3df& b, const vector3df& c)
{
    matrix4 m(matrix4::EM4CONST_IDENTITY);
    m[0] = a.X, m[1] = a.Y, m[2] = a.Z;
    m[4] = b.X, m[5] = b.Y, m[6] = b.Z;
    m[8] = c.X, m[9] = c.Y, m[10] = c.Z;
    m.setDefinitelyIdentityMatrix(false);
    return m;
}

} // namespace

CBillboardSceneNode::CBillboardSceneNode(const CColladaDatabase& database, const SNode* record)
    : CSceneNode(database, record)
{
}

bool CBillboardSceneNode::getParameters(SParameters& out) const
{
    const SNode* record = getNodeRecord();
    const SBillboard* block = record != nullptr ? getDatabase().get(record->Billboard) : nullptr;
    if (block == nullptr)
        return false;
    float f[6];
    std::memcpy(f, &block->Words[2], sizeof(f));
    out.Kind = block->Words[0];
    out.Alignment = block->Words[1];
    out.Facing.set(f[0], f[1], f[2]);
    out.Axis.set(f[3], f[4], f[5]);
    return true;
}

bool CBillboardSceneNode::updateAbsolutePositionInternal()
{
    scene::CSceneManager* manager = getSceneManager();
    const scene::ICameraSceneNode* camera = manager != nullptr ? manager->getActiveCamera().get() : nullptr;
    SParameters p;
    if (camera == nullptr || !getParameters(p))
        return CSceneNode::updateAbsolutePositionInternal();

    // An orphan turns about the origin.
    const matrix4& M = getParent() != nullptr ? getParent()->getAbsoluteTransformation() : core::IdentityMatrix;
    const vector3df P = M.getTranslation();
    const vector3df E = camera->getAbsolutePosition();
    const matrix4& V = camera->getViewMatrix();
    const vector3df up(V[1], V[5], V[9]);
    const vector3df back(V[2], V[6], V[10]);

    const vector3df U = normalized(rotated(M, p.Facing));
    const vector3df W = normalized(rotated(M, p.Axis));
    const vector3df X = normalized(U.crossProduct(W));
    const vector3df Y = normalized(X.crossProduct(U));
    const vector3df D = p.Alignment == 2 ? back : normalized(E - P);

    matrix4 R(matrix4::EM4CONST_NOTHING);
    if (p.Kind == 2) {
        const vector3df F = normalized(W.crossProduct(D.crossProduct(W)));
        const vector3df G = normalized(W.crossProduct(X));
        // Turn the flattened facing G onto the flattened camera direction F about W. atan2 keeps
        // its precision near a half turn, where acos of the cosine loses it; a camera on the axis
        // leaves F zero, which is a quarter turn.
        const float sine = G.crossProduct(F).dotProduct(W);
        const float cosine = F.dotProduct(G);
        const float angle = F.X == 0.0f && F.Y == 0.0f && F.Z == 0.0f ? std::acos(0.0f) : std::atan2(sine, cosine);
        const float s = std::sin(angle / 2.0f);
        scene::setRotationScale(R, core::quaternion(W.X * s, W.Y * s, W.Z * s, std::cos(angle / 2.0f)),
                                vector3df(1.0f, 1.0f, 1.0f));
    } else {
        // The camera frame is built from D and the camera's up in both alignments, so that it
        // has the node frame's handedness and R stays a rotation (taking the view's right axis
        // as is would mirror the children).
        const vector3df R1 = normalized(D.crossProduct(up));
        const vector3df R2 = R1.crossProduct(D);
        matrix4 inverse(matrix4::EM4CONST_NOTHING);
        if (frame(X, Y, U).getInverse(inverse)) {
            R = frame(R1, R2, D) * inverse;
        } else {
            R.makeIdentity();
            for (int i = 0; i < 16; ++i)
                R[i] = 0.0f;
        }
    }
    R[12] = R[13] = R[14] = 0.0f;
    R[15] = 1.0f;
    R.setDefinitelyIdentityMatrix(false);

    matrix4 M0(M);
    M0[12] = M0[13] = M0[14] = 0.0f;
    M0.setDefinitelyIdentityMatrix(false);
    matrix4 T(matrix4::EM4CONST_IDENTITY);
    T.setTranslation(P);
    T.setDefinitelyIdentityMatrix(false);
    AbsoluteTransformation = T * R * M0 * getRelativeTransformation();
    AbsoluteTransformation.setDefinitelyIdentityMatrix(false);
    setFlag(EF_BOX_STALE, true);
    return true;
}

void CBillboardSceneNode::computeBoundingBox()
{
    CSceneNode::computeBoundingBox();
    const float r = std::max(Box.MinEdge.getLength(), Box.MaxEdge.getLength());
    SParameters p;
    const bool axial = getParameters(p) && p.Kind == 2;
    if (axial && p.Axis == vector3df(1, 0, 0)) {
        Box.MinEdge.Y = Box.MinEdge.Z = -r;
        Box.MaxEdge.Y = Box.MaxEdge.Z = r;
    } else if (axial && p.Axis == vector3df(0, 1, 0)) {
        Box.MinEdge.X = Box.MinEdge.Z = -r;
        Box.MaxEdge.X = Box.MaxEdge.Z = r;
    } else if (axial && p.Axis == vector3df(0, 0, 1)) {
        Box.MinEdge.X = Box.MinEdge.Y = -r;
        Box.MaxEdge.X = Box.MaxEdge.Y = r;
    } else {
        Box = core::aabbox3df(-r, -r, -r, r, r, r);
    }
}

const core::aabbox3df& CBillboardSceneNode::getTransformedBoundingBox() const
{
    if (hasFlag(EF_BOX_STALE)) {
        // The parent's transformation: the node's own turns with the camera.
        const matrix4& M = getParent() != nullptr ? getParent()->getAbsoluteTransformation() : core::IdentityMatrix;
        TransformedBoundingBox = scene::transformBox(getBoundingBox(), M);
        Flags &= ~static_cast<std::uint32_t>(EF_BOX_STALE);
    }
    return TransformedBoundingBox;
}

} // namespace lumora::collada
