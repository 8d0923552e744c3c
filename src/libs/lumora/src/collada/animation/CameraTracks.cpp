// Camera targets of the property tracks: a scene camera's projection values. Built once the
// scene graph has its camera node.
#include "lumora/collada/animation/PropertyTracks.h"

#if __has_include("lumora/scene/camera/ICameraSceneNode.h")
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/camera/ICameraSceneNode.h"

namespace lumora::collada::animation_track {

namespace {

scene::ICameraSceneNode* camera(void* target)
{
    return static_cast<scene::ICameraSceneNode*>(target);
}

const scene::ICameraSceneNode* camera(const void* target)
{
    return static_cast<const scene::ICameraSceneNode*>(target);
}

} // namespace

void SCameraSceneNodeFovy::set(void* t, const CApplicatorInfo*, const std::array<float, 1>& v) { camera(t)->setFOV(v[0]); }
void SCameraSceneNodeFovy::get(const void* t, std::array<float, 1>& out) { out[0] = camera(t)->getFOV(); }
// Magnification belongs to the scene camera; other cameras have none to animate.
void SCameraSceneNodeMagy::set(void* t, const CApplicatorInfo*, const std::array<float, 1>& v)
{
    if (auto* c = dynamic_cast<scene::CCameraSceneNode*>(camera(t)))
        c->setMAG(v[0]);
}
void SCameraSceneNodeMagy::get(const void* t, std::array<float, 1>& out)
{
    if (const auto* c = dynamic_cast<const scene::CCameraSceneNode*>(camera(t)))
        out[0] = c->getMAG();
}
void SCameraSceneNodeZNear::set(void* t, const CApplicatorInfo*, const std::array<float, 1>& v)
{
    camera(t)->setNearValue(v[0]);
}
void SCameraSceneNodeZNear::get(const void* t, std::array<float, 1>& out) { out[0] = camera(t)->getNearValue(); }
void SCameraSceneNodeZFar::set(void* t, const CApplicatorInfo*, const std::array<float, 1>& v)
{
    camera(t)->setFarValue(v[0]);
}
void SCameraSceneNodeZFar::get(const void* t, std::array<float, 1>& out) { out[0] = camera(t)->getFarValue(); }

} // namespace lumora::collada::animation_track
#endif
