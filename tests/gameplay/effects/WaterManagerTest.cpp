// Water normal maps: the pre-generated loop's frame by time, generated surfaces advanced only
// when asked for, and the texel bytes of a generated map against its height field.
#include "gameplay/scene/SceneTestWorld.h"
#include "support/ImageFiles.h"

#include "support/GLTestContext.h"

#include "Effects/WaterManager.h"

#include "lumora/video/gles2/COpenGLES2Driver.h"

#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <cmath>
#include <string>

using namespace lumora;

namespace {

// A plain function, so that its address fits the driver factory parameter of StartEngine.
boost::intrusive_ptr<video::IVideoDriver> MakeGL(IDevice* device)
{
    return video::createOpenGLES2Driver(device);
}

// Start must run before a test makes its WaterManager, since the manager needs the scene and, for
// the pre-generated loop, the frame files.
class Waters : public scenetest::SceneWorld {
protected:
    // Frames are read through the device's files, which the GL driver has.
    void Start(int frames, bool gl = false)
    {
        std::vector<std::pair<std::string, std::string>> files;
        // Frame i carries i in its colour, so no two files are alike. With 0 frames no file is
        // written.
        for (int i = 0; i < frames; ++i)
            files.push_back({"data/textures/generated_water_" + std::to_string(i) + ".tga",
                             vntest::SolidTga(2, 2, i, 0, 0)});
        WriteData(files);
        StartEngine(gl ? &MakeGL : nullptr);
    }
    void TearDown() override
    {
        water.reset();
        SceneWorld::TearDown();
    }
    video::ITexture* Frame(int i)
    {
        // Textures go by file name with the dot turned into an underscore: generated_water_3.tga
        // is asked for as generated_water_3_tga. The pointer returned holds no reference.
        return driver->getTextureManager()->getTexture(("generated_water_" + std::to_string(i) + "_tga").c_str(), nullptr).get();
    }
    std::unique_ptr<WaterManager> water;
};

class WatersGL : public Waters {
protected:
    // A member, so it exists before Start makes the GL driver.
    vntest::GLTestContext context;
};

TEST_F(WatersGL, PregeneratedFramesLoopByTime)
{
    if (!context.Ready())
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    Start(16, true);
    water = std::make_unique<WaterManager>(manager.get(), false, false, true);
    ASSERT_EQ(water->GetFrameCount(), 16);
    ASSERT_NE(Frame(15), nullptr);
    EXPECT_EQ(water->GetLowTexture(), Frame(0));
    // The loop is 1200 long, 75 for each of its 16 frames. 1199 / 75 is 15.98, still frame 15; one
    // more wraps to frame 0.
    water->Update(1199);
    EXPECT_EQ(water->GetLowTexture(), Frame(15));
    EXPECT_EQ(water->GetHighTexture(), Frame(15)) << "one loop for both";
    water->Update(1);
    EXPECT_EQ(water->GetLowTexture(), Frame(0));
}

TEST_F(Waters, SurfacesAdvanceOnlyAfterTheirTextureIsAskedFor)
{
    Start(0);
    water = std::make_unique<WaterManager>(manager.get(), true, false, false);
    ASSERT_NE(water->GetHighSurface(), nullptr);
    // Comparing the textures also asks for both, so the next Update advances both surfaces.
    ASSERT_NE(water->GetLowTexture(), water->GetHighTexture());
    water->Update(100);
    const float high = water->GetHighSurface()->GetTime();
    EXPECT_GT(high, 0.0f);
    // Only the low texture is asked for here. The first of the two updates uses up that request
    // and the second finds none, so the low surface has moved twice in all, 0.02 each time.
    water->GetLowTexture();
    water->Update(100);
    water->Update(100);
    EXPECT_EQ(water->GetHighSurface()->GetTime(), high) << "no material asked for the high texture";
    EXPECT_NEAR(water->GetLowSurface()->GetTime(), 0.04f, 1e-6f) << "one request, one step";
}

TEST_F(Waters, GeneratedTexelsAreTheWrappedHeightNormals)
{
    Start(0);
    Water<6> surface(manager.get(), true);
    surface.Update(250);
    video::ITexture* texture = surface.GetTexture();
    ASSERT_NE(texture, nullptr);
    const float rowsOnly = surface.GetGenerator().GetReal()[64];
    // No time passes, so a changed value can only come from the column transform.
    surface.Update(0);
    EXPECT_NE(surface.GetGenerator().GetReal()[64], rowsOnly) << "the second call transforms the columns";
    float const* h = surface.GetGenerator().GetReal();
    constexpr int n = 64;
    auto const* texels = static_cast<unsigned char const*>(texture->map(video::EBMA_READ_WRITE));
    const std::uint32_t pitch = texture->getPitch(0);
    // The points on the last row or column take their neighbours from row or column 0, as a tiling
    // texture needs: (63, 63) reads (63, 0) and (0, 63).
    for (auto [i, j] : {std::pair{0, 0}, {5, 63}, {63, 7}, {63, 63}, {31, 17}}) {
        const float dx = h[i * n + j] - h[i * n + (j + 1) % n];
        const float dy = h[i * n + j] - h[((i + 1) % n) * n + j];
        // Scales (dx, dy, 1) to unit length.
        const float s = 1.0f / std::sqrt(1.0f + dx * dx + dy * dy);
        unsigned char const* t = texels + i * pitch + 4 * j;
        // The cast cuts toward zero before 127 is added, which matters below zero: -0.5 gives -63
        // + 127 = 64, while adding first would give 63.
        EXPECT_EQ(t[0], int(dx * s * 127.5f) + 127) << i << ", " << j;
        EXPECT_EQ(t[1], int(dy * s * 127.5f) + 127) << i << ", " << j;
        EXPECT_EQ(t[2], int(s * 127.5f) + 127) << i << ", " << j;
        EXPECT_EQ(t[3], 255);
    }
    texture->unmap();
    // A flat field's normal, straight up.
    EXPECT_EQ(int(1.0f * 127.5f) + 127, 254);
}

} // namespace
