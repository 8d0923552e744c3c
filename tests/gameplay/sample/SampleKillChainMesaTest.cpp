// On Mesa, what the player sees at a kill streak in a match the program hosts: with military
// support on, the kill that completes the first kill chain's streak earns it: the HUD's message
// line announces it at the top and the kill-chain button shows left of the fire button with the
// kill chain's icon on it; a kill fewer shows neither. A tap on the button uses it: the satellite
// scan runs, the match announces it and the button goes. Without military support the same
// streak shows nothing.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "Hud/Layout/HudClipVecta.h"
#include "InGame/Gameplay.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Profiles/PlayerStats.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace sample = vntools::sample;

struct Seen {
    std::string why;
    int chainsBefore = -1, chainsShort = -1, chainsAfter = -1;
    int buttonPixelsShort = -1;
    bool buttonBefore = false, buttonAfter = false;
    int buttonPixelsBefore = 0, buttonPixelsAfter = 0;
    int linePixelsBefore = 0, linePixelsAfter = 0;
    std::string lineAfter = "(not read)";
    int iconPixelsBefore = -1, iconPixelsAfter = -1;
    // After a tap on the button.
    int chainsUsed = -1, satelliteMs = -1, buttonPixelsUsed = -1, iconPixelsUsed = -1, linePixelsUsed = -1;
    bool buttonUsed = true;
    std::string lineUsed = "(not read)";
};

// The text the HUD wrote on its message line.
std::string LineText(Hud& hud)
{
    std::unique_ptr<HudClip> clip = hud.GetClipSource() ? hud.GetClipSource()->FindClip("MultiMessages.line") : nullptr;
    auto const* field = dynamic_cast<HudClipVecta const*>(clip.get());
    return field ? field->GetHandle().getText().c_str() : "(no line)";
}

// Pixels in the kill-chain button's colour inside its square.
int ButtonPixels()
{
    int count = 0;
    int const h = sample::kHudKillChainHalfSize - 4;
    for (int y = sample::kHudKillChainButton[1] - h; y < sample::kHudKillChainButton[1] + h; y += 2)
        for (int x = sample::kHudKillChainButton[0] - h; x < sample::kHudKillChainButton[0] + h; x += 2) {
            sampletest::ScreenPoint const p = sampletest::HudOnScreen(float(x), float(y));
            count += sampletest::NearColour(sampletest::MesaPixel(p.x, p.y), sample::kHudKillChainColour, 12);
        }
    return count;
}

// Pixels in the colour of a kind's icon inside the button's square.
int IconPixels(int kind = 0)
{
    int count = 0;
    int const h = sample::kHudKillChainHalfSize - 4;
    for (int y = sample::kHudKillChainButton[1] - h; y < sample::kHudKillChainButton[1] + h; ++y)
        for (int x = sample::kHudKillChainButton[0] - h; x < sample::kHudKillChainButton[0] + h; ++x) {
            sampletest::ScreenPoint const p = sampletest::HudOnScreen(float(x), float(y));
            count += sampletest::NearColour(sampletest::MesaPixel(p.x, p.y), sample::kHudKillChainIconColour[kind], 12);
        }
    return count;
}

// Near-white pixels (the message's text) along the message line.
int LinePixels()
{
    sampletest::ScreenPoint const a = sampletest::HudOnScreen(float(sample::kHudMessageLine[0]), float(sample::kHudMessageLine[1]));
    sampletest::ScreenPoint const b = sampletest::HudOnScreen(float(sample::kHudMessageLine[0] + sample::kHudMessageWidth),
                                                              float(sample::kHudMessageLine[1] + sample::kHudMessageHeight + 6));
    int count = 0;
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x) {
            auto const p = sampletest::MesaPixel(x, y);
            count += p[0] > 220 && p[1] > 220 && p[2] > 220;
        }
    return count;
}

Seen PlayAStreak(bool militarySupport, bool& ready, bool tapTheButton = false)
{
    Seen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMatchOnMesa([&](sampletest::SampleGame& game) {
        Gameplay* gameplay = game.Game();
        auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
        MatchStatistics* statistics = gameplay->GetMatchStatistics();
        Character* player = hud ? hud->GetAttachedCharacter() : nullptr;
        PlayerStats* stats = statistics && player ? statistics->Stats().GetStatsForPlayer(player) : nullptr;
        if (!stats) {
            seen.why = "no HUD, player or match statistics";
            return;
        }
        for (int i = 0; i < 6; ++i)
            game.Frame();
        HUDControl* button = hud->GetEngine() ? hud->GetEngine()->FindControlByName("killchain") : nullptr;
        seen.chainsBefore = hud->GetKillChains().GetCount(0);
        seen.buttonBefore = button && button->IsVisible();
        seen.buttonPixelsBefore = ButtonPixels();
        seen.iconPixelsBefore = IconPixels();
        seen.linePixelsBefore = LinePixels();
        // Kills of this life one by one, as the match statistics count them, up to the first kill
        // chain's requirement; one short of it nothing is earned yet.
        int const needed = gameplay->KillChains().empty() ? 0 : gameplay->KillChains()[0].kills;
        if (needed < 2) {
            seen.why = "the match's first kill chain needs " + std::to_string(needed) + " kills";
            return;
        }
        auto const kill = [&] {
            stats->m_killsThisLife += 1;
            stats->m_streakChanged = true;
            for (int i = 0; i < 10; ++i)
                game.Frame();
        };
        while (stats->m_killsThisLife < needed - 1)
            kill();
        for (int i = 0; i < 20; ++i)
            game.Frame();
        seen.chainsShort = hud->GetKillChains().GetCount(0);
        seen.buttonPixelsShort = ButtonPixels();
        kill();
        for (int i = 0; i < 20; ++i)
            game.Frame();
        seen.chainsAfter = hud->GetKillChains().GetCount(0);
        seen.buttonAfter = button && button->IsVisible();
        seen.buttonPixelsAfter = ButtonPixels();
        seen.iconPixelsAfter = IconPixels();
        seen.linePixelsAfter = LinePixels();
        seen.lineAfter = LineText(*hud);
        if (!tapTheButton)
            return;
        // The match lets a player use a kill streak two seconds into his life.
        for (int i = 0; i < 200 && player->GetLifeTime() < 2500; ++i)
            game.Frame();
        sampletest::Fingers fingers(game);
        fingers.Tap(sampletest::HudOnScreen(float(sample::kHudKillChainButton[0]), float(sample::kHudKillChainButton[1])));
        seen.chainsUsed = hud->GetKillChains().GetCount(0);
        seen.satelliteMs = player->GetSatelliteTimer();
        for (int i = 0; i < 30; ++i)
            game.Frame();
        seen.buttonUsed = button && button->IsVisible() && button->IsActive();
        seen.buttonPixelsUsed = ButtonPixels();
        seen.iconPixelsUsed = IconPixels();
        seen.linePixelsUsed = LinePixels();
        seen.lineUsed = LineText(*hud);
    }, militarySupport);
    ready = run.ready;
    if (!run.played)
        seen.why = run.why;
    return seen;
}

TEST(SampleKillChainMesa, TheStreakOfTheFirstKillChainAnnouncesItAndShowsItsButton)
{
    bool ready = false;
    Seen const seen = PlayAStreak(true, ready);
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.chainsBefore, 0);
    EXPECT_FALSE(seen.buttonBefore);
    EXPECT_EQ(seen.buttonPixelsBefore, 0) << "the kill-chain button shows before any kill";
    EXPECT_EQ(seen.linePixelsBefore, 0) << "the message line is written before any kill";
    EXPECT_EQ(seen.chainsShort, 0) << "a kill chain earned one kill short of its streak";
    EXPECT_EQ(seen.buttonPixelsShort, 0);
    EXPECT_EQ(seen.chainsAfter, 1);
    EXPECT_TRUE(seen.buttonAfter);
    EXPECT_GT(seen.buttonPixelsAfter, 100) << "the kill-chain button is not drawn";
    EXPECT_EQ(seen.lineAfter, sample::kKillChainText[0]);
    EXPECT_GT(seen.linePixelsAfter, 40) << "the announcement is not written";
}

TEST(SampleKillChainMesa, ATapOnTheButtonUsesTheKillChainHeld)
{
    bool ready = false;
    Seen const seen = PlayAStreak(true, ready, true);
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    // The icon of the kill chain held is on the button, and only while it is held.
    EXPECT_EQ(seen.iconPixelsBefore, 0);
    EXPECT_GT(seen.iconPixelsAfter, 300) << "the satellite scan's icon is not drawn on the button";
    ASSERT_EQ(seen.chainsAfter, 1);
    EXPECT_EQ(seen.chainsUsed, 0) << "the tap did not use the kill chain";
    EXPECT_GT(seen.satelliteMs, 0) << "the satellite scan does not run";
    EXPECT_FALSE(seen.buttonUsed);
    EXPECT_EQ(seen.buttonPixelsUsed, 0) << "the button stays with no kill chain held";
    EXPECT_EQ(seen.iconPixelsUsed, 0) << "the icon stays with no kill chain held";
    EXPECT_EQ(seen.lineUsed, sample::kKillChainUsedText[0]);
    EXPECT_GT(seen.linePixelsUsed, 40) << "the announcement is not written";
}

TEST(SampleKillChainMesa, WithoutMilitarySupportTheStreakEarnsAndShowsNothing)
{
    bool ready = false;
    Seen const seen = PlayAStreak(false, ready);
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    EXPECT_EQ(seen.chainsAfter, 0);
    EXPECT_FALSE(seen.buttonAfter);
    EXPECT_EQ(seen.buttonPixelsAfter, 0);
    EXPECT_EQ(seen.iconPixelsAfter, 0);
    EXPECT_EQ(seen.linePixelsAfter, 0);
    EXPECT_EQ(seen.lineAfter, "");
}

// A swipe sideways on the kill-chain button picks the next kind held: after the streak that
// earns the first three kinds (the turret shown), each swipe shows the kind it picked, leftwards
// the next one up and rightwards the one before, wrapping round; a tap then uses the one shown.
// With the turret shown it stands in front of the player (on a floor tile by the spot 100 units
// ahead), his, at its full health.
struct Swiped {
    std::string why;
    int selectedAfterStreak = -1, turretPixelsAfterStreak = 0;
    struct Step {
        int selected = -1, iconPixels = 0;
    };
    std::vector<Step> steps;
    int turretCount = -1, selectedUsed = -1;
    GameObject const* turretOwner = nullptr;
    Character const* player = nullptr;
    bool turretSpawned = false;
    // How far the turret stands from the spot 100 units ahead of the player, along x and z.
    float aheadDx = -1.0f, aheadDz = -1.0f, turretHealth = -1.0f;
};

constexpr int kTurretKind = 2;
constexpr int kSwipes[] = {-1, -1, +1, +1};  // leftwards -1, rightwards +1
constexpr int kPickedBySwipe[] = {0, 1, 0, kTurretKind};

Swiped SwipeAndDeploy(bool& ready)
{
    Swiped seen;
    ready = sampletest::RunSampleProgram(false, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        sampletest::LoopbackLink const link(game);
        if (!sampletest::HostSampleMatchAndSpawn(game, seen.why, true))
            return;
        Gameplay* gameplay = game.Game();
        auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
        MatchStatistics* statistics = gameplay->GetMatchStatistics();
        Character* player = hud ? hud->GetAttachedCharacter() : nullptr;
        PlayerStats* stats = statistics && player ? statistics->Stats().GetStatsForPlayer(player) : nullptr;
        if (!stats || gameplay->KillChains().size() <= std::size_t(kTurretKind)) {
            seen.why = "no HUD, player, match statistics or kill chains";
            return;
        }
        seen.player = player;
        // The streak of the turret's kill chain, which earns the two before it too.
        stats->m_killsThisLife = gameplay->KillChains()[kTurretKind].kills;
        stats->m_streakChanged = true;
        for (int i = 0; i < 200 && player->GetLifeTime() < 2500; ++i)
            game.Frame();
        seen.selectedAfterStreak = hud->GetKillChains().GetSelected();
        seen.turretPixelsAfterStreak = IconPixels(kTurretKind);
        sampletest::Fingers fingers(game);
        sampletest::ScreenPoint const centre =
            sampletest::HudOnScreen(float(sample::kHudKillChainButton[0]), float(sample::kHudKillChainButton[1]));
        for (int way : kSwipes) {
            std::uint32_t const id = fingers.Down(centre);
            fingers.Frames(2);
            for (int step = 1; step <= 4; ++step) {
                sampletest::ScreenPoint p = centre;
                p.x += way * step * 15;
                fingers.Move(id, p);
                fingers.Frames(1);
            }
            fingers.Frames(2);
            fingers.Up(id, {centre.x + way * 60, centre.y});
            fingers.Frames(12);
            seen.steps.push_back({hud->GetKillChains().GetSelected(), 0});
            seen.steps.back().iconPixels = IconPixels(seen.steps.back().selected < 0 ? 0 : seen.steps.back().selected);
        }
        fingers.Tap(centre);
        for (int i = 0; i < 10; ++i)
            game.Frame();
        seen.turretCount = hud->GetKillChains().GetCount(kTurretKind);
        seen.selectedUsed = hud->GetKillChains().GetSelected();
        GameObjectManager* objects = gameplay->GetWorld()->GetGameObjectManager();
        for (GameObject* o = objects ? objects->Head() : nullptr; o; o = o->m_next) {
            if ((o->m_metatype != sample::kDeployedTurretMetatype0 && o->m_metatype != sample::kDeployedTurretMetatype1) ||
                o->IsUnspawned())
                continue;
            seen.turretSpawned = true;
            seen.turretOwner = o->m_owner;
            float const yaw = player->GetRotation().Y;
            GameObject::vec3 const ahead = player->GetPosition() + GameObject::vec3(-100.0f * std::sin(yaw), 0.0f, 100.0f * std::cos(yaw));
            seen.aheadDx = std::fabs(o->GetPosition().X - ahead.X);
            seen.aheadDz = std::fabs(o->GetPosition().Z - ahead.Z);
            if (Character const* c = Character::Cast(o))
                seen.turretHealth = c->GetHealthPoints();
        }
    });
    return seen;
}

TEST(SampleKillChainMesa, ASwipeOnTheButtonPicksTheKindHeldAndATapDeploysTheTurret)
{
    bool ready = false;
    Swiped const seen = SwipeAndDeploy(ready);
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_EQ(seen.why, "");
    // The last kind earned is the one shown.
    ASSERT_EQ(seen.selectedAfterStreak, kTurretKind);
    EXPECT_GT(seen.turretPixelsAfterStreak, 300) << "the turret's icon is not drawn on the button";
    ASSERT_EQ(seen.steps.size(), std::size(kSwipes));
    for (std::size_t i = 0; i < seen.steps.size(); ++i) {
        EXPECT_EQ(seen.steps[i].selected, kPickedBySwipe[i]) << "swipe " << i << (kSwipes[i] < 0 ? " leftwards" : " rightwards");
        EXPECT_GT(seen.steps[i].iconPixels, 300) << "swipe " << i << ": the icon of the kind picked is not drawn";
    }
    // The tap used the turret, and the highest kind still held is shown.
    EXPECT_EQ(seen.turretCount, 0) << "the tap did not use the turret";
    EXPECT_EQ(seen.selectedUsed, 1);
    ASSERT_TRUE(seen.turretSpawned) << "no deployed turret in play";
    EXPECT_EQ(seen.turretOwner, seen.player);
    // On the middle of the floor tile (100 units) of the spot ahead of him, or of a free one
    // next to it.
    EXPECT_LE(seen.aheadDx, 150.0f);
    EXPECT_LE(seen.aheadDz, 150.0f);
    EXPECT_EQ(seen.turretHealth, float(sample::kDeployedTurretHealth));
}

} // namespace
