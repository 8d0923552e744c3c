#pragma once
// Skinning in the vertex shader: uploads the palette and the influence mask to the material
// before each draw and draws the source vertices with the skin's joint indices and weights as
// two more streams.
#include "lumora/collada/detail/ISkinTechnique.h"

#include <map>

namespace lumora::collada::detail {

class CHardwareMatrixSkinTechnique : public ISkinTechnique {
public:
    struct SHardwareData {
        std::uint16_t BoneMatrices = 0xFFFF;
        std::uint16_t WeightMask = 0xFFFF;
    };

    using ISkinTechnique::ISkinTechnique;

    // Whether a material technique skins in its vertex shader: its passes read both skin streams
    // and its first pass's vertex stage has a palette of at least jointCount matrices.
    static bool checkAvailabilityStatic(const video::STechnique& technique, std::uint32_t jointCount);

    bool needOutputBuffer() const override { return false; }
    bool init(SSkinBuffer& entry, scene::CMeshBuffer* source, video::IVideoDriver* driver, bool sharing) override;
    void skin(std::uint32_t buffer, SSkinBuffer& entry, scene::CMeshBuffer* source) override;
    bool checkAvailability(const video::STechnique& technique, std::uint32_t jointCount) override;
    video::E_DRIVER_ALLOCATION_RESULT onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step, std::uint32_t buffer,
                                                                  video::IVideoDriver* driver, SSkinBuffer& entry,
                                                                  scene::CMeshBuffer* source) override;

private:
    // The weights go to the graphics processor once a shader reads them.
    void makeWeightBufferStatic();

    std::map<std::uint16_t, SHardwareData> ParameterIds;
};

} // namespace lumora::collada::detail
