// A movie clip shown on a quad of the 3-D scene: drawn into the quad's texture, not on the
// screen, read back from Mesa.
#include "FlashMesaFixture.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/video/driver/IRenderTarget.h"
#include "lumora/video/mesh/GeometryCreator.h"
#include "vecta/display/SceneNode.h"

using namespace vectatest;
namespace sw = swfwriter;
namespace ls = lumora::scene;
namespace lv = lumora::video;

namespace {

Rgb const kBlack{0, 0, 0};

// Adds a 3-D scene to the movie fixture: a scene manager and one quad under its root node, on the
// same driver the movie draws with. A test attaches a clip to the quad, renders the movie, and
// reads the node's render target back.
class SceneNodeMesa : public FlashMesaFixture {
protected:
    void SetUp() override
    {
        FlashMesaFixture::SetUp();
        // A skip inside the base SetUp leaves only that function, so without this return the scene
        // would be built on a fixture that never finished setting up.
        if (IsSkipped())
            return;
        manager = new ls::CSceneManager(driver, nullptr, nullptr, nullptr, nullptr, nullptr);
        quad = new ls::CMeshSceneNode(
            ls::createPlaneMesh(0x60003, driver.get(), 2, lv::SColor(0xFFFFFFFFu), lv::EBU_STATIC));
        manager->getRootSceneNode()->addChild(quad);
    }
    void TearDown() override
    {
        // The quad and the manager were made with the driver, so they are let go before the base
        // fixture tears down. TearDown runs after a skipped SetUp too, when there is no manager to
        // clear.
        quad = nullptr;
        if (manager)
            manager->clear();
        manager = nullptr;
        FlashMesaFixture::TearDown();
    }

    // The render target's pixels, rows from the bottom as OpenGL reads them.
    std::vector<std::uint8_t> readTarget(vecta::SceneNode* node, int w, int h)
    {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4, 0);
        driver->pushRenderTarget(node->getRenderTarget());
        // Rows come without padding, which pixel() relies on when it multiplies y by w.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        driver->popRenderTarget();
        return out;
    }
    static Rgb pixel(std::vector<std::uint8_t> const& p, int w, int x, int y)
    {
        // Four bytes a pixel: with w = 10, x = 3 and y = 2 the pixel starts at byte (2 * 10 + 3) *
        // 4 = 92. Here y counts from the bottom row.
        std::size_t const i = (static_cast<std::size_t>(y) * w + x) * 4;
        return {p[i], p[i + 1], p[i + 2]};
    }

    boost::intrusive_ptr<ls::CSceneManager> manager;
    boost::intrusive_ptr<ls::CMeshSceneNode> quad;
};

TEST_F(SceneNodeMesa, TheAttachedClipIsDrawnIntoTheQuadsTextureInsteadOfTheScreen)
{
    // A clip holding a red left half, and a blue square on the root beside it.
    sw::PlaceObject2 panel;
    panel.characterId = 10;
    panel.depth = 1;
    panel.name = "panel";
    sw::PlaceObject2 square;
    square.characterId = 2;
    square.depth = 2;
    sw::Bytes body = sw::concat({sw::placeObject2(place(1, 1)), sw::showFrame(), sw::endTag()});
    draw(sw::concat({rectShape(1, 0, 0, 512, 600, {255, 0, 0, 255}), rectShape(2, 700, 100, 900, 300, {0, 0, 255, 255}),
                     sw::defineSprite(10, 1, body), sw::placeObject2(panel), sw::placeObject2(square), sw::showFrame()}));
    ASSERT_TRUE(near(at(100, 300), {255, 0, 0}, 0)) << "on the screen before it is attached";

    // The panel is at depth 1, below the square at depth 2, and is taken as entry 0 of the list.
    vecta::Character* clip = root->getRootClip()->getDisplayList().get(0);
    vecta::SceneNodeParameters parameters;
    // A texture of the screen's size lets the test use the same x in both.
    parameters.width = kScreenW;
    parameters.height = kScreenH;
    clip->attachSceneNode(quad.get(), parameters);
    vecta::SceneNode* node = clip->getSceneNode();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->getTexture(), nullptr);
    ASSERT_NE(node->getRenderTarget(), nullptr);

    render();
    EXPECT_TRUE(near(at(100, 300), kBlack, 0)) << "the clip no longer draws on the screen";
    EXPECT_TRUE(near(at(800, 200), {0, 0, 255}, 0)) << "the rest of the movie does";

    // Called by hand, without a scene manager; the texture is read only after it.
    EXPECT_TRUE(node->onRegisterSceneNode(nullptr));
    std::vector<std::uint8_t> texture = readTarget(node, kScreenW, kScreenH);
    EXPECT_TRUE(near(pixel(texture, kScreenW, 100, 300), {255, 0, 0}, 0)) << "the clip in the texture";
    EXPECT_TRUE(near(pixel(texture, kScreenW, 800, 300), kBlack, 0)) << "only the attached clip";
    EXPECT_EQ(clip->getSceneNode(), node) << "linked again after its draw";

    // Hidden, it is not drawn: the texture keeps what it had.
    clip->setVisible(false);
    EXPECT_FALSE(node->onRegisterSceneNode(nullptr));
}

} // namespace
