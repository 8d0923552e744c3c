/*
 * Copies position, rotation and scale between plain float arrays and a scene node. The node
 * helpers cast the untyped target without a check, and a cast from void does not adjust the
 * address, so callers must pass a pointer that was an ISceneNode pointer before it became untyped.
 */
#include "lumora/collada/animation/SceneNodeTracks.h"

#include "lumora/scene/node/ISceneNode.h"

namespace lumora::collada::animation_track {

namespace {

scene::ISceneNode* node(void* target)
{
    return static_cast<scene::ISceneNode*>(target);
}

const scene::ISceneNode* node(const void* target)
{
    return static_cast<const scene::ISceneNode*>(target);
}

} // namespace

void SSceneNodePosition::set(void* target, const CApplicatorInfo*, const std::array<float, 3>& v)
{
    node(target)->setPosition(core::vector3df(v[0], v[1], v[2]));
}

void SSceneNodePosition::get(const void* target, std::array<float, 3>& out)
{
    const core::vector3df& p = node(target)->getPosition();
    out = {p.X, p.Y, p.Z};
}

void SSceneNodeRotation::set(void* target, const CApplicatorInfo*, const std::array<float, 4>& v)
{
    // Components are passed on in array order, which is the order get fills: X, Y, Z, W.
    node(target)->setRotation(core::quaternion(v[0], v[1], v[2], v[3]));
}

void SSceneNodeRotation::get(const void* target, std::array<float, 4>& out)
{
    const core::quaternion& q = node(target)->getRotation();
    out = {q.X, q.Y, q.Z, q.W};
}

void SSceneNodeScale::set(void* target, const CApplicatorInfo*, const std::array<float, 3>& v)
{
    node(target)->setScale(core::vector3df(v[0], v[1], v[2]));
}

void SSceneNodeScale::get(const void* target, std::array<float, 3>& out)
{
    const core::vector3df& s = node(target)->getScale();
    out = {s.X, s.Y, s.Z};
}

} // namespace lumora::collada::animation_track
