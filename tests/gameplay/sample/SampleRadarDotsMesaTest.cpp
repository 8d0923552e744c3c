// On Mesa, the sample mission's radar places soldier_b's blip over the radar's "dotsContainer"
// clip: once a layout is saved with that area at another size, the blip's distance from the
// radar's corner follows the area's size, drawn in the frame read back.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "Hud/Controls/HUDControlSWF.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "Hud/Layout/HudClip.h"
#include "Level/Objective.h"
#include "Level/ObjectiveEngine.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include "support/TempDir.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace sampleradardots {
namespace {

namespace sample = vntools::sample;

using sampletest::Face;
using sampletest::kHudPerPixel;

// The enemy blips' centre in HUD units from the radar's corner, from the pixels of their colour
// over the radar and a margin around it (a blip may reach past the rim); count 0 for none.
struct Blip {
    float x = 0, y = 0;
    int count = 0;
};

Blip EnemyBlip()
{
    Blip b;
    float const margin = 20.0f;
    float const x0 = static_cast<float>(sample::kHudRadar[0]) - margin, y0 = static_cast<float>(sample::kHudRadar[1]) - margin;
    float const size = static_cast<float>(sample::kHudRadarSize) + 2 * margin;
    double sx = 0, sy = 0;
    for (int py = static_cast<int>(std::max(0.0f, y0 / kHudPerPixel)); py < static_cast<int>((y0 + size) / kHudPerPixel); ++py)
        for (int px = static_cast<int>(std::max(0.0f, x0 / kHudPerPixel)); px < static_cast<int>((x0 + size) / kHudPerPixel); ++px)
            if (sampletest::NearColour(sampletest::MesaPixel(px, py), sample::kHudEnemyBlipColour, 10)) {
                sx += px + 0.5;
                sy += py + 0.5;
                ++b.count;
            }
    if (b.count > 0) {
        b.x = static_cast<float>(sx / b.count) * kHudPerPixel - static_cast<float>(sample::kHudRadar[0]);
        b.y = static_cast<float>(sy / b.count) * kHudPerPixel - static_cast<float>(sample::kHudRadar[1]);
    }
    return b;
}

TEST(SampleRadarDotsMesa, TheBlipsSpanTheDotsContainerAsTheSavedLayoutFindsIt)
{
    struct Case {
        double percent;
        Blip blip;
    };
    std::vector<Case> cases = {{50.0, {}}, {125.0, {}}};
    Blip before;
    std::string missing;
    vntest::TempDir saves;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
        Hud* hud = m.hud;
        Character* player = m.player;
        Character* target = m.target;
        auto const* radar = hud && hud->GetEngine() ? dynamic_cast<HUDControlSWF const*>(hud->GetEngine()->FindControlByName("radar_control")) : nullptr;
        std::unique_ptr<HudClip> dots = radar && hud->GetClipSource()
                                            ? hud->GetClipSource()->FindClip((radar->GetClipPath() + ".dotsContainer").c_str())
                                            : nullptr;
        if (!hud || !player || !target || !dots || !sampletest::HasMesaFrame()) {
            missing = !hud ? "no HUD" : !player ? "no player" : !target ? "no objective target" : !dots ? "no dotsContainer in the radar" : "no frame";
            return;
        }
        // The sentry behind the start would put a second blip near the radar's centre, which
        // the scale moves apart from soldier_b's: out of play, so that the blips are those ahead.
        if (Character* sentry = Character::Cast(player->m_world->GetGameObjectManager()->GetGameObjectByName(sample::kPostSentryName)))
            sentry->Unspawn(false);
        // soldier_b ahead: his blip above the radar's centre.
        Face(*player, target->GetPosition());
        for (int i = 0; i < 4; ++i)
            game.Frame();
        before = EnemyBlip();
        hud->m_saveFolder = saves.Path() + "/";
        for (Case& c : cases) {
            dots->SetMember("_xscale", c.percent);
            dots->SetMember("_yscale", c.percent);
            if (!hud->SaveHUDPositions()) {
                missing = "the layout was not saved";
                return;
            }
            for (int i = 0; i < 4; ++i)
                game.Frame();
            c.blip = EnemyBlip();
        }
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    ASSERT_GT(before.count, 0) << "no blip for soldier_b";
    float const size = static_cast<float>(sample::kHudRadarSize);
    // The whole radar is the dots area: the blips within it, soldier_b's ahead of the centre.
    EXPECT_GT(before.x, 0.0f);
    EXPECT_LT(before.x, size);
    EXPECT_GT(before.y, 0.0f);
    EXPECT_LT(before.y, size / 2);
    for (Case const& c : cases) {
        float const s = static_cast<float>(c.percent / 100.0);
        ASSERT_GT(c.blip.count, 0) << c.percent << "%";
        EXPECT_NEAR(c.blip.x, before.x * s, 1.5f) << c.percent << "%";
        EXPECT_NEAR(c.blip.y, before.y * s, 1.5f) << c.percent << "%";
    }
}

} // namespace
} // namespace sampleradardots
