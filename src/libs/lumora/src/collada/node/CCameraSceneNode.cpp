/*
 * Builds a scene camera from a camera record. The up vector comes from the document root, the
 * projection values from the record. The node keeps a pointer to the record, so the record has to
 * outlive it.
 */
#include "lumora/collada/node/CCameraSceneNode.h"

#include "lumora/collada/file/SCollada.h"
#include "vnf/base/FourCC.h"

namespace lumora::collada {

CCameraSceneNode::CCameraSceneNode(const CColladaDatabase& database, const SCamera& camera)
    : scene::CCameraTargetTrackerSceneNode(0, core::vector3df(0.0f, 0.0f, 0.0f), core::vector3df(0.0f, 0.0f, 100.0f),
                                           false),
      collada::IObject(database, database.text(camera.Id)), Camera(&camera)
{
    // With no root, the up vector stays as the base class set it.
    if (const SCollada* root = database.getRoot()) {
        switch (root->UpAxis) {
        case 0: setUpVector(core::vector3df(1.0f, 0.0f, 0.0f)); break;
        case 1: setUpVector(core::vector3df(0.0f, 1.0f, 0.0f)); break;
        case 2: setUpVector(core::vector3df(0.0f, 0.0f, 1.0f)); break;
        default: break; // keeps the camera's default
        }
    }
    // One record field has two uses: it goes to setMAG for an orthogonal camera and to setFOV
    // otherwise.
    if (camera.Projection != 0) {
        Orthogonal = true;
        setMAG(camera.FieldOfView);
    } else {
        setFOV(camera.FieldOfView);
    }
    setAspectRatio(camera.AspectRatio);
    setNearValue(camera.Near);
    setFarValue(camera.Far);
}

CCameraSceneNode::~CCameraSceneNode() { releaseDatabase(); }

scene::E_SCENE_NODE_TYPE CCameraSceneNode::getType() const
{
    return static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daec"));
}

} // namespace lumora::collada
