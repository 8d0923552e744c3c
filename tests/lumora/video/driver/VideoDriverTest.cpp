// The driver base: frame statistics, options and features, and the texture description gate.
#include "lumora/video/VideoTestSupport.h"

#include "lumora/os/Timer.h"
#include "lumora/video/driver/CFPSCounter.h"
#include "lumora/video/texture/CAttenautionLookupTableGenerator.h"
#include "lumora/video/texture/CLinearLookupTableGenerator.h"
#include "lumora/video/texture/CLookupTableManager.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <gtest/gtest.h>

#include "lumora/core/getStrings.h"

#include <cctype>
#include <limits>
#include <vector>
#include <stdexcept>

using namespace lumora;
using namespace lumora::video;
using videotest::LogLines;
using videotest::makeDriver;

namespace {

// The clock hook is a plain function pointer that cannot carry state, so the time lives in a
// variable at file level. It keeps its value between tests, so a test sets the time before its
// first frame.
std::uint64_t gNowUs = 0;
std::uint64_t testClock() { return gNowUs; }

// Drives the engine's real-time clock by hand for the life of a test.
class ManualClock {
public:
    ManualClock() { os::Timer::setMicroSecondClock(&testClock); }
    // Takes the hook out again, so that later tests do not run on the hand-driven clock.
    ~ManualClock() { os::Timer::setMicroSecondClock(nullptr); }
    // The value is widened before the multiplication; in 32 bits the product would overflow above
    // 4294967 ms.
    void setMs(std::uint32_t ms) { gNowUs = static_cast<std::uint64_t>(ms) * 1000; }
};

TEST(FPSCounter, RateStaysAt60UntilTheFirstWindowOf1500MsCloses)
{
    CFPSCounter counter;
    // The first frame at 0 opens the window. At 1499 ms it is still open, so the starting rate of
    // 60 and an average of 0 are reported although frames have been counted.
    for (std::uint32_t t : {0u, 700u, 1499u}) {
        counter.registerFrame(t, 10, 0, 0, 0);
        EXPECT_EQ(counter.getFPS(), 60) << "at " << t << " ms";
        EXPECT_EQ(counter.getPrimitiveAverage(), 0);
    }
    // Four frames over 1500 ms: ceil(4000 / 1500) = 3; 40 primitives give ceil(26.67) = 27.
    counter.registerFrame(1500, 10, 0, 0, 0);
    EXPECT_EQ(counter.getFPS(), 3);
    EXPECT_EQ(counter.getPrimitiveAverage(), 27);
    EXPECT_EQ(counter.getPrimitiveTotal(), 40u);

    // The next window starts at 1500: one frame at 2999 is too early, at 3000 it closes.
    counter.registerFrame(2999, 1, 0, 0, 0);
    EXPECT_EQ(counter.getFPS(), 3);
    counter.registerFrame(3000, 1, 0, 0, 0);
    // The second window holds two frames in 1500 ms, and 2000 / 1500 = 1.33 is rounded up to 2.
    EXPECT_EQ(counter.getFPS(), 2);
    // The total runs on across windows: 40 from the first and 2 from the second.
    EXPECT_EQ(counter.getPrimitiveTotal(), 42u);
}

TEST(FPSCounter, LastFrameFieldsTakeTheRegisteredCounts)
{
    CFPSCounter counter;
    // The arguments after the time are primitives, draw calls, 2D draw calls and texture bindings.
    // Four different numbers make a swapped pair show up.
    counter.registerFrame(5, 7, 3, 2, 9);
    EXPECT_EQ(counter.getPrimitive(), 7u);
    EXPECT_EQ(counter.getDrawCallCount(), 3u);
    EXPECT_EQ(counter.getDrawCall2DCount(), 2u);
    EXPECT_EQ(counter.getTextureBindingCount(), 9u);
}

TEST(VideoDriver, EndSceneRegistersTheFrameAtTheRealTimeClock)
{
    // Declared before the driver, so it is destroyed after it and the driver is released while the
    // manual clock is still installed.
    ManualClock clock;
    auto driver = makeDriver();
    for (std::uint32_t t : {0u, 700u, 1499u}) {
        clock.setMs(t);
        EXPECT_TRUE(driver->beginScene());
        EXPECT_TRUE(driver->endScene());
        EXPECT_EQ(driver->getFPS(), 60);
    }
    clock.setMs(1500);
    // The frame is registered by endScene alone; no beginScene comes before it here. It is the
    // fourth frame, and 4000 / 1500 rounded up gives 3.
    driver->endScene();
    EXPECT_EQ(driver->getFPS(), 3);
}

TEST(VideoDriver, PrimitiveCountModesPickLastFrameRateOrTotal)
{
    // A driver whose draws count primitives, as a concrete driver's draw paths do.
    struct CountingDriver : videotest::TestDriver {
        // Sets the count that endScene passes to the frame statistics, in place of real draw
        // calls.
        void drawn(std::uint32_t n) { PrimitivesDrawn = n; }
    };
    ManualClock clock;
    boost::intrusive_ptr<CountingDriver> driver(new CountingDriver);
    clock.setMs(0);
    driver->drawn(100);
    driver->endScene();
    // The gap of 2000 ms is longer than the 1500 ms window, so this frame closes it and the
    // average is ready to read.
    clock.setMs(2000);
    driver->drawn(50);
    driver->endScene();
    EXPECT_EQ(driver->getPrimitiveCountDrawn(0), 50u);
    EXPECT_EQ(driver->getPrimitiveCountDrawn(1), 75u); // 150 over 2000 ms
    EXPECT_EQ(driver->getPrimitiveCountDrawn(2), 150u);
    // A mode number without a meaning of its own, such as 7, gives the total just as mode 2 does.
    EXPECT_EQ(driver->getPrimitiveCountDrawn(7), 150u);
}

TEST(VideoDriver, ConstructionStateMatchesTheFieldTable)
{
    auto driver = makeDriver();
    // Option bit 1 is mipmap generation, which starts switched on. The allowed mask has every bit
    // set until a feature is disabled.
    EXPECT_EQ(driver->getOptions(), 1u);
    EXPECT_EQ(driver->getAllowedOptions(), 0xFFFFFFFFu);
    EXPECT_EQ(driver->getTextureUnitCount(), 8u);
    EXPECT_EQ(driver->getFrameNumber(), 0u);
    EXPECT_EQ(driver->getMaxTextureSize(), core::dimension2d<int>(0, 0));
    EXPECT_EQ(driver->getFPS(), 60);
    // Of the whole feature list, plain 2D textures alone start enabled. The other tests have to
    // enable what they need first.
    for (unsigned f = 0; f < EVDF_COUNT; ++f)
        EXPECT_EQ(driver->queryFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(f)), f == EVDF_TEXTURE_2D) << f;
}

TEST(VideoDriver, OptionsSwitchOnOnlyWhereAllowed)
{
    auto driver = makeDriver();
    // Several options can be switched in one call by joining their bits. Batching is 2 and high
    // precision is 8, as the next step shows: switching off high precision leaves 1 and 2.
    driver->setOption(EVDO_BATCHING | EVDO_GLSL_HIGHP, true);
    EXPECT_EQ(driver->getOptions(), 1u | 2u | 8u);
    driver->setOption(EVDO_GLSL_HIGHP, false);
    EXPECT_EQ(driver->getOptions(), 1u | 2u);

    // Disabling the feature does two things: it switches the option off now and takes its bit out
    // of the allowed mask. The second part makes the later attempt to switch it on have no effect.
    driver->disableFeature(EVDF_MIPMAP_GENERATION);
    EXPECT_FALSE(driver->getOption(EVDO_GENERATE_MIPMAPS));
    EXPECT_EQ(driver->getAllowedOptions() & 1u, 0u);
    driver->setOption(EVDO_GENERATE_MIPMAPS, true);
    EXPECT_FALSE(driver->getOption(EVDO_GENERATE_MIPMAPS)) << "a disabled feature's option stays off";
}

TEST(VideoDriver, FeatureNumbersAbove33RaiseTheRangeError)
{
    auto driver = makeDriver();
    // 33 is the last number that is accepted. The range is checked before anything is changed, so
    // the refused disable leaves the feature states alone.
    EXPECT_NO_THROW(driver->queryFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(33)));
    EXPECT_THROW(driver->queryFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(34)), std::out_of_range);
    EXPECT_THROW(driver->disableFeature(static_cast<E_VIDEO_DRIVER_FEATURE>(34)), std::out_of_range);
    EXPECT_TRUE(driver->queryFeature(EVDF_TEXTURE_2D)) << "a refused disable changes nothing";
    driver->disableFeature(EVDF_TEXTURE_2D);
    EXPECT_FALSE(driver->queryFeature(EVDF_TEXTURE_2D));
}

TEST(VideoDriver, ScopedOptionRestoresThePreviousState)
{
    auto driver = makeDriver();
    {
        // The guard notes the option's state when it is built and puts it back when its scope
        // ends. Nested guards on different options do not disturb each other: the end of the inner
        // one returns batching to off while mipmap generation stays off until the outer one ends.
        SScopedDriverOption off(driver.get(), EVDO_GENERATE_MIPMAPS, false);
        EXPECT_FALSE(driver->getOption(EVDO_GENERATE_MIPMAPS));
        {
            SScopedDriverOption on(driver.get(), EVDO_BATCHING, true);
            EXPECT_TRUE(driver->getOption(EVDO_BATCHING));
        }
        EXPECT_FALSE(driver->getOption(EVDO_BATCHING));
    }
    EXPECT_TRUE(driver->getOption(EVDO_GENERATE_MIPMAPS));
    SScopedDriverOption none(nullptr, EVDO_BATCHING, true); // no driver: nothing to do
}

TEST(VideoDriver, PrimitiveCountCheckLogsAboveTheLimit)
{
    struct LimitedDriver : videotest::TestDriver {
        // The base driver's limit lets even the largest 32-bit count through, so the refusal needs
        // a driver with a low limit.
        std::uint32_t getMaximalPrimitiveCount() const override { return 100; }
    };
    auto driver = makeDriver();
    boost::intrusive_ptr<LimitedDriver> limited(new LimitedDriver);
    LogLines log;
    EXPECT_TRUE(driver->checkPrimitiveCount(std::numeric_limits<std::uint32_t>::max()));
    // The limit is inclusive: 100 passes without a log line, and 101 is the first count refused.
    EXPECT_TRUE(limited->checkPrimitiveCount(100));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(limited->checkPrimitiveCount(101));
    // The text is compared word for word, so a change to the driver's message has to be made here
    // as well.
    EXPECT_TRUE(log.contains("Could not draw triangles, too many primitives(101), maxium is 100.", ELL_ERROR));
}

struct DescriptionCase {
    const char* what;
    E_TEXTURE_TYPE type;
    int width;
    int height;
    std::uint32_t depth;
    // Features to enable on top of the base state, in which plain 2D textures are already on.
    std::vector<E_VIDEO_DRIVER_FEATURE> features;
    const char* message; // empty: accepted
};

class TextureDescriptionGate : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(TextureDescriptionGate, AcceptsOrRefusesWithItsMessage)
{
    const DescriptionCase& c = GetParam();
    auto driver = makeDriver();
    LogLines log;
    for (E_VIDEO_DRIVER_FEATURE f : c.features)
        driver->enable(f);
    STextureDesc desc;
    desc.Type = c.type;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = {c.width, c.height};
    desc.Depth = c.depth;

    // An empty message stands for acceptance, so the expected result and the expected text cannot
    // disagree.
    const bool accepted = c.message[0] == '\0';
    EXPECT_EQ(driver->isValidTextureDescription("t", desc), accepted);
    // Creation runs the same check again. A refused description therefore logs twice in this test,
    // once for the query and once for the creation, which explains the two lines expected below.
    auto texture = driver->createTexture("t", desc);
    EXPECT_EQ(texture != nullptr, accepted);
    if (accepted) {
        // Accepted textures may log lines of lower levels; an error is what fails the case.
        for (const videotest::LogLine& line : log.lines())
            EXPECT_NE(line.level, ELL_ERROR) << line.text;
    } else {
        ASSERT_EQ(log.lines().size(), 2u) << "one line per refusal";
        EXPECT_EQ(log.lines()[0].text, c.message);
        EXPECT_EQ(log.lines()[0].level, ELL_ERROR);
    }
}

// The rows also pin the order of the checks. A size of 0x64 is reported as a null dimension and
// not as non-square, and negative sides fall under the same message. For 3D textures the depth
// takes part in both the square and the power-of-two rule. Feature 5 lifts the square rule for 2D
// and 3D but not for cube maps, and feature 6 lifts the power-of-two rule. A type without a name
// is refused whatever is enabled.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureDescriptionGate,
    ::testing::Values(
        DescriptionCase{"non-square 2D without feature 5", ETT_2D, 256, 128, 1, {},
                        "adding texture t: non square dimension for 2D type not supported (provided: 256x128x1)"},
        DescriptionCase{"non-square 2D with feature 5 only", ETT_2D, 256, 128, 1, {EVDF_TEXTURE_NON_SQUARE}, ""},
        DescriptionCase{"non-square cube even with feature 5", ETT_CUBE_MAP, 64, 32, 1,
                        {EVDF_TEXTURE_CUBE_MAP, EVDF_TEXTURE_NON_SQUARE},
                        "adding texture t: non square dimension for Cube Map type not supported (provided: 64x32x1)"},
        DescriptionCase{"3D with depth unlike width", ETT_3D, 64, 64, 32, {EVDF_TEXTURE_3D},
                        "adding texture t: non square dimension for 3D type not supported (provided: 64x64x32)"},
        DescriptionCase{"3D with feature 5", ETT_3D, 64, 64, 32, {EVDF_TEXTURE_3D, EVDF_TEXTURE_NON_SQUARE}, ""},
        DescriptionCase{"rectangle of any size", ETT_RECTANGLE, 100, 60, 1,
                        {EVDF_TEXTURE_RECTANGLE, EVDF_TEXTURE_NON_SQUARE}, ""},
        DescriptionCase{"non-power-of-two 2D", ETT_2D, 100, 64, 1, {EVDF_TEXTURE_NON_SQUARE},
                        "adding texture t: non power-of-two dimension not supported (provided: 100x64x1)"},
        DescriptionCase{"non-power-of-two 2D with feature 6", ETT_2D, 100, 64, 1,
                        {EVDF_TEXTURE_NON_SQUARE, EVDF_TEXTURE_NPOT}, ""},
        DescriptionCase{"non-power-of-two 3D depth", ETT_3D, 64, 64, 24, {EVDF_TEXTURE_3D, EVDF_TEXTURE_NON_SQUARE},
                        "adding texture t: non power-of-two dimension not supported (provided: 64x64x24)"},
        DescriptionCase{"zero width before the square check", ETT_2D, 0, 64, 1, {},
                        "adding texture t: null dimension not supported (provided: 0x64x1)"},
        DescriptionCase{"zero depth", ETT_2D, 64, 64, 0, {},
                        "adding texture t: null dimension not supported (provided: 64x64x0)"},
        DescriptionCase{"negative width", ETT_2D, -64, 64, 1, {EVDF_TEXTURE_NON_SQUARE, EVDF_TEXTURE_NPOT},
                        "adding texture t: null dimension not supported (provided: -64x64x1)"},
        DescriptionCase{"3D without its feature", ETT_3D, 64, 64, 64, {}, "adding texture t: 3D type not supported"},
        DescriptionCase{"type without a name", static_cast<E_TEXTURE_TYPE>(255), 64, 64, 1, {},
                        "adding texture t: unknown type not supported"},
        DescriptionCase{"type 9 does not read feature 18", static_cast<E_TEXTURE_TYPE>(9), 64, 64, 1,
                        {EVDF_RENDER_TARGET}, "adding texture t: unknown type not supported"}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) {
        // Google Test accepts letters, digits and underscores in these names, so "zero depth"
        // becomes "zero_depth". Two descriptions must not turn into the same name, since names
        // within the suite have to be unique.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(VideoDriver, SidesMustBeWholeBlocksOfTheFormat)
{
    struct Row {
        E_PIXEL_FORMAT format;
        int width;
        int height;
        const char* message;
    };
    // Width and height are each checked against their own block side. With blocks of 8x4, a size
    // of 12x8 fails because 12 is not a multiple of 8, while 16x4 passes. The unknown format has
    // blocks of size 0 and is refused for any side, which has to be decided without dividing by
    // that 0.
    const Row rows[] = {
        {EPF_COMPRESSED_RGB_S3TC_DXT1, 6, 8,
         "adding texture t: texture size is not a multiple of its pixel format's (COMPRESSED_RGB_S3TC_DXT1) block "
         "size (4x4x1)"},
        {EPF_COMPRESSED_RGB_S3TC_DXT1, 8, 12, ""},
        {EPF_COMPRESSED_RGB_PVRTC_2BPP, 12, 8,
         "adding texture t: texture size is not a multiple of its pixel format's (COMPRESSED_RGB_PVRTC_2BPP) block "
         "size (8x4x1)"},
        {EPF_COMPRESSED_RGB_PVRTC_2BPP, 16, 4, ""},
        {EPF_R8G8B8, 3, 5, ""},
        {EPF_UNKNOWN, 4, 4,
         "adding texture t: texture size is not a multiple of its pixel format's (unknown) block size (0x0x0)"},
    };
    auto driver = makeDriver();
    // Both features are enabled so that sizes such as 8x12 and 3x5 get past the square and
    // power-of-two rules, leaving the block rule as the one that can refuse.
    driver->enable(EVDF_TEXTURE_NON_SQUARE);
    driver->enable(EVDF_TEXTURE_NPOT);
    for (const Row& r : rows) {
        LogLines log;
        STextureDesc desc = videotest::desc2D(r.width, r.height, r.format, false);
        const bool accepted = r.message[0] == '\0';
        EXPECT_EQ(driver->isValidTextureDescription("t", desc), accepted) << r.width << "x" << r.height;
        if (!accepted) {
            // One line is enough here, since the description is queried but no texture is created.
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_EQ(log.lines()[0].text, r.message);
        }
    }
}

TEST(VideoDriver, RecreateChecksTheDescriptionUnderTheTexturesName)
{
    auto driver = makeDriver();
    LogLines log;
    auto texture = driver->createTexture("sky", videotest::desc2D(64, 64, EPF_R8G8B8A8, false));
    ASSERT_TRUE(texture);
    // The new description is checked before the texture is touched, so after the refusal it still
    // has its old size of 64x64. The message carries the name given at creation.
    EXPECT_FALSE(driver->recreateTexture(texture, videotest::desc2D(64, 32, EPF_R8G8B8A8, false)));
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().text,
              "adding texture sky: non square dimension for 2D type not supported (provided: 64x32x1)");
    EXPECT_EQ(texture->getWidth(), 64);
    EXPECT_EQ(texture->getHeight(), 64);

    EXPECT_TRUE(driver->recreateTexture(texture, videotest::desc2D(32, 32, EPF_R8G8B8A8, true)));
    EXPECT_EQ(texture->getWidth(), 32);
    // The full chain from 32 down to 1 is 32, 16, 8, 4, 2, 1, which makes six levels.
    EXPECT_EQ(texture->getMipmapCount(), 6);
    // A null texture is answered with false, even though the description itself is valid.
    EXPECT_FALSE(driver->recreateTexture(nullptr, videotest::desc2D(32, 32, EPF_R8G8B8A8, true)));
}

TEST(VideoDriver, RemoveUnusedKeepsOnlyTexturesHeldOutsideTheManagers)
{
    auto driver = makeDriver();
    CTextureManager& textures = *driver->getTextureManager();
    auto kept = textures.addTexture(core::dimension2d<int>(4, 4), "kept", EPF_R8G8B8A8, true);
    // A placeholder is held by the manager alone (its slot and its entry).
    ASSERT_NE(textures.getPlaceHolder(CTextureManager::EPH_TEXTURE_NOT_FOUND, ETT_2D), nullptr);
    // The count covers the named texture and the placeholder.
    ASSERT_EQ(textures.getTextureCount(), 2);

    // Tables are one-dimensional rows of 512.
    driver->enable(EVDF_TEXTURE_1D);
    driver->enable(EVDF_TEXTURE_NON_SQUARE);
    auto held = driver->getLookupTableManager()->getLookupTable(
        boost::intrusive_ptr<ILookupTableGenerator>(new CLinearLookupTableGenerator(0.0f, 1.0f)));
    // The returned table is dropped at once, so the collection alone still holds it. The first
    // table stays referenced by the local variable.
    driver->getLookupTableManager()->getLookupTable(
        boost::intrusive_ptr<ILookupTableGenerator>(new CAttenautionLookupTableGenerator(1.0f, 0.5f, 0.25f)));
    ASSERT_TRUE(held);
    ASSERT_EQ(driver->getLookupTableManager()->Collection.size(), 2);

    // The placeholder has two references, both from the manager, so a test for a single remaining
    // reference would wrongly keep it. It has to go, as does the dropped table, while the texture
    // and the table held by this test stay.
    driver->removeUnused();
    EXPECT_EQ(textures.getTextureCount(), 1);
    // The surviving texture must still be found by name after the others have been removed.
    EXPECT_EQ(textures.getTexture(textures.getTextureId("kept")), kept);
    EXPECT_EQ(driver->getLookupTableManager()->Collection.size(), 1);
}

TEST(VideoDriver, OrientationNamesAreDegrees)
{
    // The index is the number of quarter turns, so name 3 is 3 x 90 = 270, and a null entry ends
    // the list.
    const char* const* names = core::getStrings<E_ORIENTATION>();
    EXPECT_STREQ(names[0], "0");
    EXPECT_STREQ(names[1], "90");
    EXPECT_STREQ(names[2], "180");
    EXPECT_STREQ(names[3], "270");
    EXPECT_EQ(names[4], nullptr);
}

} // namespace
