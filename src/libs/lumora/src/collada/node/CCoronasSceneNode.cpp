/*
 * Draws a quad that faces the camera and passes every depth test, so it appears over what was
 * drawn before it. Registration queues the node unless a blocking callback objects to the line
 * between it and the camera. Rendering then recomputes the four corners in world space from the
 * driver's current view and projection. The vertex buffer is created over the node's own vertex
 * array, so updating the quad means writing that array and marking the buffer dirty.
 */
#include "lumora/collada/node/CCoronasSceneNode.h"

#include "scene/node/SceneNodeMath.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/SLight.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/culling/ICullingDataConsumer.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/material/CMaterial.h"
#include "vnf/base/FourCC.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace lumora::collada {

namespace {

// Used to start the box inverted, with its minimum above its maximum, so that it holds no point
// yet.
constexpr float kMaxFloat = std::numeric_limits<float>::max();

// The inverse, the matrix itself when flagged identity, the identity when singular.
core::matrix4 inverseOrIdentity(const core::matrix4& m)
{
    core::matrix4 out(core::matrix4::EM4CONST_NOTHING);
    if (!m.getInverse(out))
        out = core::IdentityMatrix;
    return out;
}

// An affine map of a point: the fourth row is ignored, there is no division.
core::vector3df affine(const core::matrix4& m, const core::vector3df& p)
{
    core::vector3df out;
    m.transformVect(out, p);
    return out;
}

using scene::normalized;

} // namespace

// The material is not taken from the record here. It arrives through setMaterial, which needs the
// root given to this constructor.
CCoronasSceneNode::CCoronasSceneNode(const CColladaDatabase& database, video::IVideoDriver* driver,
                                     const SCoronas& record, CRootSceneNode* root)
    : ISceneNode(-1), Box(kMaxFloat, kMaxFloat, kMaxFloat, -kMaxFloat, -kMaxFloat, -kMaxFloat), Root(root)
{
    if (const char* name = database.text(record.Name))
        setName(name);
    Width = record.Width;
    Height = record.Height;
    RotationPerDistance = record.RotationPerDistance;
    BaseRotation = record.BaseRotation;
    setupQuad(driver, video::SColor(0xFFFFFFFFu));
}

CCoronasSceneNode::CCoronasSceneNode(video::IVideoDriver* driver, int id, const core::vector3df& position,
                                     const boost::intrusive_ptr<video::CMaterial>& material,
                                     const core::dimension2d<float>& size, video::SColor color)
    : ISceneNode(id, position), Box(kMaxFloat, kMaxFloat, kMaxFloat, -kMaxFloat, -kMaxFloat, -kMaxFloat),
      Material(material)
{
    Width = size.Width;
    Height = size.Height;
    setupQuad(driver, color);
}

CCoronasSceneNode::~CCoronasSceneNode()
{
    // The streams are let go while Vertices, which their buffer refers to, still exists.
    VertexStreams = nullptr;
    Material = nullptr;
}

void CCoronasSceneNode::setupQuad(video::IVideoDriver* driver, video::SColor color)
{
    std::memset(static_cast<void*>(Vertices), 0, sizeof(Vertices));
    // The order matches the corners written by updateQuad: the first coordinate is 1 on the +a
    // side, the second is 1 on the -b side.
    static const float uv[4][2] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        Vertices[i].TexCoord[0] = uv[i][0];
        Vertices[i].TexCoord[1] = uv[i][1];
        Vertices[i].Color = color;
    }
    VertexStreams = video::CVertexStreams::allocate(1, (1u << video::EVA_NORMAL) | (1u << video::EVA_COLOR0));
    if (driver == nullptr || !VertexStreams)
        return;
    // The buffer refers to the node's vertices: what render writes is what is drawn.
    boost::intrusive_ptr<video::IBuffer> buffer =
        driver->createBuffer(video::EBT_VERTEX, video::EBU_NONE, sizeof(Vertices), Vertices, false);
    if (!buffer)
        return;
    VertexStreams->setupStreams(buffer);
    VertexStreams->setVertexCount(4);
}

void CCoronasSceneNode::setSize(const core::dimension2d<float>& size)
{
    // A zero extent becomes 1, so the quad cannot collapse to a line through this call.
    Width = size.Width == 0.0f ? 1.0f : size.Width;
    Height = size.Height == 0.0f ? 1.0f : size.Height;
}

boost::intrusive_ptr<video::CMaterial> CCoronasSceneNode::getMaterial(unsigned int) const { return Material; }

void CCoronasSceneNode::setMaterial(const SMaterial* record, video::IVideoDriver* driver)
{
    if (Root == nullptr || record == nullptr)
        return;
    // A failed lookup keeps the material the node already has.
    if (boost::intrusive_ptr<video::CMaterial> material = Root->getMaterial(record, driver))
        Material = material;
}

bool CCoronasSceneNode::isBlocked() const
{
    // Without a callback the corona counts as visible. Otherwise the callback gets the segment
    // from the node to the active camera.
    if (Blocking == nullptr)
        return false;
    core::vector3df eye;
    if (scene::CSceneManager* manager = getSceneManager())
        if (const auto& camera = manager->getActiveCamera())
            eye = camera->getAbsolutePosition();
    return Blocking(core::line3df(getAbsolutePosition(), eye), BlockingUserData);
}

bool CCoronasSceneNode::onRegisterSceneNode(const void* context)
{
    scene::CSceneManager* manager = getSceneManager();
    // The render data is a non-null marker, because render draws nothing when its argument is
    // null.
    if (manager != nullptr && !isBlocked())
        manager->getNodeRegisterer()->registerNode(this, context, Material, reinterpret_cast<void*>(1),
                                                   scene::ESNRP_AUTO, nullptr, std::numeric_limits<int>::max());
    return true;
}

void CCoronasSceneNode::getCullingData(scene::ICullingDataConsumer& consumer) { consumer.consume(this, nullptr); }

scene::E_SCENE_NODE_TYPE CCoronasSceneNode::getType() const
{
    return static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("cons"));
}

bool CCoronasSceneNode::updateQuad()
{
    scene::CSceneManager* manager = getSceneManager();
    video::IVideoDriver* driver = manager != nullptr ? manager->getVideoDriver() : nullptr;
    scene::ICameraSceneNode* camera = manager != nullptr ? manager->getActiveCamera().get() : nullptr;
    // Leaves the vertices untouched when there is nothing to project with; render relies on the
    // false result to stop.
    if (driver == nullptr || camera == nullptr)
        return false;

    const core::matrix4& P = driver->getTransform(video::ETS_PROJECTION);
    const core::matrix4& V = driver->getTransform(video::ETS_VIEW);
    // Takes projected coordinates back to world space: a point passes through the projection's
    // inverse first, then the view's.
    const core::matrix4 unproject = inverseOrIdentity(V) * inverseOrIdentity(P);

    const core::vector3df eye = camera->getAbsolutePosition();
    // Points from the target back towards the eye, so subtracting N moves a point away from the
    // viewer.
    const core::vector3df N = normalized(eye - camera->getTarget());

    const core::vector3df origin = affine(unproject, {0, 0, 0});
    // A and B are the screen's horizontal and vertical directions in world space. Normalizing
    // drops the projection's scale, so only the size counts. The corners lie at plus and minus
    // these vectors: a Width of 0.5 gives A length 1 and a quad 2 units across.
    const core::vector3df A = normalized(affine(unproject, {1, 0, 0}) - origin) * (2.0f * Width);
    const core::vector3df B = normalized(affine(unproject, {0, 1, 0}) - origin) * (2.0f * Height);

    // Onto the corona's line of sight at view depth 2; the divisor is the projected w, which
    // keeps near coronas on their line of sight too.
    const core::vector3df p = getAbsolutePosition();
    core::vector4d<float> c(p.X, p.Y, p.Z, 1.0f);
    V.transformVect(c);
    P.transformVect(c);
    // A zero w would divide by zero, so it is replaced by 1. For example, a projected point with x
    // = 3, y = 1 and w = 10 is unprojected from (0.6, 0.2, 0).
    const float d = c.W != 0.0f ? c.W : 1.0f;
    const core::vector3df C = affine(unproject, {2.0f * c.X / d, 2.0f * c.Y / d, 0.0f}) - N;

    // Turns with the distance to the viewer; a negative angle turns the other way about N.
    const float angle = BaseRotation + (p.getDistanceFrom(eye) / 50.0f) * 3.1415927f * RotationPerDistance;
    // With RotationPerDistance 1 the angle grows by half a turn for each 50 units: at distance 25
    // it is BaseRotation plus a quarter turn. The quaternion takes the sine and cosine of half the
    // angle.
    const float s = std::sin(angle / 2.0f);
    core::matrix4 R(core::matrix4::EM4CONST_NOTHING);
    scene::setRotationScale(R, core::quaternion(N.X * s, N.Y * s, N.Z * s, std::cos(angle / 2.0f)),
                            core::vector3df(1.0f, 1.0f, 1.0f));
    core::vector3df a = A;
    core::vector3df b = B;
    // Only the offsets turn, not the centre C, so the quad spins in place.
    R.rotateVect(a);
    R.rotateVect(b);

    // In strip order the two triangles share the edge between vertices 1 and 2, which is the
    // quad's diagonal.
    Vertices[0].Position = C + a - b;
    Vertices[1].Position = C + a + b;
    Vertices[2].Position = C - a - b;
    Vertices[3].Position = C - a + b;
    for (SVertex& v : Vertices)
        v.Normal = N;
    return true;
}

void CCoronasSceneNode::render(void* context)
{
    // A true result from updateQuad also proves that the scene manager and driver exist, which is
    // why they are used below without a check.
    if (!updateQuad() || context == nullptr)
        return;
    video::IVideoDriver* driver = getSceneManager()->getVideoDriver();
    // The corners have just been rewritten in memory; without this mark the driver could draw the
    // data of an earlier frame.
    if (const video::SVertexStream* position = VertexStreams->getStream(video::EVA_POSITION);
        position != VertexStreams->getStreamsEnd() && position->Buffer)
        position->Buffer->setDataDirty();
    const video::E_COMPARE_FUNC depth = driver->getDepthFunc();
    // The corners are already in world space, so the node's own transformation must not be applied
    // again.
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    driver->setMaterial(Material, Material ? Material->getTechnique() : static_cast<unsigned char>(255));
    // The previous function is put back after the draw, so later nodes keep their depth testing.
    driver->setDepthFunc(video::ECF_ALWAYS);
    driver->draw(VertexStreams, video::CPrimitiveStream(nullptr, 0, 4, 0, 4, video::EIT_16BIT, video::EPT_TRIANGLE_STRIP));
    driver->setDepthFunc(depth);
}

void CCoronasSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    if (out == nullptr)
        return;
    out->addFloat("Width", Width);
    out->addFloat("Height", Height);
    // Every vertex has the same colour, so the first one stands for all four.
    out->addColor("VColor", Vertices[0].Color);
}

void CCoronasSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    if (in == nullptr)
        return;
    const float width = in->getFloat("Width");
    const float height = in->getFloat("Height");
    const video::SColor color = in->getColor("VColor");
    for (SVertex& v : Vertices)
        v.Color = color;
    // Going through setSize means that a width or height read as 0 is loaded as 1.
    setSize(core::dimension2d<float>(width, height));
}

} // namespace lumora::collada
