#include "lumora/collada/CRootSceneNode.h"

#include <utility>

namespace lumora::collada {

CRootSceneNode::~CRootSceneNode()
{
    for (SMaterialInfo& info : Materials)
        if (info.Material)
            info.Material->setRootSceneNode(nullptr);
    Materials.clear();
}

void CRootSceneNode::removeMaterial(const video::CMaterial* material)
{
    for (auto it = Materials.begin(); it != Materials.end(); ++it) {
        if (it->Material.get() != material)
            continue;
        // The entry leaves the list before its reference goes: that release runs the material
        // release rule again, which asks this node once more and must find nothing.
        boost::intrusive_ptr<video::CMaterial> held = std::move(it->Material);
        Materials.erase(it);
        held.reset();
        return;
    }
}

} // namespace lumora::collada
