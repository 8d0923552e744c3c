#pragma once
// The static mesh of a geometry record: one mesh buffer per primitive group, each with the
// material and vertex-attribute map the scene construction gives it afterwards.
//
// Nothing is copied at construction: the buffers read the database image in place, or the
// geometry's on-demand block, which the first mesh of the geometry loads and the last one
// frees. Meshes of one geometry share the vertex and index buffers always, and the mesh
// buffers too with sharing on. When a mesh that holds an on-demand block goes while another
// mesh still draws from buffers over it, those buffers first copy their data out.
#include "lumora/collada/file/SBufferConfig.h"
#include "lumora/collada/construction/SceneObjectPool.h"
#include "lumora/collada/file/SGeometry.h"
#include "lumora/collada/mesh/IMesh.h"

#include <mutex>
#include <vector>

namespace lumora::collada {

class CMesh : public IMesh {
public:
    LUMORA_POOLED_SCENE_OBJECT
    struct SBuffer {
        boost::intrusive_ptr<scene::CMeshBuffer> MeshBuffer;
        boost::intrusive_ptr<video::CMaterial> Material;
        boost::intrusive_ptr<video::CMaterialVertexAttributeMap> AttributeMap;
    };

    // A group the file cannot back keeps its entry with no mesh buffer, so entries stay in
    // group order. When the on-demand data cannot be read the mesh has no entries and no
    // source mesh (logged).
    CMesh(const CColladaDatabase& database, video::IVideoDriver* driver, const SGeometry& geometry,
          const SBufferConfig& vertexConfig, const SBufferConfig& indexConfig, bool sharing = true);
    // Shares the source's entries; an empty id and nothing prepared.
    CMesh(const CMesh& other);
    ~CMesh() override;
    CMesh& operator=(const CMesh&) = delete;

    boost::intrusive_ptr<scene::IMesh> clone() const override;
    std::uint32_t getMeshBufferCount() const override { return static_cast<std::uint32_t>(Buffers.size()); }
    boost::intrusive_ptr<scene::CMeshBuffer> getMeshBuffer(std::uint32_t index) const override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(std::uint32_t index) const override;
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap>
    getMaterialVertexAttributeMap(std::uint32_t index) const override;
    void setMaterial(std::uint32_t index, const boost::intrusive_ptr<video::CMaterial>& material,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) override;
    const core::aabbox3d<float>& getBoundingBox() const override { return BoundingBox; }
    void setBoundingBox(const core::aabbox3d<float>& box) override { BoundingBox = box; }

    E_MESH_TYPE getType() const override { return ECMT_STATIC; }
    const SMesh* getSourceMesh() const override { return Mesh; }
    const SGeometry* getGeometry() const { return Geometry; }

    // Guards the check-and-create of a group's shared mesh buffer.
    static std::mutex ResFileSharedContentLock;

private:
    const res::SOnDemandPointer* onDemandPointer() const;

    std::vector<SBuffer> Buffers;
    const SGeometry* Geometry = nullptr;
    const SMesh* Mesh = nullptr;
    // Set while this mesh holds one use of the geometry's on-demand block.
    bool HoldsBlock = false;
    core::aabbox3d<float> BoundingBox;
};

} // namespace lumora::collada
