// Glow and heat overlays: a mesh buffer drawn a second time with a shared additive material in
// place of its own. The saved material, attribute map, technique and colour buffer exist once
// per kind, so a push must be followed by its pop before the next push of that kind.
#include "Scene/Objects/SceneObject.h"

#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/scene/node/IMeshSceneNode.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/material/CMaterialVertexAttributeMap.h"
#include "lumora/video/mesh/CMeshBuffer.h"
#include "lumora/video/mesh/IMesh.h"

using namespace lumora;

namespace {

// Holds one kind's shared material together with what a push took from the mesh buffer. The
// material outlives the pop and serves the next push, while the saved parts are given back by Pop.
struct Overlay {
    boost::intrusive_ptr<video::CMaterial> material;
    boost::intrusive_ptr<video::CMaterial> originalMaterial;
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> originalMap;
    // Stays at -1 when the mesh buffer had no material, which tells Pop that there is no technique
    // to restore.
    int originalTechnique = -1;
    // 0xFFFF means that the material has no diffuse parameter, and Push then skips setting it.
    unsigned short diffuseParameter = 0xFFFF;
    boost::intrusive_ptr<video::IBuffer> detachedBuffer;
    bool pushed = false;
};

video::SColor g_glowColor(63, 63, 63, 63);
Overlay g_glow;
Overlay g_heat;

video::IVideoDriver* Driver()
{
    CustomSceneManager* manager = CustomSceneManager::Get();
    return manager ? manager->getVideoDriver() : nullptr;
}

// Has to follow every direct write to a pass's render state, so that the change is noticed and the
// state hash is worked out again.
void MarkChanged(video::SRenderPass& pass)
{
    pass.Applied = 1;
    pass.HashDirty = 1;
}

// Looks at technique 0 only, which is the one Push selects on the overlay material.
video::SRenderPass* FirstPass(video::CMaterial& material)
{
    video::CMaterialRenderer* renderer = material.getMaterialRenderer().get();
    if (!renderer || renderer->getTechniqueCount() == 0 || renderer->getTechnique(0).PassCount == 0)
        return nullptr;
    return &renderer->getRenderPass(0, 0);
}

// Leaves the pass unmarked when both factors already match, so repeated pushes do not cause
// needless state updates.
void SetBlend(video::SRenderPass& pass, video::E_BLEND_FACTOR source, video::E_BLEND_FACTOR destination)
{
    if (pass.RenderState.getBlendFactorSrc() == source && pass.RenderState.getBlendFactorDest() == destination)
        return;
    pass.RenderState.setBlendFactorSrc(source);
    pass.RenderState.setBlendFactorDest(destination);
    MarkChanged(pass);
}

// programmable: the constant-colour blend of a white unlit material; otherwise the material's
// own colour added, with the vertex colours taken out of the way.
void Push(Overlay& overlay, scene::IMesh* mesh, int bufferIndex, video::SColor const& color, bool programmable)
{
    video::IVideoDriver* driver = Driver();
    // All these checks come before anything is saved. Were a second push let through, it would
    // record the overlay material as the original and the real one could not be restored.
    if (!mesh || bufferIndex < 0 || !driver || !driver->getMaterialRendererManager() || overlay.pushed)
        return;
    const auto index = static_cast<std::uint32_t>(bufferIndex);
    boost::intrusive_ptr<scene::CMeshBuffer> buffer = mesh->getMeshBuffer(index);
    if (!buffer)
        return;
    overlay.originalMaterial = mesh->getMaterial(index);
    overlay.originalMap = mesh->getMaterialVertexAttributeMap(index);
    overlay.originalTechnique = overlay.originalMaterial ? overlay.originalMaterial->getState().Technique : -1;

    // Created on the first push and kept until ReleaseOverlayMaterials. The value of programmable
    // at that moment fixes the material type for later pushes.
    if (!overlay.material) {
        overlay.material = driver->getMaterialRendererManager()->createMaterialInstance(
            programmable ? video::EMT_UNLIT_NON_TEXTURED_BLEND : video::EMT_UNLIT_NON_TEXTURED_BLEND_MATERIAL_COLOR);
        if (!overlay.material)
            return;
        if (video::SRenderPass* pass = FirstPass(*overlay.material); pass && programmable) {
            // The overlay draws the same geometry again at the same depth, and a strict less-than
            // test would reject it.
            pass->RenderState.setDepthFunc(video::ECF_LEQUAL);
            MarkChanged(*pass);
        }
        overlay.diffuseParameter =
            overlay.material->getMaterialRenderer()->getParameterID(video::ESPT_DIFFUSE_COLOR, 0, false);
    }
    if (overlay.diffuseParameter != 0xFFFF)
        overlay.material->setParameterCvt(overlay.diffuseParameter, 0,
                                          programmable ? video::SColor(255, 255, 255, 255) : color);
    if (video::SRenderPass* pass = FirstPass(*overlay.material)) {
        if (!pass->RenderState.getBlendEnable()) {
            pass->RenderState.setBlendEnable(true);
            MarkChanged(*pass);
        }
        if (programmable) {
            // The source is multiplied by the blend colour and added to the picture. White with a
            // blend colour of 63 per channel turns a background of 100 into 163.
            SetBlend(*pass, video::EBF_CONSTANT_COLOR, video::EBF_ONE);
            // Compared separately because SetBlend looks only at the two factors; a new glow
            // colour alone must also mark the pass.
            if (pass->RenderState.BlendColor.color != color.color) {
                pass->RenderState.BlendColor = color;
                MarkChanged(*pass);
            }
        } else {
            SetBlend(*pass, video::EBF_ONE, video::EBF_ONE);
        }
    }
    mesh->setMaterial(index, overlay.material, nullptr);
    // The blend state above was written to the first pass of technique 0, so the material has to
    // be drawn with that technique.
    overlay.material->getState().Technique = 0;
    overlay.pushed = true;

    if (!programmable && buffer->getVertexStreams()) {
        if (video::SVertexStream* stream = buffer->getVertexStreams()->findStream(video::EVA_COLOR0)) {
            // The reference is taken before the stream lets go of its buffer, otherwise the vertex
            // colours could be freed. The stream layout is then re-evaluated, as Pop does again
            // after putting the buffer back.
            overlay.detachedBuffer = stream->Buffer;
            stream->Buffer = nullptr;
            buffer->getVertexStreams()->updateHomogeneityInternal(false);
        }
    }
}

void Pop(Overlay& overlay, scene::IMesh* mesh, int bufferIndex)
{
    // A pop without its push changes nothing.
    if (!mesh || bufferIndex < 0 || !overlay.pushed)
        return;
    const auto index = static_cast<std::uint32_t>(bufferIndex);
    // Mesh and index must be those of the push. They are not stored or compared, so another pair
    // would receive the saved material instead.
    mesh->setMaterial(index, overlay.originalMaterial, overlay.originalMap);
    if (overlay.originalMaterial && overlay.originalTechnique >= 0)
        overlay.originalMaterial->getState().Technique = static_cast<unsigned char>(overlay.originalTechnique);
    overlay.originalMaterial = nullptr;
    overlay.originalMap = nullptr;
    if (overlay.material)
        if (video::SRenderPass* pass = FirstPass(*overlay.material))
            SetBlend(*pass, video::EBF_SRC_ALPHA, video::EBF_ONE_MINUS_SRC_ALPHA);
    // Empty after a programmable push or when the mesh had no colour stream, so there is nothing
    // to put back.
    if (overlay.detachedBuffer) {
        boost::intrusive_ptr<scene::CMeshBuffer> buffer = mesh->getMeshBuffer(index);
        if (buffer && buffer->getVertexStreams()) {
            if (video::SVertexStream* stream = buffer->getVertexStreams()->findStream(video::EVA_COLOR0)) {
                stream->Buffer = overlay.detachedBuffer;
                buffer->getVertexStreams()->updateHomogeneityInternal(false);
            }
        }
        overlay.detachedBuffer = nullptr;
    }
    overlay.pushed = false;
}

// The dynamic_cast gives null for a null node as well as for one without a mesh, and Push and Pop
// both return at once on a null mesh.
scene::IMesh* MeshOf(scene::ISceneNode* node)
{
    auto* meshNode = dynamic_cast<scene::IMeshSceneNode*>(node);
    return meshNode ? meshNode->getMesh().get() : nullptr;
}

// False without a driver or with the null driver, and true for all other driver types.
bool Programmable()
{
    video::IVideoDriver const* driver = Driver();
    return driver && driver->getDriverType() != video::EDT_NULL;
}

} // namespace

// Takes effect at the next push; a glow already pushed keeps the colour it was given.
void SceneObject::SetGlowColor(video::SColor const& color)
{
    g_glowColor = color;
}

void SceneObject::PushGlowEffect(scene::IMesh* mesh, int bufferIndex)
{
    Push(g_glow, mesh, bufferIndex, g_glowColor, Programmable());
}

void SceneObject::PopGlowEffect(scene::IMesh* mesh, int bufferIndex)
{
    Pop(g_glow, mesh, bufferIndex);
}

// The node versions cover mesh buffer 0 only. A mesh with several buffers needs the mesh version,
// called for each index.
void SceneObject::PushGlowEffect(scene::ISceneNode* node)
{
    PushGlowEffect(MeshOf(node), 0);
}

void SceneObject::PopGlowEffect(scene::ISceneNode* node)
{
    PopGlowEffect(MeshOf(node), 0);
}

// Always takes the constant-colour path, here with a full white blend colour, so the white
// material is added undimmed. Vertex colours are therefore never detached for heat.
void SceneObject::PushHeatEffect(scene::IMesh* mesh, int bufferIndex)
{
    Push(g_heat, mesh, bufferIndex, video::SColor(0xFFFFFFFFu), true);
}

void SceneObject::PopHeatEffect(scene::IMesh* mesh, int bufferIndex)
{
    Pop(g_heat, mesh, bufferIndex);
}

void SceneObject::PushHeatEffect(scene::ISceneNode* node)
{
    PushHeatEffect(MeshOf(node), 0);
}

void SceneObject::PopHeatEffect(scene::ISceneNode* node)
{
    PopHeatEffect(MeshOf(node), 0);
}

void SceneObject::ReleaseOverlayMaterials()
{
    // A push in progress keeps its material until its pop.
    if (!g_glow.pushed) {
        g_glow.material = nullptr;
        // The parameter id was looked up in the released material's renderer, so it is dropped
        // too. The next push creates a new material and looks the id up again.
        g_glow.diffuseParameter = 0xFFFF;
    }
    if (!g_heat.pushed) {
        g_heat.material = nullptr;
        g_heat.diffuseParameter = 0xFFFF;
    }
}
