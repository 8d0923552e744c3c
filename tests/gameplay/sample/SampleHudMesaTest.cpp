// On Mesa, the HUD of the sample mission as the player sees it: the program started on the
// sample data, the mission played from the campaign, and the frame read back before it is
// presented shows the HUD movie's clips where the sample layout puts them: the objective
// target's health bar full for an unhurt soldier_b, the fire button, the reticle, the radar
// with soldier_b's blip ahead (when its model has a head: the radar shows people). A tap on the
// fire button through the framework's touch events fires the rifle, and the health bar then
// is as long as soldier_b's health says.
#include "gameplay/sample/SampleMissionInPlay.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Widgets/HudDamageDirections.h"
#include "Level/Objective.h"
#include "Level/ObjectiveEngine.h"
#include "Weapons/Weapon.h"
#include "World/World.h"

#include "vnf/events/CoreEvent.h"
#include "vntools/SampleHud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;
using sampletest::Pixel;
using sampletest::PixelText;

constexpr int kWidth = sampletest::kMesaWidth;
constexpr int kHeight = sampletest::kMesaHeight;
using sampletest::Face;
using sampletest::kHudPerPixel;

// The screen pixel under a HUD position.
std::array<int, 2> Screen(float x, float y)
{
    return {static_cast<int>(std::lround(x / kHudPerPixel)), static_cast<int>(std::lround(y / kHudPerPixel))};
}

Pixel HudPixel(std::array<int, 2> p)
{
    return sampletest::MesaPixel(p[0], p[1]);
}

bool Near(Pixel p, sample::HudColour c)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(p[i] - c[i]) > 8)
            return false;
    return true;
}

std::string Text(Pixel p)
{
    return PixelText(p);
}

// What the test saw of one frame.
struct Look {
    // The health bar's green run along its middle row (-1: none).
    int barFirst = -1, barLast = -1;
    Pixel fire, radar, reticle;
    bool enemyBlip = false;
    float targetHealth = -1, targetMaxHealth = 1;
    bool targetHuman = false;
    int BarLength() const { return barFirst < 0 ? 0 : barLast - barFirst + 1; }
};

Look See(Character const* target)
{
    Look l;
    float const barX = static_cast<float>(sample::kHudHealthBar[0]), barY = static_cast<float>(sample::kHudHealthBar[1]);
    l.targetHealth = target ? target->GetHealthPoints() : -1.0f;
    l.targetMaxHealth = target ? static_cast<float>(std::max(1, target->GetMaxHealthPoints())) : 1.0f;
    l.targetHuman = target && target->IsHuman();
    int const row = Screen(barX, barY)[1];
    for (int x = 0; x < kWidth; ++x)
        if (Near(HudPixel({x, row}), sample::kHudHealthColour)) {
            if (l.barFirst < 0)
                l.barFirst = x;
            l.barLast = x;
        }
    l.fire = HudPixel(Screen(static_cast<float>(sample::kHudFireButton[0]), static_cast<float>(sample::kHudFireButton[1])));
    l.reticle = HudPixel(Screen(static_cast<float>(sample::kHudReticle[0]), static_cast<float>(sample::kHudReticle[1])));
    float const radarX = static_cast<float>(sample::kHudRadar[0]), radarY = static_cast<float>(sample::kHudRadar[1]);
    l.radar = HudPixel(Screen(radarX + 6, radarY + 6));
    // soldier_b stands ahead: its blip is somewhere in the radar's upper half.
    float const size = static_cast<float>(sample::kHudRadarSize);
    for (float y = radarY; y < radarY + size / 2; y += 1.0f)
        for (float x = radarX; x < radarX + size; x += 1.0f)
            l.enemyBlip = l.enemyBlip || Near(HudPixel(Screen(x, y)), sample::kHudEnemyBlipColour);
    return l;
}

TEST(SampleHudMesa, TheHudShowsTheTargetsHealthTheFireButtonAndTheRadarAndATapFires)
{
    bool seen = false, seenAfter = false;
    Look before, after;
    int roundsBefore = -1, roundsAfter = -1;
    float healthBefore = -1, healthAfter = -1, maxHealth = -1;
    std::string missing;
    bool hudFollowsObjective = false;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
        Hud* hud = m.hud;
        Character* player = m.player;
        Character* target = m.target;
        hudFollowsObjective = hud && m.objective && hud->GetCurrentObjective() == m.objective;
        if (!hud || !player || !target || !sampletest::HasMesaFrame()) {
            missing = !hud ? "no HUD" : !player ? "no player" : !target ? "no objective target" : "no frame";
            return;
        }
        auto rounds = [player] {
            auto const* w = dynamic_cast<Weapon const*>(player->GetCurrentWeapon());
            return w ? w->GetAmmo() : -1;
        };
        before = See(target);
        seen = true;
        roundsBefore = rounds();
        healthBefore = target->GetHealthPoints();
        maxHealth = static_cast<float>(target->GetMaxHealthPoints());
        // The player turns to soldier_b; a finger on the fire button, held a few frames, then
        // lifted, through the framework's touch events.
        Face(*player, target->GetPosition());
        for (int i = 0; i < 3; ++i)
            game.Frame();
        auto const at = Screen(static_cast<float>(sample::kHudFireButton[0]), static_cast<float>(sample::kHudFireButton[1]));
        vnf::TouchPadEvent touch;
        touch.type = vnf::IET_TOUCHPAD_BEGAN;
        touch.touchId = 1;
        touch.position = {static_cast<short>(at[0]), static_cast<short>(at[1])};
        game.OnEvent(touch);
        for (int i = 0; i < 6; ++i)
            game.Frame();
        touch.type = vnf::IET_TOUCHPAD_ENDED;
        game.OnEvent(touch);
        for (int i = 0; i < 4; ++i)
            game.Frame();
        roundsAfter = rounds();
        healthAfter = target->GetHealthPoints();
        after = See(target);
        seenAfter = true;
    });
    bool const ready = run.ready, played = run.played;
    std::string const why = run.why;
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(played) << why;
    ASSERT_TRUE(seen && seenAfter) << missing;
    EXPECT_TRUE(hudFollowsObjective) << "the objectives tell the HUD of the current one";

    // soldier_b unhurt: the bar runs its whole length, the fire button, reticle and radar stand
    // where the layout puts them, soldier_b's blip is ahead.
    EXPECT_EQ(healthBefore, maxHealth);
    int const barStart = Screen(static_cast<float>(sample::kHudHealthBar[0]), 0)[0];
    EXPECT_NEAR(before.barFirst, barStart, 2) << "the bar starts where the layout puts it";
    // The whole bar shows: at least its length in screen pixels (the HUD may widen its clips to
    // the screen's shape).
    EXPECT_GE(before.BarLength(), static_cast<int>(sample::kHudHealthBarLength / kHudPerPixel) - 2);
    EXPECT_TRUE(Near(before.fire, sample::kHudFireColour)) << Text(before.fire);
    EXPECT_TRUE(Near(before.reticle, sample::kHudReticleColour)) << Text(before.reticle);
    EXPECT_TRUE(Near(before.radar, sample::kHudRadarColour)) << Text(before.radar);
    // The radar shows human characters only (a model with a head).
    if (before.targetHuman) {
        EXPECT_TRUE(before.enemyBlip) << "soldier_b's blip on the radar";
    }

    // The tap fired the rifle: rounds left the magazine; the bar follows soldier_b's health.
    EXPECT_LT(roundsAfter, roundsBefore);
    EXPECT_LE(healthAfter, healthBefore);
    if (healthAfter > 0.0f) {
        EXPECT_NEAR(after.barFirst, barStart, 2);
        EXPECT_NEAR(after.BarLength(), before.BarLength() * healthAfter / maxHealth, 3) << "at health " << healthAfter;
    } else {
        EXPECT_EQ(after.BarLength(), 0) << "a dead target has no bar";
    }
}

} // namespace

namespace {

// The colour of a HUD clip of colour c at the control's alpha over the pixel under it (the
// movie takes alpha as a whole percentage).
bool Blended(Pixel got, Pixel under, sample::HudColour c, int alpha)
{
    int const percent = static_cast<int>(static_cast<float>(alpha) / 2.55f);
    for (std::size_t i = 0; i < 3; ++i) {
        int const want = (c[i] * percent + under[i] * (100 - percent)) / 100;
        if (std::abs(got[i] - want) > 8)
            return false;
    }
    return true;
}

} // namespace

// A hurt player attacked by soldier_b sees the health overlay's band along the
// screen's edge as strong as his lost health, the splatter facing soldier_b and the arrow
// pointing at it: the running game's control update drives the damage display.
TEST(SampleHudMesa, AHurtPlayerSeesTheDamageBandTheSplatterAndTheArrowFacingHisAttacker)
{
    std::string missing;
    bool seen = false;
    Pixel bandBefore{}, bandAfter{}, splatterBefore{}, splatterAfter{}, besideAfter{};
    Pixel arrowBefore{}, arrowAfter{}, oppositeAfter{};
    // Inside the damage-direction arrow when it points straight ahead, and where it would
    // stand pointing behind.
    float const arrowAt = static_cast<float>(sample::kHudArrowReach - sample::kHudArrowLength / 3);
    std::array<int, 2> const ahead = Screen(static_cast<float>(sample::kHudReticle[0]), sample::kHudReticle[1] - arrowAt);
    std::array<int, 2> const behind = Screen(static_cast<float>(sample::kHudReticle[0]), sample::kHudReticle[1] + arrowAt);
    int alpha = -1;
    float direction = -1.0f;
    HUDControl::Vec onScreen{-1.0f, -1.0f};
    bool projected = false;
    std::array<int, 2> const band = Screen(static_cast<float>(sample::kHudDamageBand / 2), 320.0f);
    std::array<int, 2> splatter{}, beside{};
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
        Hud* hud = m.hud;
        Character* player = m.player;
        Character* attacker = m.target;
        if (!hud || !player || !attacker || !sampletest::HasMesaFrame()) {
            missing = !hud ? "no HUD" : !player ? "no player" : !attacker ? "no attacker" : "no frame";
            return;
        }
        Face(*player, attacker->GetPosition());
        for (int i = 0; i < 3; ++i)
            game.Frame();
        // The player faces soldier_b: he stands mid-screen, straight ahead by the HUD's measure,
        // and the splatter straight ahead is the one to light.
        projected = hud->GetTargetView().ScreenPoint(attacker->GetPosition(), onScreen);
        direction = hud->GetHorizontalDirectionRelativeToCharacterOrientation(attacker->GetPosition());
        std::array<int, 2> const at = sample::HudSplatterPosition(0);
        splatter = Screen(static_cast<float>(at[0]), static_cast<float>(at[1]));
        beside = Screen(static_cast<float>(at[0] + 2 * sample::kHudSplatterHalfSize), static_cast<float>(at[1]));
        bandBefore = HudPixel(band);
        splatterBefore = HudPixel(splatter);
        arrowBefore = HudPixel(ahead);
        // Hurt by soldier_b: the next frame's control update finds him among the attackers.
        float const maxHealth = static_cast<float>(player->GetMaxHealthPoints());
        player->SetHealthPoints(maxHealth * 0.6f);
        alpha = static_cast<int>((1.0f - player->GetHealthPoints() / maxHealth) * 255.0f);
        player->AddAttacker(attacker);
        game.Frame();
        bandAfter = HudPixel(band);
        splatterAfter = HudPixel(splatter);
        besideAfter = HudPixel(beside);
        arrowAfter = HudPixel(ahead);
        oppositeAfter = HudPixel(behind);
        seen = true;
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen) << missing;
    EXPECT_TRUE(projected) << "soldier_b in view";
    EXPECT_NEAR(onScreen.X, kWidth / 2.0f, kWidth / 20.0f) << "soldier_b mid-screen";
    EXPECT_LT(std::min(direction, 360.0f - direction), 2.0f) << direction << " degrees";
    EXPECT_TRUE(Blended(bandAfter, bandBefore, sample::kHudDamageColour, alpha))
        << "band " << Text(bandAfter) << " over " << Text(bandBefore) << " at alpha " << alpha;
    EXPECT_FALSE(Near(splatterBefore, sample::kHudSplatterColour)) << "no splatter before the hit";
    EXPECT_TRUE(Blended(splatterAfter, splatterBefore, sample::kHudSplatterColour, 255)) << Text(splatterAfter);
    EXPECT_FALSE(Near(besideAfter, sample::kHudSplatterColour)) << "beside the splatter";
    // The damage-direction arrow points at soldier_b, ahead, almost opaque in its first frame.
    EXPECT_FALSE(Near(arrowBefore, sample::kHudArrowColour)) << "no arrow before the hit " << Text(arrowBefore);
    EXPECT_TRUE(Blended(arrowAfter, arrowBefore, sample::kHudArrowColour, HudDamageDirections::Alpha(1000 - sampletest::SampleGame::kFrameMs)))
        << Text(arrowAfter);
    EXPECT_FALSE(Near(oppositeAfter, sample::kHudArrowColour)) << "none behind " << Text(oppositeAfter);
}

namespace {

// A splatter's look, by its stage: the square, a streak down it or a smear across it.
struct SplatterLook {
    int stage;       // 1 to kHudSplatterLooks
    int halfX, halfY;  // HUD units about the splatter's centre
    bool Covers(int dx, int dy) const { return std::abs(dx) < halfX && std::abs(dy) < halfY; }
};

SplatterLook LookOfStage(int stage)
{
    int const half = sample::kHudSplatterHalfSize, narrow = half * sample::kHudSplatterNarrowPercent / 100;
    return {stage, stage == 2 ? narrow : half, stage == 3 ? narrow : half};
}

} // namespace

// Each hit that lights the splatter facing soldier_b shows one of its looks, picked by the HUD's
// random number modulo the looks: read back on Mesa, the pixels about the splatter's centre
// show that look's shape in the splatter's colour and leave the rest of its square unlit.
TEST(SampleHudMesa, EachHitLightsTheSplatterInTheLookItsRandomNumberPicks)
{
    // The random number of each hit, and the stage it picks.
    struct Case {
        int random, stage;
    } const cases[] = {{2, 3}, {4, 2}, {0, 1}, {5, 3}, {7, 2}};
    int const off = (sample::kHudSplatterHalfSize + sample::kHudSplatterHalfSize * sample::kHudSplatterNarrowPercent / 100) / 2;
    // Points about the centre: the centre, across, down and the corner.
    std::array<std::array<int, 2>, 4> const points = {{{0, 0}, {off, 0}, {0, -off}, {off, off}}};
    std::array<int, 2> const centre = sample::HudSplatterPosition(0);
    auto const screenOf = [&](std::array<int, 2> d) {
        return Screen(static_cast<float>(centre[0] + d[0]), static_cast<float>(centre[1] + d[1]));
    };
    struct Seen {
        int anim = -2;
        std::array<Pixel, 4> at{};
    };
    std::array<Pixel, 4> before{};
    std::vector<Seen> seen;
    std::string missing;
    float direction = -1.0f;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        sampletest::MissionInPlay const m = sampletest::FindMissionInPlay(game);
        Hud* hud = m.hud;
        Character* player = m.player;
        Character* attacker = m.target;
        HUDControl* splatter = hud && hud->GetEngine() ? hud->GetEngine()->FindControlByName("damage_splatter_Up") : nullptr;
        if (!hud || !player || !attacker || !splatter || !sampletest::HasMesaFrame()) {
            missing = !hud ? "no HUD" : !player ? "no player" : !attacker ? "no attacker" : !splatter ? "no splatter" : "no frame";
            return;
        }
        Face(*player, attacker->GetPosition());
        for (int i = 0; i < 3; ++i)
            game.Frame();
        direction = hud->GetHorizontalDirectionRelativeToCharacterOrientation(attacker->GetPosition());
        for (std::size_t i = 0; i < points.size(); ++i)
            before[i] = HudPixel(screenOf(points[i]));
        for (Case const& k : cases) {
            int const random = k.random;
            hud->SetDamageRandom([random] { return random; });
            // Unlit again, the next hit picks a look anew.
            hud->ClearDamage();
            player->AddAttacker(attacker);
            game.Frame();
            Seen s;
            s.anim = splatter->GetAnim();
            for (std::size_t i = 0; i < points.size(); ++i)
                s.at[i] = HudPixel(screenOf(points[i]));
            seen.push_back(s);
        }
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(missing.empty()) << missing;
    ASSERT_EQ(seen.size(), std::size(cases));
    EXPECT_LT(std::min(direction, 360.0f - direction), 2.0f) << "soldier_b ahead, " << direction << " degrees";
    for (std::size_t c = 0; c < seen.size(); ++c) {
        Case const& k = cases[c];
        SplatterLook const look = LookOfStage(k.stage);
        EXPECT_EQ(seen[c].anim, k.random % sample::kHudSplatterLooks) << "random " << k.random;
        for (std::size_t i = 0; i < points.size(); ++i) {
            std::array<int, 2> const d = points[i];
            Pixel const got = seen[c].at[i];
            if (look.Covers(d[0], d[1]))
                EXPECT_TRUE(Blended(got, before[i], sample::kHudSplatterColour, 255))
                    << "stage " << k.stage << " unlit at (" << d[0] << ", " << d[1] << "): " << Text(got);
            else
                EXPECT_FALSE(Near(got, sample::kHudSplatterColour))
                    << "stage " << k.stage << " lit at (" << d[0] << ", " << d[1] << "): " << Text(got);
        }
    }
}

namespace {

// A HUD layout file cut short: one line on standard error names the file and what is wrong, and
// the program, which cannot play the level without its controls, stops with status 1 instead of
// drawing anything in the layout's place.
TEST(SampleHudMesa, ATruncatedHudLayoutFileIsNamedAndStopsTheProgram)
{
    std::string layoutPath;
    bool played = false, running = true;
    int exitCode = 0;
    std::string err;
    bool const ready = sampletest::RunSampleProgram(
        false, &sampletest::CaptureMesaFrame,
        [&](sampletest::SampleGame& game) {
            testing::internal::CaptureStderr();
            std::string why;
            played = game.PlayFirstMission(why);
            for (int i = 0; i < 3; ++i)
                game.Frame();
            err = testing::internal::GetCapturedStderr();
            running = game.IsRunning();
            exitCode = game.GetExitCode();
        },
        [&](std::string const& folder) {
            layoutPath = folder + "/data/" + sample::kHudLayoutFile;
            std::filesystem::resize_file(layoutPath, 20);
        });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context here";
    std::size_t lines = 0;
    for (std::size_t at = err.find("HUD layout"); at != std::string::npos; at = err.find("HUD layout", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << err;
    EXPECT_NE(err.find(std::string(sample::kHudLayoutFile) + ") refused: "), std::string::npos) << err;
    EXPECT_FALSE(running) << "the level went on without its controls (played: " << played << ")";
    EXPECT_EQ(exitCode, 1);
}

} // namespace
