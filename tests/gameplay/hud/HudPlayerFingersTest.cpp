// The player's own moments that let go of the fingers on the HUD: his death releases every
// control, and entering the iron sight ends the finger that began a sprint.
#include "gameplay/weapons/WeaponFixture.h"

#include <gtest/gtest.h>

namespace {

class HudPlayerFingersTest : public WeaponWorld {};

} // namespace

TEST_F(HudPlayerFingersTest, ThePlayersDeathLetsGoOfTheControls)
{
    Character* player = Player();
    Character* enemy = Soldier("enemy");
    enemy->OnDeath(player, 100.0f, Character::DAMAGE_BULLET, false);
    EXPECT_EQ(context.controlReleases, 0) << "another's death";
    player->OnDeath(enemy, 100.0f, Character::DAMAGE_BULLET, false);
    EXPECT_EQ(context.controlReleases, 1);
}

TEST_F(HudPlayerFingersTest, EnteringTheIronSightEndsTheSprintFinger)
{
    Character* player = Player();
    Character* soldier = Soldier("soldier");
    player->EnterIronSight(0);
    EXPECT_EQ(context.sprintTouchIgnores, 0) << "no weapon, no sight";
    for (Character* c : {player, soldier}) {
        Rifle(c);
        c->SetCurrentWeaponIndex(static_cast<int>(c->GetWeapons().size()) - 1);
    }
    soldier->EnterIronSight(0);
    EXPECT_EQ(context.sprintTouchIgnores, 0) << "not the player";
    player->EnterIronSight(0);
    EXPECT_EQ(context.sprintTouchIgnores, 1);
}
