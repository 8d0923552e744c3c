/*
 * Keeps one shadow material for all shadow volume nodes in static members, together with a count
 * of its users. setupMaterials loads the effect when there is no material yet, looks up its
 * techniques and raises the count; unSetupMaterials lowers the count and drops the material at
 * zero. Calls to the two must therefore come in pairs.
 */
#include "lumora/scene/special/IShadowVolumeSceneNode.h"

#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/scene/culling/ICullingDataConsumer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterialRenderer.h"

namespace lumora::scene {

boost::intrusive_ptr<video::CMaterial> IShadowVolumeSceneNode::Material;
int IShadowVolumeSceneNode::MaterialCount = 0;
// The technique numbers stay at 255 until the effect has been loaded. They are not reset when the
// material is dropped, so Material tells whether they apply.
unsigned char IShadowVolumeSceneNode::TechniqueZPass[2] = {255, 255};
unsigned char IShadowVolumeSceneNode::TechniqueZFail[2] = {255, 255};
unsigned char IShadowVolumeSceneNode::TechniqueDraw = 255;

IShadowVolumeSceneNode::IShadowVolumeSceneNode(int id)
    : ISceneNode(id, core::vector3df(0.0f, 0.0f, 0.0f), core::quaternion(0.0f, 0.0f, 0.0f, 1.0f),
                 core::vector3df(1.0f, 1.0f, 1.0f))
{
}

void IShadowVolumeSceneNode::getCullingData(ICullingDataConsumer& consumer)
{
    consumer.consume(this, nullptr);
}

void IShadowVolumeSceneNode::setupMaterials(video::IVideoDriver* driver)
{
    if (!Material && driver != nullptr) {
        // Asked for by name only when present: a missing effect would give the placeholder
        // renderer, whose wireframe would cover the screen.
        video::IEffectSource* effects = video::CMaterialRendererManager::getEffectSource();
        boost::intrusive_ptr<video::CMaterialRenderer> renderer;
        if (effects != nullptr)
            renderer = effects->constructEffectIfPresent("ShadowVolume.lsdb", "ShadowVolume", driver);
        if (renderer) {
            Material = video::CMaterial::allocate(renderer, nullptr);
            const unsigned bits = driver->getStencilBits();
            // The reference is the middle of the stencil range, leaving room to count both up and
            // down. With 4 bits it is (1 << 3) - 1 = 7. With 8 bits the effect's own value is
            // kept, and 0 bits must be excluded because bits - 1 would wrap round.
            if (bits != 8 && bits != 0) {
                const unsigned reference = ((1u << (bits - 1)) - 1u) & 0xFFu;
                for (unsigned char t = 0; t < renderer->getTechniqueCount(); ++t) {
                    if (renderer->getTechnique(t).PassCount == 0)
                        continue;
                    video::SRenderPass& pass = renderer->getRenderPass(t, 0);
                    if (pass.RenderState.getStencilFuncRef() != reference) {
                        pass.RenderState.setStencilFuncRef(static_cast<unsigned char>(reference));
                        pass.Applied = 1;
                    }
                }
            }
            TechniqueZPass[0] = renderer->getTechniqueID("DepthPassFirstPass");
            TechniqueZPass[1] = renderer->getTechniqueID("DepthPassSecondPass");
            TechniqueZFail[0] = renderer->getTechniqueID("DepthFailFirstPass");
            TechniqueZFail[1] = renderer->getTechniqueID("DepthFailSecondPass");
            TechniqueDraw = renderer->getTechniqueID("DrawShadowZone");
        }
    }
    // Counted even when no material could be made, so that the caller's matching unSetupMaterials
    // call stays balanced. A later call tries the effect again.
    ++MaterialCount;
}

void IShadowVolumeSceneNode::unSetupMaterials()
{
    if (MaterialCount <= 0)
        return;
    if (--MaterialCount == 0)
        Material.reset();
}

} // namespace lumora::scene
