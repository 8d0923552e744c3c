/*
 * Draws a frame's curtains from one vertex buffer through a single scene node. RegisterCurtain
 * fills m_curtains, getCullingData offers each entry by its index, and onRegisterSceneNode queues
 * that index for the transparent pass. The first render call uploads all the quads and sets
 * m_count to 0; from then on m_vertexCount tells which indices can be drawn. Registration, culling
 * and queuing therefore have to come before the first draw, and m_curtains must stay unchanged
 * until the last, since render still reads the type from it.
 */
#include "Level/CurtainManager.h"

#include "Effects/EffectStreams.h"
#include "Scene/Engine/CustomColladaFactory.h"
#include "Scene/Engine/CustomLumoraFactory.h"
#include "Scene/Objects/SceneObject.h"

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

#include <climits>
#include <cstdint>
#include <cstring>

using namespace lumora;

namespace {

constexpr int kVertices = CurtainManager::kMaxCurtains * CurtainManager::kVerticesPerCurtain;
constexpr int kGameData = 64;
// Corners of the two triangles (0, 1, 2) and (3, 0, 2), with their texture coordinates.
constexpr int kCornerOrder[CurtainManager::kVerticesPerCurtain] = {0, 1, 2, 3, 0, 2};
constexpr float kCornerUV[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};

// The scene manager's data pointer carries a curtain index and is never dereferenced. Curtain 0
// travels as a null pointer, so null does not mean that there is no curtain.
std::intptr_t Index(void const* data)
{
    return reinterpret_cast<std::intptr_t>(data);
}

} // namespace

// Room is made for 8 x 6 = 48 vertices, the most one frame can register, so the buffer never has
// to grow. Without a manager no material is created, and render returns early.
CurtainManager::CurtainManager(scene::CSceneManager* manager) : ISceneNode(-1), m_sceneManager(manager)
{
    SetupSceneNode(this);
    SceneObject::EnableGameData(this, kGameData, true);
    for (ECurtainType type : {kBlend, kAdditive, kGlow})
        CreateMaterial(type);
    m_streams = EffectStreams::Create(manager ? manager->getVideoDriver() : nullptr, kVertices);
}

CurtainManager::~CurtainManager()
{
    for (int type = kGlow; type >= kBlend; --type)
        m_materials[static_cast<std::size_t>(type)].reset();
    m_streams.reset();
}

// Blend and additive curtains share the untextured blend renderer; the additive look comes from
// the factors render sets. Only the glow has its own renderer and a texture. With no driver or
// material manager the slot stays null, and a missing texture leaves the glow material without
// one.
void CurtainManager::CreateMaterial(ECurtainType type)
{
    video::IVideoDriver* driver = m_sceneManager ? m_sceneManager->getVideoDriver() : nullptr;
    video::CMaterialRendererManager* materials = driver ? driver->getMaterialRendererManager() : nullptr;
    if (!materials)
        return;
    video::E_MATERIAL_TYPE const renderer = type == kGlow ? video::EMT_UNLIT_TEXTURED_ADDITIVE_BLEND_NO_DEPTH_NO_CULLING
                                                          : video::EMT_UNLIT_NON_TEXTURED_BLEND;
    boost::intrusive_ptr<video::CMaterial> material =
        materials->createMaterialInstance(renderer, &CustomColladaFactory::factory);
    if (material && type == kGlow && driver->getTextureManager()) {
        boost::intrusive_ptr<video::ITexture> texture = driver->getTextureManager()->getTexture(kGlowTexture, nullptr);
        if (texture)
            material->setParameter(material->getMaterialRenderer()->getParameterID(video::ESPT_TEXTURE, 0, false), 0u,
                                   texture);
    }
    m_materials[type] = material;
}

// The caller must supply four corners. Their mean becomes the centre used for sorting: corner X
// values of 0, 4, 4 and 0 sum to 8, and times 0.25 give 2.
void CurtainManager::RegisterCurtain(ECurtainType type, core::vector3df const* corners, video::SColor const& colour)
{
    if (m_count >= kMaxCurtains || !corners)
        return;
    Curtain& c = m_curtains[static_cast<std::size_t>(m_count++)];
    c.type = type;
    c.colour = colour;
    c.centre = core::vector3df(0, 0, 0);
    for (std::size_t k = 0; k < 4; ++k) {
        c.corners[k] = corners[k];
        c.centre += corners[k];
    }
    c.centre *= 0.25f;
}

void CurtainManager::getCullingData(scene::ICullingDataConsumer& consumer)
{
    for (int i = 0; i < m_count; ++i)
        consumer.consume(this, reinterpret_cast<void const*>(static_cast<std::intptr_t>(i)));
}

bool CurtainManager::onRegisterSceneNode(void const* index)
{
    std::intptr_t const i = Index(index);
    // An index outside the registered range is skipped, yet the answer is still true.
    if (!m_sceneManager || i < 0 || i >= m_count)
        return true;
    Curtain const& c = m_curtains[static_cast<std::size_t>(i)];
    // The centre is passed by address. It lies in a fixed array inside this node, so the address
    // does not move as more curtains are registered.
    m_sceneManager->registerNode(this, index, nullptr, const_cast<void*>(index), scene::ESNRP_TRANSPARENT, &c.centre,
                                 c.type == kGlow ? kGlowSortKey : INT_MAX);
    return true;
}

// Writes the registered quads into the mapped buffer, where position, texture coordinates and
// colour are interleaved, so mapping the position stream reaches them all. Corners 0 and 2 are
// written twice to make two triangles of four corners.
void CurtainManager::UpdateVertices()
{
    video::SVertexStream const* position = m_streams ? m_streams->getStream(video::EVA_POSITION) : nullptr;
    auto* base = position ? static_cast<unsigned char*>(position->Buffer->map(video::EBMA_WRITE)) : nullptr;
    if (!base)
        return;
    for (int k = 0; k < m_count; ++k) {
        Curtain const& c = m_curtains[static_cast<std::size_t>(k)];
        unsigned char const colour[4] = {static_cast<unsigned char>(c.colour.getRed()),
                                         static_cast<unsigned char>(c.colour.getGreen()),
                                         static_cast<unsigned char>(c.colour.getBlue()),
                                         static_cast<unsigned char>(c.colour.getAlpha())};
        for (int v = 0; v < kVerticesPerCurtain; ++v) {
            int const corner = kCornerOrder[v];
            // Vertex 3 of curtain 1 is number 1 x 6 + 3 = 9 in the buffer. Within a vertex the
            // position takes bytes 0 to 11, the texture coordinates 12 to 19 and the colour 20 to
            // 23, in the order red, green, blue, alpha.
            unsigned char* out = base + (k * kVerticesPerCurtain + v) * EffectStreams::k_vertexBytes;
            core::vector3df const& p = c.corners[static_cast<std::size_t>(corner)];
            float const xyz[3] = {p.X, p.Y, p.Z};
            std::memcpy(out, xyz, 12);
            std::memcpy(out + 12, kCornerUV[corner], 8);
            std::memcpy(out + 20, colour, 4);
        }
    }
    m_vertexCount = kVerticesPerCurtain * m_count;
    position->Buffer->unmap();
}

void CurtainManager::render(void* index)
{
    std::intptr_t const i = Index(index);
    video::IVideoDriver* driver = m_sceneManager ? m_sceneManager->getVideoDriver() : nullptr;
    if (!driver || !m_streams)
        return;
    // The first curtain drawn in a frame writes them all; the scene layer registers again
    // next frame.
    if (m_count > 0) {
        UpdateVertices();
        m_count = 0;
    }
    // With three curtains uploaded m_vertexCount is 18: index 2 starts at vertex 12 and is drawn,
    // index 3 would start at 18 and is refused.
    if (i < 0 || i * kVerticesPerCurtain >= m_vertexCount)
        return;
    ECurtainType const type = m_curtains[static_cast<std::size_t>(i)].type;
    bool const culling = driver->getCullFaceEnable();
    video::E_BLEND_FACTOR source = video::EBF_ONE, destination = video::EBF_ZERO;
    // The factors are saved before setMaterial and replaced after it, so the additive ones have
    // the last word over the material and the restored ones are those from before this draw.
    if (type == kAdditive)
        driver->getBlendFunc(source, destination);
    boost::intrusive_ptr<video::CMaterial> const& material = m_materials[type];
    driver->setMaterial(material, material ? material->getTechnique() : 255);
    if (type == kAdditive)
        driver->setBlendFunc(video::EBF_ONE, video::EBF_ONE);
    // Culling is off so that the quad shows from both sides, whatever the winding of its corners.
    driver->setCullFaceEnable(false);
    // The corners are drawn as registered, without this node's own transform.
    driver->setTransform(video::ETS_WORLD, core::CMatrix4<float>());
    auto const first = static_cast<std::uint32_t>(i * kVerticesPerCurtain);
    driver->draw(m_streams, video::CPrimitiveStream(nullptr, 0, kVerticesPerCurtain, first,
                                                    first + kVerticesPerCurtain, video::EIT_16BIT, video::EPT_TRIANGLES));
    driver->setCullFaceEnable(culling);
    if (type == kAdditive)
        driver->setBlendFunc(source, destination);
}

// The empty box says nothing about where the curtains are; they are offered one by one in
// getCullingData. It is static because a reference is returned.
core::aabbox3df const& CurtainManager::getBoundingBox() const
{
    static core::aabbox3df const none(0, 0, 0, 0, 0, 0);
    return none;
}
