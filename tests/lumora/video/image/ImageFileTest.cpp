// The texture manager with its built-in image readers and writers: textures and images from
// files the engine's own writers made, chosen by content or by name.
#include "lumora/video/image/ImageTestSupport.h"
#include "lumora/video/texture/TextureManagerFixture.h"

#include "lumora/video/image/CImageWriterPNG.h"
#include "lumora/video/image/CImageWriterPVR.h"
#include "lumora/video/image/CImageWriterTGA.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace lumora;
using namespace lumora::video;
using core::dimension2d;

namespace {

// Runs one small picture through the engine's image writers and back through the texture manager.
// The fixture supplies the manager, the data directory and the file system; tests either place
// encoded files there themselves or let the manager write them. Reading back then shows which
// loader is found and whether size, format and pixels survive.
class ImageFileTest : public texmgrtest::TextureManagerTest {
protected:
    static boost::intrusive_ptr<CImage> picture()
    {
        boost::intrusive_ptr<CImage> image(new CImage(EPF_R8G8B8A8, dimension2d<int>(4, 2)));
        // The two middle components follow x and y, so the eight pixels all differ and a mirrored
        // or flipped result is noticed.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                image->setPixel(x, y, SColor(200, static_cast<unsigned>(x * 60), static_cast<unsigned>(y * 100), 7));
        return image;
    }

    // The string is built from a byte range, so zeros inside the file are kept. EXPECT is used
    // because ASSERT cannot return from a function with a result.
    static std::string encode(const IImageWriter& writer, CImage* image)
    {
        boost::intrusive_ptr<imagetest::MemoryWriteFile> out(new imagetest::MemoryWriteFile);
        EXPECT_TRUE(writer.writeImage(out.get(), image));
        return std::string(out->bytes.begin(), out->bytes.end());
    }
};

TEST_F(ImageFileTest, TexturesLoadFromTgaAndPvrFiles)
{
    auto image = picture();
    data.Write("wall.tga", encode(CImageWriterTGA(), image.get()));
    data.Write("floor.pvr", encode(CImageWriterPVR(), image.get()));
    for (const char* name : {"wall.tga", "floor.pvr"}) {
        auto texture = manager().getTexture(name, nullptr);
        ASSERT_TRUE(texture) << name;
        EXPECT_EQ(texture->getSize(), dimension2d<int>(4, 2)) << name;
        // The second request must return the same texture object, not a second load.
        EXPECT_EQ(manager().getTexture(name, nullptr), texture) << name;
    }
}

TEST_F(ImageFileTest, ImagesLoadByContentWhateverTheirName)
{
    auto image = picture();
    data.Write("picture.bin", encode(CImageWriterPNG(), image.get()));
    data.Write("targa.bin", encode(CImageWriterTGA(), image.get()));
    auto png = manager().createImageFromFile("picture.bin");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->getColorFormat(), EPF_R8G8B8A8);
    // PNG returns the source's format, so raw bytes can be compared. TGA comes back as B8G8R8A8,
    // so below a pixel is compared by colour instead.
    EXPECT_EQ(std::memcmp(png->getData(), image->getData(), image->getDataSize()), 0);
    auto tga = manager().createImageFromFile("targa.bin");
    ASSERT_TRUE(tga);
    EXPECT_EQ(tga->getColorFormat(), EPF_B8G8R8A8);
    EXPECT_EQ(tga->getPixel(3, 1), image->getPixel(3, 1));
}

TEST_F(ImageFileTest, WrittenFilesReadBackThroughTheManager)
{
    auto image = picture();
    for (const char* name : {"out.png", "out.tga", "out.pvr", "out.dds"}) {
        ASSERT_TRUE(manager().writeImageToFile(image, name, 0)) << name;
        auto file = fs->createAndOpenFile(name);
        ASSERT_TRUE(file) << name;
        // For each format this checks that a loader recognises the written file; only the PNG is
        // decoded afterwards.
        EXPECT_TRUE(manager().getImageLoader(file)) << name;
    }
    auto back = manager().createImageFromFile("out.png");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getPixel(2, 1), image->getPixel(2, 1));
    // No writer takes this extension, so the call must report failure.
    EXPECT_FALSE(manager().writeImageToFile(image, "out.bmp", 0));
}

} // namespace
