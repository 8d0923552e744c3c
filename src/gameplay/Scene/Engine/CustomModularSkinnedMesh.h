#pragma once
// Re-binding of a character's modules to other bones (a severed limb collapsing onto its stump)
// and back, over the engine's modular and plain skinned meshes: the game's views add no data,
// they forward to the meshes' skinning techniques (the software one re-binds, the hardware one
// ignores it).
namespace lumora::collada {
class CModularSkinnedMesh;
class ISkinnedMesh;
} // namespace lumora::collada

class CustomSkinnedMesh {
public:
    // Bones named from[k] follow the nodes named to[k] until UnmapBone.
    static void MapBone(lumora::collada::ISkinnedMesh& mesh, char const** from, char const** to, int count);
    static void UnmapBone(lumora::collada::ISkinnedMesh& mesh);
};

class CustomModularSkinnedMesh {
public:
    // Nothing for a category whose slot holds no module.
    static void MapBone(lumora::collada::CModularSkinnedMesh& mesh, int module, char const** from, char const** to,
                        int count);
    static void UnmapBone(lumora::collada::CModularSkinnedMesh& mesh, int module);
};
