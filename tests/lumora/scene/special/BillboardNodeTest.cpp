// Billboards: the corners for known cameras (straight on, looking down with the up vector along
// the view, the node turned about the view axis), the colours of the edges, size and box rules,
// attributes, copies, and what registration and drawing hand to the scene manager and driver.
#include "DrawnNodeTestSupport.h"

#include "lumora/io/CAttributes.h"
#include "lumora/scene/special/CBillboardSceneNode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace drawntest;

namespace {

// The first argument is alpha, so both colours are opaque.
const video::SColor Red(255, 255, 0, 0);
const video::SColor Blue(255, 0, 0, 255);

// Nodes made here hang below the manager's root node as well as being held by the test. The
// fixture's destructor resets the active camera and clears the manager.
class Billboard : public ::testing::Test, public SceneFixture {
protected:
    boost::intrusive_ptr<CBillboardSceneNode> make(const core::vector3df& at, core::dimension2d<float> size)
    {
        boost::intrusive_ptr<CBillboardSceneNode> b(new CBillboardSceneNode(Driver.get(), 7, at, size, Red, Blue));
        Manager->getRootSceneNode()->addChild(b);
        // Brings the absolute position up to date, so a test can render straight away without a
        // scene update.
        b->updateAbsolutePosition(true);
        return b;
    }
};

// The corners are in vertex order. With h and v as the half-size side vectors, they are centre + h
// + v, centre + h - v, centre - h + v and centre - h - v. The name is in lower case because ByName
// reads that field.
struct CornerCase {
    const char* name;
    core::vector3df eye, target, up;
    core::quaternion rotation;
    core::vector3df corners[4];
    core::vector3df normal;
};

class BillboardCorners : public Billboard, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(BillboardCorners, FaceTheCamera)
{
    const CornerCase& c = GetParam();
    boost::intrusive_ptr<CCameraSceneNode> cam = camera(c.eye, c.target);
    cam->setUpVector(c.up);
    boost::intrusive_ptr<CBillboardSceneNode> b = make({1, 2, 3}, {4, 2});
    b->setRotation(c.rotation);
    b->updateAbsolutePosition(true);
    // The corners are computed inside render, from the active camera and the node's absolute
    // position, so they must be read after this call. The camera and the rotation have to be set
    // before it.
    b->render(nullptr);
    EXPECT_TRUE(Driver->draws.empty()) << "without render data only the corners move";
    for (int i = 0; i < 4; ++i) {
        const core::vector3df& got = b->getVertices()[i].Position;
        EXPECT_NEAR(got.X, c.corners[i].X, 1e-5f) << i;
        EXPECT_NEAR(got.Y, c.corners[i].Y, 1e-5f) << i;
        EXPECT_NEAR(got.Z, c.corners[i].Z, 1e-5f) << i;
        EXPECT_EQ(b->getVertices()[i].Normal, c.normal) << i;
    }
}

// Sine and cosine of 45 degrees. A quaternion holds half the angle, so {0, 0, S, S} turns by 90
// degrees about z. In the last case h goes from (-2, 0, 0) to (0, -2, 0) and v from (0, -1, 0) to
// (1, 0, 0), so corner 0 is (1, 2, 3) + (1, -2, 0) = (2, 0, 3).
const float S = std::sqrt(0.5f);

INSTANTIATE_TEST_SUITE_P(
    Cameras, BillboardCorners,
    ::testing::Values(
        // h = up x view = (-1, 0, 0) * 2, v = h x view = (0, -1, 0) * 1: upper corners at y + 1.
        CornerCase{"straightOn", {0, 0, -10}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0, 1},
                   {{-1, 1, 3}, {-1, 3, 3}, {3, 1, 3}, {3, 3, 3}}, {0, 0, 1}},
        // Up along the view: h falls back to (up.y, up.x, up.z) = (1, 0, 0).
        CornerCase{"lookingDownUpAlongView", {0, 10, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0, 1},
                   {{3, 2, 4}, {3, 2, 2}, {-1, 2, 4}, {-1, 2, 2}}, {0, -1, 0}},
        // A quarter turn about the view axis turns the quad on screen.
        CornerCase{"turnedAboutTheViewAxis", {0, 0, -10}, {0, 0, 0}, {0, 1, 0}, {0, 0, S, S},
                   {{2, 0, 3}, {0, 0, 3}, {2, 4, 3}, {0, 4, 3}}, {0, 0, 1}}),
    ByName());

TEST_F(Billboard, DrawsOneStripInWorldSpaceWithItsMaterial)
{
    camera({0, 0, -10}, {0, 0, 0});
    boost::intrusive_ptr<CBillboardSceneNode> b = make({1, 2, 3}, {4, 2});
    // Moves the node after it was built, so the corners checked below must follow the current
    // position rather than the one given to the constructor.
    b->setPosition(core::vector3df(50, 0, 0));
    b->updateAbsolutePosition(true);
    EXPECT_TRUE(b->onRegisterSceneNode(nullptr));
    ASSERT_EQ(Manager->Filings.size(), 1u);
    EXPECT_EQ(Manager->Filings[0].Pass, ESNRP_AUTO);
    EXPECT_NE(Manager->Filings[0].RenderData, nullptr);
    EXPECT_EQ(Manager->Filings[0].Layer, ESNRP_NODE_LAYER);

    // A non-null value asks for the draw as well as the corner update. The value 1 points to no
    // object, so render may test it but must not read through it.
    b->render(reinterpret_cast<void*>(1));
    ASSERT_EQ(Driver->draws.size(), 1u);
    const drawtest::DrawRecord& d = Driver->draws[0];
    EXPECT_EQ(d.type, video::EPT_TRIANGLE_STRIP);
    EXPECT_EQ(d.vertexStart, 0u);
    EXPECT_EQ(d.vertexEnd, 4u);
    EXPECT_TRUE(d.world.isIdentity()) << "the corners are already in world space";
    EXPECT_EQ(d.technique, 0xFF) << "no material";
    // The stream count is asserted because streams[3] is indexed below.
    ASSERT_EQ(d.streams.size(), 4u);
    // Upper corner on the +h side of the node now at (50, 0, 0).
    EXPECT_EQ(drawtest::floatsAt(d, 0, 1), (std::vector<float>{48, 1, 0}));
    EXPECT_EQ(drawtest::floatsAt(d, 1, 3), (std::vector<float>{0, 0}));
    // With 36 bytes from one vertex to the next, an offset of 32 leaves the last four bytes of the
    // vertex for this stream.
    EXPECT_EQ(d.streams[3].Offset, 32u);
    EXPECT_EQ(d.streams[3].Stride, 36u);

    // No camera: nothing moves, nothing is drawn.
    Manager->setActiveCamera(nullptr);
    b->setPosition(core::vector3df(0, 0, 0));
    b->updateAbsolutePosition(true);
    b->render(reinterpret_cast<void*>(1));
    EXPECT_EQ(Driver->draws.size(), 1u);
    // With a camera, corner 1 would now be at (-2, 1, 0). It keeps its old place because render
    // stops before touching the vertices.
    EXPECT_EQ(b->getVertices()[1].Position, core::vector3df(48, 1, 0));
}

TEST_F(Billboard, SizeBoxAndColours)
{
    // Zero dimensions are replaced by 1, yet the box of a node built this way is still a single
    // point until setSize is called.
    boost::intrusive_ptr<CBillboardSceneNode> b = make({0, 0, 0}, {0, 0});
    EXPECT_EQ(b->getSize(), core::dimension2d<float>(1, 1));
    EXPECT_EQ(b->getBoundingBox(), core::aabbox3df(0, 0, 0, 0, 0, 0));
    b->setSize({6, 12});
    // The box is a cube reaching half the width each way: 6 gives 3, and below, a width of 0 is
    // first raised to 1 and gives 0.5. The height of 12 does not show in it.
    EXPECT_EQ(b->getBoundingBox(), core::aabbox3df(-3, -3, -3, 3, 3, 3));
    b->setSize({0, 3});
    EXPECT_EQ(b->getSize(), core::dimension2d<float>(1, 3));
    EXPECT_EQ(b->getBoundingBox(), core::aabbox3df(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));

    video::SColor top, bottom;
    b->getColor(top, bottom);
    EXPECT_EQ(top, Red);
    EXPECT_EQ(bottom, Blue);
    // Both side edges carry the same gradient: upper corners 1 and 3, lower 0 and 2.
    EXPECT_EQ(b->getVertices()[3].Color, Red);
    EXPECT_EQ(b->getVertices()[2].Color, Blue);
    // The form with one colour sets both edges.
    b->setColor(video::SColor(255, 0, 255, 0));
    b->getColor(top, bottom);
    EXPECT_EQ(top, bottom);

    EXPECT_EQ(b->getType(), ESNT_BILLBOARD);
    EXPECT_EQ(std::uint32_t(b->getType()), 0x6C6C6962u);
    EXPECT_EQ(b->getMaterialCount(), 1u);
    EXPECT_EQ(b->getAutomaticCulling(), EAC_FRUSTUM_BOX);
    b->setAutomaticCulling(nullptr, EAC_OFF);
    // The culling type was set with a null context and is read back with another one, so the node
    // keeps one value whatever pointer is passed.
    EXPECT_EQ(b->getAutomaticCulling(reinterpret_cast<const void*>(5)), EAC_OFF);
}

TEST_F(Billboard, AttributesWithAndWithoutTheirValues)
{
    boost::intrusive_ptr<CBillboardSceneNode> b = make({0, 0, 0}, {4, 2});
    boost::intrusive_ptr<io::CAttributes> a(new io::CAttributes());
    b->serializeAttributes(a.get(), nullptr);
    EXPECT_EQ(a->getFloat("Width"), 4.0f);
    EXPECT_EQ(a->getFloat("Height"), 2.0f);
    EXPECT_EQ(a->getColor("Shade_Top"), Red);
    EXPECT_EQ(a->getColor("Shade_Down"), Blue);

    // Starts at 9 by 9, so a size of 4 by 2 can only come from the attributes.
    boost::intrusive_ptr<CBillboardSceneNode> other = make({0, 0, 0}, {9, 9});
    other->deserializeAttributes(a.get(), nullptr);
    EXPECT_EQ(other->getSize(), core::dimension2d<float>(4, 2));
    video::SColor top, bottom;
    other->getColor(top, bottom);
    EXPECT_EQ(top, Red);
    EXPECT_EQ(bottom, Blue);

    // Missing values: a dimension of 1, colours of 0.
    boost::intrusive_ptr<io::CAttributes> empty(new io::CAttributes());
    // Absent values overwrite what the node had instead of leaving it alone. The size goes through
    // the same rule that turns 0 into 1, and the colours lose their alpha too.
    other->deserializeAttributes(empty.get(), nullptr);
    EXPECT_EQ(other->getSize(), core::dimension2d<float>(1, 1));
    other->getColor(top, bottom);
    EXPECT_EQ(top, video::SColor(0));
    EXPECT_EQ(bottom, video::SColor(0));
}

TEST_F(Billboard, CopyIsWhiteAndSharesTheMaterial)
{
    boost::intrusive_ptr<CBillboardSceneNode> b = make({1, 2, 3}, {4, 2});
    drawtest::RendererMaker maker;
    boost::intrusive_ptr<video::CMaterial> material = video::CMaterial::allocate(
        maker.build(Driver.get(), "flat", maker.program(Driver.get(), "flat"), {{video::detail::renderpass::SRenderState()}}),
        nullptr);
    b->setMaterial(material);
    boost::intrusive_ptr<ISceneNode> copy = b->clone();
    ASSERT_TRUE(copy);
    // The reference is valid only as long as copy holds the node.
    auto& c = static_cast<CBillboardSceneNode&>(*copy);
    EXPECT_EQ(c.getID(), 7);
    EXPECT_EQ(c.getPosition(), core::vector3df(1, 2, 3));
    EXPECT_EQ(c.getSize(), core::dimension2d<float>(4, 2));
    // The node has a single material, and index 3 still returns it. The copy holds the same
    // material object, not a duplicate.
    EXPECT_EQ(c.getMaterial(3), material);
    video::SColor top, bottom;
    c.getColor(top, bottom);
    // The red and blue of the source are not carried over, so code that clones a tinted billboard
    // has to set its colours again.
    EXPECT_EQ(top, video::SColor(0xFFFFFFFFu));
    EXPECT_EQ(bottom, video::SColor(0xFFFFFFFFu));
}

} // namespace
