/*
 * Draws a cube of six textured faces around the active camera or, when that camera is orthogonal,
 * a single face image stretched over the render target. The constructor makes one unlit material
 * per face and one vertex buffer for the cube, and puts each texture into its material as a
 * parameter. getFaceTexture reads it back from there, so the node holds no separate list of
 * textures. onRegisterSceneNode queues the node for the sky box pass, and render then chooses
 * between the two ways of drawing. A clone gets its own vertex buffer but shares the face
 * materials.
 */
#include "lumora/scene/special/CSkyBoxSceneNode.h"

#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/culling/ICullingDataConsumer.h"
#include "lumora/video/driver/C2DDriver.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"

#include <cmath>
#include <cstring>

namespace lumora::scene {

namespace {

// u, v, x, y, z per vertex; four vertices a face, drawn as a fan.
constexpr float CubeVertices[24][5] = {
    // 0: front, z = -10
    {1, 1, -10, -10, -10}, {0, 1, 10, -10, -10}, {0, 0, 10, 10, -10}, {1, 0, -10, 10, -10},
    // 1: left, x = +10
    {1, 1, 10, -10, -10}, {0, 1, 10, -10, 10}, {0, 0, 10, 10, 10}, {1, 0, 10, 10, -10},
    // 2: back, z = +10
    {1, 1, 10, -10, 10}, {0, 1, -10, -10, 10}, {0, 0, -10, 10, 10}, {1, 0, 10, 10, 10},
    // 3: right, x = -10
    {1, 1, -10, -10, 10}, {0, 1, -10, -10, -10}, {0, 0, -10, 10, -10}, {1, 0, -10, 10, 10},
    // 4: top, y = +10
    {1, 1, 10, 10, -10}, {0, 1, 10, 10, 10}, {0, 0, -10, 10, 10}, {1, 0, -10, 10, -10},
    // 5: bottom, y = -10
    {0, 0, 10, -10, 10}, {1, 0, 10, -10, -10}, {1, 1, -10, -10, -10}, {0, 1, -10, -10, 10}};
// The constructor describes this table to the driver with fixed offsets and a stride of 20 bytes,
// which is five floats of 4 bytes. A change of the row layout must be matched there; 24 * 20 =
// 480.
static_assert(sizeof CubeVertices == 480, "24 vertices of 20 bytes");

} // namespace

CSkyBoxSceneNode::CSkyBoxSceneNode(video::IVideoDriver* driver, const boost::intrusive_ptr<video::ITexture>& top,
                                   const boost::intrusive_ptr<video::ITexture>& bottom,
                                   const boost::intrusive_ptr<video::ITexture>& left,
                                   const boost::intrusive_ptr<video::ITexture>& right,
                                   const boost::intrusive_ptr<video::ITexture>& front,
                                   const boost::intrusive_ptr<video::ITexture>& back, int id)
    : ISceneNode(id, core::vector3df(0.0f, 0.0f, 0.0f), core::quaternion(0.0f, 0.0f, 0.0f, 1.0f),
                 core::vector3df(1.0f, 1.0f, 1.0f)),
      BoundingBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f)
{
    // Without a driver the materials and streams stay null, and the null checks in render and
    // getFaceTexture then make drawing a no-op.
    if (driver == nullptr)
        return;
    video::CMaterialRendererManager* manager = driver->getMaterialRendererManager();
    boost::intrusive_ptr<video::CMaterialRenderer> renderer;
    if (manager != nullptr)
        renderer = manager->get(manager->createMaterialRenderer(video::EMT_UNLIT_TEXTURED_NO_DEPTH, nullptr));
    // 0xFFFF stands for "the renderer has no such parameter", so the diffuse colour is set below
    // only when an ID was found.
    unsigned short diffuseId = 0xFFFF;
    if (renderer) {
        TextureParameterId = renderer->getParameterID(video::ESPT_TEXTURE, 0, false);
        diffuseId = renderer->getParameterID(video::ESPT_DIFFUSE_COLOR, 0, false);
    }
    // The order must follow the face order of CubeVertices, because render draws vertices 4 * i to
    // 4 * i + 3 with Materials[i]. It differs from the order of the constructor's parameters.
    const boost::intrusive_ptr<video::ITexture>* textures[6] = {&front, &left, &back, &right, &top, &bottom};
    for (int i = 0; i < 6; ++i) {
        if (manager != nullptr)
            Materials[i] = manager->createMaterialInstance(video::EMT_UNLIT_TEXTURED_NO_DEPTH, nullptr);
        const boost::intrusive_ptr<video::ITexture>& texture = *textures[i];
        if (!texture || !Materials[i])
            continue;
        // Clamping stops filtering at a face border from blending in texels of the opposite edge,
        // which would show as seams along the cube edges. The mode is set on the texture object
        // itself, so other users of the same texture get it too.
        texture->setWrap(video::ETCO_S, video::ETC_CLAMP_TO_EDGE);
        texture->setWrap(video::ETCO_T, video::ETC_CLAMP_TO_EDGE);
        texture->setWrap(video::ETCO_R, video::ETC_CLAMP_TO_EDGE);
        Materials[i]->setParameter(TextureParameterId, 0u, texture);
        if (diffuseId != 0xFFFF)
            Materials[i]->setParameterCvt(diffuseId, 0u, video::SColor(255, 255, 255, 255));
    }

    Streams = video::CVertexStreams::allocate(1, 0);
    boost::intrusive_ptr<video::IBuffer> buffer =
        driver->createBuffer(video::EBT_VERTEX, video::EBU_STATIC, 0, nullptr, true);
    if (!Streams || !buffer)
        return;
    video::SVertexStream* position = Streams->getStream(video::EVA_POSITION);
    position->Buffer = buffer;
    // The position follows u and v, two floats of 4 bytes each, hence offset 8 here and offset 0
    // for the texture coordinates.
    position->Offset = 8;
    position->ValueType = video::EVAVT_FLOAT;
    position->ComponentCount = 3;
    position->Stride = 20;
    video::SVertexStream* texCoord = Streams->getStream(video::EVA_TEXCOORD0);
    texCoord->Buffer = buffer;
    texCoord->Offset = 0;
    texCoord->ValueType = video::EVAVT_FLOAT;
    texCoord->ComponentCount = 2;
    texCoord->Stride = 20;
    Streams->setVertexCount(24);
    // The table is constant, so the buffer is given a heap copy that it can hold on to. Nothing
    // here deletes the block after the reset call.
    auto* block = new unsigned char[sizeof CubeVertices];
    std::memcpy(block, CubeVertices, sizeof CubeVertices);
    buffer->reset(sizeof CubeVertices, block, true);
    Streams->updateStates(false);
    // Built last, from the finished streams. When there is no renderer the map stays null and
    // render passes a null entry to setMaterial.
    if (renderer)
        AttributeMap = video::CMaterialVertexAttributeMap::allocate(renderer, Streams);
}

CSkyBoxSceneNode::~CSkyBoxSceneNode()
{
    // Releases the members in a fixed order, independent of how they are declared: the map made
    // from the streams goes first and the streams go last.
    AttributeMap.reset();
    for (int i = 5; i >= 0; --i)
        Materials[i].reset();
    Streams.reset();
}

bool CSkyBoxSceneNode::onRegisterSceneNode(const void* context)
{
    if (SceneManager != nullptr)
        SceneManager->registerNode(this, context, nullptr, nullptr, ESNRP_SKY_BOX, nullptr, ESNRP_NODE_LAYER);
    return true;
}

void CSkyBoxSceneNode::getCullingData(ICullingDataConsumer& consumer)
{
    consumer.consume(this, nullptr);
}

boost::intrusive_ptr<video::CMaterial> CSkyBoxSceneNode::getMaterial(unsigned int index) const
{
    return index < 6 ? Materials[index] : nullptr;
}

// The index must be 0 to 5, since it is used on the array without a check, unlike in getMaterial.
// The result is null when the face has no material or its texture parameter cannot be read.
boost::intrusive_ptr<video::ITexture> CSkyBoxSceneNode::getFaceTexture(unsigned int face) const
{
    boost::intrusive_ptr<video::ITexture> texture;
    if (!Materials[face] || !Materials[face]->getParameter(TextureParameterId, 0u, texture))
        return nullptr;
    return texture;
}

// Picks a face from the axis on which the direction is longest, then from the sign on that axis.
// For (3, -1, 2) X is the longest and positive, so the result is 0. Ties go to X before Y and Y
// before Z, and a zero vector gives 2, because X wins the tie and is not above zero.
int CSkyBoxSceneNode::getOrthogonalFace(core::vector3df d)
{
    if (d.getLengthSQ() != 0.0f)
        d.normalize();
    const float a = std::fabs(d.X);
    const float b = std::fabs(d.Y);
    const float c = std::fabs(d.Z);
    if (a >= b && a >= c)
        return d.X > 0.0f ? 0 : 2;
    if (b >= a && b >= c)
        return d.Y > 0.0f ? 4 : 5;
    if (c >= a && c >= b)
        return d.Z > 0.0f ? 1 : 3;
    // Reached only when a component is NaN, as all three comparisons above then fail.
    return 0;
}

void CSkyBoxSceneNode::render(void*)
{
    video::IVideoDriver* driver = SceneManager != nullptr ? SceneManager->getVideoDriver() : nullptr;
    const ICameraSceneNode* camera = SceneManager != nullptr ? SceneManager->getActiveCamera().get() : nullptr;
    if (driver == nullptr || camera == nullptr)
        return;

    if (!camera->isOrthogonal()) {
        if (!Streams)
            return;
        // The node keeps its own rotation and scale but takes the camera's position, so the camera
        // stays at the centre of the cube and cannot move closer to a face.
        core::matrix4 world = getAbsoluteTransformation();
        world.setTranslation(camera->getAbsolutePosition());
        driver->setTransform(video::ETS_WORLD, world);
        for (unsigned int i = 0; i < 6; ++i) {
            if (!getFaceTexture(i))
                continue;
            const unsigned char technique = Materials[i]->getTechnique();
            const boost::intrusive_ptr<video::CVertexAttributeMap>* entry = nullptr;
            if (AttributeMap) {
                const int slot = AttributeMap->getSlotIndex(technique, 0);
                if (slot >= 0)
                    entry = &AttributeMap->getMaps()[slot];
            }
            driver->setMaterial(Materials[i], technique, entry);
            // There is no index buffer: the fan takes four vertices starting at 4 * i, and the end
            // of the range is one past the last. Face 2 uses vertices 8 to 11.
            driver->draw(Streams, video::CPrimitiveStream(nullptr, 0, 4, 4 * i, 4 * i + 4,
                                                          static_cast<video::E_INDEX_TYPE>(0xFF),
                                                          video::EPT_TRIANGLE_FAN));
        }
        return;
    }

    const int face = getOrthogonalFace(camera->getTarget() - camera->getAbsolutePosition());
    const boost::intrusive_ptr<video::ITexture> texture = getFaceTexture(static_cast<unsigned int>(face));
    const video::IRenderTarget* target = driver->getCurrentRenderTarget();
    if (!texture || target == nullptr)
        return;
    const core::dimension2d<int> size = target->getSize();
    const core::dimension2d<int> textureSize = texture->getSize();
    // Screen pixels need the driver's 2D projection for the one image.
    driver->beginScene2D();
    video::C2DDriver::draw2DImage(driver, texture, core::rect<int>(-1, 0, size.Width - 1, size.Height),
                                  core::rect<int>(0, 0, textureSize.Width, textureSize.Height), nullptr, nullptr,
                                  false);
    driver->endScene2D();
}

boost::intrusive_ptr<ISceneNode> CSkyBoxSceneNode::clone() const
{
    video::IVideoDriver* driver = SceneManager != nullptr ? SceneManager->getVideoDriver() : nullptr;
    // The constructor is given null textures because the textures arrive with the materials
    // assigned below. Those are the same objects as in the original, so a parameter changed
    // through one node shows in both.
    boost::intrusive_ptr<CSkyBoxSceneNode> copy(
        new CSkyBoxSceneNode(driver, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ID));
    copy->cloneMembers(this);
    for (int i = 0; i < 6; ++i)
        copy->Materials[i] = Materials[i];
    return copy;
}

} // namespace lumora::scene
