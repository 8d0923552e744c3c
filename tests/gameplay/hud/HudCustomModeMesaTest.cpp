// On Mesa, read back: the layout editor as the player sees it. The crouch button (red) is drawn
// where the finger drags it in the editor and stays there in play; the pause button (green) stays
// drawn where it was.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace swfwriter;
using vectatest::Rgb;
namespace gd = vntools::gamedata;

// The same colours as the shape fills below, so a pixel read back tells which button, if any,
// covers it.
constexpr Rgb kRed{220, 30, 30};
constexpr Rgb kGreen{30, 200, 40};
constexpr Rgb kBlack{0, 0, 0};

struct Characters : CharacterWorld {
    // An empty test body makes the fixture concrete, so it can be held as an ordinary member.
    void TestBody() override {}
};

class HudCustomModeMesaTest : public hudtest::HudMovieFixture {
protected:
    void SetUp() override
    {
        HudMovieFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself.
        if (IsSkipped())
            return;
        // Each square reaches 20 units to either side of its origin, so the point a control is
        // placed at is the middle of its button, where the test samples.
        Bytes const definitions = concat({
            rectShape(1, -20, -20, 20, 20, {220, 30, 30, 255}),
            defineSprite(2, 1, concat({placeObject2(place(1, 1)), showFrame(), endTag()})),
            rectShape(3, -20, -20, 20, 20, {30, 200, 40, 255}),
            defineSprite(4, 1, concat({placeObject2(place(3, 1)), showFrame(), endTag()})),
        });
        PlaceObject2 crouch = place(2, 1);
        // The instance name has to match the control's clipPath below; that ties the drawn sprite
        // to the control.
        crouch.name = "crouch_clip";
        PlaceObject2 pause = place(4, 2);
        pause.name = "pause_clip";
        Bytes const screen = defineSprite(5, 1, concat({placeObject2(crouch), placeObject2(pause), showFrame(), endTag()}));
        gd::HudLayoutControl root = hudtest::Control(1, "HUD", 0, 0, -1, -1);
        root.autoTouchMapping = false;
        gd::HudLayoutControl c = hudtest::Control(1, "crouch", 700, 450, -1, -1);
        c.clipPath = "crouch_clip";
        root.children.push_back(c);
        gd::HudLayoutControl f = hudtest::Control(1, "PauseButton", 850, 200, -1, -1);
        f.clipPath = "pause_clip";
        root.children.push_back(f);
        ASSERT_TRUE(Load(*hud, ScreenMovie(concat({definitions, screen}), 5), root));
        hud->InitHUDControls();
        hud->AttachCharacter(chars.Player());
    }
    void TearDown() override
    {
        // The HUD goes first, while the base fixture it was loaded through is still set up.
        hud.reset();
        HudMovieFixture::TearDown();
    }
    void Frame()
    {
        now += 33;
        tracker.update(now);
        hud->GetEngine()->Update(33);
    }

    Characters chars;
    std::unique_ptr<Hud> hud = std::make_unique<Hud>(hudtest::ReferenceScreen());
    int now = 0;
};

} // namespace

TEST_F(HudCustomModeMesaTest, TheButtonBeingPlacedIsDrawnUnderTheFinger)
{
    Draw(*hud);
    Expect(700, 450, kRed, "crouch at the layout's place");
    Expect(850, 200, kGreen, "pause");

    hud->SetCustomMode(true);
    Frame();
    tracker.touchBegan({700, 450}, 2);
    Frame();
    // Eight steps of 50 to the left, rising half as fast: x = 650 gives y = 425, and x = 300 gives
    // 450 - 400 / 2 = 250, the point sampled below.
    for (float x = 650; x >= 300; x -= 50) {
        tracker.touchMoved({x, 450 - (700 - x) / 2}, 2);
        Frame();
    }
    Frame();
    // Drawn while the finger is still down, so this covers the drag itself; the checks after
    // SetCustomMode(false) cover what remains in play.
    Draw(*hud);
    Expect(300, 250, kRed, "under the finger");
    Expect(700, 450, kBlack, "gone from its old place");
    Expect(850, 200, kGreen, "pause");
    tracker.touchEnded({300, 250}, 2);
    Frame();
    hud->SetCustomMode(false);
    Draw(*hud);
    Expect(300, 250, kRed, "at its new place in play");
    Expect(700, 450, kBlack, "not at the layout's place");
}
