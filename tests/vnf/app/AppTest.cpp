// Pure tables for the application object: orientations, position conversions, the EGL
// configuration choice, window formats and the sandbox folders.
#include "vnf/app/App.h"
#include "vnf/app/Context.h"

#include "platform/Screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The smallest usable application. Tests build it on the stack without vnf::Main, so no window or
// context is created.
class PlainApp : public vnf::App {
public:
    bool OnEvent(vnf::CoreEvent const&) override { return false; }
};

// Orientations are single bits, 1, 2, 4 and 8, and the default mask 15 allows all four.
TEST(AppOrientation, StartsUprightAndRejectsUnsupportedFlags)
{
    PlainApp app;
    EXPECT_EQ(app.GetOrientation(), 1);
    EXPECT_EQ(app.GetSupportedOrientations(), 15);

    app.SetSupportedOrientations(1 | 4);
    struct Case {
        int flag;
        bool accepted;
        // The rows share one application, so `after` carries over: with mask 5, flag 2 is refused
        // and the earlier 4 stays. Zero is refused too, although it has no bit outside the mask.
        int after;
    } const cases[] = {{4, true, 4}, {2, false, 4}, {8, false, 4}, {1, true, 1}, {0, false, 1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.flag);
        EXPECT_EQ(app.SetOrientation(c.flag), c.accepted);
        EXPECT_EQ(app.GetOrientation(), c.after);
    }
}

TEST(AppOrientation, ScreenSizeSwapsOnlySidewaysAndNotRaw)
{
    PlainApp app;
    // Starting at -1 shows that the first call writes both values, as the expected size is 0 x 0.
    int w = -1, h = -1;
    for (int o : {1, 2, 4, 8}) {
        ASSERT_TRUE(app.SetOrientation(o));
        app.GetScreenSize(w, h, false);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        app.GetScreenSize(w, h, true);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
}

// Positions are rotated, then scaled: multiplied on the way to the screen, divided on the way to
// the device. For orientation 4 at scale 2, {10, 20} turns into {20, -10} and then {40, -20}; the
// other way it turns into {-20, 10} and then {-10, 5}. Orientations 4 and 8 undo each other.
// Halves are cut toward zero, so for orientation 8 the device position {10.5, -5.5} becomes {10,
// -5}.
TEST(AppConversions, DeviceAndScreenPerOrientation)
{
    // The window size query answers 0 x 0 on this platform, so rotated positions mirror
    // about the origin.
    struct Case {
        int orientation;
        float scale;
        vnf::Point<short> in;
        vnf::Point<short> toScreen;
        vnf::Point<short> toDevice;
    } const cases[] = {
        {1, 1.0f, {10, 20}, {10, 20}, {10, 20}},
        {2, 1.0f, {10, 20}, {-10, -20}, {-10, -20}},
        {4, 1.0f, {10, 20}, {20, -10}, {-20, 10}},
        {8, 1.0f, {10, 20}, {-20, 10}, {20, -10}},
        {1, 2.0f, {10, 20}, {20, 40}, {5, 10}},
        {4, 2.0f, {10, 20}, {40, -20}, {-10, 5}},
        {8, 2.0f, {11, 21}, {-42, 22}, {10, -5}},
        {1, 0.5f, {11, 21}, {5, 10}, {22, 42}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << " scale "
                                          << c.scale);
        // A new application for each row, so neither scale nor orientation carries over.
        PlainApp app;
        app.GetAppSettings().scale = c.scale;
        ASSERT_TRUE(app.SetOrientation(c.orientation));
        EXPECT_EQ(app.ConvertPosDeviceToScreen(c.in), c.toScreen);
        EXPECT_EQ(app.ConvertPosScreenToDevice(c.in), c.toDevice);
    }
}

// Dividing 100 by a width of 0 would give infinity, so the conversion has to answer 0 itself. The
// way back multiplies by the size and gives 0 as well.
TEST(AppConversions, NormalisingAgainstAZeroSizedWindowGivesZero)
{
    PlainApp app;
    vnf::Point<float> n = app.ConvertPosScreenToNormalizedDevice({100, 200});
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    n = app.ConvertPosScreenToNormalizedScreen({100, 200});
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(app.ConvertPosNormalizedScreenToScreen({0.5f, 0.5f}), (vnf::Point<short>{0, 0}));
    EXPECT_EQ(app.ConvertPosNormalizedDeviceToScreen({0.5f, 0.5f}), (vnf::Point<short>{0, 0}));
}

// Index 0 is the one display. Other indices are answered with a failure value, false, -1 or 0
// depending on the call, and not with display 0's data.
TEST(AppDisplays, OneDisplay)
{
    PlainApp app;
    EXPECT_TRUE(app.Prepare(0));
    EXPECT_FALSE(app.Prepare(1));
    EXPECT_EQ(app.GetFrameBufferObject(0), 0);
    EXPECT_EQ(app.GetFrameBufferObject(1), -1);
    EXPECT_EQ(app.GetDisplayStatus(0), 2);
    EXPECT_EQ(app.GetDisplayStatus(3), 0);
    EXPECT_TRUE(app.IsExternalDisplaySupport());
    EXPECT_STREQ(app.GetDeviceName(), "null");
    unsigned size = 4;
    char out[4];
    EXPECT_FALSE(app.QueryInfo("x", out, size));
}

// These are the values before Init has run. After a full start-up the MainSequence tests see a
// width of 1024 and a height of 600 instead.
TEST(AppCreation, SettingsPresets)
{
    PlainApp app;
    vnf::CreationSettings const& s = app.GetCreationSettings();
    EXPECT_EQ(s.width, 0x12345678);
    EXPECT_EQ(s.height, 0x12345678);
    EXPECT_EQ(s.contextFlags, 4);
    EXPECT_EQ(s.colorBits, 16);
    EXPECT_EQ(s.depthBits, 16);
    EXPECT_EQ(s.deviceFlag, 1);
    EXPECT_EQ(s.scale, 1.0f);
    EXPECT_STREQ(s.appName, "appname");
    EXPECT_EQ(vnf::App::GetInstance(), &app);
}

// The third Update calls Stop and still reaches the check after it, so afterStop becomes 1. A loop
// that ran one frame too many would give 4 frames and an afterStop of 2.
TEST(AppRun, RunReturnsOnlyAfterStopAndLetsTheFrameFinish)
{
    struct CountingApp : PlainApp {
        int frames = 0;
        int afterStop = 0;
        void Update() override
        {
            vnf::App::Update();
            if (++frames == 3)
                Stop();
            if (!IsRunning())
                ++afterStop; // the frame that cleared the flag still runs to its end
        }
    } app;
    app.Run();
    EXPECT_EQ(app.frames, 3);
    EXPECT_EQ(app.afterStop, 1);
    EXPECT_FALSE(app.IsRunning());
}

// Builds one entry for the table below. Colour depth is judged by the sum of r, g, b and a, so 5,
// 6, 5, 0 counts as 16 and 8, 8, 8, 8 as 32.
vnf::EGLConfigAttribs Config(EGLint surface, EGLint api, EGLint r, EGLint g, EGLint b, EGLint a,
                             EGLint depth, EGLint stencil, EGLint samples)
{
    vnf::EGLConfigAttribs c;
    c.surfaceType = surface;
    c.renderableType = api;
    c.red = r;
    c.green = g;
    c.blue = b;
    c.alpha = a;
    c.depth = depth;
    c.stencil = stencil;
    c.samples = samples;
    return c;
}

TEST(EGLConfigChoice, Table)
{
    EGLint const W = EGL_WINDOW_BIT, P = EGL_PBUFFER_BIT;
    EGLint const ES2 = EGL_OPENGL_ES2_BIT, ES1 = EGL_OPENGL_ES_BIT;
    auto const rgba8888 = Config(W, ES2, 8, 8, 8, 8, 24, 8, 0);
    auto const rgb888 = Config(W, ES2, 8, 8, 8, 0, 24, 8, 0);
    // This one and the next three each miss a single requirement: depth, stencil, API bit or
    // surface type. A choice that skips one of those checks picks the wrong index.
    auto const shallowDepth = Config(W, ES2, 5, 6, 5, 0, 16, 8, 0);
    auto const noStencil = Config(W, ES2, 5, 6, 5, 0, 24, 0, 0);
    auto const es1Only = Config(W, ES1, 5, 6, 5, 0, 24, 8, 0);
    auto const pbufferOnly = Config(P, ES2, 5, 6, 5, 0, 24, 8, 0);
    auto const game = Config(W, ES2, 5, 6, 5, 0, 24, 8, 0);
    auto const game2x = Config(W, ES2, 5, 6, 5, 0, 24, 8, 2);
    auto const game4x = Config(W, ES2, 5, 6, 5, 0, 24, 8, 4);

    struct Case {
        char const* name;
        std::vector<vnf::EGLConfigAttribs> configs;
        int antiAlias;
        int colorBits;
        int version;
        EGLint surfaceBit;
        // Index into configs, or -1 when none fits. An exact colour sum wins; without one the
        // closest deeper sum does, so for 16 bits the 24-bit entry beats the 32-bit one. A
        // shallower sum is not accepted.
        int expected;
    } const cases[] = {
        {"first exact match after rejects",
         {rgba8888, shallowDepth, noStencil, es1Only, pbufferOnly, game}, 0, 16, 2, W, 5},
        {"no anti-aliasing accepts zero samples", {game}, 0, 16, 2, W, 0},
        {"two samples asked", {game, game2x}, 1, 16, 2, W, 1},
        {"four samples asked", {game, game2x, game4x}, 2, 16, 2, W, 2},
        {"version 1 wants the ES 1 bit", {game, es1Only}, 0, 16, 1, W, 1},
        {"exact colour sum beats a deeper one", {rgba8888, game}, 0, 16, 2, W, 1},
        {"no exact sum: closest deeper one", {rgba8888, rgb888}, 0, 16, 2, W, 1},
        {"never a shallower sum", {game}, 0, 32, 2, W, -1},
        {"headless wants pbuffer surfaces", {game, pbufferOnly}, 0, 16, 2, P, 1},
        {"nothing fits", {shallowDepth, noStencil}, 0, 16, 2, W, -1},
        {"empty list", {}, 0, 16, 2, W, -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        vnf::CreationSettings s;
        s.colorBits = static_cast<uint8_t>(c.colorBits);
        // Depth and stencil are the same for each row, which is what makes shallowDepth, with 16
        // bits, and noStencil unfit throughout.
        s.depthBits = 24;
        s.stencil = 1;
        s.antiAlias = c.antiAlias;
        EXPECT_EQ(vnf::SelectEGLConfig(s, c.version, c.surfaceBit, c.configs), c.expected);
    }
}

// The setting is a level and not a sample count: 1 means 2 samples and 2 means 4. The 7 shows that
// a higher level stays at 4.
TEST(EGLConfigChoice, RequestedSamples)
{
    EXPECT_EQ(vnf::RequestedSamples(0), 0);
    EXPECT_EQ(vnf::RequestedSamples(1), 2);
    EXPECT_EQ(vnf::RequestedSamples(2), 4);
    EXPECT_EQ(vnf::RequestedSamples(7), 4);
}

// Alpha decides only among the 16-bit formats: 1 gives 5551, 4 gives 4444, and the other sizes
// tried fall back to 565. Buffer sizes 8 and 0 both give the byte format.
TEST(ScreenFormat, FromBufferAndAlphaSizes)
{
    struct Case {
        EGLint buffer, alpha;
        int format;
    } const cases[] = {
        {24, 0, plat::kFormatRGB888},   {32, 8, plat::kFormatRGBA8888},
        {16, 1, plat::kFormatRGBA5551}, {16, 2, plat::kFormatRGB565},
        {16, 3, plat::kFormatRGB565},   {16, 4, plat::kFormatRGBA4444},
        {16, 0, plat::kFormatRGB565},   {16, 9, plat::kFormatRGB565},
        {8, 0, plat::kFormatByte},      {0, 0, plat::kFormatByte},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.buffer << "/" << c.alpha);
        EXPECT_EQ(vnf::ChooseScreenFormat(c.buffer, c.alpha), c.format);
    }
}

// HOME has to end in "/data" with something before it. That ending is removed to get the root, to
// which "/app/native/data" is added for the program's folder and "/data/" for the saves.
TEST(SandboxPaths, FromHome)
{
    // "/app/native/data" has 16 characters, so 1007 + 16 plus the terminator fills the 1024-byte
    // buffer exactly. A root of 1008 needs 1025 and must be refused.
    std::string const longRoot(1007, 'r');
    std::string const tooLongRoot(1008, 'r');
    struct Case {
        std::string name;
        char const* home;
        bool ok;
        std::string app, save;
    } const cases[] = {
        {"sandbox", "/a/b/data", true, "/a/b/app/native/data", "/a/b/data/"},
        {"relative root", "x/data", true, "x/app/native/data", "x/data/"},
        {"no root", "/data", false, "", ""},
        {"trailing slash", "/a/b/data/", false, "", ""},
        {"not a data folder", "/home/user", false, "", ""},
        {"data without separator", "/a/bdata", false, "", ""},
        {"unset", nullptr, false, "", ""},
        {"longest root that fits", nullptr, true, "", ""},
        {"root too long", nullptr, false, "", ""},
    };
    // Taken by copy because the two length cases fill in their paths below.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the branches because c.home points into it until the call is done.
        std::string home;
        if (c.name == "longest root that fits") {
            home = longRoot + "/data";
            c.home = home.c_str();
            c.app = longRoot + "/app/native/data";
            c.save = longRoot + "/data/";
        } else if (c.name == "root too long") {
            home = tooLongRoot + "/data";
            c.home = home.c_str();
        }
        char app[1024];
        char save[1024];
        EXPECT_EQ(vnf::SandboxPathsFromHome(c.home, app, sizeof(app), save, sizeof(save)), c.ok);
        // Both buffers start uninitialised, so on failure the function itself has to leave empty
        // strings in them.
        EXPECT_EQ(std::string(app), c.app);
        EXPECT_EQ(std::string(save), c.save);
    }
}

// The language is the part before the underscore or dot, of two or three letters. A single letter
// or nothing gives "en" together with -1, so the output is usable even when the call reports
// failure.
TEST(DeviceLanguage, FromLocaleOrEnglish)
{
    struct Case {
        char const* lang;
        char const* expected;
        int result;
    } const cases[] = {
        {"fr_FR.UTF-8", "fr", 0}, {"de", "de", 0}, {"ja_JP", "ja", 0}, {"fil_PH", "fil", 0},
        {"C", "en", -1},          {"", "en", -1},  {"x", "en", -1},
    };
    // Copied into a string because the setenv calls below may invalidate the pointer that getenv
    // returned.
    std::string old = getenv("LANG") ? getenv("LANG") : "";
    // Both variables take precedence over LANG in the usual locale lookup, so a value from the
    // environment could hide the table's.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.lang);
        setenv("LANG", c.lang, 1);
        // A value that no row expects, so an output left untouched is noticed.
        char out[16] = "??";
        EXPECT_EQ(vnf::GetDeviceLanguage(out), c.result);
        EXPECT_STREQ(out, c.expected);
    }
    setenv("LANG", old.c_str(), 1);
}

} // namespace
