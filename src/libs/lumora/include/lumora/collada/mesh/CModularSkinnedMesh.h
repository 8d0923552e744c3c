#pragma once
// A character assembled from interchangeable skinned parts. Each category of its instance record
// offers modules (skin controller instances); at most one per category is selected and built as
// a skinned mesh under the same root. The selected modules are drawn as one mesh: a module
// skinned by its shader keeps its own buffer, while processor-skinned buffers whose materials
// are equivalent share one combined buffer, drawn in one call. Their unskinned attributes and
// indices are copied in once per rebuild; each preparation only re-skins positions, normals,
// tangents and binormals straight into the combined buffer.
//
// A category may also bind, per material, a buffer of its own (a batch segment reserved by the
// modular node's compile step); a module whose first material is bound is written there
// instead of into the combined buffer.
#include "lumora/collada/file/SCollada.h"
#include "lumora/collada/mesh/CSkinnedMesh.h"
#include "lumora/core/aabbox3d.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace lumora::video {
class IBuffer;
}

namespace lumora::collada {

// The stored catalogue of a modular skin instance.
struct SModularModule {
    std::uint32_t Unused;
    res::Ref<SInstanceController> Instance; // its URL text is the module's name
};
static_assert(sizeof(SModularModule) == 8);

struct SModularCategory {
    res::String Name;
    res::String DefaultModule;
    std::int32_t ModuleCount;
    res::Ref<SModularModule> Modules;
};
static_assert(sizeof(SModularCategory) == 16);

// Whether two materials draw alike: same render states and programs pass by pass, same hash and
// the same parameter values, each at its current technique.
bool areMaterialsEquivalent(const video::CMaterial& a, const video::CMaterial& b);

class CModularSkinnedMesh : public ISkinnedMesh {
public:
    struct SCategory {
        std::int32_t CurrentModule = -1;
        boost::intrusive_ptr<ISkinnedMesh> Module;
        boost::intrusive_ptr<scene::CMeshBuffer> BoundBuffer;
        std::map<const video::CMaterial*, boost::intrusive_ptr<scene::CMeshBuffer>> Bindings;
        // Keeps the bound materials alive while they are keys.
        std::vector<boost::intrusive_ptr<video::CMaterial>> BoundMaterials;
    };

    struct SModularBuffer {
        boost::intrusive_ptr<video::IBuffer> VertexBuffer;
        boost::intrusive_ptr<scene::CMeshBuffer> MeshBuffer;
        boost::intrusive_ptr<video::CMaterial> Material;
        boost::intrusive_ptr<video::CMaterialVertexAttributeMap> AttributeMap;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Entries; // (category, module buffer)
        bool Combined = false;
    };

    // One entry of findBiggestModules: a material and the largest vertex and index counts of the
    // module buffers drawn with an equivalent one.
    using SBiggest = std::pair<boost::intrusive_ptr<video::CMaterial>, std::pair<std::uint32_t, std::uint32_t>>;

    enum E_FLAG : std::uint32_t {
        EF_COMBINED = 0x1,
        EF_BOX_STALE = 0x2,
        EF_REBUILD = 0x4,
        EF_BOUND_BATCHED = 0x8,
        EF_WRITTEN_COMBINED = 0x10,
    };

    // policy 0 sizes the combined storage exactly, any other value lets it only grow. Modules
    // are built with the driver given, else with the driver of the cache's device.
    CModularSkinnedMesh(const CColladaDatabase& database, const SInstanceModularSkin* record, CRootSceneNode* root,
                        int policy, bool sharing, video::IVideoDriver* driver);
    ~CModularSkinnedMesh() override;

    // Catalogue.
    int getCategoryCount() const { return static_cast<int>(Table.size()); }
    const char* getCategoryName(int c) const;
    int getCategoryModuleCount(int c) const;
    const char* getModuleName(int c, int m) const;
    int getCurrentModuleId(int c) const;
    const char* getCurrentModuleName(int c) const;
    int getCategoryId(const char* name) const;
    int getModuleId(const char* name) const;

    // Selection.
    void setCategoryModule(int c, int m, bool update);
    void setCategoryModule(const char* category, const char* module, bool update);
    void setModuleCount(std::uint32_t n, bool update);
    void setModule(std::uint32_t c, const boost::intrusive_ptr<ISkinnedMesh>& mesh);
    void setModules(const boost::intrusive_ptr<ISkinnedMesh>* meshes, std::uint32_t n);
    // Category c's module; none for a category out of range.
    boost::intrusive_ptr<ISkinnedMesh> getModule(int c) const
    {
        return c >= 0 && static_cast<std::size_t>(c) < Categories.size() ? Categories[c].Module : nullptr;
    }

    // Material bindings.
    void setCategoryMaterialBinding(int c, const boost::intrusive_ptr<video::CMaterial>& material,
                                    const boost::intrusive_ptr<scene::CMeshBuffer>& buffer);
    boost::intrusive_ptr<scene::CMeshBuffer> getCategoryMaterialBinding(int c,
                                                                      const boost::intrusive_ptr<video::CMaterial>& material) const;
    // The buffer category c's module is written into; none when its material is not bound.
    boost::intrusive_ptr<scene::CMeshBuffer> getCategoryBoundBuffer(int c) const
    {
        return c >= 0 && static_cast<std::size_t>(c) < Categories.size() ? Categories[c].BoundBuffer : nullptr;
    }
    // Binds every category to the buffers other's same category is bound to, material by
    // material (another detail level of the same character drawing through the same segments).
    void copyCategoryMaterialBindings(const CModularSkinnedMesh& other);
    void forceUpdateBuffer();

    void findBiggestModules(int c, std::vector<SBiggest>& list);
    void updateBuffer(bool sharing);

    // Mesh.
    boost::intrusive_ptr<scene::IMesh> clone() const override { return nullptr; }
    std::uint32_t getMeshBufferCount() const override { return static_cast<std::uint32_t>(Buffers.size()); }
    boost::intrusive_ptr<scene::CMeshBuffer> getMeshBuffer(std::uint32_t index) const override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(std::uint32_t index) const override;
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap>
    getMaterialVertexAttributeMap(std::uint32_t index) const override;
    void setMaterial(std::uint32_t index, const boost::intrusive_ptr<video::CMaterial>& material,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) override;
    const core::aabbox3d<float>& getBoundingBox() const override;
    E_MESH_TYPE getType() const override { return ECMT_MODULAR_SKINNED; }
    const SMesh* getSourceMesh() const override { return nullptr; }
    void onAnimate(float timeMs) override;
    video::E_DRIVER_ALLOCATION_RESULT onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step,
                                                                  video::IVideoDriver* driver,
                                                                  std::uint32_t buffer) override;
    void attach(CRootSceneNode* root) override;

    void updateTechnique(std::uint32_t buffer) override;
    void skin(std::uint32_t) override {}
    bool needOutputBuffer() override { return (Flags & EF_COMBINED) != 0; }
    void setIsSkinningEnabled(bool enabled) override;

    const SModularBuffer& getModularBuffer(std::uint32_t i) const { return Buffers[i]; }
    std::uint32_t getFlags() const { return Flags; }
    const SInstanceModularSkin* getRecord() const { return Record; }

    void skin(std::uint32_t i, E_PREPARE_BUFFER_STEP step, video::IVideoDriver* driver, bool boundOnly);

private:
    boost::intrusive_ptr<ISkinnedMesh> buildModule(int c, int m) const;
    void bindFromMaterial(SCategory& category) const;
    struct SStorage {
        boost::intrusive_ptr<video::IBuffer> Vertices;
        boost::intrusive_ptr<video::IBuffer> Indices;
    };
    void fillCombined(SModularBuffer& x, bool sharing, const SStorage& reused);

    const SInstanceModularSkin* Record;
    CRootSceneNode* Root;
    video::IVideoDriver* Driver;
    std::span<const SModularCategory> Table;
    std::vector<SCategory> Categories;
    std::vector<SModularBuffer> Buffers;
    std::uint32_t Policy;
    mutable core::aabbox3d<float> BoundingBox;
    mutable std::uint32_t Flags = EF_BOX_STALE;
    // Per category, the material and counts of every module buffer, measured on first ask.
    std::vector<std::optional<std::vector<SBiggest>>> ModuleSizes;
};

} // namespace lumora::collada
