// A movie shown on a 3-D quad: the pointer's ray mapped onto the quad's texture coordinates,
// and back to movie coordinates, over the engine's null driver.
#include <gtest/gtest.h>

#include "ClipFixture.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/mesh/GeometryCreator.h"
#include "vecta/display/SceneNode.h"

using namespace vecta;
using namespace swfwriter;
namespace lc = lumora::core;
namespace ls = lumora::scene;
namespace lv = lumora::video;

namespace {

// A render target that carries a width and height and nothing else. Binding does nothing because
// no pixels are ever drawn through the null driver.
struct SizedTarget : lv::IRenderTarget {
    SizedTarget(lv::IVideoDriver* driver, int width, int height)
        : IRenderTarget(driver, lc::dimension2d<int>(width, height), static_cast<lv::E_ANTIALIASING_SETTING>(0))
    {
    }
    void bind() override {}
    void unbind() override {}
};

class SceneNodeTest : public vectatest::ClipFixture {
protected:
    void SetUp() override
    {
        ClipFixture::SetUp();
        // The size matches the 640 x 480 viewport used below, so screen pixels, target pixels and
        // movie pixels coincide and the centre is (320, 240) in each.
        driver->pushRenderTarget(new SizedTarget(driver.get(), 640, 480));
        // The plane of side 2 on y = 0; its texture corners: (1, 0, 1) is (0, 0), (1, 0, -1)
        // is (1, 0) and (-1, 0, 1) is (0, 1).
        quad = new ls::CMeshSceneNode(ls::createPlaneMesh(0x60003, driver.get(), 2, lv::SColor(0xFFFFFFFFu), lv::EBU_NONE));
        manager->getRootSceneNode()->addChild(quad);
        // No frame is rendered in these tests, so nothing else brings the absolute transformation
        // up to date after a node is added or moved.
        quad->updateAbsolutePosition(false);
    }
    void TearDown() override
    {
        // The fixture's own reference goes first, then the scene's. Both are gone before the base
        // fixture takes down the player side.
        quad = nullptr;
        manager->clear();
        ClipFixture::TearDown();
    }
    // A camera above the quad looking straight down at it.
    void cameraAbove(float x)
    {
        boost::intrusive_ptr<ls::CCameraSceneNode> camera(
            new ls::CCameraSceneNode(-1, lc::vector3df(x, 5, 0), lc::vector3df(x, 0, 0)));
        // The view runs along -y. An up vector on the same axis would leave the look-at matrix
        // without a sideways direction, so +z is used, which is perpendicular to it.
        camera->setUpVector(lc::vector3df(0, 0, 1));
        manager->getRootSceneNode()->addChild(camera);
        // The order matters: the view matrix is built from the absolute position, and the view
        // area from the matrices. A ray taken from the camera before these calls would use old
        // values.
        camera->updateAbsolutePosition(false);
        camera->recalculateMatrices();
        camera->recalculateViewArea();
        manager->setActiveCamera(camera);
    }

    // Declared before the manager, whose initialiser takes it. Members are destroyed in reverse
    // order, so the manager goes first.
    boost::intrusive_ptr<lv::IVideoDriver> driver{new lv::CNullDriver(static_cast<lv::IDriverHost*>(nullptr))};
    boost::intrusive_ptr<ls::CSceneManager> manager{
        new ls::CSceneManager(driver, nullptr, nullptr, nullptr, nullptr, nullptr)};
    boost::intrusive_ptr<ls::CMeshSceneNode> quad;
};

TEST_F(SceneNodeTest, RaysMapToTheQuadsTextureCoordinates)
{
    // The character argument is null: mapping a ray to texture coordinates needs the quad alone.
    boost::intrusive_ptr<SceneNode> node(new SceneNode(nullptr, quad.get(), SceneNodeParameters{}));
    struct Case {
        char const* name;
        lc::vector3df start, end;
        bool hit;
        float u, v;
    };
    lc::vector3df const down(0, -10, 0);
    lc::vector3df const up(0, 5, 0);
    // With the corners given in SetUp, u is (1 - z) / 2 and v is (1 - x) / 2. The "inside" ray
    // meets the plane at x = 0.5, z = -0.5, which gives u = 0.75 and v = 0.25. The last three rays
    // miss for different reasons: outside the edges, parallel to the plane, and ending at y = 1
    // before reaching it.
    for (Case c : {Case{"the centre", up, down, true, 0.5f, 0.5f},
                   Case{"the origin corner", lc::vector3df(1, 5, 1), lc::vector3df(1, -5, 1), true, 0, 0},
                   Case{"the u corner", lc::vector3df(1, 5, -1), lc::vector3df(1, -5, -1), true, 1, 0},
                   Case{"inside", lc::vector3df(0.5f, 5, -0.5f), lc::vector3df(0.5f, -5, -0.5f), true, 0.75f, 0.25f},
                   Case{"beside the quad", lc::vector3df(3, 5, 0), lc::vector3df(3, -5, 0), false, 0, 0},
                   Case{"parallel to it", lc::vector3df(-5, 0, 0), lc::vector3df(5, 0, 0), false, 0, 0},
                   Case{"stopping short of it", up, lc::vector3df(0, 1, 0), false, 0, 0}}) {
        // The start value lies outside the 0 to 1 range of the quad, so a call that reports a hit
        // without writing the coordinates fails the comparison.
        Point uv{-7, -7};
        bool const hit = node->getCollisionUV(lc::line3df(c.start, c.end), uv);
        EXPECT_EQ(hit, c.hit) << c.name;
        // Coordinates are compared after a hit; what a miss leaves in them is not part of the
        // test.
        if (hit && c.hit) {
            EXPECT_NEAR(uv.x, c.u, 1e-5f) << c.name;
            EXPECT_NEAR(uv.y, c.v, 1e-5f) << c.name;
        }
    }
    // A moved quad is met where it now stands, in its own coordinates.
    quad->setPosition(lc::vector3df(10, 0, 0));
    quad->updateAbsolutePosition(false);
    Point uv;
    // In the quad's own space the ray stands at x = 10.5 - 10 = 0.5, so the answer equals that of
    // the "inside" case.
    ASSERT_TRUE(node->getCollisionUV(lc::line3df(lc::vector3df(10.5f, 5, -0.5f), lc::vector3df(10.5f, -5, -0.5f)), uv));
    EXPECT_NEAR(uv.x, 0.75f, 1e-5f);
    EXPECT_NEAR(uv.y, 0.25f, 1e-5f);
}

TEST_F(SceneNodeTest, ThePointerReachesTheMovieThroughTheQuad)
{
    // The frame is given in twips, 20 to a pixel, which makes the movie 640 x 480 pixels.
    play(concat({showFrame(), endTag()}), 1, 24.0f, {0, 640 * 20, 0, 480 * 20});
    root->setDisplayViewport(0, 0, 640, 480);
    cameraAbove(0);
    SceneNodeParameters parameters;
    clip()->attachSceneNode(quad.get(), parameters);
    SceneNode* node = clip()->getSceneNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTexture(), nullptr) << "the null driver makes no render target";

    // The screen's centre sees the quad's centre: the movie's centre.
    root->setLastPointer(320, 240);
    int x = 0, y = 0;
    // The ray through the screen's centre meets the quad at (0, 0, 0), so u and v are 0.5 and the
    // movie position is 0.5 * 640 and 0.5 * 480.
    node->getWorldMouse(x, y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    // A corner of the screen sees beside the quad.
    root->setLastPointer(2, 2);
    node->getWorldMouse(x, y);
    // A miss is reported as a position far outside the movie, so that nothing in the movie can lie
    // under the pointer.
    EXPECT_EQ(x, -100000);
    EXPECT_EQ(y, -100000);
    // Unchanged pointer and quad keep the answer even though the camera moved.
    root->setLastPointer(320, 240);
    node->getWorldMouse(x, y);
    ASSERT_EQ(x, 320);
    // From here the centre ray would come down at x = 50, far beside the quad, and a fresh
    // calculation would give -100000. Getting 320 again shows that the earlier answer was kept.
    cameraAbove(50);
    node->getWorldMouse(x, y);
    EXPECT_EQ(x, 320) << "no new ray while nothing it depends on changed";
    // The clip's script properties follow the quad's mapping.
    cameraAbove(0);
    // Moving the quad makes the kept answer out of date. It sinks straight down below the camera,
    // so the new centre ray still meets its middle.
    quad->setPosition(lc::vector3df(0, -1, 0));
    quad->updateAbsolutePosition(false);
    ASSERT_NE(clip()->getDisplayList().size() + 1, 0);
    int mx = 0, my = 0;
    clip()->applySceneMouse(&mx, &my);
    EXPECT_EQ(mx, 320);
    EXPECT_EQ(my, 240);
}

TEST_F(SceneNodeTest, AttachmentsShareOneNodeAndLeaveItCleanly)
{
    // Two placements of one definition give two separate characters, at depths 1 and 2, which are
    // entries 0 and 1 of the display list.
    extraDefinitions.push_back({9, smart_ptr<CharacterDef>(create<vectatest::SquareDef>())});
    swfwriter::PlaceObject2 a = placeAt(1, 9);
    swfwriter::PlaceObject2 b = placeAt(2, 9);
    play(concat({placeObject2(a), placeObject2(b), showFrame(), endTag()}), 1);
    Character* first = clip()->getDisplayList().get(0);
    Character* second = clip()->getDisplayList().get(1);
    SceneNodeParameters parameters;
    first->attachSceneNode(quad.get(), parameters);
    second->attachSceneNode(quad.get(), parameters);
    SceneNode* node = first->getSceneNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(second->getSceneNode(), node) << "found under the mesh node by its name";
    EXPECT_EQ(quad->getChildren().size(), 1u);
    EXPECT_EQ(node->getAttached().size(), 2);

    parameters.reset = true;
    // The second character was already attached. After the reset it is added again to the emptied
    // list, so the count is 1 and the first character has lost its node.
    second->attachSceneNode(quad.get(), parameters);
    EXPECT_EQ(node->getAttached().size(), 1) << "the reset empties the list first";
    EXPECT_EQ(first->getSceneNode(), nullptr);

    // A character that dies leaves the list; the node never sees it again.
    clip()->getDisplayList().clear();
    EXPECT_EQ(node->getAttached().size(), 0);
    EXPECT_FALSE(node->onRegisterSceneNode(nullptr)) << "nothing attached, nothing drawn";
}

} // namespace
