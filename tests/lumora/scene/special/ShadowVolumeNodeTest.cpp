// The shadow-volume base: its nodes are drawn in the shadow-volume pass, and then the scene manager darkens the marked pixels with one full-screen quad through the
// shared material's draw technique, only when that material and technique exist. Without the
// shadow database the shared material stays empty while its users are still counted.
#include "DrawnNodeTestSupport.h"

#include "lumora/scene/special/IShadowVolumeSceneNode.h"
#include "lumora/scene/culling/ICullingDataConsumer.h"

#include <gtest/gtest.h>

using namespace drawntest;

namespace {

using S = IShadowVolumeSceneNode;

// Drives a minimal shadow volume through a whole frame and counts what reaches the recording
// driver. The volume files itself in the shadow-volume pass and its render only bumps a counter,
// so a recorded draw must be the full-screen quad. Material, MaterialCount and TechniqueDraw are
// static members of the base class, shared by all volumes, so the tests set them directly and the
// fixture puts them back. The second test covers the paired setup and release calls on that shared
// state.
class Volume : public IShadowVolumeSceneNode {
public:
    explicit Volume(video::IVideoDriver* driver) : IShadowVolumeSceneNode(-1), Driver(driver) {}
    bool onRegisterSceneNode(const void* context) override
    {
        SceneManager->registerNode(this, context, nullptr, nullptr, ESNRP_SHADOW_VOLUMES, nullptr, ESNRP_NODE_LAYER);
        return true;
    }
    void render(void*) override { ++Renders; }
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    boost::intrusive_ptr<ISceneNode> clone() const override { return nullptr; }

    video::IVideoDriver* Driver;
    core::aabbox3df Box{-1, -1, -1, 1, 1, 1};
    int Renders = 0;
};

class ShadowVolume : public ::testing::Test, public SceneFixture {
protected:
    // This body runs before the driver and manager in the base fixture are destroyed, so the
    // shared material is released while they still exist. Without the reset, the static values
    // would carry over into the next test.
    ~ShadowVolume() override
    {
        S::Material.reset();
        S::MaterialCount = 0;
        S::TechniqueDraw = 255;
    }
    // Two techniques are needed so that index 1 is valid and differs from the first technique.
    boost::intrusive_ptr<video::CMaterial> twoTechniqueMaterial()
    {
        drawtest::RendererMaker maker;
        return video::CMaterial::allocate(
            maker.build(Driver.get(), "shadow", maker.program(Driver.get(), "shadow"),
                        {{video::detail::renderpass::SRenderState()}, {video::detail::renderpass::SRenderState()}}),
            nullptr);
    }
    std::size_t frame()
    {
        // Clearing first makes the returned count belong to this frame alone.
        Driver->draws.clear();
        Manager->drawAll();
        return Driver->draws.size();
    }
};

TEST_F(ShadowVolume, VolumesCountOnlyInStencilAndTheQuadComesThroughTheDrawTechnique)
{
    camera({0, 0, -10}, {0, 0, 0});
    boost::intrusive_ptr<Volume> volume(new Volume(Driver.get()));
    Manager->getRootSceneNode()->addChild(volume);
    EXPECT_EQ(std::uint32_t(volume->getType()), std::uint32_t(ESNT_UNKNOWN));

    struct Row {
        const char* what;
        bool material;
        unsigned char technique;
        bool quad;
    };
    const boost::intrusive_ptr<video::CMaterial> material = twoTechniqueMaterial();
    // Each row changes one condition: first the material is absent though technique 1 is set, then
    // the material is present but the technique is 255, the value for none. Only the last row has
    // both.
    for (const Row& r : {Row{"no shared material", false, 1, false}, Row{"no draw technique", true, 255, false},
                         Row{"material and draw technique", true, 1, true}}) {
        S::Material = r.material ? material : nullptr;
        S::TechniqueDraw = r.technique;
        volume->Renders = 0;
        const std::size_t draws = frame();
        // The volume is rendered once in every row, so a missing quad can't be blamed on a skipped
        // pass.
        EXPECT_EQ(volume->Renders, 1) << r.what;
        EXPECT_EQ(draws, r.quad ? 1u : 0u) << r.what;
        // The size is tested again because a failed EXPECT does not stop the test, and draws[0]
        // must exist.
        if (r.quad && draws == 1) {
            const drawtest::DrawRecord& quad = Driver->draws[0];
            EXPECT_EQ(quad.material, material.get());
            EXPECT_EQ(quad.technique, 1);
            EXPECT_EQ(quad.type, video::EPT_TRIANGLE_STRIP);
            EXPECT_EQ(material->getTechnique(), 1) << "the material's current technique is the draw technique";
        }
    }
}

TEST_F(ShadowVolume, WithoutTheDatabaseTheMaterialStaysEmptyButUsersAreCounted)
{
    S::setupMaterials(Driver.get());
    S::setupMaterials(Driver.get());
    EXPECT_FALSE(S::Material);
    EXPECT_EQ(S::MaterialCount, 2);
    EXPECT_EQ(S::TechniqueDraw, 255);
    S::unSetupMaterials();
    S::unSetupMaterials();
    // One release more than there were setups: the count goes 2, 1, 0 and then stays at 0 instead
    // of wrapping or going negative.
    S::unSetupMaterials();
    EXPECT_EQ(S::MaterialCount, 0);
    // No driver, no material.
    S::setupMaterials(nullptr);
    EXPECT_FALSE(S::Material);
    // Pairs with the setup call that was given no driver.
    S::unSetupMaterials();
}

} // namespace
