/*
 * Gathers shadow requests in a fixed array and turns them into textured quads when the scene draws
 * this node. The object and box overloads of RegisterShadow work out floor height, size and
 * opacity, then hand over to the overload that stores an entry. The node queues itself for drawing
 * only while entries are pending, and render consumes them through UpdateVertices. These steps
 * share m_count, which bounds the array, decides whether the node is drawn and returns to 0 on
 * each UpdateVertices call.
 */
#include "Effects/ShadowManager.h"

#include "Effects/EffectStreams.h"
#include "Scene/Engine/CustomLumoraFactory.h"
#include "Scene/Objects/SceneObject.h"

#include "Characters/Character.h"
#include "World/Objects/GameObject.h"

#include "lumora/scene/culling/ICullingDataConsumer.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/driver/IBuffer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace lumora;
using core::vector3d;

namespace {

// Distance in bytes from one vertex to the next; UpdateVertices fills 24 bytes of each, so the
// stride must not be smaller.
constexpr int kVertexBytes = EffectStreams::k_vertexBytes;

} // namespace

ShadowManager::ShadowManager(scene::CSceneManager* manager) : ISceneNode(-1), m_sceneManager(manager)
{
    SetupSceneNode(this);
    SceneObject::EnableGameData(this, 64, true);
    CreateMaterial();
    CreateVertexStreams();
}

// Defined here because the header only forward-declares the stream and material types, and
// releasing their intrusive pointers needs the full definitions.
ShadowManager::~ShadowManager() = default;

// A missing driver, renderer manager or texture ends the setup early, leaving m_material null or
// without its texture; render has a branch for the null case.
void ShadowManager::CreateMaterial()
{
    video::IVideoDriver* driver = m_sceneManager ? m_sceneManager->getVideoDriver() : nullptr;
    if (!driver || !driver->getMaterialRendererManager())
        return;
    m_material = driver->getMaterialRendererManager()->createMaterialInstance(video::EMT_UNLIT_TEXTURED_BLEND);
    boost::intrusive_ptr<video::ITexture> texture =
        driver->getTextureManager() ? driver->getTextureManager()->getTexture("shadow_tga", nullptr) : nullptr;
    if (!m_material || !texture)
        return;
    video::CMaterialRenderer const& renderer = *m_material->getMaterialRenderer();
    m_material->setParameter(renderer.getParameterID(video::ESPT_TEXTURE, 0, false), 0u, texture);
    const std::uint16_t alpha = renderer.getParameterID("Sampler0_alpha", 0);
    // The separate alpha texture is optional: an id of 0xFFFF, or a texture without one, leaves
    // the parameter unset.
    if (alpha != 0xFFFF && texture->getAlphaTexture())
        m_material->setParameter(alpha, 0u, texture->getAlphaTexture());
}

void ShadowManager::CreateVertexStreams()
{
    // Six vertices for each of the eight slots, 48 in all, so a full list fits without growing the
    // buffer.
    m_streams = EffectStreams::Create(m_sceneManager ? m_sceneManager->getVideoDriver() : nullptr, k_maxShadows * 6);
}

void ShadowManager::RegisterShadow(vector3d<float> const& position, float size, float alpha)
{
    // The negated comparison also drops a NaN alpha, which a plain alpha <= 0 test would let in.
    if (m_count >= k_maxShadows || !(alpha > 0.0f))
        return;
    m_shadows[static_cast<std::size_t>(m_count++)] = {position, size, alpha};
}

void ShadowManager::RegisterShadow(vector3d<float> const& position, float floorY, core::aabbox3d<float> const& box,
                                   bool dismembered)
{
    if (m_count >= k_maxShadows)
        return;
    // Averages the X and Y extents and ignores Z: a box 60 wide and 180 high gives a square 120
    // wide.
    float size = ((box.MaxEdge.X - box.MinEdge.X) + (box.MaxEdge.Y - box.MinEdge.Y)) * 0.5f;
    if (dismembered)
        size = std::min(size, 200.0f);
    // A box whose bottom is 70 above the floor gives (70 - 20) / 100 = 0.5, so alpha 0.5. From 120
    // up alpha is 0 and the storing overload drops the entry, so a high object takes no slot.
    const float fade = std::clamp((box.MinEdge.Y - floorY - 20.0f) / 100.0f, 0.0f, 1.0f);
    // The lift keeps the quad from being coplanar with the floor, where the two would flicker
    // through each other.
    RegisterShadow({position.X, floorY + 3.0f, position.Z}, size, 1.0f - fade);
}

void ShadowManager::RegisterShadow(GameObject const* object)
{
    if (!object || m_count >= k_maxShadows)
        return;
    GameObject::box3 box;
    object->GetBoundingVolume(box);
    // Only a positive distance counts as a floor found. Otherwise the fade measures how far the
    // box's bottom lies above the object's own position.
    float const floorY = object->m_floor.m_distance > 0.0f ? object->m_floor.m_position.Y : object->GetPosition().Y;
    auto const* character = object->IsCharacter() ? dynamic_cast<Character const*>(object) : nullptr;
    RegisterShadow(object->GetPosition(), floorY, box, character && character->IsDismembered());
}

// Shadows added after a visit that found the list empty wait for a later visit. Those added once
// the node is queued are still drawn, because the count is read again in render.
bool ShadowManager::onRegisterSceneNode(void const* context)
{
    if (m_count > 0 && m_sceneManager)
        m_sceneManager->registerNode(this, context, nullptr, nullptr, scene::ESNRP_TRANSPARENT, nullptr, INT_MAX);
    return true;
}

int ShadowManager::UpdateVertices()
{
    // Position, texture coordinates and colour are interleaved in one buffer, so mapping the
    // position stream's buffer reaches all three.
    video::SVertexStream const* position = m_streams ? m_streams->getStream(video::EVA_POSITION) : nullptr;
    auto* base = position && position->Buffer ? static_cast<unsigned char*>(position->Buffer->map(video::EBMA_WRITE))
                                              : nullptr;
    // The list is emptied even when nothing can be written; otherwise it would fill up and refuse
    // new shadows.
    if (!base) {
        m_count = 0;
        return 0;
    }
    for (int i = 0; i < m_count; ++i) {
        Shadow const& s = m_shadows[static_cast<std::size_t>(i)];
        const float h = s.size * 0.5f;
        const vector3d<float> p = s.position;
        // Two triangles with the same winding, flat at height p.Y; each row is x, y, z, u, v, and
        // two corners are repeated because the draw uses no indices.
        const float corners[6][5] = {{p.X + h, p.Y, p.Z - h, 1, 0}, {p.X - h, p.Y, p.Z - h, 0, 0},
                                     {p.X - h, p.Y, p.Z + h, 0, 1}, {p.X + h, p.Y, p.Z + h, 1, 1},
                                     {p.X + h, p.Y, p.Z - h, 1, 0}, {p.X - h, p.Y, p.Z + h, 0, 1}};
        // The clamp keeps an alpha above 1 from wrapping when narrowed to a byte; 0.5 becomes 127.
        const auto alpha = static_cast<unsigned char>(std::clamp(int(s.alpha * 255.0f), 0, 255));
        const unsigned char colour[4] = {255, 255, 255, alpha};
        for (int v = 0; v < 6; ++v) {
            unsigned char* out = base + (i * 6 + v) * kVertexBytes;
            std::memcpy(out, corners[v], 20);
            std::memcpy(out + 20, colour, 4);
        }
    }
    const int written = 6 * m_count;
    m_count = 0;
    position->Buffer->unmap();
    return written;
}

void ShadowManager::render(void*)
{
    // Comes before the driver check so that the list is emptied even when nothing can be drawn.
    const int vertices = UpdateVertices();
    video::IVideoDriver* driver = m_sceneManager ? m_sceneManager->getVideoDriver() : nullptr;
    if (!driver || vertices == 0)
        return;
    driver->setMaterial(m_material, m_material ? m_material->getTechnique() : 255);
    // The corners are already in world coordinates, so no object transform may be applied to them.
    driver->setTransform(video::ETS_WORLD, core::CMatrix4<float>());
    driver->draw(m_streams, video::CPrimitiveStream(nullptr, 0, static_cast<std::uint32_t>(vertices), 0,
                                                    static_cast<std::uint32_t>(vertices), video::EIT_16BIT,
                                                    video::EPT_TRIANGLES));
}

// A zero-sized box at the origin that says nothing about where the shadows lie; it is static
// because a reference is returned.
core::aabbox3df const& ShadowManager::getBoundingBox() const
{
    static const core::aabbox3df none(0, 0, 0, 0, 0, 0);
    return none;
}

void ShadowManager::getCullingData(scene::ICullingDataConsumer& consumer)
{
    consumer.consume(this, nullptr);
}
