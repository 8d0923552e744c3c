#pragma once
// A modular skinned mesh in the scene graph: a skinned mesh node that offers the mesh's module
// catalogue and selection, saves the selection as one enumeration attribute per category, and,
// when compiled into a batch, reserves one segment per category and material, big enough for
// the category's largest module, so that any module selected later draws through the batch.
#include "lumora/collada/mesh/CModularSkinnedMesh.h"
#include "lumora/collada/node/CSkinnedMeshSceneNode.h"

namespace lumora::collada {

class CModularSkinnedMeshSceneNode : public CSkinnedMeshSceneNode {
public:
    static constexpr scene::E_SCENE_NODE_TYPE Type = static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daeM"));
    // The literal that names no module in a saved selection.
    static constexpr const char* NotUsed = "not used (-1)";

    CModularSkinnedMeshSceneNode(const boost::intrusive_ptr<CModularSkinnedMesh>& mesh, const SNode* node = nullptr,
                                 int id = 0, const core::vector3df& position = core::vector3df(0.0f, 0.0f, 0.0f),
                                 const core::quaternion& rotation = core::quaternion(),
                                 const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));

    CModularSkinnedMesh& getModularMesh() const { return *Modular; }
    int getCategoryCount() const { return Modular->getCategoryCount(); }
    const char* getCategoryName(int c) const { return Modular->getCategoryName(c); }
    int getCategoryId(const char* name) const { return Modular->getCategoryId(name); }
    int getCategoryModuleCount(int c) const { return Modular->getCategoryModuleCount(c); }
    const char* getModuleName(int c, int m) const { return Modular->getModuleName(c, m); }
    int getModuleId(const char* name) const { return Modular->getModuleId(name); }
    int getCurrentModuleId(int c) const { return Modular->getCurrentModuleId(c); }
    const char* getCurrentModuleName(int c) const { return Modular->getCurrentModuleName(c); }
    void setCategoryModule(int c, int m, bool update) { Modular->setCategoryModule(c, m, update); }
    void setCategoryModule(const char* category, const char* module, bool update)
    {
        Modular->setCategoryModule(category, module, update);
    }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;
    bool onRegisterSceneNodeCompile(const void* context) override;
    void renderCompile(void* renderData) override;
    scene::E_SCENE_NODE_TYPE getType() const override { return Type; }

private:
    CModularSkinnedMesh* Modular;
};

} // namespace lumora::collada
