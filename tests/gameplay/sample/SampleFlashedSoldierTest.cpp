// The sample's guard blinded by a flash: fighting the player before him, it stops within frames
// and stands blind, shooting at nobody, for the flash's time; once it sees again it takes up the
// fight from its idle. Killed while blind, it falls as any.
#include "gameplay/sample/SampleMissionFixture.h"

#include "Characters/Character.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleSoldier.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sampletest {
namespace {

namespace sample = vntools::sample;

// Broader than the aim or fire that GuardFights waits for: a guard that has just recovered may
// first look for cover, run to it or turn at it, and that counts as taking up the fight too.
bool Fighting(int state)
{
    return state == sample::kSoldierSeekCover || state == sample::kSoldierAim || state == sample::kSoldierFire ||
           state == sample::kSoldierRunToCover || state == sample::kSoldierFaceCover;
}

class SampleFlashedSoldier : public SampleMission {
protected:
    // The guard fighting the player put before it; false when it never took up the fight.
    bool GuardFights(Character& guard, Character& player)
    {
        // Clears this one bit and keeps the player's other flags, since he has to last through the
        // guard's fire both here and in the test that follows.
        player.SetCharacterFlags(player.CurrentCharacterFlags() & ~Character::CF_VULNERABLE);
        PlacePlayerBefore(guard, player, 300.0f);
        player.UpdateFloor(false);
        // A fixed seed gives code that draws from rand the same sequence on every run.
        std::srand(2);
        // The 4 s are game time, counted by frames run, not by the clock. Returning on the first
        // frame of aiming or firing leaves the guard in mid-fight for the caller.
        for (int ms = 0; ms < 4000; ms += SampleGame::kFrameMs) {
            mGame->Frame();
            if (StateIndex(guard) == sample::kSoldierAim || StateIndex(guard) == sample::kSoldierFire)
                return true;
        }
        return false;
    }
};

TEST_F(SampleFlashedSoldier, TheBlindedGuardStandsWithoutShootingUntilItSeesAgain)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    auto* guard = Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget));
    auto* player = Character::Cast(world->GetPlayer());
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(GuardFights(*guard, *player)) << "the guard never aimed at the player, in state " << StateIndex(*guard);
    auto* gun = dynamic_cast<Weapon*>(guard->GetCurrentWeapon());
    ASSERT_NE(gun, nullptr);

    guard->Flash(player, sample::kFlashSoldierMs, false);
    mGame->Frame();
    mGame->Frame();
    EXPECT_EQ(StateIndex(*guard), sample::kSoldierFlashed) << "not blinded within two frames";
    // Read only after the two frames allowed for going blind, so a shot let off during that change
    // is not held against the guard.
    int const rounds = gun->GetAmmo();
    int blindMs = 0, otherState = -1;
    // The cap of twice the flash's time ends the loop if the timer never runs down; the duration
    // check below then fails instead of the test hanging.
    while (guard->GetFlashTime() > 0 && blindMs < 2 * sample::kFlashSoldierMs) {
        mGame->Frame();
        blindMs += SampleGame::kFrameMs;
        // The flash time is read again after the frame, because the frame that ends the flash may
        // rightly change the state as well. Only the first stray state is kept, with -1 meaning
        // none.
        if (guard->GetFlashTime() > 0 && StateIndex(*guard) != sample::kSoldierFlashed && otherState < 0)
            otherState = StateIndex(*guard);
    }
    EXPECT_EQ(otherState, -1) << "it left its blindness while the flash lasted";
    // Counting starts two frames after the flash was given, so the sum can fall about that much
    // short; three frames of slack cover it.
    EXPECT_NEAR(blindMs, sample::kFlashSoldierMs, 3 * SampleGame::kFrameMs);
    EXPECT_EQ(gun->GetAmmo(), rounds) << "it shot while blind";

    // Seeing again, it fights on.
    bool fights = false;
    for (int ms = 0; ms < 3000 && !fights; ms += SampleGame::kFrameMs) {
        mGame->Frame();
        fights = Fighting(StateIndex(*guard));
    }
    EXPECT_TRUE(fights) << "it stayed in state " << StateIndex(*guard);
    EXPECT_NE(StateIndex(*guard), sample::kSoldierFlashed);
}

TEST_F(SampleFlashedSoldier, KilledWhileBlindItFalls)
{
    World* world = StartFirstMission();
    ASSERT_NE(world, nullptr);
    auto* guard = Character::Cast(world->GetGameObjectManager()->GetGameObjectByName(sample::kObjectiveTarget));
    auto* player = Character::Cast(world->GetPlayer());
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    guard->Flash(player, sample::kFlashSoldierMs, false);
    mGame->Frame();
    mGame->Frame();
    // Makes sure that the killing starts from blindness, so the fall seen below is a way out of
    // that state.
    ASSERT_EQ(StateIndex(*guard), sample::kSoldierFlashed);
    guard->DamageAllHealth(player);
    bool fell = false;
    // Dying and dead both count, so a guard already past its fall when the state is read still
    // passes.
    for (int i = 0; i < 5 && !fell; ++i) {
        mGame->Frame();
        fell = StateIndex(*guard) == sample::kSoldierDying || StateIndex(*guard) == sample::kSoldierDead;
    }
    EXPECT_TRUE(fell) << "in state " << StateIndex(*guard);
}

} // namespace
} // namespace sampletest
