#pragma once
// A light of a scene database: the scene graph's light node whose light description is
// filled once, at construction, from the light record. Everything after that is the scene
// graph light's. The record stays valid while the database link holds the file.
#include "lumora/collada/construction/IObject.h"
#include "lumora/collada/file/SLight.h"
#include "lumora/scene/special/CLightSceneNode.h"

namespace lumora::collada {

class CLightSceneNode : public scene::CLightSceneNode, public IObject {
public:
    CLightSceneNode(const CColladaDatabase& database, const SLight& light);
    ~CLightSceneNode() override;

    const char* getUID() const override { return getId(); }
    const SLight* getLightID() const { return Record; }

protected:
    const SLight* Record;
};

} // namespace lumora::collada
