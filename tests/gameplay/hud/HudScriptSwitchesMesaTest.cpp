// Switches level scripts turn, as the player sees them on Mesa: the countdown shows from its start
// while its display switch is on, paused or not, and goes when stopped; the air strike's selector
// stays in sight on a vehicle's display once the level offers air strikes.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace swfwriter;
using vectatest::Rgb;
namespace gd = vntools::gamedata;

// Same channel values as the squares get in SetUp, so a pixel seen at a control's place tells
// which clip is drawn there; black means neither.
constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kGreen{30, 200, 40};
constexpr Rgb kBlack{0, 0, 0};
// These serve both as the place of the control and as the pixel sampled. The squares reach 15
// pixels to each side of their origin, so the sample falls in the middle and not on a blended
// edge.
constexpr int kTimerX = 300, kTimerY = 150;
constexpr int kStrikeX = 700, kStrikeY = 450;

// The world is itself a test fixture with an abstract body; the empty override lets it be held as
// a plain member beside the fixture the tests derive from.
struct Level : CharacterWorld {
    void TestBody() override {}
};

// A square of 30 pixels about the origin of sprite `sprite` (shape `shape`).
Bytes Square(int shape, int sprite, RGBA colour)
{
    // The shape comes before the sprite that places it, as an SWF player needs a character defined
    // before it is placed.
    return concat({menutest::RectShape(static_cast<std::uint16_t>(shape), -15, -15, 15, 15, colour),
                   defineSprite(static_cast<std::uint16_t>(sprite), 1,
                                concat({placeObject2(menutest::Place(1, static_cast<std::uint16_t>(shape))), showFrame(), endTag()}))});
}

class HudScriptSwitchesMesaTest : public hudtest::HudMovieFixture {
protected:
    void SetUp() override
    {
        HudMovieFixture::SetUp();
        // A skip raised in the base only ends the base's own SetUp, so it has to be asked for here
        // before anything is loaded.
        if (IsSkipped())
            return;
        // The countdown's clip is red, the selector's green; both start hidden.
        PlaceObject2 timer = place(11, 1);
        timer.name = "timer";
        PlaceObject2 strike = place(13, 2);
        strike.name = "strike";
        Bytes const definitions =
            concat({Square(10, 11, {220, 30, 30, 255}), Square(12, 13, {30, 200, 40, 255}),
                    defineSprite(15, 1, concat({placeObject2(timer), placeObject2(strike), showFrame(), endTag()}))});
        gd::HudLayoutControl root = hudtest::Control(1, "root", 0, 0, -1, -1);
        root.children = {HiddenControl(1, "Timer", "timer", kTimerX, kTimerY),
                         HiddenControl(1, "airstrike_selector", "strike", kStrikeX, kStrikeY)};
        ASSERT_TRUE(Load(hud, ScreenMovie(definitions, 15), root));
        hud.AttachCharacter(level.Player());
    }
    void TearDown() override
    {
        // The hud is a member and outlives this call, so it lets go of its engine before the base
        // tears its part down.
        hud.SetEngine(nullptr);
        HudMovieFixture::TearDown();
    }

    // Declared before the hud so that it is destroyed after it: the hud is attached to this
    // level's player.
    Level level;
    Hud hud{hudtest::ReferenceScreen()};
};

} // namespace

TEST_F(HudScriptSwitchesMesaTest, TheCountdownShowsWhileItsDisplaySwitchIsOnPausedOrNot)
{
    // The steps act on one hud in turn, and each starts from the state the one before left. The
    // last one, for example, follows the stop and shows that the display switch alone brings
    // nothing into sight.
    struct Step {
        char const* what;
        std::function<void(Hud&)> act;
        Rgb seen;
    } const steps[] = {
        {"stopped at first", [](Hud&) {}, kBlack},
        {"started", [](Hud& h) { h.StartTimer(65000); }, kRed},
        {"paused: frozen in sight", [](Hud& h) { h.PauseTimer(true); }, kRed},
        {"its display switched off", [](Hud& h) { h.SetTimerDisplaySwitch(false); }, kBlack},
        {"the level's switch on again", [](Hud& h) { h.SetTimerDisplaySwitch(true); }, kRed},
        {"running again", [](Hud& h) { h.PauseTimer(false); }, kRed},
        {"stopped", [](Hud& h) { h.StopTimer(); }, kBlack},
        {"the switch on without a countdown", [](Hud& h) { h.SetTimerDisplaySwitch(true); }, kBlack},
    };
    for (Step const& s : steps) {
        s.act(hud);
        Draw(hud);
        Expect(kTimerX, kTimerY, s.seen, s.what);
    }
}

TEST_F(HudScriptSwitchesMesaTest, AVehiclesDisplayKeepsTheAirStrikeSelectorInSightOnceTheLevelOffersIt)
{
    hud.m_world = &level.world;
    // Not offered comes first, so the second pass shows the selector appearing on a display that
    // was already activated without it. The switch is set before the activation, which is where
    // the test expects it to be taken up.
    for (bool const offered : {false, true}) {
        level.world.SetAirStrikeSelectorShown(offered);
        hud.ActivateVehicleDisplay();
        Draw(hud);
        Expect(kStrikeX, kStrikeY, offered ? kGreen : kBlack, offered ? "offered" : "not offered");
        HUDControl const* selector = hud.GetEngine()->FindControlByName("airstrike_selector");
        ASSERT_NE(selector, nullptr);
        EXPECT_FALSE(selector->IsActive()) << "in sight but not to be used in a vehicle";
    }
    hud.m_world = nullptr;
}
