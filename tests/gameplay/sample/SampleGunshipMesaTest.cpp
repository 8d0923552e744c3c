// On Mesa, the sample mission's gunship section: with the player in its zone, the zone's machine
// puts the HUD on the gunship's display. "GUNSHIP" and the gunship's weapon selector are drawn,
// the walking controls and the radar go; the selector's mark stands on the slot of the gun the
// HUD names.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "Hud/Layout/HudDisplayModes.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

// Named apart: the sample tests share unity batches.
namespace samplegunship {

namespace sample = vntools::sample;

// Pixels of a colour in a HUD box (left, top, right, bottom in HUD units).
int PixelsIn(int x0, int y0, int x1, int y1, std::array<std::uint8_t, 3> colour, int tolerance = 12)
{
    sampletest::ScreenPoint const a = sampletest::HudOnScreen(float(x0), float(y0));
    sampletest::ScreenPoint const b = sampletest::HudOnScreen(float(x1), float(y1));
    int n = 0;
    for (int y = std::max(a.y, 0); y < std::min(b.y, sampletest::kMesaHeight); ++y)
        for (int x = std::max(a.x, 0); x < std::min(b.x, sampletest::kMesaWidth); ++x)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

struct Display {
    int text = 0, panel = 0, radar = 0;
    bool stick = false;  // the move stick's control shown
    std::array<int, 3> marks{};  // the mark's pixels in each slot
};

Display See(Hud& hud)
{
    Display d;
    int const tx = sample::kHudGunshipText[0], ty = sample::kHudGunshipText[1];
    int const tw = sample::kHudGunshipTextWidth / 2, th = sample::kHudGunshipTextHeight / 2;
    d.text = PixelsIn(tx - tw, ty - th, tx + tw, ty + th + 6, {255, 255, 255}, 40);
    int const sx = sample::kHudGunshipSelector[0], sy = sample::kHudGunshipSelector[1];
    int const sw = sample::kHudGunshipSlotWidth, sh = sample::kHudGunshipSelectorHeight;
    d.panel = PixelsIn(sx, sy, sx + 3 * sw, sy + sh, sample::kHudGunshipSelectorColour);
    // Each slot within a few units of its edges, which the screen's stretch blurs.
    for (int k = 0; k < 3; ++k)
        d.marks[static_cast<std::size_t>(k)] =
            PixelsIn(sx + k * sw + 8, sy + 6, sx + (k + 1) * sw - 8, sy + sh - 6, sample::kHudGunshipMarkColour);
    HUDControl const* stick = hud.GetEngine()->FindControlByName("Thumbstick_move");
    d.stick = stick && stick->IsVisible() && stick->IsActive();
    d.radar = PixelsIn(sample::kHudRadar[0], sample::kHudRadar[1], sample::kHudRadar[0] + sample::kHudRadarSize,
                       sample::kHudRadar[1] + sample::kHudRadarSize, sample::kHudRadarColour);
    return d;
}

TEST(SampleGunshipMesa, ThePlayerInTheGunshipZoneGetsTheGunshipsDisplay)
{
    std::string missing;
    Display before, on, third;
    bool modeBefore = true, modeOn = false;
    int frames = -1;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        auto* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        GameObjectManager* objects = world ? world->GetGameObjectManager() : nullptr;
        GameObject* zone = objects ? objects->GetGameObjectByName(sample::kGunshipZoneName) : nullptr;
        HudDisplayModes* modes = hud ? hud->GetDisplayModes() : nullptr;
        if (!hud || !player || !zone || !modes || !sampletest::HasMesaFrame()) {
            missing = !hud ? "no HUD" : !player ? "no player" : !zone ? "no gunship zone" : !modes ? "no display modes" : "no frame";
            return;
        }
        // Far from the rooms, the zone waits.
        for (int i = 0; i < 20; ++i)
            game.Frame();
        before = See(*hud);
        modeBefore = modes->m_ac130;
        // The zone comes to the player.
        zone->SetPosition(player->GetPosition());
        for (frames = 0; frames < 60 && !modes->m_ac130; ++frames)
            game.Frame();
        for (int i = 0; i < 3; ++i)
            game.Frame();
        modeOn = modes->m_ac130;
        on = See(*hud);
        if (HUDControl* selector = hud->GetEngine()->FindControlByName("weapon_selector_AC130"))
            selector->SetAnimFrame(2);
        for (int i = 0; i < 3; ++i)
            game.Frame();
        third = See(*hud);
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    EXPECT_FALSE(modeBefore) << "the gunship's display before the player was in its zone";
    EXPECT_EQ(before.panel + before.marks[0], 0) << "the gunship's selector drawn before";
    EXPECT_GT(before.radar, 100) << "no radar before";
    EXPECT_TRUE(before.stick) << "no move stick before";
    ASSERT_TRUE(modeOn) << "the zone did not put up the gunship's display";
    EXPECT_GT(on.text, 40) << "\"GUNSHIP\" is not drawn";
    EXPECT_GT(on.panel, 200) << "the gunship's selector is not drawn";
    EXPECT_GT(on.marks[0], 200) << "the selector marks no first gun";
    EXPECT_EQ(on.marks[1] + on.marks[2], 0);
    EXPECT_EQ(on.radar, 0) << "the radar stays on the gunship's display";
    EXPECT_FALSE(on.stick) << "the move stick stays on the gunship's display";
    EXPECT_GT(third.marks[2], 200) << "the selector's mark did not move to the third gun";
    EXPECT_EQ(third.marks[0] + third.marks[1], 0);
}

} // namespace samplegunship
