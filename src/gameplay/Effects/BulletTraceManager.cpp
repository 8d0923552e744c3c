/*
 * Draws bullet tracers as triangles that fly from a source node toward a target, at most
 * k_maxTracers at once. PlayBulletTrace adds one, onAnimate moves them along their paths and drops
 * those past the end, and onRegisterSceneNode asks for drawing only while some are left. render
 * then rebuilds the triangles for the camera's present position and draws them in one call. The
 * live tracers fill the first m_count slots of m_tracers without gaps.
 */
#include "Effects/BulletTraceManager.h"

#include "Effects/EffectStreams.h"
#include "Scene/Engine/CustomColladaFactory.h"
#include "Scene/Engine/CustomLumoraFactory.h"
#include "Scene/Objects/SceneObject.h"

#include "lumora/scene/camera/ICameraSceneNode.h"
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
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace lumora;
using core::vector3d;

namespace {

constexpr int kVertices = BulletTraceManager::k_maxTracers * 3;

float Length(vector3d<float> const& v)
{
    return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
}

} // namespace

BulletTraceManager::BulletTraceManager(scene::CSceneManager* manager) : ISceneNode(-1), m_sceneManager(manager)
{
    SetupSceneNode(this);
    SceneObject::EnableGameData(this, 0x40, true);
    video::IVideoDriver* driver = manager ? manager->getVideoDriver() : nullptr;
    if (!driver)
        return;
    if (video::CMaterialRendererManager* materials = driver->getMaterialRendererManager()) {
        m_material = materials->createMaterialInstance(video::EMT_UNLIT_TEXTURED_BLEND, &CustomColladaFactory::factory);
        boost::intrusive_ptr<video::ITexture> texture =
            driver->getTextureManager() ? driver->getTextureManager()->getTexture("gunfire_3_tga", nullptr) : nullptr;
        if (m_material && texture)
            m_material->setParameter(m_material->getMaterialRenderer()->getParameterID(video::ESPT_TEXTURE, 0, false),
                                     0u, texture);
    }
    m_streams = EffectStreams::Create(driver, kVertices);
    video::SVertexStream const* position = m_streams ? m_streams->getStream(video::EVA_POSITION) : nullptr;
    auto* base = position ? static_cast<unsigned char*>(position->Buffer->map(video::EBMA_WRITE)) : nullptr;
    if (!base)
        return;
    // Texture coordinates and colour never change, so they are written once here; UpdateVertices
    // later replaces only the first 12 bytes of a vertex. Its corners come in the same order:
    // head, side of the head, tail.
    const float uv[3][2] = {{0, 0}, {1, 0}, {0.5f, 1}};
    const unsigned char white[4] = {255, 255, 255, 255};
    for (int v = 0; v < kVertices; ++v) {
        unsigned char* out = base + v * EffectStreams::k_vertexBytes;
        std::memset(out, 0, 12);
        std::memcpy(out + 12, uv[v % 3], 8);
        std::memcpy(out + 20, white, 4);
    }
    position->Buffer->unmap();
}

BulletTraceManager::~BulletTraceManager() = default;

void BulletTraceManager::PlayBulletTrace(scene::ISceneNode* source, vector3d<float> const& target, int width, int length)
{
    if (m_count >= k_maxTracers || !source)
        return;
    Tracer t;
    t.source = source;
    t.start = source->getAbsolutePosition();
    t.end = target;
    t.width = width;
    const vector3d<float> d = t.end - t.start;
    float dist = Length(d);
    // Written as a negation so that a NaN distance is turned away along with zero, by which the
    // code below would divide.
    if (!(dist > 0.0f))
        return;
    const float l = float(length);
    // A path shorter than the tracer is stretched to the tracer's length, so lengthFraction never
    // exceeds 1.
    if (l > dist) {
        t.end = t.start + d * (l / dist);
        dist = l;
    }
    // progress is the head's place on the path, from 0 at start to 1 at end, and a step covers 400
    // units. Over 1000 units with length 200, step is 0.4 and lengthFraction 0.2; a random 50
    // starts it at 0, so it shows at 0.4 and 0.8 and goes at 1.2.
    t.step = 400.0f / dist;
    t.lengthFraction = l / dist;
    t.progress = t.lengthFraction - 0.01f * t.step * float(std::rand() % 100);
    // Here the first onAnimate would already pass the end, so the start moves back far enough for
    // the tracer to be seen: with step 2 and lengthFraction 1 it begins at -1.001 and then reaches
    // 0.999.
    if (t.progress + t.step > 1.0f)
        t.progress = t.lengthFraction - t.step - 0.001f;
    m_tracers[static_cast<std::size_t>(m_count++)] = t;
}

void BulletTraceManager::RemoveBullets()
{
    for (int i = 0; i < m_count; ++i)
        m_tracers[static_cast<std::size_t>(i)].source.reset();
    m_count = 0;
}

void BulletTraceManager::onAnimate(float)
{
    for (int i = 0; i < m_count;) {
        Tracer& t = m_tracers[static_cast<std::size_t>(i)];
        t.progress += t.step;
        if (t.progress > 1.0f) {
            // The last tracer fills the gap, and i stays because that one has not been moved yet.
            // Resetting the old last slot lets go of its source.
            t = m_tracers[static_cast<std::size_t>(m_count - 1)];
            m_tracers[static_cast<std::size_t>(m_count - 1)].source.reset();
            --m_count;
            continue;
        }
        ++i;
    }
}

bool BulletTraceManager::onRegisterSceneNode(void const* context)
{
    if (m_count > 0 && m_sceneManager)
        m_sceneManager->registerNode(this, context, nullptr, nullptr, scene::ESNRP_TRANSPARENT, nullptr, INT_MAX);
    return true;
}

void BulletTraceManager::UpdateVertices(vector3d<float> const& camera)
{
    video::SVertexStream const* position = m_streams ? m_streams->getStream(video::EVA_POSITION) : nullptr;
    auto* base = position ? static_cast<unsigned char*>(position->Buffer->map(video::EBMA_WRITE)) : nullptr;
    if (!base)
        return;
    for (int i = 0; i < m_count; ++i) {
        Tracer& t = m_tracers[static_cast<std::size_t>(i)];
        if (t.source) {
            const vector3d<float> p = t.source->getAbsolutePosition();
            // Start and end shift together when the source moves, so the path keeps its length,
            // and step and lengthFraction stay right.
            t.end = t.end + (p - t.start);
            t.start = p;
        }
        const vector3d<float> path = t.end - t.start;
        const vector3d<float> head = t.start + path * t.progress;
        const vector3d<float> tail = t.start + path * (t.progress - t.lengthFraction);
        const vector3d<float> a = tail - head, b = camera - head;
        // The cross product is at right angles to both the path and the line to the camera, which
        // turns the triangle's face to the viewer. With the camera on the path's own line it is
        // zero; the division is then skipped and the triangle has no width.
        vector3d<float> side(a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X);
        const float length = Length(side);
        if (length != 0.0f)
            side = side * (1.0f / length);
        const vector3d<float> corners[3] = {head, head + side * float(t.width), tail};
        for (int k = 0; k < 3; ++k)
            std::memcpy(base + (3 * i + k) * EffectStreams::k_vertexBytes, &corners[k], 12);
    }
    position->Buffer->unmap();
}

void BulletTraceManager::render(void*)
{
    video::IVideoDriver* driver = m_sceneManager ? m_sceneManager->getVideoDriver() : nullptr;
    if (!driver || !m_streams)
        return;
    driver->setMaterial(m_material, m_material ? m_material->getTechnique() : 255);
    driver->setBlendFunc(video::EBF_ONE, video::EBF_ONE);
    // The vertices already hold world positions, hence the identity matrix.
    driver->setTransform(video::ETS_WORLD, core::CMatrix4<float>());
    scene::ICameraSceneNode* camera = m_sceneManager->getActiveCamera().get();
    UpdateVertices(camera ? camera->getAbsolutePosition() : vector3d<float>(0, 0, 0));
    // Only the first 3 * m_count vertices are drawn, so positions left from removed tracers do not
    // show.
    driver->draw(m_streams, video::CPrimitiveStream(nullptr, 0, static_cast<std::uint32_t>(3 * m_count), 0,
                                                    static_cast<std::uint32_t>(3 * m_count), video::EIT_16BIT,
                                                    video::EPT_TRIANGLES));
    driver->setBlendFunc(video::EBF_SRC_ALPHA, video::EBF_ONE_MINUS_SRC_ALPHA);
}

core::aabbox3df const& BulletTraceManager::getBoundingBox() const
{
    static const core::aabbox3df none(0, 0, 0, 0, 0, 0);
    return none;
}

void BulletTraceManager::getCullingData(scene::ICullingDataConsumer& consumer)
{
    consumer.consume(this, nullptr);
}
