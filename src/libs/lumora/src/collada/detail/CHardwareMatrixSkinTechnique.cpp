/*
 * Skins a mesh on the GPU: the joint matrices go into a material parameter array and the weight
 * table is bound as vertex streams. checkAvailability tests whether a technique can take this
 * route, and init sets up the proxy buffer. At draw time onPrepareBufferForRendering calls skin,
 * which brings the shared matrix cache up to date and hands its matrices to the entry's material.
 */
#include "lumora/collada/detail/CHardwareMatrixSkinTechnique.h"
#include "lumora/collada/mesh/MeshBufferConstruction.h"

#include "lumora/core/vector4d.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/shader/IShader.h"

#include <mutex>

namespace lumora::collada::detail {

bool CHardwareMatrixSkinTechnique::checkAvailabilityStatic(const video::STechnique& technique,
                                                           std::uint32_t jointCount)
{
    if (technique.PassCount == 0 || technique.Passes == nullptr)
        return false;
    std::uint32_t mask = 0;
    for (unsigned p = 0; p < technique.PassCount; ++p)
        if (technique.Passes[p].Shader)
            mask |= technique.Passes[p].Shader->getVertexAttributeMask();
    // The mask is the union over all passes, so one pass may read the weights and another the
    // indices. The matrix array below is looked up in the first pass only.
    const std::uint32_t skinStreams = (1u << video::EVA_SKIN_WEIGHTS) | (1u << video::EVA_SKIN_INDICES);
    if ((mask & skinStreams) != skinStreams)
        return false;
    const video::IShader* shader = technique.Passes[0].Shader.get();
    if (shader == nullptr)
        return false;
    const std::uint16_t id = shader->getParameterID(video::ESPT_BONE_MATRICES, video::ESS_VERTEX, 0);
    if (id == video::IShader::InvalidId)
        return false;
    const video::SShaderParameterDef* def = shader->getParameterDef(video::ESS_VERTEX, id);
    // The array needs one element per joint: a size of 40 accepts 40 joints and refuses 41.
    return def != nullptr && def->arraySize >= jointCount;
}

void CHardwareMatrixSkinTechnique::makeWeightBufferStatic()
{
    // getWeightBuffer fills the same slot under this lock. The slot can still be empty when
    // checkAvailability runs, which is why init repeats the call after initProxyBuffer.
    std::lock_guard<std::mutex> lock(MeshBufferSharedContentLock);
    const boost::intrusive_ptr<video::IBuffer>& buffer = Skin.weightBufferSlot();
    if (buffer && buffer->getUsage() != video::EBU_STATIC)
        buffer->setUsageInternal(video::EBU_STATIC);
}

bool CHardwareMatrixSkinTechnique::checkAvailability(const video::STechnique& technique, std::uint32_t jointCount)
{
    const bool available = checkAvailabilityStatic(technique, jointCount);
    if (available)
        makeWeightBufferStatic();
    return available;
}

bool CHardwareMatrixSkinTechnique::init(SSkinBuffer& entry, scene::CMeshBuffer* source, video::IVideoDriver* driver,
                                        bool)
{
    initProxyBuffer(source, entry, driver);
    makeWeightBufferStatic();
    return false;
}

video::E_DRIVER_ALLOCATION_RESULT CHardwareMatrixSkinTechnique::onPrepareBufferForRendering(
    E_PREPARE_BUFFER_STEP step, std::uint32_t buffer, video::IVideoDriver*, SSkinBuffer& entry,
    scene::CMeshBuffer* source)
{
    if (static_cast<std::uint32_t>(step) == 1)
        skin(buffer, entry, source);
    // The result is the same for every step, because no process buffer is requested here.
    return video::EDAR_UNAVAILABLE;
}

void CHardwareMatrixSkinTechnique::skin(std::uint32_t, SSkinBuffer& entry, scene::CMeshBuffer*)
{
    prepareCache();
    video::CMaterial* material = entry.Material.get();
    if (material == nullptr || !material->getMaterialRenderer())
        return;
    const video::CMaterialRenderer& renderer = *material->getMaterialRenderer();
    // Ids are looked up once per renderer. A parameter the renderer lacks is remembered as 0xFFFF
    // and skipped below.
    auto found = ParameterIds.find(renderer.getID());
    if (found == ParameterIds.end()) {
        SHardwareData ids;
        ids.BoneMatrices = renderer.getParameterID(video::ESPT_BONE_MATRICES, 0, false);
        ids.WeightMask = renderer.getParameterID(video::ESPT_WEIGHT_MASK, 0, false);
        found = ParameterIds.emplace(renderer.getID(), ids).first;
    }
    const SHardwareData& ids = found->second;
    if (ids.BoneMatrices != 0xFFFF)
        for (std::uint32_t k = 0; k < Cache.Matrices.size(); ++k)
            material->setParameter(ids.BoneMatrices, k, Cache.Matrices[k]);
    if (ids.WeightMask != 0xFFFF) {
        const std::uint32_t n = Skin.Influences;
        // One component per influence in use: two influences give (1, 1, 0, 0).
        const core::vector4d<float> mask(n >= 1 ? 1.0f : 0.0f, n >= 2 ? 1.0f : 0.0f, n >= 3 ? 1.0f : 0.0f,
                                         n >= 4 ? 1.0f : 0.0f);
        material->setParameter(ids.WeightMask, 0, mask);
    }
}

} // namespace lumora::collada::detail
