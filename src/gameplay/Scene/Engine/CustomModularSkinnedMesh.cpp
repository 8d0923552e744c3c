/*
 * Forwards bone re-binding from a mesh to its skinning techniques. The modular calls first resolve
 * a category to the skinned mesh in its slot, then use the plain mesh calls. Map and unmap take
 * the same route, so an unmap reaches the same techniques as long as the slot's module has not
 * changed.
 */
#include "Scene/Engine/CustomModularSkinnedMesh.h"

#include "lumora/collada/mesh/CModularSkinnedMesh.h"
#include "lumora/collada/mesh/CSkinnedMesh.h"

using namespace lumora;

namespace {

collada::CSkinnedMesh* ModuleMesh(collada::CModularSkinnedMesh& mesh, int module)
{
    // The range is checked before the slot is queried, and -1 marks an empty slot. The callers
    // treat null as nothing to do.
    if (module < 0 || module >= mesh.getCategoryCount() || mesh.getCurrentModuleId(module) == -1)
        return nullptr;
    return dynamic_cast<collada::CSkinnedMesh*>(mesh.getModule(module).get());
}

} // namespace

void CustomSkinnedMesh::MapBone(collada::ISkinnedMesh& mesh, char const** from, char const** to, int count)
{
    auto* skinned = dynamic_cast<collada::CSkinnedMesh*>(&mesh);
    if (!skinned || !from || !to || count <= 0)
        return;
    // Either technique may be absent, so each pointer is tested before the call.
    for (collada::detail::ISkinTechnique* technique : {skinned->getSoftwareTechnique(), skinned->getHardwareTechnique()})
        if (technique)
            technique->MapBone(from, to, count);
}

void CustomSkinnedMesh::UnmapBone(collada::ISkinnedMesh& mesh)
{
    auto* skinned = dynamic_cast<collada::CSkinnedMesh*>(&mesh);
    if (!skinned)
        return;
    for (collada::detail::ISkinTechnique* technique : {skinned->getSoftwareTechnique(), skinned->getHardwareTechnique()})
        if (technique)
            technique->UnmapBone();
}

void CustomModularSkinnedMesh::MapBone(collada::CModularSkinnedMesh& mesh, int module, char const** from,
                                       char const** to, int count)
{
    if (collada::CSkinnedMesh* skinned = ModuleMesh(mesh, module))
        CustomSkinnedMesh::MapBone(*skinned, from, to, count);
}

void CustomModularSkinnedMesh::UnmapBone(collada::CModularSkinnedMesh& mesh, int module)
{
    if (collada::CSkinnedMesh* skinned = ModuleMesh(mesh, module))
        CustomSkinnedMesh::UnmapBone(*skinned);
}
