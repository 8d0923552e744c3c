#pragma once
// The mesh of a morph controller: a base mesh and target meshes, each with a weight, blended on
// the processor into the positions and normals of buffers of its own. Every other vertex
// attribute and the indices are the base's, shared. Entry 0 of the targets is the base; the
// animation writes the weights of entries 1..n in place (getWeightPtr), and the next
// preparation blends with them.
//
// Shared mode (the default): each drawing takes a scratch process buffer from the driver and
// blends into it. Kept mode: each buffer keeps a process buffer of its own, blended again at
// registration whenever the weights differ from those of its last blend.
#include "lumora/collada/mesh/IMesh.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialVertexAttributeMap.h"
#include "lumora/video/mesh/CMeshBuffer.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace lumora::collada {

struct SController;
struct SMorph;

class CMorphingMesh : public IMesh {
public:
    struct SBuffer {
        boost::intrusive_ptr<scene::CMeshBuffer> MeshBuffer; // receives the blended vertices
        boost::intrusive_ptr<video::CMaterial> Material;
        boost::intrusive_ptr<video::CMaterialVertexAttributeMap> AttributeMap;
        std::vector<float> BlendedWeights; // of the last blend into a kept buffer
        bool Dirty = true;
        bool Scratch = false; // holds scratch storage of the driver's pool until given back
    };
    struct STarget {
        boost::intrusive_ptr<IMesh> Mesh;
        float Weight = 0.0f;
    };

    // Null, with an error logged, when the controller is no readable morph, its base names no
    // mesh, a target is missing, or a target's buffers or vertex counts differ from the base's.
    static boost::intrusive_ptr<CMorphingMesh> create(const CColladaDatabase& database, video::IVideoDriver* driver,
                                                      const SController& controller, CRootSceneNode* root);
    ~CMorphingMesh() override;

    boost::intrusive_ptr<scene::IMesh> clone() const override { return nullptr; }
    std::uint32_t getMeshBufferCount() const override;
    boost::intrusive_ptr<scene::CMeshBuffer> getMeshBuffer(std::uint32_t index) const override;
    boost::intrusive_ptr<video::CMaterial> getMaterial(std::uint32_t index) const override;
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap>
    getMaterialVertexAttributeMap(std::uint32_t index) const override;
    void setMaterial(std::uint32_t index, const boost::intrusive_ptr<video::CMaterial>& material,
                     const boost::intrusive_ptr<video::CMaterialVertexAttributeMap>& attributeMap) override;
    const core::aabbox3d<float>& getBoundingBox() const override;
    void setBoundingBox(const core::aabbox3d<float>&) override {}
    E_MESH_TYPE getType() const override { return ECMT_MORPHING; }
    const SMesh* getSourceMesh() const override;

    video::E_DRIVER_ALLOCATION_RESULT onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step,
                                                                  video::IVideoDriver* driver,
                                                                  std::uint32_t buffer) override;
    void releaseProcessBuffer(video::IVideoDriver* driver, std::uint32_t buffer) override;
    void init(video::IVideoDriver* driver, bool shareBuffers) override;

    // Blends buffer i into its mesh buffer's position (and normal) streams.
    void morph(std::uint32_t buffer);

    std::uint32_t getTargetCount() const { return static_cast<std::uint32_t>(Targets.size()); }
    const STarget& getTarget(std::uint32_t index) const { return Targets[index]; }
    // The weight of entry `index` (1..n the targets); null past the list.
    float* getWeightPtr(std::uint32_t index) { return index < Targets.size() ? &Targets[index].Weight : nullptr; }
    void setWeight(std::uint32_t index, float weight)
    {
        if (float* w = getWeightPtr(index))
            *w = weight;
    }
    bool isNormalised() const { return Normalised; }
    const SMorph* getMorphRecord() const { return Morph; }

private:
    CMorphingMesh(const CColladaDatabase& database, const char* id, const SMorph& morph, CRootSceneNode* root);
    std::uint32_t blendMask(std::uint32_t buffer) const;
    bool weightsChanged(const SBuffer& entry) const;

    std::vector<SBuffer> Buffers;
    std::vector<STarget> Targets;
    const SMorph* Morph = nullptr;
    std::weak_ptr<CRootSceneNode*> Root; // the root that lists the mesh, while it lives
    bool Normalised = true;
    bool BaseProcessBuffer = false;
};

} // namespace lumora::collada
