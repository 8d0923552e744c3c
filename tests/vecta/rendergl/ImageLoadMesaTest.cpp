// Image files loaded into clips by scripts, drawn on Mesa: the host's texture of that name, or
// the engine's texture manager's, takes the clip's place as a bitmap character.
#include <cstring>

#include "FlashMesaFixture.h"
#include "lumora/video/image/CImage.h"
#include "lumora/video/texture/CTextureManager.h"
#include "swfwriter/As2Assembler.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/render/EngineTexture.h"

namespace {

namespace sw = swfwriter;

class ImageLoadMesa : public vectatest::FlashMesaFixture {
protected:
    // 64 x 32 texels: the left half red, the right half green.
    boost::intrusive_ptr<lumora::video::ITexture> halves(char const* name)
    {
        boost::intrusive_ptr<lumora::video::CImage> image(
            new lumora::video::CImage(lumora::video::EPF_R8G8B8A8, lumora::core::dimension2d<int>(64, 32)));
        auto* p = static_cast<std::uint8_t*>(image->getData());
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 64; ++x) {
                std::uint8_t* t = p + (y * 64 + x) * 4;
                t[0] = x < 32 ? 255 : 0;
                t[1] = x < 32 ? 0 : 255;
                t[2] = 0;
                t[3] = 255;
            }
        }
        return driver->getTextureManager()->addTexture(name, image, false, lumora::video::ETL_LINEAR);
    }

    // A root with a clip "kid" (a blue square) at (100, 50), whose first frame loads the url.
    void loadInto(char const* url)
    {
        player->enableScripts();
        sw::As2Assembler a;
        a.op(sw::As2Assembler::kStop);
        a.getUrl(url, "kid");
        sw::PlaceObject2 kid = place(2, 1, 100 * 20, 50 * 20);
        kid.name = "kid";
        sw::Bytes sprite = sw::concat({sw::placeObject2(place(1, 1)), sw::showFrame(), sw::endTag()});
        draw(sw::concat({rectShape(1, 0, 0, 40, 40, {0, 0, 255, 255}), sw::defineSprite(2, 1, sprite),
                         sw::placeObject2(kid), sw::doAction(a.finish()), sw::showFrame()}));
        root->advance(0.0f, false);
        render();
    }
};

TEST_F(ImageLoadMesa, TheHostsTextureTakesTheClipsPlace)
{
    boost::intrusive_ptr<lumora::video::ITexture> texture = halves("host_halves");
    ASSERT_TRUE(texture);
    std::string asked;
    host.textureFinder = [&](char const* name, vecta::Size& size) {
        asked = name;
        size.width = 64;
        size.height = 32;
        return vecta::smart_ptr<vecta::HostTexture>(vecta::create<vecta::EngineTexture>(texture));
    };
    loadInto("pic.png");
    EXPECT_EQ(asked, "pic.png");
    vecta::Character* image = clip()->getDisplayList().get_character_by_name("kid");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(vecta::castTo<vecta::SpriteInstance>(image), nullptr) << "a bitmap character, not a clip";
    EXPECT_EQ(image->getDepth(), 1);
    // 64 x 32 pixels from the clip's place: red, then green; the blue square is gone.
    EXPECT_TRUE(near(at(110, 60), {255, 0, 0}, 3));
    EXPECT_TRUE(near(at(150, 70), {0, 255, 0}, 3));
    EXPECT_TRUE(near(at(120, 85), {0, 0, 0}, 3));
    EXPECT_TRUE(near(at(170, 60), {0, 0, 0}, 3));
    EXPECT_EQ(host.errorCount(), 0);
}

TEST_F(ImageLoadMesa, WithoutAHostTextureTheEnginesTextureManagerGivesIt)
{
    boost::intrusive_ptr<lumora::video::ITexture> texture = halves("engine.png");
    ASSERT_TRUE(texture);
    loadInto("engine.png");
    vecta::Character* image = clip()->getDisplayList().get_character_by_name("kid");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(vecta::castTo<vecta::SpriteInstance>(image), nullptr);
    EXPECT_TRUE(near(at(110, 60), {255, 0, 0}, 3));
    EXPECT_TRUE(near(at(150, 70), {0, 255, 0}, 3));
}

TEST_F(ImageLoadMesa, AnImageNoOneHasLeavesTheClip)
{
    loadInto("missing.png");
    vecta::Character* kid = clip()->getDisplayList().get_character_by_name("kid");
    ASSERT_NE(kid, nullptr);
    EXPECT_NE(vecta::castTo<vecta::SpriteInstance>(kid), nullptr);
    EXPECT_TRUE(near(at(110, 60), {0, 0, 255}, 3));
}

} // namespace
