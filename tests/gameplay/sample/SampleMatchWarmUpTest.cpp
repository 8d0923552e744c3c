// The warm-up of a timed match on the sample's match level: for its first seconds (its clock
// above the match's length) the HUD's movement stick is hidden and its shooting controls off,
// so a finger on the fire button fires nothing; once the clock runs inside the match's length
// they are back as they were, and the fire button fires.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMissionFixture.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Controls/HUDControl.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Weapons/Weapon.h"
#include "World/World.h"
#include "vntools/SampleHud.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace sample = vntools::sample;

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
    Character* player = Character::Cast(world ? world->m_player : nullptr);
    ASSERT_TRUE(sync && hud && player && hud->GetEngine());
    auto* rifle = dynamic_cast<Weapon*>(player->GetCurrentWeapon());
    ASSERT_NE(rifle, nullptr);
    HUDEngine& engine = *hud->GetEngine();
    HUDControl* stick = engine.FindControlByName("Thumbstick_move");
    HUDControl* fire = engine.FindControlByName("Fire");
    HUDControl* pause = engine.FindControlByName("PauseButton");
    ASSERT_TRUE(stick && fire && pause);
    sampletest::Fingers fingers(*mGame);
    sampletest::ScreenPoint const firePoint = sampletest::HudOnScreen(static_cast<float>(sample::kHudFireButton[0]),
                                                                      static_cast<float>(sample::kHudFireButton[1]));
    // A finger held on the fire button for half a second: the rounds it fired.
    auto fireHeld = [&] {
        int const before = rifle->GetAmmo();
        std::uint32_t const id = fingers.Down(firePoint);
        fingers.Frames(15);
        fingers.Up(id, firePoint);
        fingers.Frames(3);
        return before - rifle->GetAmmo();
    };

    // The match's first seconds: its clock stands above its one minute.
    ASSERT_GT(sync->GetTimeRemaining(), 60000 + 3000);
    EXPECT_TRUE(hud->m_warmUpControls);
    EXPECT_FALSE(stick->IsVisible());
    EXPECT_FALSE(fire->IsActive());
    EXPECT_TRUE(pause->IsActive()) << "the pause button is not the warm-up's";
    EXPECT_EQ(fireHeld(), 0) << "fired in the warm-up";

    // The clock comes inside the match's length: the controls are back.
    for (int i = 0; i < 600 && sync->GetTimeRemaining() > 60000 - 500; ++i)
        mGame->Frame();
    ASSERT_LE(sync->GetTimeRemaining(), 60000 - 500);
    ASSERT_FALSE(sync->IsMatchFinished());
    EXPECT_FALSE(hud->m_warmUpControls);
    EXPECT_TRUE(stick->IsVisible());
    EXPECT_TRUE(fire->IsActive());
    EXPECT_GT(fireHeld(), 0) << "the fire button fired nothing after the warm-up";
}

} // namespace
