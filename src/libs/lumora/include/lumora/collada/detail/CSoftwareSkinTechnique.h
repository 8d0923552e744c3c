#pragma once
// Skins positions, normals, tangents and binormals on the processor into a driver process
// buffer, from which the buffer is drawn. Serves every material.
#include "lumora/collada/detail/ISkinTechnique.h"

namespace lumora::collada::detail {

// Strided vertex arrays of one skinning pass; a null vector stream is not skinned (the form of
// the loop follows the streams present on both sides).
struct SSkinVertexStreams {
    struct SIn {
        const std::uint8_t* Data = nullptr;
        std::uint32_t Stride = 0;
    };
    struct SOut {
        std::uint8_t* Data = nullptr;
        std::uint32_t Stride = 0;
    };
    SIn Position, Normal, Tangent, Binormal;
    SOut OutPosition, OutNormal, OutTangent, OutBinormal;
    // Weight records: 4 joint bytes then `influences` floats, `weightStride` bytes apart.
    const std::uint8_t* Weights = nullptr;
    std::uint32_t WeightStride = 0;
};

// Blends `count` vertices with the palette. A vertex whose first weight is 0 comes out at zero;
// otherwise weights are taken in order until `influences` or the first zero weight. Nothing is
// normalised. Joint indices must lie in the palette (SSkinData::validate checks them).
void skinVertices(const core::matrix4* palette, std::uint32_t influences, std::uint32_t count,
                  const SSkinVertexStreams& streams);

class CSoftwareSkinTechnique : public ISkinTechnique {
public:
    using ISkinTechnique::ISkinTechnique;

    bool needOutputBuffer() const override { return true; }
    bool init(SSkinBuffer& entry, scene::CMeshBuffer* source, video::IVideoDriver* driver, bool sharing) override;
    void skin(std::uint32_t buffer, SSkinBuffer& entry, scene::CMeshBuffer* source) override;
    bool checkAvailability(const video::STechnique&, std::uint32_t) override { return true; }
    video::E_DRIVER_ALLOCATION_RESULT onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step, std::uint32_t buffer,
                                                                  video::IVideoDriver* driver, SSkinBuffer& entry,
                                                                  scene::CMeshBuffer* source) override;
    void MapBone(const char** names, const char** newNames, int count) override;
    void UnmapBone() override;
};

} // namespace lumora::collada::detail
