/*
 * Checks the conversion of planar YCbCr video frames to four-byte pixels (alpha, red, green, blue)
 * and their way to the screen. updateVideo converts a frame into a buffer with power-of-two sides
 * and marks it as new; display turns a waiting frame into a bitmap, clears the mark and draws the
 * part of the texture that the frame covers. The conversion tests call YCrCbToRGB directly on tiny
 * frames whose results can be worked out by hand. The display test puts a recording renderer in
 * place of the real one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/VectaHost.h"
#include "vecta/render/VideoHandler.h"

using namespace vecta;

namespace {

class VideoHandlerTest : public vectatest::VectaTest {};

struct Planes {
    std::vector<std::uint8_t> y, cb, cr;
};

// The frame points into the vectors of p and owns nothing, so p must outlive it and its vectors
// must not be resized meanwhile. In these tests format 0 has chroma halved in both directions and
// format 2 has one chroma sample per pixel.
VideoHandler::Frame frameOf(Planes& p, int format, int width, int height, int chromaPitch)
{
    VideoHandler::Frame f;
    f.format = format;
    f.width = width;
    f.height = height;
    f.planes[0] = {width, width, height, p.y.data()};
    f.planes[1] = {chromaPitch, chromaPitch, height, p.cb.data()};
    f.planes[2] = {chromaPitch, chromaPitch, height, p.cr.data()};
    return f;
}

TEST_F(VideoHandlerTest, LumaWithNeutralChroma)
{
    struct Case {
        std::uint8_t y;
        std::uint8_t want;
    };
    // With chroma at 128 the three channels are equal: 1.164 * (235 - 16) = 254.9 is cut to 254,
    // 255 gives 278 and clamps to 255, and 0 gives a negative value and clamps to 0.
    for (Case c : {Case{16, 0}, Case{235, 254}, Case{255, 255}, Case{0, 0}}) {
        Planes p{{c.y}, {128}, {128}};
        VideoHandler::Frame f = frameOf(p, 2, 1, 1, 1);
        std::uint8_t out[4] = {};
        YCrCbToRGB(f, out, 4);
        EXPECT_EQ(out[0], 255);
        EXPECT_EQ(out[1], c.want) << int(c.y);
        EXPECT_EQ(out[2], c.want);
        EXPECT_EQ(out[3], c.want);
    }
}

TEST_F(VideoHandlerTest, StrongChromaClampsPerChannel)
{
    // Cb lies 127 above neutral and Cr 128 below it, which pushes blue and red out of range in
    // opposite directions.
    Planes p{{128}, {255}, {0}};
    VideoHandler::Frame f = frameOf(p, 2, 1, 1, 1);
    std::uint8_t out[4] = {};
    YCrCbToRGB(f, out, 4);
    // R = 130.4 - 204.3 < 0; G = 130.4 - 49.8 + 104.1 = 184.7; B = 130.4 + 256.2 > 255.
    EXPECT_EQ(out[1], 0);
    // The fraction is dropped, not rounded: 184.7 becomes 184.
    EXPECT_EQ(out[2], 184);
    EXPECT_EQ(out[3], 255);
}

TEST_F(VideoHandlerTest, HalvedChromaIsSharedByFourPixels)
{
    // 2 x 2 luma, one chroma sample; the Cr plane is read with the Cb plane's pitch.
    Planes p{{100, 100, 100, 100}, {90, 0}, {200, 0}};
    VideoHandler::Frame f = frameOf(p, 0, 2, 2, 2);
    std::uint8_t out[16] = {};
    // The last argument is the length of an output row in bytes, here 2 pixels of 4.
    YCrCbToRGB(f, out, 8);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(std::vector<std::uint8_t>(out + 4 * i, out + 4 * i + 4), std::vector<std::uint8_t>(out, out + 4));
    // Cr above 128 raises red and Cb below 128 lowers blue, giving about 212 against 21; swapped
    // chroma planes would turn this round.
    EXPECT_GT(out[1], out[3]);
}

TEST_F(VideoHandlerTest, FrameGoesToAPowerOfTwoTexture)
{
    Planes p{std::vector<std::uint8_t>(320 * 240, 16), std::vector<std::uint8_t>(160 * 120, 128),
             std::vector<std::uint8_t>(160 * 120, 128)};
    VideoHandler::Frame f = frameOf(p, 0, 320, 240, 160);
    smart_ptr<VideoHandler> handler(create<VideoHandler>());
    EXPECT_TRUE(handler->updateVideo(f));
    // Each side grows to the next power of two, 320 to 512 and 240 to 256, so the buffer takes 512
    // * 256 * 4 = 524288 bytes.
    EXPECT_EQ(handler->getTextureWidth(), 512);
    EXPECT_EQ(handler->getTextureHeight(), 256);
    EXPECT_EQ(handler->getPixels().size(), 524288);
    EXPECT_TRUE(handler->hasNewFrame());
    EXPECT_EQ(handler->getPixels()[0], 255);
    // The last pixel of the first row is still inside the frame and therefore opaque.
    EXPECT_EQ(handler->getPixels()[319 * 4], 255);
    EXPECT_EQ(handler->getPixels()[320 * 4], 0); // outside the frame
}

} // namespace

#include "vecta/render/RenderHandler.h"

namespace {

// Counts bitmap creations and draws and keeps the arguments of the latest draw. Creation is passed
// on to the base class so that the handler gets a bitmap it can really use, while drawing stops
// here.
class RecordingRenderHandler : public RenderHandler {
public:
    int bitmapsMade = 0;
    int draws = 0;
    Rect lastRect, lastUv;
    BitmapInfo* lastBitmap = nullptr;
    BitmapInfo* createBitmapInfo(int kind, int width, int height, Image* image) override
    {
        ++bitmapsMade;
        EXPECT_EQ(kind, kBitmapRGBA);
        EXPECT_EQ(width, image->width);
        EXPECT_EQ(height, image->height);
        return RenderHandler::createBitmapInfo(kind, width, height, image);
    }
    void drawBitmap(Matrix const&, BitmapInfo* bitmap, Rect const& rect, Rect const& uv, Color) override
    {
        ++draws;
        lastBitmap = bitmap;
        lastRect = rect;
        lastUv = uv;
    }
    // Nothing is culled, so a missing draw can't be blamed on visibility.
    bool isVisible(Rect const&) override { return true; }
};

TEST_F(VideoHandlerTest, DisplayUploadsAWaitingFrameOnceAndDrawsItsPart)
{
    RecordingRenderHandler renderer;
    // The renderer is a local object registered globally, so the registration has to be taken back
    // before the test ends.
    setRenderHandler(&renderer);
    Planes p{std::vector<std::uint8_t>(100 * 60, 235), std::vector<std::uint8_t>(50 * 30, 128),
             std::vector<std::uint8_t>(50 * 30, 128)};
    smart_ptr<VideoHandler> handler(create<VideoHandler>());
    Rect rect;
    // The target is 20 units per pixel of the 100 x 60 frame.
    rect.x_max = 2000;
    rect.y_max = 1200;
    handler->display(&Matrix::identity, &rect, Color(255, 255, 255));
    EXPECT_EQ(renderer.draws, 0); // no frame yet
    handler->updateVideo(frameOf(p, 0, 100, 60, 50));
    handler->display(&Matrix::identity, &rect, Color(255, 255, 255));
    // No frame has arrived since the last call, so this one draws the existing bitmap again
    // without making another.
    handler->display(&Matrix::identity, &rect, Color(255, 255, 255));
    EXPECT_EQ(renderer.bitmapsMade, 1);
    EXPECT_EQ(renderer.draws, 2);
    EXPECT_FALSE(handler->hasNewFrame());
    ASSERT_NE(handler->getBitmap(), nullptr);
    EXPECT_EQ(handler->getBitmap()->getInternalWidth(), 128);
    EXPECT_EQ(handler->getBitmap()->getImage().pixels[1], 254);
    // The frame fills 100 of 128 columns and 60 of 64 rows; drawing the whole texture would show
    // the unused border.
    EXPECT_FLOAT_EQ(renderer.lastUv.x_max, 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(renderer.lastUv.y_max, 60.0f / 64.0f);
    EXPECT_FLOAT_EQ(renderer.lastRect.x_max, 2000.0f);
    // A frame of another size makes a new bitmap.
    Planes q{std::vector<std::uint8_t>(300 * 10, 16), std::vector<std::uint8_t>(300 * 10, 128),
             std::vector<std::uint8_t>(300 * 10, 128)};
    // 300 columns no longer fit the 128-wide bitmap, so it cannot be reused.
    handler->updateVideo(frameOf(q, 2, 300, 10, 300));
    handler->display(&Matrix::identity, &rect, Color(255, 255, 255));
    EXPECT_EQ(renderer.bitmapsMade, 2);
    setRenderHandler(nullptr);
}

} // namespace
