/*
 * Draws a textured quad that turns towards the active camera. The four vertices live in the node
 * itself and the vertex buffer is laid over that array, so render only has to rewrite positions
 * and normals before drawing. Colours and texture coordinates stay in the same array between
 * frames. The quad follows the node's absolute position and its own rotation, while its extent
 * comes from Size alone.
 */
#include "lumora/scene/special/CBillboardSceneNode.h"

#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/culling/ICullingDataConsumer.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <cstddef>

namespace lumora::scene {

static_assert(sizeof(CBillboardSceneNode::SVertex) == 36, "the streams describe a 36-byte vertex");
// Position takes bytes 0 to 11, texture coordinates 12 to 19, the normal 20 to 31 and the colour
// 32 to 35.
static_assert(offsetof(CBillboardSceneNode::SVertex, Normal) == 20 && offsetof(CBillboardSceneNode::SVertex, Color) == 32,
              "the interleaved layout of position, texture coordinates, normal and colour");

namespace {

const video::SColor White(255, 255, 255, 255);

core::vector3df normalised(core::vector3df v)
{
    // A zero vector has no direction; it is returned as it is.
    if (v.getLengthSQ() != 0.0f)
        v.normalize();
    return v;
}

// o + 2w (q x o) + 2 q x (q x o).
core::vector3df rotate(const core::quaternion& q, const core::vector3df& o)
{
    // Holds for unit quaternions only. A quarter turn about Z has axis (0, 0, 0.7071) and W =
    // 0.7071; for o = (1, 0, 0), t is (0, 0.7071, 0) and the sum is (1, 0, 0) + (0, 1, 0) + (-1,
    // 0, 0) = (0, 1, 0).
    const core::vector3df axis(q.X, q.Y, q.Z);
    const core::vector3df t = axis.crossProduct(o);
    return o + t * (2.0f * q.W) + axis.crossProduct(t) * 2.0f;
}

} // namespace

CBillboardSceneNode::CBillboardSceneNode(video::IVideoDriver* driver, int id, const core::vector3df& position,
                                         const core::dimension2d<float>& size, video::SColor top, video::SColor bottom)
    : IBillboardSceneNode(id, position), BoundingBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f)
{
    setSize(size);
    Streams = video::CVertexStreams::allocate(1, (1u << video::EVA_NORMAL) | (1u << video::EVA_COLOR0));
    if (driver != nullptr && Streams) {
        // The buffer is given the array's address, so the values filled in below and in render
        // need no upload call here.
        boost::intrusive_ptr<video::IBuffer> buffer =
            driver->createBuffer(video::EBT_VERTEX, video::EBU_NONE, sizeof Vertices, Vertices, false);
        if (buffer)
            Streams->setupStreams(buffer, 0xFFFFFFFFu, false, false);
    }
    if (Streams)
        Streams->setVertexCount(4);
    // Vertices 0 and 2 form the bottom edge and 1 and 3 the top edge. setColor and render rely on
    // the same numbering.
    Vertices[0].TexCoord = core::vector2df(1.0f, 1.0f);
    Vertices[1].TexCoord = core::vector2df(1.0f, 0.0f);
    Vertices[2].TexCoord = core::vector2df(0.0f, 1.0f);
    Vertices[3].TexCoord = core::vector2df(0.0f, 0.0f);
    setColor(top, bottom);
}

CBillboardSceneNode::~CBillboardSceneNode()
{
    // The buffer points into this node: let go of it before the array goes.
    Streams.reset();
}

void CBillboardSceneNode::setSize(const core::dimension2d<float>& size)
{
    Size = size;
    if (Size.Width == 0.0f)
        Size.Width = 1.0f;
    if (Size.Height == 0.0f)
        Size.Height = 1.0f;
    // The box is a cube, so it does not depend on where the quad faces: a size of 4 by 2 gives
    // edges at -1 and 1.
    const float a = (size.Width + size.Height) / 6.0f;
    BoundingBox = core::aabbox3df(-a, -a, -a, a, a, a);
}

void CBillboardSceneNode::setColor(video::SColor colour)
{
    for (SVertex& v : Vertices)
        v.Color = colour;
}

void CBillboardSceneNode::setColor(video::SColor top, video::SColor bottom)
{
    Vertices[1].Color = top;
    Vertices[3].Color = top;
    Vertices[0].Color = bottom;
    Vertices[2].Color = bottom;
}

void CBillboardSceneNode::getColor(video::SColor& top, video::SColor& bottom) const
{
    // One vertex of each edge is enough, because setColor gives both vertices of an edge the same
    // colour.
    top = Vertices[1].Color;
    bottom = Vertices[0].Color;
}

void CBillboardSceneNode::getCullingData(ICullingDataConsumer& consumer)
{
    consumer.consume(this, nullptr);
}

bool CBillboardSceneNode::onRegisterSceneNode(const void* context)
{
    // The 1 is a non-null marker and not an address: render tests its data for null but never
    // reads through it.
    if (SceneManager != nullptr)
        SceneManager->registerNode(this, context, Material, reinterpret_cast<void*>(std::uintptr_t(1)), ESNRP_AUTO,
                                   nullptr, ESNRP_NODE_LAYER);
    return true;
}

void CBillboardSceneNode::render(void* renderData)
{
    video::IVideoDriver* driver = SceneManager != nullptr ? SceneManager->getVideoDriver() : nullptr;
    const ICameraSceneNode* camera = SceneManager != nullptr ? SceneManager->getActiveCamera().get() : nullptr;
    if (driver == nullptr || camera == nullptr)
        return;

    const core::vector3df p = getAbsolutePosition();
    // Points from the target back to the camera, so the normals, set to -view, point away from the
    // camera.
    const core::vector3df view = normalised(camera->getAbsolutePosition() - camera->getTarget());
    const core::vector3df& up = camera->getUpVector();
    core::vector3df h = up.crossProduct(view);
    // Looking straight along the up vector leaves no sideways direction. Swapping X and Y turns an
    // up of (0, 1, 0) into (1, 0, 0), which is perpendicular to it.
    if (h.getLength() == 0.0f)
        h = core::vector3df(up.Y, up.X, up.Z);
    h = normalised(h) * (0.5f * Size.Width);
    // h already carries half the width, so the product must be normalised before half the height
    // is applied. v points down: up (0, 1, 0) and view (0, 0, 1) give h along (1, 0, 0) and v
    // along (0, -1, 0).
    const core::vector3df v = normalised(h.crossProduct(view)) * (0.5f * Size.Height);

    const core::quaternion& q = getRotation();
    Vertices[0].Position = p + rotate(q, h + v);
    Vertices[1].Position = p + rotate(q, h - v);
    Vertices[2].Position = p + rotate(q, -h + v);
    Vertices[3].Position = p + rotate(q, -h - v);
    for (SVertex& vertex : Vertices)
        vertex.Normal = -view;

    // The vertices are already up to date at this point; null data means only that nothing is
    // drawn.
    if (renderData == nullptr || !Streams)
        return;
    // The vertices are in world space already, so the node's transform must not be applied a
    // second time.
    driver->setTransform(video::ETS_WORLD, core::matrix4());
    driver->setMaterial(Material, Material ? Material->getTechnique() : 0xFF, nullptr);
    // Four vertices without an index buffer make a strip of two triangles.
    driver->draw(Streams, video::CPrimitiveStream(nullptr, 0, 4, 0, 4, static_cast<video::E_INDEX_TYPE>(0xFF),
                                                  video::EPT_TRIANGLE_STRIP));
}

boost::intrusive_ptr<ISceneNode> CBillboardSceneNode::clone() const
{
    video::IVideoDriver* driver = SceneManager != nullptr ? SceneManager->getVideoDriver() : nullptr;
    // The copy is built through the constructor so that its buffer lies over its own vertices;
    // sharing Streams would tie it to this node's array and lifetime.
    boost::intrusive_ptr<CBillboardSceneNode> copy(new CBillboardSceneNode(driver, ID, getPosition(), Size, White, White));
    copy->cloneMembers(this);
    copy->Material = Material;
    return copy;
}

void CBillboardSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IBillboardSceneNode::serializeAttributes(out, options);
    if (out == nullptr)
        return;
    out->addFloat("Width", Size.Width);
    out->addFloat("Height", Size.Height);
    out->addColor("Shade_Top", Vertices[1].Color);
    out->addColor("Shade_Down", Vertices[0].Color);
}

void CBillboardSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IBillboardSceneNode::deserializeAttributes(in, options);
    if (in == nullptr)
        return;
    const core::dimension2d<float> size(in->getFloat("Width"), in->getFloat("Height"));
    const video::SColor top = in->getColor("Shade_Top");
    const video::SColor bottom = in->getColor("Shade_Down");
    setColor(top, bottom);
    // Going through setSize replaces a zero width or height by 1 and rebuilds the bounding box.
    setSize(size);
}

} // namespace lumora::scene
