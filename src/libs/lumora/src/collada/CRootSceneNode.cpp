#include "lumora/collada/CRootSceneNode.h"

#include <cstring>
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

video::CMaterial* CRootSceneNode::hasMaterial(const char* id) const
{
    if (id == nullptr)
        return nullptr;
    for (const SMaterialInfo& info : Materials)
        if (info.Material && std::strcmp(info.Material->getName(), id) == 0)
            return info.Material.get();
    return nullptr;
}

void CRootSceneNode::addMaterial(const SMaterial* record, const boost::intrusive_ptr<video::CMaterial>& material)
{
    if (!material)
        return;
    material->setRootSceneNode(this);
    Materials.push_back(SMaterialInfo{record, material});
}

void CRootSceneNode::addURLToResolve(const void* target, std::uint16_t parameter, std::uint32_t element,
                                     const char* url)
{
    URLsToResolve.push_back(SURLToResolve{target, parameter, element, url ? url : ""});
}

} // namespace lumora::collada
