// The warm-up of a timed match on the sample's match level: for its first seconds (its clock
// above the match's length) the HUD's movement stick is hidden and its shooting controls off,
// so a finger on the fire button fires nothing; once the clock runs inside the match's length
// they are back as they were, and the fire button fires.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleMissionFixture.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Data/StringMgr.h"
#include "Hud/Hud.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Weapons/Weapon.h"
#include "World/World.h"
#include "vntools/SampleHud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace {

namespace sample = vntools::sample;

// A finger held on the HUD's fire button for half a second: the rounds the weapon fired.
int FiredByAHeldFinger(sampletest::Fingers& fingers, Weapon const& weapon)
{
    sampletest::ScreenPoint const at = sampletest::HudOnScreen(static_cast<float>(sample::kHudFireButton[0]),
                                                               static_cast<float>(sample::kHudFireButton[1]));
    int const before = weapon.GetAmmo();
    std::uint32_t const id = fingers.Down(at);
    fingers.Frames(15);
    fingers.Up(id, at);
    fingers.Frames(3);
    return before - weapon.GetAmmo();
}

// Plays until the match's clock runs inside its one minute (the warm-up over), for at most so
// many frames.
void PlayPastTheWarmUp(sampletest::SampleGame& game, WorldSynchronizer const& sync, int frames)
{
    for (int i = 0; i < frames && sync.GetTimeRemaining() > 60000 - 500; ++i)
        game.Frame();
}

class SampleMatchWarmUp : public sampletest::SampleMission {
protected:
    void TearDown() override
    {
        mLink.reset();
        SampleMission::TearDown();
    }
    std::unique_ptr<sampletest::LoopbackLink> mLink;
};

TEST_F(SampleMatchWarmUp, TheControlsAreOffWhileTheClockStandsAboveTheMatchsLengthAndBackAfter)
{
    mLink = std::make_unique<sampletest::LoopbackLink>(*mGame);
    std::string why;
    ASSERT_TRUE(sampletest::HostSampleMatchAndSpawn(*mGame, why, {}, 1)) << why;
    Gameplay* gameplay = mGame->Game();
    World* world = gameplay->GetWorld();
    WorldSynchronizer* sync = gameplay->GetWorldSynchronizer();
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    Character* player = Character::Cast(world ? world->GetPlayer() : nullptr);
    ASSERT_TRUE(sync && hud && player && hud->GetEngine());
    auto* rifle = dynamic_cast<Weapon*>(player->GetCurrentWeapon());
    ASSERT_NE(rifle, nullptr);
    HUDEngine& engine = *hud->GetEngine();
    HUDControl* stick = engine.FindControlByName("Thumbstick_move");
    HUDControl* fire = engine.FindControlByName("Fire");
    HUDControl* pause = engine.FindControlByName("PauseButton");
    ASSERT_TRUE(stick && fire && pause);
    sampletest::Fingers fingers(*mGame);

    // The match's first seconds: its clock stands above its one minute.
    ASSERT_GT(sync->GetTimeRemaining(), 60000 + 3000);
    EXPECT_TRUE(hud->m_warmUpControls);
    EXPECT_FALSE(stick->IsVisible());
    EXPECT_FALSE(fire->IsActive());
    EXPECT_TRUE(pause->IsActive()) << "the pause button is not the warm-up's";
    EXPECT_EQ(FiredByAHeldFinger(fingers, *rifle), 0) << "fired in the warm-up";

    // The clock comes inside the match's length: the controls are back.
    PlayPastTheWarmUp(*mGame, *sync, 600);
    ASSERT_LE(sync->GetTimeRemaining(), 60000 - 500);
    ASSERT_FALSE(sync->IsMatchFinished());
    EXPECT_FALSE(hud->m_warmUpControls);
    EXPECT_TRUE(stick->IsVisible());
    EXPECT_TRUE(fire->IsActive());
    EXPECT_GT(FiredByAHeldFinger(fingers, *rifle), 0) << "the fire button fired nothing after the warm-up";
}

// A timed deathmatch played alone to its end: the controls go off for the end of the match
// and its statistics, and the next match gives them back after its own warm-up.
TEST_F(SampleMatchWarmUp, AfterAMatchsEndTheNextMatchGivesTheControlsBackAfterItsWarmUp)
{
    mLink = std::make_unique<sampletest::LoopbackLink>(*mGame);
    std::string why;
    ASSERT_TRUE(sampletest::HostSampleMatchAndSpawn(*mGame, why, {}, 1, MultiplayerMatchSettings::GAME_MODE_DEATHMATCH)) << why;
    Gameplay* gameplay = mGame->Game();
    WorldSynchronizer* sync = gameplay->GetWorldSynchronizer();
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    ASSERT_TRUE(sync && hud && hud->GetEngine());
    HUDControl* stick = hud->GetEngine()->FindControlByName("Thumbstick_move");
    HUDControl* fire = hud->GetEngine()->FindControlByName("Fire");
    ASSERT_TRUE(stick && fire);
    auto controlsOn = [&] { return !hud->m_warmUpControls && stick->IsVisible() && fire->IsActive(); };
    auto controlsOff = [&] { return hud->m_warmUpControls && !stick->IsVisible() && !fire->IsActive(); };
    EXPECT_TRUE(controlsOff()) << "the first match's warm-up";
    PlayPastTheWarmUp(*mGame, *sync, 1000);
    EXPECT_TRUE(controlsOn()) << "the first match under way";

    // The clock runs out: the match ends and, once the end has played, its statistics show.
    for (int i = 0; i < 4000 && !sync->IsMatchFinished(); ++i)
        mGame->Frame();
    ASSERT_TRUE(sync->IsMatchCompleted());
    for (int i = 0; i < 400 && gameplay->ShouldRefreshMultiplayerInGameStats(); ++i)
        mGame->Frame();
    ASSERT_FALSE(gameplay->ShouldRefreshMultiplayerInGameStats()) << "no statistics screen";
    EXPECT_TRUE(hud->m_warmUpControls) << "the statistics' controls";

    // The next match, started once its lobby's wait ends: its warm-up, then the controls.
    sync->StartNextMatch();
    for (int i = 0; i < 10; ++i)
        mGame->Frame();
    ASSERT_TRUE(sync->IsInMatchLobby());
    sync->StartMatchFromLobby();
    for (int i = 0; i < 12; ++i)
        mGame->Frame();
    ASSERT_FALSE(sync->IsMatchFinished());
    ASSERT_GT(sync->GetTimeRemaining(), 60000 + 3000);
    EXPECT_TRUE(controlsOff()) << "the next match's warm-up";
    PlayPastTheWarmUp(*mGame, *sync, 1000);
    EXPECT_TRUE(controlsOn()) << "the next match under way";
}

// The same drawn on Mesa, where the HUD's draw runs each frame: the warm-up's fire button stays
// off under the draw (which gives it back in play), and the movement stick is not drawn.
TEST(SampleMatchWarmUpMesa, TheDrawKeepsTheFireButtonOffAndTheStickAwayUntilTheWarmUpEnds)
{
    struct Seen {
        std::string why;
        bool fireOn = true, fireBack = false;
        int firedInWarmUp = -1, firedAfter = -1;
        sampletest::Pixel stickInWarmUp{}, stickAfter{};
    } seen;
    auto const run = [&seen](sampletest::SampleGame& game) {
        sampletest::LoopbackLink const link(game);
        if (!sampletest::HostSampleMatchAndSpawn(game, seen.why, {}, 1))
            return;
        Gameplay* gameplay = game.Game();
        WorldSynchronizer* sync = gameplay->GetWorldSynchronizer();
        auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
        Character* player = Character::Cast(gameplay->GetWorld()->GetPlayer());
        auto* rifle = player ? dynamic_cast<Weapon*>(player->GetCurrentWeapon()) : nullptr;
        HUDControl* fire = hud && hud->GetEngine() ? hud->GetEngine()->FindControlByName("Fire") : nullptr;
        if (!sync || !rifle || !fire) {
            seen.why = "no match, rifle or fire button";
            return;
        }
        sampletest::Fingers fingers(game);
        sampletest::ScreenPoint const stick = sampletest::HudOnScreen(static_cast<float>(sample::kHudMoveStick[0]),
                                                                      static_cast<float>(sample::kHudMoveStick[1]));
        if (sync->GetTimeRemaining() <= 60000 + 3000) {
            seen.why = "the warm-up was over at the start";
            return;
        }
        seen.fireOn = fire->IsActive();
        seen.stickInWarmUp = sampletest::MesaPixel(stick.x, stick.y);
        seen.firedInWarmUp = FiredByAHeldFinger(fingers, *rifle);
        PlayPastTheWarmUp(game, *sync, 600);
        game.Frame();
        seen.fireBack = fire->IsActive();
        seen.stickAfter = sampletest::MesaPixel(stick.x, stick.y);
        seen.firedAfter = FiredByAHeldFinger(fingers, *rifle);
    };
    sampletest::MesaRun const mesa{sampletest::RunSampleProgram(false, &sampletest::CaptureMesaFrame, run), true, ""};
    if (!mesa.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_TRUE(seen.why.empty()) << seen.why;
    EXPECT_FALSE(seen.fireOn) << "the fire button is on in the warm-up";
    EXPECT_EQ(seen.firedInWarmUp, 0) << "fired in the warm-up";
    EXPECT_TRUE(seen.fireBack);
    EXPECT_GT(seen.firedAfter, 0) << "the fire button fired nothing after the warm-up";
    // The stick's light tip, drawn over the scene once the warm-up is over: a light grey over
    // whatever the scene shows there (the green of the wall behind it is as light in green).
    EXPECT_GT(seen.stickAfter[0] - seen.stickInWarmUp[0], 60) << sampletest::PixelText(seen.stickInWarmUp) << " then "
                                                               << sampletest::PixelText(seen.stickAfter);
    auto const lightGrey = [](sampletest::Pixel p) {
        auto const [low, high] = std::minmax({p[0], p[1], p[2]});
        return low > 150 && high - low < 25;
    };
    EXPECT_FALSE(lightGrey(seen.stickInWarmUp)) << sampletest::PixelText(seen.stickInWarmUp);
    EXPECT_TRUE(lightGrey(seen.stickAfter)) << sampletest::PixelText(seen.stickAfter);
}

} // namespace
