#pragma once
// A camera of a scene database: the engine's target-tracking camera whose projection (field
// of view or magnification, aspect ratio, near and far planes) and up axis are set once from
// the camera record and whose view follows the node's transformation, looking down its local
// negative Z axis. The record stays valid while the database link holds the file.
#include "lumora/collada/construction/IObject.h"
#include "lumora/collada/file/SLight.h"
#include "lumora/scene/camera/CCameraTargetTrackerSceneNode.h"

#include <string>

namespace lumora::collada {

class CCameraSceneNode : public scene::CCameraTargetTrackerSceneNode, public IObject {
public:
    CCameraSceneNode(const CColladaDatabase& database, const SCamera& camera);
    ~CCameraSceneNode() override;

    const char* getUID() const override { return getId(); }
    scene::E_SCENE_NODE_TYPE getType() const override;
    const SCamera& getCameraRecord() const { return *Camera; }
    // "#uid" of the node the camera keeps looking at, bound by the root once the scene is
    // built; none when empty. The camera record itself stores no target.
    const std::string& getTargetURL() const { return TargetURL; }
    void setTargetURL(const char* url) { TargetURL = url ? url : ""; }
    void setTargetNode(const boost::intrusive_ptr<scene::ISceneNode>& node) { TargetNode = node; }

protected:
    const SCamera* Camera;
    std::string TargetURL;
};

} // namespace lumora::collada
