// The menu front end's texture housekeeping on Mesa: bitmaps made resident ahead of their first
// draw, let go, and replaced by an engine texture under their export name.
#include <string>
#include <vector>

#include "FlashMesaFixture.h"
#include "lumora/video/image/CImage.h"
#include "lumora/video/texture/CTextureManager.h"
#include "vecta/front/ZirazuZI.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/swf/MovieDefImpl.h"

namespace {

namespace sw = swfwriter;

class FrontTexturesMesa : public vectatest::FlashMesaFixture {
protected:
    // A movie exporting a 2 x 2 red bitmap as "pic".
    void loadMenu()
    {
        std::vector<std::uint8_t> red(2 * 2 * 4);
        for (std::size_t i = 0; i < red.size(); i += 4) {
            red[i] = 255; // alpha first in lossless pixels
            red[i + 1] = 255;
        }
        sw::Bytes file = sw::movie(sw::MovieHeader{},
                                   sw::concat({sw::defineBitsLossless(sw::kDefineBitsLossless2, 1, 5, 2, 2, red),
                                               sw::exportAssets({{1, "pic"}}), sw::showFrame(), sw::endTag()}),
                                   false);
        dir.Write("ui/tex.swf", std::string(file.begin(), file.end()));
        ASSERT_TRUE(front.load("ui/tex.swf"));
        vecta::MovieDefImpl* definition = front.getRoot()->getMovieDefinition();
        ASSERT_NE(definition, nullptr);
        ASSERT_EQ(definition->getBitmapInfoCount(), 1);
        bitmap = definition->getBitmapInfo(0);
    }

    vecta::ZirazuZI front;
    vecta::BitmapInfo* bitmap = nullptr;
};

TEST_F(FrontTexturesMesa, TexturesAreMadeAheadAndLetGo)
{
    loadMenu();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FALSE(bitmap->isLayout());
    front.forceTexturesToVRAM(false);
    EXPECT_TRUE(bitmap->isLayout());
    front.unloadTextures();
    EXPECT_FALSE(bitmap->isLayout());
    front.forceTexturesToVRAM(true);
    EXPECT_TRUE(bitmap->isLayout());
    // Drawing in parts: the frame starts, the game may draw, queued text goes out, it ends.
    front.beginDisplay();
    front.flushBufferedText();
    front.endDisplay();
    EXPECT_EQ(host.errorCount(), 0);
    front.unload();
}

TEST_F(FrontTexturesMesa, AnEngineTextureReplacesAnExportedBitmap)
{
    loadMenu();
    ASSERT_NE(bitmap, nullptr);
    boost::intrusive_ptr<lumora::video::CImage> image(
        new lumora::video::CImage(lumora::video::EPF_R8G8B8A8, lumora::core::dimension2d<int>(4, 4)));
    boost::intrusive_ptr<lumora::video::ITexture> texture =
        driver->getTextureManager()->addTexture("menu_picture", image, false, lumora::video::ETL_LINEAR);
    ASSERT_TRUE(texture);
    front.replaceTexture("missing", texture, nullptr);
    EXPECT_EQ(bitmap->getTexture(), nullptr);
    vecta::Size size{64, 32};
    front.replaceTexture("PIC", texture, &size); // export names ignore case
    EXPECT_NE(bitmap->getTexture(), nullptr);
    EXPECT_EQ(bitmap->getWidth(), 64);
    EXPECT_EQ(bitmap->getHeight(), 32);
    front.unload();
}

} // namespace
