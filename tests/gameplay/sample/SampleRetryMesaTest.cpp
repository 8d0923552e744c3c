// On Mesa, with the program's movies: the player killed in the sample mission falls, and once
// the delay for seeing it is over the mission fails under the failure screen, which names the
// reason; its Retry, tapped as a finger taps it, plays on from the last checkpoint (the level's
// start before the first) with the player alive again, who still turns, walks and fires with
// the fingers that tap on after it.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "App/Application.h"
#include "App/GameplayState.h"
#include "Characters/Character.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Weapons/Weapon.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

// Named apart: the sample tests share unity batches.
namespace sampleretry {

namespace sample = vntools::sample;
using sampletest::SampleGame;

std::string Top()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kAllMovies) : nullptr;
    return top ? top->getName().c_str() : "";
}

struct Seen {
    std::string why;
    bool deadAtOnce = false;
    std::string screenAtOnce;
    int failedAfterMs = -1;
    std::string failScreen;
    bool failed = false;
    int reasonPixels = 0;
    sampletest::Pixel retryButton{};
    bool playing = false, alive = false, stillFailed = true;
    std::string topAfter;
    float turned = 0.0f, walked = 0.0f;
    int magazineBefore = -1, magazineAfter = -1;
};

sampletest::ScreenPoint OnHud(std::array<int, 2> p, int dx = 0, int dy = 0)
{
    return sampletest::HudOnScreen(static_cast<float>(p[0] + dx), static_cast<float>(p[1] + dy));
}

// After the reload the HUD's controls answer fingers again: a drag on the camera stick turns the
// view, one on the movement stick walks, taps on the fire button spend rounds. The fingers take
// the ids from 1 again, as the program's one mouse pointer does.
void PlayOn(SampleGame& game, Character& player, Seen& seen)
{
    sampletest::Fingers fingers(game);
    auto drag = [&](std::array<int, 2> disc) {
        std::uint32_t const finger = fingers.Down(OnHud(disc));
        fingers.Frames(1);
        fingers.Move(finger, OnHud(disc, sample::kHudStickReach / 2, -sample::kHudStickReach));
        fingers.Frames(10);
        fingers.Up(finger, OnHud(disc, sample::kHudStickReach / 2, -sample::kHudStickReach));
        fingers.Frames(4);
    };
    float const yaw = player.GetRotation().Y;
    drag(sample::kHudCameraStick);
    seen.turned = std::fabs(player.GetRotation().Y - yaw);
    auto const place = player.GetPosition();
    drag(sample::kHudMoveStick);
    seen.walked = player.GetPosition().getDistanceFrom(place);
    auto* rifle = dynamic_cast<Weapon*>(player.GetCurrentWeapon());
    if (!rifle)
        return;
    seen.magazineBefore = rifle->GetAmmo();
    for (int i = 0; i < 3; ++i) {
        std::uint32_t const f = fingers.Down(OnHud(sample::kHudFireButton));
        fingers.Frames(4);
        fingers.Up(f, OnHud(sample::kHudFireButton));
        fingers.Frames(2);
    }
    seen.magazineAfter = rifle->GetAmmo();
}

// White label pixels of the screen's title line, where the reason stands.
int ReasonPixels(sample::MenuScreen const& s)
{
    sampletest::ScreenPoint const a = sampletest::StageOnScreen(static_cast<float>(s.x0), static_cast<float>(s.y0 + 20));
    sampletest::ScreenPoint const b = sampletest::StageOnScreen(static_cast<float>(s.x1), static_cast<float>(s.y0 + 70));
    int n = 0;
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x)
            n += sampletest::NearColour(sampletest::MesaPixel(x, y), {255, 255, 255}, 40) ? 1 : 0;
    return n;
}

void Play(SampleGame& game, Seen& seen)
{
    sampletest::Fingers fingers(game);
    World* world = game.Game()->GetWorld();
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    if (!player) {
        seen.why = "no player";
        return;
    }
    player->DamageHealth(nullptr, player->GetHealthPoints() + 1.0f, Character::DAMAGE_BULLET);
    game.Frame();
    seen.deadAtOnce = !player->IsAlive();
    seen.screenAtOnce = Top();
    int const died = game.now;
    for (int i = 0; i < sample::kMissionFailDelayMs / SampleGame::kFrameMs + 150 && Top() != "menu_fail"; ++i)
        game.Frame();
    seen.failedAfterMs = game.now - died;
    fingers.Frames(6);
    seen.failScreen = Top();
    seen.failed = world->IsMissionFailed();
    std::vector<sample::MenuScreen> const inGame = sample::InGameScreens();
    sample::MenuScreen const& fail = *sample::FindScreen(inGame, "menu_fail");
    seen.reasonPixels = ReasonPixels(fail);
    sample::MenuButton const& retry = *sample::FindButton(fail, "btn_retry");
    seen.retryButton = sampletest::MesaPixel(sampletest::StageOnScreen(static_cast<float>(retry.x0) + 10.0f, static_cast<float>(retry.y0) + 6.0f).x,
                                             sampletest::StageOnScreen(static_cast<float>(retry.x0) + 10.0f, static_cast<float>(retry.y0) + 6.0f).y);
    fingers.Tap(retry);
    seen.playing = game.RunUntil(SampleGame::kPlay, 60);
    // No checkpoint was reached, so the mission starts over with its intro, which holds the
    // controls for its time: the player waits it out.
    for (int i = 0; seen.playing && i < 120 && (game.Game()->m_introActive || game.Game()->IsShowingIntroScreen()); ++i)
        game.Frame();
    fingers.Frames(20);
    world = game.Game()->GetWorld();
    player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    seen.alive = player && player->IsAlive() && player->GetHealthPoints() > 0.0f;
    seen.stillFailed = world && world->IsMissionFailed();
    seen.topAfter = Top();
    if (seen.alive)
        PlayOn(game, *player, seen);
}

TEST(SampleRetryMesa, ThePlayersDeathFailsTheMissionAfterHisFallAndRetryPlaysItAgain)
{
    Seen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) { Play(game, seen); }, true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;
    // Dead at once, the failure not yet: the player sees his fall first.
    EXPECT_TRUE(seen.deadAtOnce);
    EXPECT_NE(seen.screenAtOnce, "menu_fail");
    EXPECT_GE(seen.failedAfterMs, sample::kMissionFailDelayMs - 2 * SampleGame::kFrameMs);
    // And not much later, though the death slows the world to half speed (the screen takes a
    // few frames to come up).
    EXPECT_LE(seen.failedAfterMs, sample::kMissionFailDelayMs + 8 * SampleGame::kFrameMs);
    // The failure screen with its reason and its Retry drawn.
    EXPECT_EQ(seen.failScreen, "menu_fail") << "after " << seen.failedAfterMs << " ms";
    EXPECT_TRUE(seen.failed);
    EXPECT_GT(seen.reasonPixels, 100) << "\"You were killed\"";
    EXPECT_TRUE(sampletest::NearColour(seen.retryButton, sample::kMenuButtonColour)) << sampletest::PixelText(seen.retryButton);
    // Retry: playing again, alive, the failure gone.
    EXPECT_TRUE(seen.playing);
    EXPECT_TRUE(seen.alive);
    EXPECT_FALSE(seen.stillFailed);
    EXPECT_NE(seen.topAfter, "menu_fail");
    // And the controls answer after the reload.
    EXPECT_GT(seen.turned, 0.05f);
    EXPECT_GT(seen.walked, 20.0f);
    EXPECT_GT(seen.magazineBefore, 0);
    EXPECT_LT(seen.magazineAfter, seen.magazineBefore);
    EXPECT_NE(seen.topAfter, "menu_checkpoint") << "the reload's checkpoint screen went with it";
}

// The frames drawn while the retry's checkpoint reload runs, read back as they are swapped.
struct ReloadFrames {
    int count = 0;
    std::string top;
    bool failInStack = true;
    int checkpointTitle = 0;
    // Pixels drawn (not black) where the failure and pause screens stand, around the
    // checkpoint's panel.
    int litAround = 0;
};
ReloadFrames gReload;

int LitAround(sample::MenuScreen const& checkpoint)
{
    sampletest::ScreenPoint const a = sampletest::StageOnScreen(180.0f, 100.0f);
    sampletest::ScreenPoint const b = sampletest::StageOnScreen(780.0f, 570.0f);
    sampletest::ScreenPoint const c0 = sampletest::StageOnScreen(static_cast<float>(checkpoint.x0 - 4), static_cast<float>(checkpoint.y0 - 4));
    sampletest::ScreenPoint const c1 = sampletest::StageOnScreen(static_cast<float>(checkpoint.x1 + 4), static_cast<float>(checkpoint.y1 + 4));
    int n = 0;
    for (int y = a.y; y < b.y; ++y)
        for (int x = a.x; x < b.x; ++x) {
            if (x >= c0.x && x < c1.x && y >= c0.y && y < c1.y)
                continue;
            sampletest::Pixel const p = sampletest::MesaPixel(x, y);
            n += (p[0] > 10 || p[1] > 10 || p[2] > 10) ? 1 : 0;
        }
    return n;
}

void CaptureReloadFrame(int flags)
{
    sampletest::CaptureMesaFrame(flags);
    GameplayState const* gameplay = GameplayState::s_instance;
    if (!gameplay || !gameplay->IsReloadingCheckpoint() || ++gReload.count > 1)
        return;
    gReload.top = Top();
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* fail = menus ? menus->GetMenuByName("menu_fail", MenuManager::kAllMovies) : nullptr;
    gReload.failInStack = fail && fail->getOwner() && fail->getOwner()->isStateInStack(fail);
    std::vector<sample::MenuScreen> const inGame = sample::InGameScreens();
    sample::MenuScreen const& checkpoint = *sample::FindScreen(inGame, "menu_checkpoint");
    gReload.checkpointTitle = ReasonPixels(checkpoint);
    gReload.litAround = LitAround(checkpoint);
}

// The retry reloads the level from its checkpoint within one update; the player still sees its
// screen meanwhile, alone: the failure screen went before it came.
TEST(SampleRetryMesa, TheCheckpointScreenIsDrawnAloneWhileTheRetryReloads)
{
    gReload = {};
    std::string why;
    bool played = false, failed = false, playing = false;
    bool const ready = sampletest::RunSampleProgram(true, &sampletest::CaptureMesaFrame, [&](SampleGame& game) {
        played = game.PlayFirstMission(why);
        for (int i = 0; played && i < 12; ++i)
            game.Frame();
        World* world = played ? game.Game()->GetWorld() : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        if (!player)
            return;
        player->DamageHealth(nullptr, player->GetHealthPoints() + 1.0f, Character::DAMAGE_BULLET);
        for (int i = 0; i < sample::kMissionFailDelayMs / SampleGame::kFrameMs + 150 && Top() != "menu_fail"; ++i)
            game.Frame();
        sampletest::Fingers fingers(game);
        fingers.Frames(6);
        failed = Top() == "menu_fail";
        if (!failed)
            return;
        std::vector<sample::MenuScreen> const inGame = sample::InGameScreens();
        sample::MenuScreen const& fail = *sample::FindScreen(inGame, "menu_fail");
        Application::SwapObserver const old = Application::SetSwapObserver(&CaptureReloadFrame);
        fingers.Tap(*sample::FindButton(fail, "btn_retry"));
        playing = game.RunUntil(SampleGame::kPlay, 60);
        fingers.Frames(3);
        Application::SetSwapObserver(old);
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(played) << why;
    ASSERT_TRUE(failed);
    EXPECT_TRUE(playing);
    // One frame within the reload (the test's clock stands while it runs), none after it.
    EXPECT_EQ(gReload.count, 1);
    EXPECT_EQ(gReload.top, "menu_checkpoint");
    EXPECT_FALSE(gReload.failInStack) << "the failure screen stayed under the checkpoint screen";
    EXPECT_GT(gReload.checkpointTitle, 100) << "\"Checkpoint\" is drawn";
    // The failure screen and the pause screen under it are gone from view, not fading out
    // under the checkpoint screen; nor is the level drawn while it reloads.
    EXPECT_EQ(gReload.litAround, 0);
}

} // namespace sampleretry

namespace sampleretry {

// The player passes the checkpoint in the second doorway (its zone saves where he stands), goes
// back into the first room and is killed there; Retry plays on from the checkpoint: alive again
// where he passed it, the failure gone. (The first file of the level's objects holds the player:
// a checkpoint whose entry skipped it reloaded a level without him.)
TEST(SampleRetryMesa, ARetryAfterTheDoorwaysCheckpointPlaysOnAliveWhereItWasSaved)
{
    struct {
        std::string why;
        bool failed = false, playing = false, alive = false, stillFailed = true;
        float x = 0, z = 0, health = 0;
        int index = -1;
    } seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa(
        [&](SampleGame& game) {
            World* world = game.Game()->GetWorld();
            Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
            if (!player) {
                seen.why = "no player";
                return;
            }
            // Through the doorway's zone, a frame at a time, as a walk takes him.
            for (int x = 1960; x <= 2040; x += 10) {
                player->SetPosition({static_cast<float>(x), 0, 500});
                game.Frame();
            }
            seen.index = world->GetCheckPointIndex();
            player->SetPosition({300, 0, 500});
            for (int i = 0; i < 5; ++i)
                game.Frame();
            player->DamageHealth(nullptr, player->GetHealthPoints() + 1.0f, Character::DAMAGE_BULLET);
            for (int i = 0; i < sample::kMissionFailDelayMs / SampleGame::kFrameMs + 150 && Top() != "menu_fail"; ++i)
                game.Frame();
            sampletest::Fingers fingers(game);
            fingers.Frames(6);
            seen.failed = Top() == "menu_fail";
            if (!seen.failed)
                return;
            std::vector<sample::MenuScreen> const inGame = sample::InGameScreens();
            fingers.Tap(*sample::FindButton(*sample::FindScreen(inGame, "menu_fail"), "btn_retry"));
            seen.playing = game.RunUntil(SampleGame::kPlay, 60);
            fingers.Frames(20);
            world = game.Game()->GetWorld();
            player = world ? Character::Cast(world->GetPlayer()) : nullptr;
            seen.alive = player && player->IsAlive();
            seen.health = player ? player->GetHealthPoints() : 0;
            seen.stillFailed = world && world->IsMissionFailed();
            if (player) {
                seen.x = player->GetPosition().X;
                seen.z = player->GetPosition().Z;
            }
        },
        true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;
    EXPECT_GE(seen.index, 1) << "the doorway's zone saved no checkpoint";
    ASSERT_TRUE(seen.failed);
    EXPECT_TRUE(seen.playing);
    EXPECT_TRUE(seen.alive) << "health " << seen.health;
    EXPECT_GT(seen.health, 0.0f);
    EXPECT_FALSE(seen.stillFailed);
    EXPECT_NEAR(seen.x, 2 * sample::kRoomSize, 40.0f);
    EXPECT_NEAR(seen.z, 500.0f, 40.0f);
}

} // namespace sampleretry

// The HUD's checkpoint notice: the level's start saves no notice; the player walking through the
// doorway's checkpoint zone saves a checkpoint and "CHECKPOINT SAVED" shows on its strip for its
// time, then goes; passing the zone again saves nothing more and shows nothing.
namespace samplecheckpointnotice {

namespace sample = vntools::sample;
using sampletest::SampleGame;

struct Notice {
    int strip = 0, text = 0;  // the strip's colour and the white of its words
};

Notice See()
{
    return {sampletest::HudBoxPixels(sample::kHudCheckpointNotice, sample::kHudCheckpointColour, 12),
            sampletest::HudBoxPixels(sample::kHudCheckpointNotice, {255, 255, 255}, 60)};
}

// Through the doorway's zone, a frame at a time, as a walk takes him.
void ThroughTheDoorway(SampleGame& game, Character& player, int from, int to)
{
    int const step = from < to ? 10 : -10;
    for (int x = from; step > 0 ? x <= to : x >= to; x += step) {
        player.SetPosition({static_cast<float>(x), 0, 500});
        game.Frame();
    }
}

TEST(SampleCheckpointNoticeMesa, ASavedCheckpointShowsTheNoticeForItsTimeOnceTheStartShowsNone)
{
    std::string why;
    Notice start;
    std::vector<Notice> after, again;
    int indexStart = -1, indexSaved = -1, indexAgain = -1;
    int const frameMs = SampleGame::kFrameMs;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](SampleGame& game) {
        World* world = game.Game()->GetWorld();
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        if (!player || !sampletest::HasMesaFrame()) {
            why = !player ? "no player" : "no frame";
            return;
        }
        for (int i = 0; i < 30; ++i)
            game.Frame();
        start = See();
        indexStart = world->GetCheckPointIndex();
        ThroughTheDoorway(game, *player, 1960, 2040);
        indexSaved = world->GetCheckPointIndex();
        for (int i = 0; i < (sample::kHudCheckpointShowMs + 1500) / frameMs; ++i) {
            after.push_back(See());
            game.Frame();
        }
        // Back and through again: the zone has saved its checkpoint.
        ThroughTheDoorway(game, *player, 2040, 1960);
        ThroughTheDoorway(game, *player, 1960, 2040);
        for (int i = 0; i < 1000 / frameMs; ++i) {
            again.push_back(See());
            game.Frame();
        }
        indexAgain = world->GetCheckPointIndex();
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(why, "");
    int const w = sample::kHudCheckpointNotice[2] - sample::kHudCheckpointNotice[0];
    int const h = sample::kHudCheckpointNotice[3] - sample::kHudCheckpointNotice[1];
    sampletest::ScreenPoint const area = sampletest::HudOnScreen(float(w), float(h));
    int const box = area.x * area.y;
    EXPECT_EQ(indexStart, 0) << "a checkpoint past the start was saved at the start";
    EXPECT_EQ(start.strip, 0) << "the notice shows at the level's start";
    ASSERT_GE(indexSaved, 1) << "the doorway's zone saved no checkpoint";
    ASSERT_FALSE(after.empty());
    // Shown from within half a second, its words on it, up to its time; gone a second after.
    std::size_t const shownFrom = 500 / frameMs, shownTo = (sample::kHudCheckpointShowMs - 300) / frameMs;
    std::size_t const goneFrom = (sample::kHudCheckpointShowMs + 1000) / frameMs;
    for (std::size_t i = shownFrom; i < shownTo && i < after.size(); i += 5) {
        EXPECT_GT(after[i].strip, box / 2) << "the strip is not up " << i * frameMs << " ms after the save";
        EXPECT_GT(after[i].text, 30) << "no words on the strip " << i * frameMs << " ms after the save";
    }
    for (std::size_t i = goneFrom; i < after.size(); ++i)
        EXPECT_EQ(after[i].strip, 0) << "the notice stays " << i * frameMs << " ms after the save";
    EXPECT_EQ(indexAgain, indexSaved) << "the zone saved again";
    for (Notice const& n : again)
        EXPECT_EQ(n.strip, 0) << "the notice came back without a save";
}

} // namespace samplecheckpointnotice
