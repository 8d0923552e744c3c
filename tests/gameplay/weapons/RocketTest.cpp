// Rockets: the record, a straight flight, homing after its start distance, the range limit, the
// grace stretch of a soldier's rocket, hits, and the character's launch.
#include "ProjectileFixture.h"

#include "Characters/Combat/CharacterShot.h"
#include "Weapons/RocketShot.h"
#include "World/States/GameObjectState.h"

#include <cmath>

namespace {

// Throws pooled rockets, steps them with Update and reads velocity, position and the hit flag.
// Update takes milliseconds, so at 1000 units per second a step of 40 covers 40 units. Fired
// respawns the rocket before it places and throws it, and the planes a test puts into the rocket's
// rays stand for the geometry it can meet. The launch tests go through RocketShot or CharacterShot
// instead, which draw from the pool, so a rocket of the expected type has to be pooled before the
// shot.
struct Rockets : ProjectileWorld {
    // A rocket in flight from p along +z at 1000 per second, fired by thrower.
    TestRocket* Fired(GameObject* thrower, vec3 const& p = {0, 100, 0})
    {
        TestRocket* r = PooledRocket(1546, 1000);
        r->Respawn();
        r->m_position = p;
        r->Throw(thrower, {0, 0, 1});
        return r;
    }
    static vec3 Unit(vec3 v) { return v.normalize(); }
};

TEST_F(Rockets, TheRecordGivesSpeedAndInheritanceAndTheThrowAimsAtThatSpeed)
{
    TestRocket* r = PooledRocket(1546, 2500, 1);
    EXPECT_FLOAT_EQ(r->m_speed, 2500.0f);
    EXPECT_TRUE(r->m_inheritVelocity);
    EXPECT_FLOAT_EQ(r->m_radius, 2.0f);
    Character* shooter = Soldier();
    shooter->m_lastPosition = shooter->m_position - vec3(0, 0, 10);  // 10 units in a 50 ms frame
    world.SetFrameTime(50);
    r->Respawn();
    // The direction is brought to length one before the speed applies: {3, 0, 4} has length 5, so
    // 2500 gives 1500 along x and 2000 along z. The shooter's 10 units in 0.05 seconds add another
    // 200 along z.
    r->Throw(shooter, {3, 0, 4});
    EXPECT_NEAR(r->m_velocity.X, 1500.0f, 1e-2f);
    EXPECT_NEAR(r->m_velocity.Z, 2000.0f + 200.0f, 1e-2f);
    EXPECT_EQ(r->m_thrower, shooter);
    // A second throw sets the velocity afresh; were it added to the first, z would come to 2400
    // and not 200.
    r->Throw(shooter, {0, 0, 0});  // no direction: it only inherits
    EXPECT_NEAR(r->m_velocity.Z, 200.0f, 1e-2f);
}

// Strength is a share of 1000 that weighs the way to the torso against the present velocity. It
// has no effect on a target that is not a character, hence the rows with both 0 and 1000 for that
// kind.
struct HomingCase {
    bool characterTarget;
    float strength;
};

TEST_F(Rockets, HomingStartsAfterItsDistanceAndSteersByItsStrengthTowardCharacters)
{
    HomingCase const cases[] = {{true, 1000}, {true, 0}, {true, 400}, {false, 0}, {false, 1000}};
    for (HomingCase const& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << c.characterTarget << " strength " << c.strength);
        GameObject* target = nullptr;
        if (c.characterTarget) {
            target = Soldier("target");
        } else {
            target = Pooled(900);
            target->m_status &= ~GameObject::UNSPAWNED;
        }
        target->m_position = {1000, 0, 1000};
        TestRocket* r = Fired(Player());
        r->SetTarget(target);
        r->m_homingStrength = c.strength;
        r->m_homingStartDistance = 50;
        r->Update(100);  // nothing travelled yet: not beyond the start distance
        EXPECT_FLOAT_EQ(r->m_velocity.X, 0.0f);
        // Taken before the second step, because the steering is worked out from where the rocket
        // stands when the step begins, here {0, 100, 100}.
        vec3 const before = r->m_velocity;
        vec3 const at = r->GetPosition();
        r->Update(100);
        vec3 const aim = c.characterTarget ? Character::Cast(target)->GetTorsoPosition() : target->GetPosition();
        // The way to the target goes into the mix at its full length, not as a unit vector, so
        // distance counts as well as strength. For the plain object it is {1000, -100, 900}, and
        // the old velocity plays no part.
        vec3 expected = c.characterTarget ? (aim - at) * (c.strength * 0.001f) + before * ((1000.0f - c.strength) * 0.001f)
                                          : aim - at;
        // Homing turns the rocket but keeps its speed, so the mix is scaled back to 1000.
        expected = Unit(expected) * 1000.0f;
        EXPECT_NEAR(r->m_velocity.X, expected.X, 0.05f);
        EXPECT_NEAR(r->m_velocity.Y, expected.Y, 0.05f);
        EXPECT_NEAR(r->m_velocity.Z, expected.Z, 0.05f);
        EXPECT_EQ(r->m_velocity.X == 0.0f, c.characterTarget && c.strength == 0.0f);
    }
}

TEST_F(Rockets, WithinSeventyFiveUnitsTheTargetIsDroppedAndTheRocketFliesStraight)
{
    Character* target = Soldier("target");
    target->m_position = {30, 0, 210};
    TestRocket* r = Fired(Player(), {0, 0, 0});
    r->SetTarget(target);
    r->m_homingStrength = 1000.0f;
    r->m_homingStartDistance = 0;
    // Puts the rocket beyond its start distance of 0, so that the first step already steers.
    r->m_travelled = 1.0f;
    int steps = 0;
    // The bound of 10 ends the loop if the target is never dropped. Along the ground the target is
    // about 212 units away, so at least 112 remain after two steps and the third still steers.
    for (; steps < 10 && r->GetTarget(); ++steps)
        r->Update(50);
    // Steered straight at the torso 50 units a step, the fourth step starts within 75 units.
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(r->GetTarget(), nullptr);
    vec3 const v = r->m_velocity;
    r->Update(50);
    EXPECT_EQ(r->m_velocity, v);
}

TEST_F(Rockets, ARocketThatFliesFortyThousandUnitsDisappearsWithoutAHit)
{
    TestRocket* r = Fired(Player());
    // 39 steps of 1000 units leave the rocket at 39000, still in flight; the step of 1001 then
    // takes it to 40001, just past the limit.
    for (int i = 0; i < 39 && !r->IsUnspawned(); ++i)
        r->Update(1000);
    EXPECT_FALSE(r->IsUnspawned());
    r->Update(1001);
    EXPECT_TRUE(r->IsUnspawned());
    EXPECT_FALSE(r->m_hasHit);
    EXPECT_TRUE(r->m_particlesOrphaned);
}

TEST_F(Rockets, ASoldiersRocketHitsNothingInItsFirstFiftyUnits)
{
    Plane const wall{vec3(0, 0, 30), vec3(1, 0, 30), vec3(0, 1, 30)};
    TestRocket* r = Fired(Soldier(), {0, 50, 0});
    r->rays.planes = {wall};
    r->Update(40);
    // The 40 units of this step cross the wall at 30, but no ray is cast at all within the grace
    // stretch. The player's rocket below has no such stretch and hits the same wall.
    EXPECT_EQ(r->rays.rays, 0);
    EXPECT_FALSE(r->m_hasHit);

    TestRocket* mine = Fired(Player(), {0, 50, 0});
    mine->rays.planes = {wall};
    mine->Update(40);
    EXPECT_TRUE(mine->m_hasHit);
    // Pushed back out of the wall by its radius.
    EXPECT_NEAR(mine->GetPosition().Z, 28.0f, 1e-3f);
    mine->Update(40);  // after a hit it stays
    EXPECT_NEAR(mine->GetPosition().Z, 28.0f, 1e-3f);
}

TEST_F(Rockets, AHitJustBeyondTheStepCountsWithinTheRadiusAndAnObjectAroundTheRocketCounts)
{
    // The ray runs the step only: a wall 1 unit ahead of the step's end is not met.
    TestRocket* r = Fired(Player(), {0, 50, 0});
    r->rays.planes = {Plane{vec3(0, 0, 41), vec3(1, 0, 41), vec3(0, 1, 41)}};
    r->Update(40);
    EXPECT_FALSE(r->m_hasHit);

    GameObject* crate = Pooled(900);
    crate->m_status &= ~GameObject::UNSPAWNED;
    crate->m_flags |= GameObject::RAY_TARGET;
    crate->m_position = {0, 50, 100};
    // The box reaches from z 50 to 150, so the rocket going from 40 to 80 ends inside it. The
    // plane at 60 names the crate as its object, which is why there is no push back by the radius.
    crate->m_localBox = GameObject::box3(vec3(-50, -50, -50), vec3(50, 50, 50));
    TestRocket* into = Fired(Player(), {0, 50, 40});
    into->rays.planes = {Plane{vec3(0, 0, 60), vec3(1, 0, 60), vec3(0, 1, 60), crate}};
    into->Update(40);
    EXPECT_TRUE(into->m_hasHit);
    EXPECT_NEAR(into->GetPosition().Z, 80.0f, 1e-3f);  // objects leave the rocket where it is
    Structs::GameObjectState record;
    GameObjectState const state{record};
    EXPECT_EQ(into->SA_CheckCondition(state, 345), 1);
}

TEST_F(Rockets, TheShooterAndTheRocketAreLeftOutOfTheRay)
{
    Character* player = Player();
    player->m_flags |= GameObject::RAY_TARGET;
    TestRocket* r = Fired(player, {0, 50, 0});
    r->m_flags |= GameObject::RAY_TARGET;
    // Both planes lie within the 40 units of the step, so either would be a hit if its object were
    // not left out.
    r->rays.planes = {Plane{vec3(0, 0, 10), vec3(1, 0, 10), vec3(0, 1, 10), player},
                      Plane{vec3(0, 0, 20), vec3(1, 0, 20), vec3(0, 1, 20), r}};
    r->Update(40);
    EXPECT_FALSE(r->m_hasHit);
    // The flags must still be set after the step, or later rays would miss the player and the
    // rocket too.
    EXPECT_NE(player->m_flags & GameObject::RAY_TARGET, 0u);
    EXPECT_NE(r->m_flags & GameObject::RAY_TARGET, 0u);
}

TEST_F(Rockets, TheDefaultRocketDependsOnShooterTurretAndMatch)
{
    // The arguments say whether the shooter is the player, whether a turret fires and whether a
    // match is on. The launch tests below pool rockets by these same numbers, so a changed number
    // leaves their shots without a rocket.
    EXPECT_EQ(RocketShot::DefaultMetatype(true, true, false), 1552);
    EXPECT_EQ(RocketShot::DefaultMetatype(true, false, true), 1550);
    EXPECT_EQ(RocketShot::DefaultMetatype(true, false, false), 1551);
    EXPECT_EQ(RocketShot::DefaultMetatype(false, false, true), 1545);
    EXPECT_EQ(RocketShot::DefaultMetatype(false, true, false), 1546);
}

TEST_F(Rockets, ThePlayersRocketHomesOnTheLockedTargetWithTheWeaponsValues)
{
    Character* player = Player();
    Weapon* launcher = Give(player, gd::WeaponRecord("RPG", Weapon::CLASS_RPG, 9));
    player->SetCurrentWeaponIndex(0);
    launcher->m_rocketHoming = 700;
    launcher->m_rocketHoming2 = 300;
    Character* locked = Soldier("tank");
    context.m_lockedOnTarget = locked;
    TestRocket* r = PooledRocket(1551);
    // With -1 the type is left to the default, 1551 for the player outside a match.
    EXPECT_EQ(RocketShot(*player).ShootRocket(-1), r);
    EXPECT_EQ(r->GetTarget(), locked);
    // The shot uses up the lock, so a later rocket does not home on the same target.
    EXPECT_EQ(context.m_lockedOnTarget, nullptr);
    EXPECT_FLOAT_EQ(r->m_homingStrength, 700.0f);
    EXPECT_EQ(r->m_homingStartDistance, 300);
    EXPECT_EQ(r->m_thrower, player);
    EXPECT_EQ(r->GetOwner(), nullptr);
    EXPECT_EQ(player->GetRocket(), nullptr);
    EXPECT_NE(r->m_flags & GameObject::ACTIVE, 0u);
    // The rocket is turned a quarter circle from the player's yaw.
    EXPECT_NEAR(r->GetRotation().Y, player->GetRotation().Y + 1.5707964f, 1e-5f);
    EXPECT_EQ(RocketShot(*player).ShootRocket(-1), nullptr);  // none left in the pool
}

TEST_F(Rockets, ARocketStillHeldIsUnspawnedBeforeTheNextAndATurretFiresFromBelow)
{
    Character* gunner = Soldier();
    gunner->m_position = {0, 200, 0};
    TestRocket* held = PooledRocket(1546);
    held->Respawn();
    gunner->SetRocket(held);
    // The pool's only rocket is the held one: it can be fired again only once unspawned.
    Rocket* fired = RocketShot(*gunner, true).ShootRocket(-1);
    ASSERT_EQ(fired, held);
    EXPECT_EQ(held->m_thrower, gunner);
    EXPECT_EQ(gunner->GetRocket(), nullptr);
    // The turret's rocket starts 75 units below the gunner's position of 200.
    EXPECT_NEAR(fired->GetPosition().Y, 125.0f, 1e-3f);
    EXPECT_EQ(world.GetLevelStats().rocketShots, 1);
    EXPECT_EQ(context.m_sounds.back().id, RocketShot::kTurretSound);
}

TEST_F(Rockets, AMatchRefusalUnspawnsTheRocket)
{
    context.inMatch = true;
    context.m_acceptThrows = false;
    Character* c = Soldier();
    TestRocket* r = PooledRocket(1545);
    // The rocket is drawn from the pool before the match refuses it, so the refusal has to unspawn
    // it and clear the character's hold.
    EXPECT_EQ(RocketShot(*c).ShootRocket(-1), nullptr);
    EXPECT_TRUE(r->IsUnspawned());
    EXPECT_EQ(c->GetRocket(), nullptr);
}

TEST_F(Rockets, TheLauncherShotFiresTheWeaponsRocket)
{
    Character* soldier = Soldier();
    Weapon* launcher = Give(soldier, gd::WeaponRecord("RPG", Weapon::CLASS_RPG, 9));
    soldier->SetCurrentWeaponIndex(0);
    // A launcher starts with an empty magazine, so the shot needs a round put in first.
    launcher->SetAmmo(1);
    // The pool must hold the type the shot will ask for: the weapon's own, or 1546 when the weapon
    // names none.
    TestRocket* r = PooledRocket(launcher->GetRocketType() >= 0 ? launcher->GetRocketType() : 1546);
    CharacterShot(*soldier).PerformAction_Shoot();
    EXPECT_EQ(r->m_thrower, soldier);
}

} // namespace
