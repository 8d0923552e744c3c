// The screen framebuffer: screen and device coordinates per orientation, the screen
// rectangle, orientation changes, resizes and the projection turn.
#include "lumora/video/driver/RenderTargetTestSupport.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::video;
using namespace rttest;

namespace {

// The size is the logical one, already turned: quarter-turn cases pass 600 x 1024 for a device
// surface of 1024 x 600. There is no driver behind this framebuffer, so orientation and screen are
// put in directly through configure().
boost::intrusive_ptr<RecordingFramebuffer> makeFramebuffer(dimension2d<int> full, E_ORIENTATION o, rect<int> screen)
{
    boost::intrusive_ptr<RecordingFramebuffer> fb(new RecordingFramebuffer(nullptr, full));
    fb->configure(o, screen);
    return fb;
}

// One orientation and screen rectangle with a position and a rectangle in both coordinate systems.
// Each pair is checked in both directions, so the numbers must convert exactly both ways.
struct ConversionCase {
    const char* what;
    dimension2d<int> full; // logical
    E_ORIENTATION orientation;
    // Corners in logical coordinates: left, top, right, bottom. Screen positions count from its
    // upper left corner, so with a screen at (100, 50) the position (10, 20) is the logical point
    // (110, 70).
    rect<int> screen;
    vector2d<int> screenPos;
    vector2d<int> devicePos;
    rect<int> screenRect;
    rect<int> deviceRect;
};

// With (sx, sy) the position plus the screen's corner, and W x H the logical size, the device
// point is (sx, sy) upright, (sy, W - sx) at 90, (W - sx, H - sy) at 180 and (H - sy, sx) at 270.
// For "90, offset screen", (5, 5) gives sx = 15 and sy = 35, so (35, 600 - 15) = (35, 585).
// Positions are edges, not pixel indexes, which is why (0, 0) at 180 becomes (1024, 600) and not
// (1023, 599).
const ConversionCase ConversionCases[] = {
    {"upright, whole surface", {1024, 600}, EOO_0, {0, 0, 1024, 600}, {10, 20}, {10, 20},
     {10, 20, 30, 60}, {10, 20, 30, 60}},
    {"upright, offset screen", {1024, 600}, EOO_0, {100, 50, 900, 550}, {10, 20}, {110, 70},
     {0, 0, 10, 10}, {100, 50, 110, 60}},
    {"90", {600, 1024}, EOO_90, {0, 0, 600, 1024}, {10, 20}, {20, 590},
     {10, 20, 30, 60}, {20, 570, 60, 590}},
    {"90, offset screen", {600, 1024}, EOO_90, {10, 30, 590, 1000}, {5, 5}, {35, 585},
     {0, 0, 10, 20}, {30, 580, 50, 590}},
    {"180", {1024, 600}, EOO_180, {0, 0, 1024, 600}, {0, 0}, {1024, 600},
     {0, 0, 10, 10}, {1014, 590, 1024, 600}},
    {"180, offset screen", {1024, 600}, EOO_180, {100, 50, 900, 550}, {10, 20}, {914, 530},
     {0, 0, 10, 10}, {914, 540, 924, 550}},
    {"270", {600, 1024}, EOO_270, {0, 0, 600, 1024}, {10, 20}, {1004, 10},
     {10, 20, 30, 60}, {964, 10, 1004, 30}},
    {"270, offset screen", {600, 1024}, EOO_270, {10, 30, 590, 1000}, {5, 5}, {989, 15},
     {0, 0, 10, 20}, {974, 10, 994, 20}},
};

TEST(Framebuffer, PositionsConvertPerOrientationAndBack)
{
    for (const ConversionCase& c : ConversionCases) {
        auto fb = makeFramebuffer(c.full, c.orientation, c.screen);
        int x = c.screenPos.X;
        int y = c.screenPos.Y;
        fb->screen2DevicePos(x, y);
        EXPECT_EQ(vector2d<int>(x, y), c.devicePos) << c.what;
        // The inverse runs on the converted values in place, so this also fails if the two
        // directions disagree about the offset of the screen.
        fb->device2ScreenPos(x, y);
        EXPECT_EQ(vector2d<int>(x, y), c.screenPos) << c.what;
    }
}

// A turn exchanges corners, so converting the two corners alone is not enough. At 90 the rectangle
// (10, 20)-(30, 60) has its corners sent to (20, 590) and (60, 570), and the result has to be put
// in order again as (20, 570)-(60, 590).
TEST(Framebuffer, RectanglesConvertPerOrientationAndStayOrdered)
{
    for (const ConversionCase& c : ConversionCases) {
        auto fb = makeFramebuffer(c.full, c.orientation, c.screen);
        rect<int> r = c.screenRect;
        fb->screen2Device(r);
        EXPECT_EQ(r, c.deviceRect) << c.what;
        EXPECT_LE(r.UpperLeftCorner.X, r.LowerRightCorner.X) << c.what;
        EXPECT_LE(r.UpperLeftCorner.Y, r.LowerRightCorner.Y) << c.what;
        fb->device2Screen(r);
        EXPECT_EQ(r, c.screenRect) << c.what;
    }
}

TEST(Framebuffer, FloatConversionsMatchTheIntegerOnesWithFractions)
{
    for (const ConversionCase& c : ConversionCases) {
        auto fb = makeFramebuffer(c.full, c.orientation, c.screen);
        // A quarter pixel moves the device position by a quarter pixel along the turned axes.
        float x = static_cast<float>(c.screenPos.X) + 0.25f;
        float y = static_cast<float>(c.screenPos.Y) + 0.5f;
        fb->screen2DevicePos(x, y);
        // The integer overload gives the base value, so this test checks only what the fractions
        // add; the base values have their own test above.
        int ix = c.screenPos.X;
        int iy = c.screenPos.Y;
        fb->screen2DevicePos(ix, iy);
        float dx = 0.25f;
        float dy = 0.5f;
        // An axis that runs backwards on the device turns the sign of its fraction, and a quarter
        // turn also exchanges the two fractions. At 90 the device point is (sy, W - sx), so x
        // gains 0.5 and y loses 0.25: (10.25, 20.5) lands on (20.5, 589.75).
        switch (c.orientation) {
        case EOO_90: dx = 0.5f; dy = -0.25f; break;
        case EOO_180: dx = -0.25f; dy = -0.5f; break;
        case EOO_270: dx = -0.5f; dy = 0.25f; break;
        default: break;
        }
        EXPECT_FLOAT_EQ(x, static_cast<float>(ix) + dx) << c.what;
        EXPECT_FLOAT_EQ(y, static_cast<float>(iy) + dy) << c.what;
        fb->device2ScreenPos(x, y);
        EXPECT_FLOAT_EQ(x, static_cast<float>(c.screenPos.X) + 0.25f) << c.what;
        EXPECT_FLOAT_EQ(y, static_cast<float>(c.screenPos.Y) + 0.5f) << c.what;

        rect<float> r(static_cast<float>(c.screenRect.UpperLeftCorner.X), static_cast<float>(c.screenRect.UpperLeftCorner.Y),
                      static_cast<float>(c.screenRect.LowerRightCorner.X), static_cast<float>(c.screenRect.LowerRightCorner.Y));
        fb->screen2Device(r);
        // All values here are whole numbers small enough for a float to hold exactly, so the
        // rectangles can be compared without a tolerance.
        EXPECT_EQ(r, (rect<float>(static_cast<float>(c.deviceRect.UpperLeftCorner.X),
                                  static_cast<float>(c.deviceRect.UpperLeftCorner.Y),
                                  static_cast<float>(c.deviceRect.LowerRightCorner.X),
                                  static_cast<float>(c.deviceRect.LowerRightCorner.Y))))
            << c.what;
    }
}

TEST(Framebuffer, ScreenRectangleIsClampedToTheSurface)
{
    // The rectangle handed in and what is left of it after clamping. The extra sizes are the
    // surface minus the screen, counting the spare space on both sides together.
    struct Case {
        rect<int> given;
        int x, y, width, height, extraWidth, extraHeight;
    };
    // The third row has 1024 - 800 = 224 extra, of which 100 lie to the left of the screen. The
    // fourth is inverted: its right edge 800 is below its left edge 900, so the left edge is
    // pulled back to 800 and the width becomes 0 instead of -100. The last lies wholly below the
    // surface and collapses to height 0 at y = 600.
    const Case cases[] = {
        {{0, 0, 800, 600}, 0, 0, 800, 600, 224, 0},
        {{-10, -10, 2000, 2000}, 0, 0, 1024, 600, 0, 0},
        {{100, 50, 900, 550}, 100, 50, 800, 500, 224, 100},
        {{900, 0, 800, 600}, 800, 0, 0, 600, 1024, 0},
        {{0, 700, 1024, 800}, 0, 600, 1024, 0, 0, 600},
    };
    for (const Case& c : cases) {
        boost::intrusive_ptr<RecordingFramebuffer> fb(new RecordingFramebuffer(nullptr, {1024, 600}));
        // An unlikely viewport that matches neither the surface nor a screen of the table, so that
        // any adjustment by the call would show.
        fb->setViewport({1, 2, 3, 4});
        EXPECT_EQ(fb->setFramebufferScreenInternal(c.given), (dimension2d<int>(1024, 600)));
        EXPECT_EQ(fb->getScreenX(), c.x);
        EXPECT_EQ(fb->getScreenY(), c.y);
        EXPECT_EQ(fb->getSize(), (dimension2d<int>(c.width, c.height)));
        EXPECT_EQ(fb->getExtraWidth(), c.extraWidth);
        EXPECT_EQ(fb->getExtraHeight(), c.extraHeight);
        EXPECT_EQ(fb->getFullSize(), (dimension2d<int>(1024, 600)));
        EXPECT_EQ(fb->getViewport(), (rect<int>(1, 2, 3, 4))) << "the viewport is not touched";
    }
    // The answer is the size before the call, also when the screen was already narrowed.
    boost::intrusive_ptr<RecordingFramebuffer> fb(new RecordingFramebuffer(nullptr, {1024, 600}));
    fb->setFramebufferScreenInternal({0, 0, 800, 600});
    // Clamping goes against the full surface and not against the current screen, so a narrowed
    // screen can be widened again.
    EXPECT_EQ(fb->setFramebufferScreenInternal({0, 0, 1024, 600}), (dimension2d<int>(800, 600)));
    EXPECT_EQ(fb->getSize(), (dimension2d<int>(1024, 600)));
}

TEST(Framebuffer, DriverScreenFollowsAFullViewportAndAsksForAFullClear)
{
    auto device = makeDevice(1024, 600);
    boost::intrusive_ptr<StackDriver> driver(new StackDriver(device.get()));
    IVideoDriver::IFramebuffer* fb = driver->getScreenFramebuffer();
    ASSERT_NE(fb, nullptr);
    // The flag has to be clear at this point, or finding it set after the screen change would
    // prove nothing.
    ASSERT_EQ(driver->getFlags() & IVideoDriver::ESF_CLEAR_SCREEN, 0u);

    driver->setFramebufferScreen({0, 0, 800, 600});
    EXPECT_EQ(fb->getSize(), (dimension2d<int>(800, 600)));
    EXPECT_EQ(fb->getExtraWidth(), 224);
    // The viewport covered the whole old screen, and such a viewport takes the size of the new
    // one.
    EXPECT_EQ(fb->getViewport(), (rect<int>(0, 0, 800, 600)));
    EXPECT_NE(driver->getFlags() & IVideoDriver::ESF_CLEAR_SCREEN, 0u);
    ASSERT_FALSE(driver->Viewports.empty());
    EXPECT_EQ(driver->Viewports.back(), (rect<int>(0, 0, 800, 600)));

    // A smaller viewport stays as it was.
    fb->setViewport({10, 10, 300, 200});
    // The viewport (10, 10)-(300, 200) does not cover the 800 x 600 screen and still fits into 700
    // x 500, so neither following nor cutting applies.
    driver->setFramebufferScreen({0, 0, 700, 500});
    EXPECT_EQ(fb->getSize(), (dimension2d<int>(700, 500)));
    EXPECT_EQ(fb->getViewport(), (rect<int>(10, 10, 300, 200)));

    // One that no longer fits the new screen is cut to it.
    fb->setViewport({0, 0, 690, 500});
    driver->setFramebufferScreen({0, 0, 640, 480});
    EXPECT_EQ(fb->getViewport(), (rect<int>(0, 0, 640, 480)));
}

TEST(Framebuffer, DriverPassesOnlyChangedOrientationsToTheScreen)
{
    auto device = makeDevice(1024, 600);
    boost::intrusive_ptr<StackDriver> driver(new StackDriver(device.get()));
    Events events;
    boost::intrusive_ptr<RecordingFramebuffer> screen(new RecordingFramebuffer(driver.get(), {1024, 600}, &events));
    driver->replaceScreen(screen);
    // The pushed target writes to a list of its own, which keeps its events out of the ones
    // compared for the screen.
    Events pushed;
    boost::intrusive_ptr<IRenderTarget> above(new RecordingTarget(driver.get(), "above", &pushed));
    driver->pushRenderTarget(above);

    // The first EOO_0 equals the starting orientation and the repeated values change nothing, so
    // none of them reaches the screen. The value 4 lies past EOO_270 and is ignored, which leaves
    // three events out of seven calls.
    const E_ORIENTATION sequence[] = {EOO_0, EOO_90, EOO_90, EOO_270, EOO_0, EOO_0, static_cast<E_ORIENTATION>(4)};
    for (E_ORIENTATION o : sequence)
        driver->setOrientation(o);
    // The screen at the bottom gets them even while another target is on top.
    EXPECT_EQ(events, (Events{"orientation 1", "orientation 3", "orientation 0"}));
    // The last valid value is still in force: the out-of-range one was not stored either.
    EXPECT_EQ(driver->getOrientation(), EOO_0);

    // The null driver's own screen stays upright whatever the device does.
    auto null = createNullDriver(device.get());
    null->setOrientation(EOO_90);
    // The driver remembers the orientation although its screen does not turn, so the two getters
    // may differ and the sides of the screen are not exchanged.
    EXPECT_EQ(null->getOrientation(), EOO_90);
    EXPECT_EQ(null->getScreenFramebuffer()->getOrientation(), EOO_0);
    EXPECT_EQ(null->getScreenFramebuffer()->getSize(), (dimension2d<int>(1024, 600)));
}

// The geometry that orientation changes and resizes may alter, gathered so that a table row can
// state the whole expected result. Positions and sizes are in the logical coordinates of the
// current orientation.
struct FramebufferState {
    int x, y, width, height, extraWidth, extraHeight;
    rect<int> viewport;
};

FramebufferState stateOf(const IVideoDriver::IFramebuffer& fb)
{
    return {fb.getScreenX(), fb.getScreenY(), fb.getSize().Width, fb.getSize().Height,
            fb.getExtraWidth(), fb.getExtraHeight(), fb.getViewport()};
}

// Compares field by field with non-fatal checks, so that one run reports every field that is off,
// with the case in the message.
void expectState(const IVideoDriver::IFramebuffer& fb, const FramebufferState& s, const std::string& what)
{
    const FramebufferState got = stateOf(fb);
    EXPECT_EQ(got.x, s.x) << what;
    EXPECT_EQ(got.y, s.y) << what;
    EXPECT_EQ(got.width, s.width) << what;
    EXPECT_EQ(got.height, s.height) << what;
    EXPECT_EQ(got.extraWidth, s.extraWidth) << what;
    EXPECT_EQ(got.extraHeight, s.extraHeight) << what;
    EXPECT_EQ(got.viewport, s.viewport) << what;
}

TEST(Framebuffer, OrientationChangesKeepScreenAndViewportInPlaceOnTheDevice)
{
    // The states follow from holding the device rectangles still. At 90 a device point (dx, dy)
    // has the logical position (600 - dy, dx), so the screen (100, 50)-(900, 550) becomes (50,
    // 100)-(550, 900): 500 x 800 at (50, 100). The viewport covers (110, 70)-(310, 170) on the
    // device, which is (430, 110)-(530, 310) logically and (380, 10)-(480, 210) from the screen's
    // corner.
    struct Step {
        E_ORIENTATION orientation;
        FramebufferState state;
    };
    // 1024 x 600 surface, screen (100, 50)-(900, 550), viewport (10, 20)-(210, 120) inside it.
    const Step steps[] = {
        {EOO_90, {50, 100, 500, 800, 100, 224, {380, 10, 480, 210}}},
        {EOO_180, {124, 50, 800, 500, 224, 100, {590, 380, 790, 480}}},
        {EOO_270, {50, 124, 500, 800, 100, 224, {20, 590, 120, 790}}},
        {EOO_0, {100, 50, 800, 500, 224, 100, {10, 20, 210, 120}}},
        {EOO_180, {124, 50, 800, 500, 224, 100, {590, 380, 790, 480}}},
        {EOO_0, {100, 50, 800, 500, 224, 100, {10, 20, 210, 120}}},
    };
    boost::intrusive_ptr<StackDriver> driver(new StackDriver(makeDevice(1024, 600).get()));
    boost::intrusive_ptr<RecordingFramebuffer> screen(new RecordingFramebuffer(driver.get(), {1024, 600}));
    driver->replaceScreen(screen);
    driver->setFramebufferScreen({100, 50, 900, 550});
    screen->setViewport({10, 20, 210, 120});

    // Taken while still upright, these two device rectangles are the fixed reference for all
    // steps. The steps build on each other, so an error in one turn would carry over into the
    // next.
    rect<int> deviceViewport = screen->getViewport();
    screen->screen2Device(deviceViewport);
    // Relative to the screen's own corner, so it starts at (0, 0); the conversion adds the offset
    // and gives (100, 50)-(900, 550) on the device.
    rect<int> deviceScreen(0, 0, 800, 500);
    screen->screen2Device(deviceScreen);
    for (const Step& s : steps) {
        const std::string what = "to " + std::to_string(static_cast<int>(s.orientation));
        driver->setOrientation(s.orientation);
        ASSERT_EQ(screen->getOrientation(), s.orientation);
        expectState(*screen, s.state, what);
        rect<int> v = screen->getViewport();
        screen->screen2Device(v);
        EXPECT_EQ(v, deviceViewport) << what;
        // The size has to be read again after each step because a quarter turn exchanges width and
        // height.
        rect<int> sc(0, 0, screen->getSize().Width, screen->getSize().Height);
        screen->screen2Device(sc);
        EXPECT_EQ(sc, deviceScreen) << what;
        ASSERT_FALSE(driver->Viewports.empty());
        EXPECT_EQ(driver->Viewports.back(), s.state.viewport) << what << ": the device gets the new viewport";
    }
}

TEST(Framebuffer, QuarterTurnAndBackRestoresANarrowedScreen)
{
    boost::intrusive_ptr<StackDriver> driver(new StackDriver(makeDevice(1024, 600).get()));
    boost::intrusive_ptr<RecordingFramebuffer> screen(new RecordingFramebuffer(driver.get(), {1024, 600}));
    driver->replaceScreen(screen);
    driver->setFramebufferScreen({0, 0, 800, 600});

    driver->setOrientation(EOO_90);
    // The spare 224 columns right of the upright screen become 224 spare rows below the turned
    // one; the same part of the device stays unused.
    expectState(*screen, {0, 0, 600, 800, 0, 224, {0, 0, 600, 800}}, "turned");
    driver->setOrientation(EOO_0);
    expectState(*screen, {0, 0, 800, 600, 224, 0, {0, 0, 800, 600}}, "back");
}

TEST(Framebuffer, ResizeFollowsTheSurfaceSwappingSidesForQuarterTurns)
{
    // The surface is the new device size, not turned, while the state after it is logical: at 270
    // a surface of 1280 x 720 gives a screen of 720 x 1280.
    struct Case {
        const char* what;
        E_ORIENTATION orientation;
        rect<int> screen;   // before the resize; the surface is 1024 x 600
        rect<int> viewport; // before the resize
        dimension2d<int> surface;
        FramebufferState after;
    };
    // A full screen follows the surface. A narrowed one keeps its offset and size while they fit:
    // 800 x 600 at x = 100 stays, and on 1280 x 720 the extra space becomes 1280 - 800 = 480 and
    // 720 - 600 = 120. If it does not fit it is cut, as 800 x 600 is to 700 x 500.
    const Case cases[] = {
        {"upright", EOO_0, {0, 0, 1024, 600}, {0, 0, 1024, 600}, {800, 480},
         {0, 0, 800, 480, 0, 0, {0, 0, 800, 480}}},
        {"90", EOO_90, {0, 0, 1024, 600}, {0, 0, 1024, 600}, {1024, 600},
         {0, 0, 600, 1024, 0, 0, {0, 0, 600, 1024}}},
        {"180", EOO_180, {0, 0, 1024, 600}, {0, 0, 1024, 600}, {1280, 720},
         {0, 0, 1280, 720, 0, 0, {0, 0, 1280, 720}}},
        {"270", EOO_270, {0, 0, 1024, 600}, {0, 0, 1024, 600}, {1280, 720},
         {0, 0, 720, 1280, 0, 0, {0, 0, 720, 1280}}},
        {"smaller viewport stays", EOO_0, {0, 0, 1024, 600}, {10, 10, 300, 200}, {800, 480},
         {0, 0, 800, 480, 0, 0, {10, 10, 300, 200}}},
        {"viewport cut to the new size", EOO_0, {0, 0, 1024, 600}, {0, 0, 1000, 500}, {640, 480},
         {0, 0, 640, 480, 0, 0, {0, 0, 640, 480}}},
        {"narrowed screen keeps its margins", EOO_0, {100, 0, 900, 600}, {0, 0, 800, 600}, {1280, 720},
         {100, 0, 800, 600, 480, 120, {0, 0, 800, 600}}},
        {"narrowed screen cut by a smaller surface", EOO_0, {0, 0, 800, 600}, {0, 0, 800, 600}, {700, 500},
         {0, 0, 700, 500, 0, 0, {0, 0, 700, 500}}},
    };
    auto device = makeDevice(1024, 600);
    for (const Case& c : cases) {
        boost::intrusive_ptr<StackDriver> driver(new StackDriver(device.get()));
        IVideoDriver::IFramebuffer* fb = driver->getScreenFramebuffer();
        driver->setOrientation(c.orientation);
        driver->setFramebufferScreen(c.screen);
        fb->setViewport(c.viewport);
        // The setup calls above may have sent viewports as well; clearing the list makes the count
        // below cover the resize alone.
        driver->Viewports.clear();
        driver->onResize(c.surface);
        expectState(*fb, c.after, c.what);
        // One resize sends the viewport once, even when its rectangle did not change, as in the
        // smaller viewport case.
        ASSERT_EQ(driver->Viewports.size(), 1u) << c.what;
        EXPECT_EQ(driver->Viewports[0], c.after.viewport) << c.what;
    }
}

TEST(Framebuffer, ProjectionIsTurnedForTheOrientationOfTheScreen)
{
    struct Case {
        E_ORIENTATION orientation;
        // Each row's x and y outputs (a, b) become these, as signed indexes: 1 = a, 2 = b.
        int x, y;
    };
    // These are the turns of the position conversion applied to clip coordinates, where the centre
    // is the origin and only signs and order matter. At 90, a row starting (5, 6) has to become
    // (-6, 5).
    const Case cases[] = {{EOO_0, 1, 2}, {EOO_90, -2, 1}, {EOO_180, -1, -2}, {EOO_270, 2, -1}};
    for (const Case& c : cases) {
        boost::intrusive_ptr<StackDriver> driver(new StackDriver(nullptr));
        driver->setOrientation(c.orientation);
        core::CMatrix4<float> m;
        // Sixteen different non-zero values, so that each result shows which element it came from
        // and with which sign.
        for (unsigned i = 0; i < 16; ++i)
            m[i] = static_cast<float>(i + 1);
        const core::CMatrix4<float> before = m;
        driver->fixUpProjectionMatrixOrientation(m);
        for (unsigned row = 0; row < 4; ++row) {
            // Element 0 is only padding that lets the signed indexes 1 and 2 be used directly; the
            // sign is applied after the lookup.
            const float pick[3] = {0.0f, before[4 * row], before[4 * row + 1]};
            EXPECT_EQ(m[4 * row], c.x < 0 ? -pick[-c.x] : pick[c.x]) << "orientation " << int(c.orientation);
            EXPECT_EQ(m[4 * row + 1], c.y < 0 ? -pick[-c.y] : pick[c.y]) << "orientation " << int(c.orientation);
            // The third and fourth outputs of each row stay, so the turn affects neither depth nor
            // the perspective divide.
            EXPECT_EQ(m[4 * row + 2], before[4 * row + 2]);
            EXPECT_EQ(m[4 * row + 3], before[4 * row + 3]);
        }
    }
}

TEST(Framebuffer, ProjectionTurnClearsTheIdentityFlagAndSparesRenderToTexture)
{
    boost::intrusive_ptr<StackDriver> driver(new StackDriver(nullptr));
    core::CMatrix4<float> m;
    driver->fixUpProjectionMatrixOrientation(m);
    EXPECT_TRUE(m.getDefinitelyIdentityMatrix()) << "upright leaves the matrix alone";

    driver->setOrientation(EOO_180);
    driver->fixUpProjectionMatrixOrientation(m);
    // The elements change, so the flag has to go: code that trusts it could skip the matrix as an
    // identity and lose the turn.
    EXPECT_FALSE(m.getDefinitelyIdentityMatrix());
    // Turning an identity by 180 degrees only negates x and y, which leaves a diagonal matrix.
    const float diagonal[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j)
            EXPECT_EQ(m[4 * i + j], i == j ? diagonal[i] : 0.0f);

    Events events;
    boost::intrusive_ptr<IRenderTarget> target(new RecordingTarget(driver.get(), "t", &events));
    // The driver is still set to EOO_180, but with a pushed target on top the drawing no longer
    // goes to the screen, and the projection must stay upright.
    driver->pushRenderTarget(target);
    core::CMatrix4<float> upright;
    driver->fixUpProjectionMatrixOrientation(upright);
    EXPECT_TRUE(upright.getDefinitelyIdentityMatrix());
    // The flag alone would not notice elements changed behind its back, so the two that a half
    // turn would negate are read as well.
    EXPECT_EQ(upright[0], 1.0f);
    EXPECT_EQ(upright[5], 1.0f);
}

} // namespace
