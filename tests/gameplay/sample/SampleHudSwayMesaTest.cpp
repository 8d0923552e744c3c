// On Mesa, the HUD's sway: while the view turns under the camera stick the ammunition panel
// drifts against the turn (left while it turns right, right while it turns left), by no more
// than the sway's reach, and once the stick is let go it comes back to where it stood.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "World/World.h"

#include "vntools/SampleHud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

namespace hudsway {

namespace sample = vntools::sample;
using sampletest::ScreenPoint;

// The panel's left edge on the screen: the first pixel of its dark back along a row through it,
// scanning from well left of where it stands; -1 when none.
int PanelLeftEdge()
{
    int const row = sample::kHudAmmoPanel[1] - sample::kHudAmmoHalfHeight + 6;
    ScreenPoint const from = sampletest::HudOnScreen(float(sample::kHudAmmoPanel[0] - sample::kHudAmmoHalfWidth - 40), float(row));
    ScreenPoint const to = sampletest::HudOnScreen(float(sample::kHudAmmoPanel[0]), float(row));
    for (int x = from.x; x < to.x; ++x)
        if (sampletest::NearColour(sampletest::MesaPixel(x, from.y), sample::kHudPanelColour, 12))
            return x;
    return -1;
}

struct Drift {
    int rest = -1, held = -1, back = -1;
    float turned = 0;
};

Drift TurnAndLetGo(sampletest::SampleGame& game, Character& player, int direction)
{
    Drift d;
    sampletest::Fingers fingers(game);
    fingers.Frames(20);
    d.rest = PanelLeftEdge();
    float const yaw = player.GetRotation().Y;
    ScreenPoint const centre = sampletest::HudOnScreen(float(sample::kHudCameraStick[0]), float(sample::kHudCameraStick[1]));
    ScreenPoint const pushed = sampletest::HudOnScreen(float(sample::kHudCameraStick[0] + direction * sample::kHudStickReach / 2),
                                                       float(sample::kHudCameraStick[1]));
    std::uint32_t const thumb = fingers.Down(centre);
    fingers.Frames(1);
    fingers.Move(thumb, pushed);
    fingers.Frames(12);
    d.held = PanelLeftEdge();
    d.turned = player.GetRotation().Y - yaw;
    fingers.Up(thumb, pushed);
    fingers.Frames(20);
    d.back = PanelLeftEdge();
    return d;
}

TEST(SampleHudSwayMesa, TheAmmunitionPanelDriftsAgainstTheTurnAndComesBackOnceTheViewStands)
{
    std::string why;
    Drift right, left;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](sampletest::SampleGame& game) {
            World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
            Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
            if (!player || !sampletest::HasMesaFrame()) {
                why = !player ? "no player" : "no frame";
                return;
            }
            right = TurnAndLetGo(game, *player, 1);
            left = TurnAndLetGo(game, *player, -1);
        },
        true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(why.empty()) << why;

    // The sway's reach: 15 HUD units for a full turn's input, by the panel's share of it.
    int const reach = sampletest::HudOnScreen(15.0f * sample::kHudAmmoPanelSway / 100.0f, 0).x;
    for (auto const& [name, d, direction] :
         {std::tuple<char const*, Drift const&, int>{"right", right, 1}, {"left", left, -1}}) {
        SCOPED_TRACE(name);
        ASSERT_GE(d.rest, 0) << "no ammunition panel";
        ASSERT_GT(std::fabs(d.turned), 0.01f) << "the stick did not turn the view";
        // Against the turn, visibly, within the reach.
        int const drift = d.held - d.rest;
        EXPECT_LT(drift * direction, -1) << "held at " << d.held << ", at rest " << d.rest;
        EXPECT_LE(std::abs(drift), reach + 1);
        EXPECT_NEAR(d.back, d.rest, 1) << "the panel did not come back once the view stood";
    }
}

} // namespace hudsway
