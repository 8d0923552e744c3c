// A character on a turret: grabbing and releasing, the way back, the heat kept on the same gun,
// soldiers behind the gun and the inventory while the turret weapon is out.
#include "Core/MathConstants.h"
#include "VehicleFixture.h"

#include "World/States/GameObjectState.h"

#include <cmath>

namespace {

using CharacterTurretTest = TurretWorld;

// The rows fit one rule: drop what lies below a full hundred, towards zero, then go 50 further
// from zero. 251 becomes 200 and then 250, -149 becomes -100 and then -150. Whatever truncates to
// zero takes -50 whatever its sign, so 99 gives -50 while 100 already gives 150.
TEST(TurretExit, CentreOfTheHundredUnitCell)
{
    struct Row {
        float v, exit;
    } const rows[] = {{-149, -150}, {251, 250}, {30, -50}, {-30, -50}, {99, -50}, {100, 150}, {-100, -150}, {0, -50}};
    for (Row const& r : rows)
        EXPECT_FLOAT_EQ(Character::TurretExitCoordinate(r.v), r.exit) << r.v;
}

// The cycle has two halves each way. The Start calls claim or free the mount and set the action;
// the Perform calls finish the switch of weapon and return the action to ACTION_NONE. The checks
// after each call pin down what must hold by then.
TEST_F(CharacterTurretTest, PlayerGrabsUsesAndLeavesTheTurret)
{
    Character* p = Player();
    Weapon* rifle = Rifle(p);
    p->SetCurrentWeaponIndex(0);
    Turret* gun = Gun(p);
    GameObject* mount = Mount({500, 0, 500}, 0.3f);
    // Chosen for the exit rule: X -149 gives -150 and Z 251 gives 250. The height is not put on
    // the grid but raised by 100, so 10 becomes 110.
    p->m_position = {-149, 10, 251};

    ASSERT_TRUE(p->StartAction_GrabTurret(mount));
    EXPECT_EQ(p->CurrentAction(), Character::ACTION_GRAB_TURRET);
    EXPECT_EQ(p->GetTurret(), mount);
    EXPECT_EQ(mount->m_user, p);
    // Bit 24 must be clear on a mount in use. CanGrabTurret refuses a mount without it to a
    // character that snaps to the floor.
    EXPECT_FALSE(mount->m_flags & (1u << 24));
    EXPECT_TRUE(context.turretDisplay);
    // The gun is the player's own weapon, not part of the mount: the grab carries it to the
    // mount's position and yaw.
    EXPECT_FLOAT_EQ(gun->GetPosition().X, 500.0f);
    EXPECT_FLOAT_EQ(gun->GetRotation().Y, 0.3f);
    EXPECT_FLOAT_EQ(p->GetTurretExitPos().X, -150.0f);
    EXPECT_FLOAT_EQ(p->GetTurretExitPos().Y, 110.0f);
    EXPECT_FLOAT_EQ(p->GetTurretExitPos().Z, 250.0f);

    p->PerformAction_GrabTurret(200);
    EXPECT_TRUE(p->IsUsingTurret());
    // Weapon index 0 was set for the rifle and the test never changes it. The turret weapon takes
    // precedence while the turret is in use, which is how the rifle can come back after the
    // release.
    EXPECT_EQ(p->GetCurrentWeapon(), gun);
    EXPECT_EQ(CharacterInventory(*p).GetCurrentWeapon(), gun);
    EXPECT_TRUE(p->IsInIronSight());
    EXPECT_EQ(p->CurrentAction(), Character::ACTION_NONE);
    EXPECT_EQ(context.weaponSpawns, 1);

    p->RequestTurretExit();
    // Turns the gun away from rest, so that the zero yaw and pitch expected after the release have
    // something to undo. X is the pitch, Y the yaw.
    gun->RotateTurret({0.1f, 0.2f, 0.0f});
    EXPECT_TRUE(p->StartAction_ReleaseTurret(mount, true, false));
    EXPECT_EQ(p->CurrentAction(), Character::ACTION_RELEASE_TURRET);
    // The release has to consume the request; one left standing would still be pending on the next
    // turret.
    EXPECT_FALSE(p->TurretExitRequested());
    EXPECT_FLOAT_EQ(p->m_position.X, -150.0f);
    EXPECT_FLOAT_EQ(p->m_position.Z, 250.0f);
    EXPECT_FALSE(context.turretDisplay);
    EXPECT_EQ(gun->m_yaw, 0.0f);
    EXPECT_EQ(gun->m_pitch, 0.0f);
    EXPECT_EQ(p->GetTurret(), nullptr);
    // The mount is remembered after it is let go, because the next grab compares against it to
    // decide whether the heat stays.
    EXPECT_EQ(p->GetLastTurret(), mount);
    EXPECT_EQ(mount->m_user, nullptr);

    p->PerformAction_ReleaseTurret(100);
    EXPECT_FALSE(p->IsUsingTurret());
    EXPECT_FALSE(p->IsInIronSight());
    EXPECT_EQ(p->GetCurrentWeapon(), rifle);
    EXPECT_EQ(p->CurrentAction(), Character::ACTION_NONE);
}

TEST_F(CharacterTurretTest, HeatIsKeptOnTheSameTurretOnly)
{
    Character* p = Player();
    Turret* gun = Gun(p);
    GameObject* a = Mount({0, 0, 0}, 0.0f);
    GameObject* b = Mount({1000, 0, 0}, 0.0f);
    // A failed ASSERT inside a lambda leaves only the lambda, not the test, and it compiles here
    // because the lambda returns nothing.
    auto use = [&](GameObject* mount) {
        ASSERT_TRUE(p->StartAction_GrabTurret(mount));
        p->PerformAction_GrabTurret(0);
    };
    auto leave = [&] {
        // The held mount is read as an argument before the call runs; afterwards GetTurret would
        // already be null.
        p->StartAction_ReleaseTurret(p->GetTurret(), false, false);
        p->PerformAction_ReleaseTurret(0);
    };
    use(a);
    gun->SetHeat(0.5f);
    leave();
    use(a);
    EXPECT_FLOAT_EQ(gun->GetHeat(), 0.5f);
    leave();
    // There is one gun object for both mounts, so its 0.5 heat would travel along if the grab did
    // not reset it. Mount b differs from the remembered a: the heat drops to 0 and the memory is
    // cleared.
    use(b);
    EXPECT_FLOAT_EQ(gun->GetHeat(), 0.0f);
    EXPECT_EQ(p->GetLastTurret(), nullptr);
}

// With the third argument true, the release leaves both ends of the link in place: the character's
// turret and the mount's user.
TEST_F(CharacterTurretTest, KeepUserLeavesTheTurretReserved)
{
    Character* p = Player();
    GameObject* mount = Seat(p);
    EXPECT_TRUE(p->StartAction_ReleaseTurret(mount, false, true));
    EXPECT_EQ(p->GetTurret(), mount);
    EXPECT_EQ(mount->m_user, p);
    // Without a turret nothing happens, yet the call answers true.
    Character* s = Soldier();
    EXPECT_TRUE(s->StartAction_ReleaseTurret(mount, true, false));
    EXPECT_EQ(s->CurrentAction(), Character::ACTION_NONE);
}

TEST_F(CharacterTurretTest, GrabIsRefusedInIronSightAndDuringOtherActions)
{
    Character* p = Player();
    Gun(p);
    GameObject* mount = Mount({0, 0, 0}, 0.0f);
    struct Row {
        bool ironSight;
        int action;
        bool grabs;
    } const rows[] = {{true, Character::ACTION_NONE, false},
                      {false, Character::ACTION_RELOAD, false},
                      {false, Character::ACTION_SHOOT, false},
                      {false, Character::ACTION_GENERIC + 2, true},
                      {false, Character::ACTION_NONE, true}};
    for (Row const& r : rows) {
        // Each row sets all three states anew, since a successful grab leaves ACTION_GRAB_TURRET
        // and a held mount behind, which would spoil the next row.
        p->SetIronSightState(r.ironSight);
        p->SetAction(r.action);
        p->SetTurret(nullptr);
        EXPECT_EQ(p->StartAction_GrabTurret(mount), r.grabs) << r.action;
    }
    EXPECT_FALSE(p->StartAction_GrabTurret(nullptr));
}

TEST_F(CharacterTurretTest, SoldierStandsBehindTheGun)
{
    Character* s = Soldier();
    Gun(s);
    GameObject* mount = Mount({1000, 0, 2000}, kPi / 2);
    ASSERT_TRUE(s->StartAction_GrabTurret(mount));
    // At a yaw of a quarter turn the gun faces -x, so behind it is +x: 1000 + 105 = 1105, with Z
    // unchanged. The tolerance is there because the cosine of a float quarter turn is not exactly
    // zero.
    EXPECT_NEAR(s->m_position.X, 1105.0f, 1e-3f);
    EXPECT_NEAR(s->m_position.Z, 2000.0f, 1e-3f);
    EXPECT_FLOAT_EQ(s->m_rotation.Y, kPi / 2);
    EXPECT_FALSE(context.turretDisplay);
}

TEST_F(CharacterTurretTest, PlayerWithoutHandWeaponsAimsThroughTheTurret)
{
    Character* p = Player();
    Gun(p);
    // Guards the premise: with no hand weapon unlocked, the iron sight below can only come from
    // the turret.
    ASSERT_EQ(p->UnlockedWeaponCount(), 0);
    ASSERT_TRUE(p->StartAction_GrabTurret(Mount({0, 0, 0}, 0.0f)));
    p->PerformAction_GrabTurret(300);
    EXPECT_TRUE(p->IsInIronSight());
    // Without a turret weapon the grab does nothing more.
    Character* s = Soldier();
    ASSERT_TRUE(s->StartAction_GrabTurret(Mount({0, 0, 0}, 0.0f)));
    s->PerformAction_GrabTurret(0);
    EXPECT_FALSE(s->IsUsingTurret());
    // The action stays at the grab because PerformAction_GrabTurret ends it only when there is a
    // turret weapon to switch to.
    EXPECT_EQ(s->CurrentAction(), Character::ACTION_GRAB_TURRET);
}

TEST_F(CharacterTurretTest, GrabRangeTestOnlyForFloorFollowers)
{
    Character* p = Player();
    EXPECT_FALSE(p->CanGrabTurret());
    GameObject* mount = Mount({299, 0, 0}, 0.0f);
    p->SetNearTurret(mount);
    p->m_flags &= ~GameObject::SNAP_TO_FLOOR;
    mount->m_flags &= ~(1u << 24);
    // The mount's cleared bit 24 does not matter to a character without SNAP_TO_FLOOR; the same
    // mount is refused once that flag is back.
    EXPECT_TRUE(p->CanGrabTurret());
    p->m_flags |= GameObject::SNAP_TO_FLOOR;
    EXPECT_FALSE(p->CanGrabTurret());
    mount->m_flags |= 1u << 24;
    EXPECT_TRUE(p->CanGrabTurret());
    // The limit is exclusive: 299 was accepted just above, 300 is not.
    mount->m_position.X = 300;
    EXPECT_FALSE(p->CanGrabTurret());
    // Back within reach, so that only the iron sight can be the reason for the refusal.
    mount->m_position.X = 0;
    p->SetIronSightState(true);
    EXPECT_FALSE(p->CanGrabTurret());
}

TEST_F(CharacterTurretTest, EndOfTheGrabPutsThePlayerAtTheGun)
{
    Character* p = Player();
    GameObject arms(GameObject::kTypeFPArms, nullptr, &world);
    p->SetFPArms(&arms);
    Gun(p);
    GameObject* mount = Mount({40, 5, 60}, 1.0f);
    ASSERT_TRUE(p->StartAction_GrabTurret(mount));
    p->EndAction_GrabTurret();
    EXPECT_EQ(p->CurrentAction(), Character::ACTION_NONE);
    EXPECT_FLOAT_EQ(p->m_position.X, 40.0f);
    EXPECT_FLOAT_EQ(p->m_rotation.Y, 1.0f);
    EXPECT_FLOAT_EQ(arms.GetPosition().Z, 60.0f);
    EXPECT_FLOAT_EQ(arms.GetRotation().Y, 1.0f);

    arms.m_position = {100, 50, 100};
    arms.m_rotation.Y = 2.0f;
    // The offset is subtracted along the world axes and is not turned by the arms' yaw of 2: 100 -
    // 10 = 90 and 100 - 20 = 80. The yaw itself is copied from the arms.
    p->SnapToFPArm({10, 0, 20});
    EXPECT_FLOAT_EQ(p->m_position.X, 90.0f);
    EXPECT_FLOAT_EQ(p->m_position.Z, 80.0f);
    EXPECT_FLOAT_EQ(p->m_rotation.Y, 2.0f);
    // The arms are a local of this test, so the player must not keep a pointer to them.
    p->SetFPArms(nullptr);
}

TEST_F(CharacterTurretTest, ReturnAndReset)
{
    Character* p = Player();
    Turret* gun = Gun(p);
    p->ReturnTurret();
    EXPECT_FLOAT_EQ(gun->m_turnTarget, kPi);
    p->SetTurret(Mount({0, 0, 0}, 0.0f));
    p->ResetTurret();
    EXPECT_EQ(p->GetTurret(), nullptr);
}

TEST_F(CharacterTurretTest, InventoryPutsHandWeaponsAwayOnTheTurret)
{
    Character* p = Player();
    Weapon* rifle = Rifle(p);
    p->SetCurrentWeaponIndex(0);
    Turret* gun = Gun(p);
    CharacterInventory inventory(*p);
    inventory.UpdateWeaponSpawn();
    EXPECT_FALSE(rifle->IsUnspawned());
    EXPECT_TRUE(gun->IsUnspawned());
    p->SetUsingTurret(true);
    // Setting the flag is followed by this call each time, because the update is what spawns one
    // weapon and unspawns the other. The inventory reads the character afresh, so one instance
    // serves all three states.
    inventory.UpdateWeaponSpawn();
    EXPECT_TRUE(rifle->IsUnspawned());
    EXPECT_FALSE(gun->IsUnspawned());
    EXPECT_EQ(gun->GetOwner(), p);
    p->SetUsingTurret(false);
    inventory.UpdateWeaponSpawn();
    EXPECT_FALSE(rifle->IsUnspawned());
    EXPECT_TRUE(gun->IsUnspawned());
}

TEST_F(CharacterTurretTest, DeathLetsGoOfTheTurretExceptOnARailRide)
{
    Character* s = Soldier();
    GameObject* mount = Seat(s);
    s->DamageAllHealth(nullptr);
    EXPECT_FALSE(s->IsUsingTurret());
    EXPECT_EQ(s->GetTurret(), nullptr);
    EXPECT_EQ(mount->m_user, nullptr);

    Character* p = Player();
    context.railMode = true;
    GameObject* rail = Seat(p);
    p->DamageAllHealth(nullptr);
    // In rail mode, death changes neither the use of the turret nor the mount held.
    EXPECT_TRUE(p->IsUsingTurret());
    EXPECT_EQ(p->GetTurret(), rail);
}

TEST_F(CharacterTurretTest, ScriptGrabsAndReleasesTheTurretInReach)
{
    Character* s = Soldier();
    Turret* gun = Gun(s);
    s->ProcessScriptInstruction(224, 0);  // nothing in reach: nothing happens
    EXPECT_EQ(s->GetTurret(), nullptr);
    GameObject* mount = Mount({0, 0, 0}, 0.0f);
    s->SetNearTurret(mount);
    // One instruction runs the whole grab: the turret is in use at once, with no separate Perform
    // call, and the mount's trigger 0 fires.
    s->ProcessScriptInstruction(224, 0);
    EXPECT_EQ(s->GetTurret(), mount);
    EXPECT_TRUE(s->IsUsingTurret());
    EXPECT_TRUE(mount->Triggered(0));
    EXPECT_EQ(s->GetCurrentWeapon(), gun);
    s->ProcessScriptInstruction(225, 1);
    EXPECT_EQ(s->GetTurret(), nullptr);
    EXPECT_FALSE(s->IsUsingTurret());
    // Instruction 225 forgets the nearby mount too, so another 224 would find nothing in reach
    // until a mount is set again.
    EXPECT_EQ(s->GetNearTurret(), nullptr);
    EXPECT_EQ(s->CurrentAction(), Character::ACTION_NONE);
}

TEST_F(CharacterTurretTest, TurretConditions)
{
    Character* s = Soldier();
    Structs::GameObjectState record;
    record.type = GameObjectState::kPlain;
    GameObjectState state{record};
    EXPECT_EQ(s->SA_CheckCondition(state, 208), 0);
    EXPECT_EQ(s->SA_CheckCondition(state, 214), 0);
    EXPECT_EQ(s->SA_CheckCondition(state, 217), 0);
    GameObject* mount = Mount({0, 0, 0}, 0.0f);
    s->SetNearTurret(mount);
    EXPECT_EQ(s->SA_CheckCondition(state, 214), 0);  // no turret weapon of its own
    Gun(s);
    // Condition 214 needs a mount in reach, a turret weapon of the character's own and a mount not
    // yet grabbed; the steps around this line change one of these at a time.
    EXPECT_EQ(s->SA_CheckCondition(state, 214), 1);
    EXPECT_EQ(s->SA_CheckCondition(state, 217), 1);
    s->ProcessScriptInstruction(224, 0);
    EXPECT_EQ(s->SA_CheckCondition(state, 208), 1);
    EXPECT_EQ(s->SA_CheckCondition(state, 214), 0);  // grabbed: no longer free
}

TEST_F(CharacterTurretTest, MountAnswersThePlayersTurretConditions)
{
    Character* p = Player();
    Gun(p);
    GameObject* mount = Mount({0, 0, 0}, 0.0f);
    Structs::GameObjectState record;
    record.type = GameObjectState::kPlain;
    GameObjectState state{record};
    // The question goes to the mount, yet 209 to 212 answer for the player on it: in use, exit
    // requested, grabbing, releasing.
    auto ask = [&](int id) { return mount->SA_CheckCondition(state, id); };
    EXPECT_EQ(ask(209), 0);
    EXPECT_EQ(ask(213), 1);  // nobody uses it
    ASSERT_TRUE(p->StartAction_GrabTurret(mount));
    EXPECT_EQ(ask(211), 1);
    p->PerformAction_GrabTurret(0);
    EXPECT_EQ(ask(209), 1);
    EXPECT_EQ(ask(210), 0);
    p->RequestTurretExit();  // the HUD's exit button
    EXPECT_EQ(ask(210), 1);
    p->StartAction_ReleaseTurret(mount, true, false);
    EXPECT_EQ(ask(212), 1);
    EXPECT_EQ(ask(210), 0);  // the release clears the request

    // Used by a soldier: friendly by its team.
    Character* s = Soldier();
    mount->SetUser(s);
    // Only the team changes between the two answers to 213: a user of team 1 makes it 0, a user of
    // team 0 makes it 1, as if nobody sat there.
    s->SetMatchTeam(1);
    EXPECT_EQ(ask(210), 0);
    EXPECT_EQ(ask(213), 0);
    s->SetMatchTeam(0);
    EXPECT_EQ(ask(213), 1);
}

TEST_F(CharacterTurretTest, UnspawnLetsGoOfTheTurretUnlessOwnedObjectsGoToo)
{
    Character* a = Soldier();
    GameObject* first = Seat(a);
    a->Unspawn(false);
    EXPECT_FALSE(a->IsUsingTurret());
    EXPECT_EQ(first->m_user, nullptr);
    // With its owned objects the character keeps the turret reserved.
    Character* b = Soldier();
    GameObject* second = Seat(b);
    // Use ends in both cases; the argument only decides whether the mount's user is cleared.
    b->Unspawn(true);
    EXPECT_FALSE(b->IsUsingTurret());
    EXPECT_EQ(second->m_user, b);
}

TEST_F(CharacterTurretTest, InstalledWeaponSpawnerSwapsTheHandWeaponForTheTurret)
{
    // The spawner is static and shared by all characters, so the former one is kept here and put
    // back at the end for the tests that follow.
    auto const previous =
        CharacterContext::SetWeaponSpawner([](Character& c) { CharacterInventory(c).UpdateWeaponSpawn(); });
    Character* p = Player();
    Weapon* rifle = Rifle(p);
    p->SetCurrentWeaponIndex(0);
    CharacterInventory(*p).UpdateWeaponSpawn();
    ASSERT_FALSE(rifle->IsUnspawned());
    // From here on the test makes no inventory call itself; both swaps have to come through the
    // installed spawner.
    GameObject* mount = Seat(p);
    GameObject* gun = p->GetTurretWeapon();
    EXPECT_TRUE(rifle->IsUnspawned());
    EXPECT_FALSE(gun->IsUnspawned());
    p->StartAction_ReleaseTurret(mount, false, false);
    p->PerformAction_ReleaseTurret(0);
    EXPECT_FALSE(rifle->IsUnspawned());
    EXPECT_TRUE(gun->IsUnspawned());
    CharacterContext::SetWeaponSpawner(previous);
}

} // namespace
