#pragma once
// The plain mesh: a list of parts, each holding one reference to its mesh buffer, material and
// attribute map (several meshes may share them). Procedural geometry and terrain patches are
// built with it. A new mesh has the inverted box (minimum at +max float, maximum at -max float)
// until its box is set or recalculated.
#include "lumora/video/mesh/IMesh.h"

#include <vector>

namespace lumora::scene {

class CMesh : public IMesh {
public:
    struct SBuffer {
        boost::intrusive_ptr<CMeshBuffer> MeshBuffer;
        boost::intrusive_ptr<video::CMaterial> Material;
        boost::intrusive_ptr<video::CMaterialVertexAttributeMap> AttributeMap;

        SBuffer(const boost::intrusive_ptr<CMeshBuffer>& meshBuffer,
                const boost::intrusive_ptr<video::CMaterial>& material,
                const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap);
        // Members go in reverse order: attribute map, material, then mesh buffer.
    };

    CMesh();
    ~CMesh() override;
    CMesh(const CMesh&) = delete;
    CMesh& operator=(const CMesh&) = delete;

    boost::intrusive_ptr<IMesh> clone() const override;

    std::uint32_t getMeshBufferCount() const override;
    boost::intrusive_ptr<CMeshBuffer> getMeshBuffer(std::uint32_t index) const override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(std::uint32_t index) const override;
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap>
    getMaterialVertexAttributeMap(std::uint32_t index) const override;
    void setMaterial(std::uint32_t index, const boost::intrusive_ptr<video::CMaterial>& material,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) override;

    const core::aabbox3d<float>& getBoundingBox() const override { return BoundingBox; }
    void setBoundingBox(const core::aabbox3d<float>& box) override { BoundingBox = box; }

    // Appends a part; a null mesh buffer adds nothing. The box is left alone.
    void addMeshBuffer(const boost::intrusive_ptr<CMeshBuffer>& meshBuffer,
                       const boost::intrusive_ptr<video::CMaterial>& material = nullptr,
                       const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap = nullptr);
    // The box of every part's vertex range; the zero box without parts.
    void recalculateBoundingBox();
    // Releases every part in list order; the box keeps its value.
    void clear();

    const std::vector<SBuffer>& getBuffers() const { return Buffers; }

    static core::aabbox3d<float> invertedBox();

private:
    std::vector<SBuffer> Buffers;
    core::aabbox3d<float> BoundingBox;
};

} // namespace lumora::scene
