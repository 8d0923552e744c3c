// The grenade: its record, flight under gravity, bounces and landing, fuses, sticking, the
// proximity warning and its state-machine answers.
#include "ProjectileFixture.h"

#include "gameplay/ai/pathing/AsciiGrid.h"

#include "Arms/FPArms.h"
#include "Scene/Objects/SceneObject.h"
#include "World/States/GameObjectState.h"
#include "World/Zones/TriggerZone.h"

#include <algorithm>

namespace {

struct Grenades : ProjectileWorld {};

int SoundsPlayed(CharacterContext const& context, int id)
{
    return static_cast<int>(std::count_if(context.m_sounds.begin(), context.m_sounds.end(), [id](auto const& s) {
        return s.kind == CharacterContext::SoundRequest::Play && s.id == id;
    }));
}

TEST_F(Grenades, TheRecordGivesRadiusStickinessFuseGravityAndStopSpeed)
{
    auto* g = new Grenade(GameObject::kTypeGrenade, nullptr, &world, &context);
    g->Load(ReadRecordAs<Structs::Grenade>(GrenadeRecordOf(221, 30, 1, 2500, -980, 40)));
    manager.Add(g, false);
    EXPECT_FLOAT_EQ(g->m_radius, 15.0f);
    EXPECT_TRUE(g->m_isSticky);
    EXPECT_EQ(g->GetDefaultExplodeTime(), 2500);
    EXPECT_EQ(g->GetExplodeTime(), 2500);
    EXPECT_FLOAT_EQ(g->GetGravity(), -980.0f);
    EXPECT_FLOAT_EQ(g->m_stopSpeed, 40.0f);
    EXPECT_EQ(g->m_metatype, 221);
    // A negative size leaves no radius rather than one that points the ray backwards.
    g->Load(ReadRecordAs<Structs::Grenade>(GrenadeRecordOf(215, -30, 0, 2500, -980, 40)));
    EXPECT_FLOAT_EQ(g->m_radius, 0.0f);
}

TEST_F(Grenades, AFlightStepAddsGravityThenMovesByTheNewVelocity)
{
    Character* soldier = Soldier();
    TestGrenade* g = Flying(215, {0, 500, 0}, {100, 0, 200}, soldier);
    g->Update(100);
    // v.y = -1000 x 0.1 = -100; the step is v x 0.1.
    EXPECT_FLOAT_EQ(g->m_velocity.Y, -100.0f);
    EXPECT_NEAR(g->GetPosition().X, 10.0f, 1e-4f);
    EXPECT_NEAR(g->GetPosition().Y, 490.0f, 1e-4f);
    EXPECT_NEAR(g->GetPosition().Z, 20.0f, 1e-4f);
    EXPECT_NEAR(g->m_travelled, std::sqrt(10.0f * 10.0f + 10.0f * 10.0f + 20.0f * 20.0f), 1e-3f);
    EXPECT_EQ(g->GetExplodeTimer(), 100);
}

TEST_F(Grenades, TheFuseCountsFromRespawnAndAGivenFuseReplacesTheDefault)
{
    Character* soldier = Soldier();
    TestGrenade* g = Flying(215, {0, 5000, 0}, {}, soldier, 3000);
    EXPECT_EQ(g->GetExplodeTime(), 3000);
    for (int t = 0; t < 29; ++t)
        g->Update(100);
    EXPECT_FALSE(g->ShouldExplode());
    g->Update(100);
    EXPECT_TRUE(g->ShouldExplode());

    TestGrenade* shortFuse = Flying(215, {0, 5000, 0}, {}, soldier, 3000);
    shortFuse->Throw(soldier, {}, 1500);
    EXPECT_EQ(shortFuse->GetExplodeTime(), 1500);
    for (int t = 0; t < 15; ++t)
        shortFuse->Update(100);
    EXPECT_TRUE(shortFuse->ShouldExplode());
}

TEST_F(Grenades, AThrownBackGrenadeKeepsItsTimerSoItExplodesSooner)
{
    Character* soldier = Soldier();
    Character* player = Player();
    TestGrenade* g = Flying(215, {0, 5000, 0}, {}, soldier, 3000);
    for (int t = 0; t < 20; ++t)
        g->Update(100);
    g->Throw(player, {0, 0, 100}, -1);
    EXPECT_TRUE(g->m_wasRethrown);
    EXPECT_EQ(g->GetExplodeTime(), 3000);
    EXPECT_EQ(g->GetExplodeTimer(), 2000);
    for (int t = 0; t < 10; ++t)
        g->Update(100);
    EXPECT_TRUE(g->ShouldExplode());
}

TEST_F(Grenades, AnImpactGrenadeExplodesWhenItFirstLandsWhateverTheTimer)
{
    Character* soldier = Soldier();
    TestGrenade* g = Flying(206, {0, 100, 0}, {0, -1000, 0}, soldier, -1);
    g->rays.planes = {FloorAt(0)};
    g->Update(10);  // still within the soldier's grace distance
    EXPECT_FALSE(g->ShouldExplode());
    for (int t = 0; t < 20 && !g->m_landed; ++t)
        g->Update(10);
    EXPECT_TRUE(g->m_landed);
    EXPECT_TRUE(g->ShouldExplode());
    EXPECT_LT(g->GetExplodeTimer(), 300);
}

TEST_F(Grenades, AFloorBounceMirrorsTheVelocityAtFourTenthsAndLands)
{
    Character* player = Player();
    TestGrenade* g = Flying(215, {0, 20, 0}, {300, -500, 0}, player);
    g->rays.planes = {FloorAt(0)};
    g->Update(100);
    ASSERT_TRUE(g->m_landed);
    EXPECT_TRUE(g->m_bounced);
    // v before the hit (300, -600, 0); mirrored about the floor and scaled by 0.4.
    EXPECT_NEAR(g->m_velocity.X, 120.0f, 1e-3f);
    EXPECT_NEAR(g->m_velocity.Y, 240.0f, 1e-3f);
    // Put back on the hit point, one radius above the floor.
    EXPECT_NEAR(g->GetPosition().Y, 10.0f, 1e-3f);
    EXPECT_EQ(SoundsPlayed(context, Grenade::kBounceSound), 1);
    EXPECT_FALSE(g->m_atRest);
}

TEST_F(Grenades, ABounceOnASteepSlopeDoesNotLand)
{
    Character* player = Player();
    // A slope rising along x at 50 degrees: its normal's y is cos 50 = 0.64.
    float const rise = std::tan(50.0f * 0.017453292f);
    Plane const slope{vec3(0, 0, 0), vec3(0, 0, 1), vec3(1, rise, 0)};
    TestGrenade* g = Flying(215, {-5, 30, 0}, {200, -600, 0}, player);
    g->rays.planes = {slope};
    g->Update(100);
    EXPECT_TRUE(g->m_bounced);
    EXPECT_FALSE(g->m_landed);
    // An impact grenade waits on such a slope.
    TestGrenade* impact = Flying(206, {-5, 30, 0}, {200, -600, 0}, player, -1);
    impact->rays.planes = {slope};
    impact->Update(100);
    EXPECT_FALSE(impact->ShouldExplode());
}

TEST_F(Grenades, ABounceBelowTheStopSpeedLeavesTheGrenadeAtRest)
{
    Character* player = Player();
    TestGrenade* g = Flying(215, {0, 11, 0}, {0, -100, 0}, player);
    g->rays.planes = {FloorAt(0)};
    // It meets the floor at 200 down and would leave at 80 up: below the stop speed.
    g->m_stopSpeed = 81.0f;
    g->Update(100);
    EXPECT_TRUE(g->m_atRest);
    EXPECT_EQ(g->m_velocity, vec3());
    EXPECT_EQ(g->m_spin, vec3());
    vec3 const rest = g->GetPosition();
    g->Update(100);
    EXPECT_EQ(g->GetPosition(), rest);
}

TEST_F(Grenades, TheFourthBounceOfAWeaponCarrierIsSilentAndALimbNeverSounds)
{
    Character* player = Player();
    struct Case {
        int metatype;
        int sounds;
    } const cases[] = {{219, 3}, {119, 0}, {215, 4}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.metatype);
        context.m_sounds.clear();
        TestGrenade* g = Flying(c.metatype, {0, 50, 0}, {0, -2000, 0}, player);
        g->m_stopSpeed = 0.0f;
        g->rays.planes = {FloorAt(0)};
        for (int bounce = 0; bounce < 4; ++bounce) {
            g->m_velocity = vec3(0, -2000, 0);
            g->m_position.Y = 50.0f;
            g->Update(50);
        }
        EXPECT_EQ(SoundsPlayed(context, Grenade::kBounceSound), c.sounds);
    }
}

TEST_F(Grenades, ASoldiersGrenadeMeetsNothingInItsFirstFiftyUnits)
{
    Character* soldier = Soldier();
    // A wall 30 units ahead of the hand.
    Plane const wall{vec3(0, 0, 30), vec3(0, 1, 30), vec3(1, 0, 30)};
    TestGrenade* g = Flying(215, {0, 100, 0}, {0, 0, 600}, soldier);
    g->m_gravity = 0.0f;
    g->rays.planes = {wall};
    g->Update(50);  // 30 units: through the wall
    g->Update(50);  // 60 units
    EXPECT_EQ(g->rays.rays, 1);
    EXPECT_FALSE(g->m_bounced);
    EXPECT_GT(g->GetPosition().Z, 30.0f);

    // The player's grenade is tested from the first step.
    Character* player = Player();
    TestGrenade* mine = Flying(215, {0, 100, 0}, {0, 0, 600}, player);
    mine->m_gravity = 0.0f;
    mine->rays.planes = {wall};
    mine->Update(50);
    EXPECT_TRUE(mine->m_bounced);
    EXPECT_LT(mine->m_velocity.Z, 0.0f);
}

TEST_F(Grenades, AStickyGrenadeOnThePlayerHidesAndFollowsHisArms)
{
    Character* soldier = Soldier();
    Character* player = Player();
    GameObject arms(GameObject::kTypeFPArms, nullptr, &world);
    player->SetFPArms(&arms);
    player->m_flags |= GameObject::RAY_TARGET;
    player->m_position = {0, 0, 100};
    TestGrenade* g = Flying(221, {0, 100, 0}, {0, 0, 1000}, soldier);
    g->m_flags |= GameObject::VISIBLE;
    g->m_gravity = 0.0f;
    g->m_travelled = 60.0f;
    g->rays.planes = {Plane{vec3(0, 0, 100), vec3(0, 1, 100), vec3(1, 0, 100), player}};
    g->Update(100);
    EXPECT_TRUE(g->m_atRest);
    EXPECT_TRUE(g->m_glow);
    EXPECT_EQ(g->m_attachObject, &arms);
    EXPECT_EQ(g->m_flags & GameObject::VISIBLE, 0u);
    player->SetFPArms(nullptr);
}

TEST_F(Grenades, ExplodeNowCountsOnlyForGrenadesOfPlayerCharacters)
{
    Character* target = Soldier("target");
    target->m_flags |= GameObject::RAY_TARGET;
    Plane const body{vec3(0, 0, 100), vec3(0, 1, 100), vec3(1, 0, 100), target};
    struct Case {
        bool playerThrows;
        bool explodes;
    } const cases[] = {{false, false}, {true, true}};
    for (Case const& c : cases) {
        Character* thrower = c.playerThrows ? Player() : Soldier("thrower");
        TestGrenade* g = Flying(215, {0, 100, 0}, {0, 0, 1000}, thrower);
        g->m_isSticky = true;
        g->m_gravity = 0.0f;
        g->m_travelled = 60.0f;
        g->rays.planes = {body};
        g->Update(100);
        EXPECT_TRUE(g->m_explodeNow);
        EXPECT_EQ(g->ShouldExplode(), c.explodes);
    }
}

TEST_F(Grenades, ACharacterThatStopsGrenadesTakesTenDamageAndTheGrenadeFliesOn)
{
    Character* player = Player();
    Character* target = Soldier("target");
    target->m_flags |= Grenade::kGrenadeTarget;
    float const health = target->GetHealthPoints();
    TestGrenade* g = Flying(215, {0, 100, 0}, {0, 0, 1000}, player);
    g->m_gravity = 0.0f;
    g->rays.planes = {Plane{vec3(0, 0, 100), vec3(0, 1, 100), vec3(1, 0, 100), target}};
    g->Update(100);
    EXPECT_FLOAT_EQ(target->GetHealthPoints(), health - 10.0f);
    EXPECT_FALSE(g->m_landed);
    EXPECT_FLOAT_EQ(g->m_velocity.Z, 1000.0f);
}

TEST_F(Grenades, ALandedGrenadeNearThePlayerIsReportedOnce)
{
    Character* player = Player();
    player->m_position = {0, 0, 0};
    TestGrenade* g = Flying(215, {0, 11, 900}, {0, -100, 0}, Soldier());
    g->m_travelled = 60.0f;
    g->rays.planes = {FloorAt(0)};
    g->Update(100);
    ASSERT_TRUE(g->m_landed);
    g->Update(100);
    g->Update(100);
    EXPECT_EQ(context.m_proximity, std::vector<GameObject*>{g});
    EXPECT_EQ(std::count_if(context.m_sounds.begin(), context.m_sounds.end(),
                            [](auto const& s) { return s.id == Grenade::kProximityEvent; }),
              1);
    EXPECT_TRUE(g->IsInCharacterRange(nullptr));
    EXPECT_FALSE(g->IsInCharacterThrowBackRange(nullptr));
    g->m_position.Z = 400.0f;
    EXPECT_TRUE(g->IsInCharacterThrowBackRange(nullptr));
    context.inMatch = true;
    EXPECT_FALSE(g->IsInCharacterThrowBackRange(nullptr));
}

TEST_F(Grenades, TheStateMachineAsksFuseExplosionAndThrower)
{
    Structs::GameObjectState record;
    GameObjectState const state{record};
    TestGrenade* g = PooledGrenade(215, 2000);
    g->Respawn();
    EXPECT_EQ(g->SA_CheckCondition(state, 342), 1);
    EXPECT_EQ(g->SA_CheckCondition(state, 344), 0);
    g->Throw(Soldier(), {}, -1);
    EXPECT_EQ(g->SA_CheckCondition(state, 344), 1);
    EXPECT_EQ(g->SA_CheckCondition(state, 343), 0);
    g->m_explodeTimer = 2000;
    EXPECT_EQ(g->SA_CheckCondition(state, 343), 1);
    g->Respawn();
    EXPECT_EQ(g->m_thrower, nullptr);
    EXPECT_EQ(g->GetExplodeTimer(), 0);
    EXPECT_EQ(g->m_flags & GameObject::ACTIVE, 0u);
}

TEST_F(Grenades, AStuckStickyGrenadeCountsOnlyWhileActivated)
{
    TestGrenade* g = PooledGrenade(221, 2000);
    g->Respawn();
    g->Update(500);
    EXPECT_EQ(g->GetExplodeTimer(), 0);
    g->Activate(Soldier(), true);
    g->Update(500);
    EXPECT_EQ(g->GetExplodeTimer(), 500);
}

TEST_F(Grenades, EnemiesOfTheThrowerHearTheExplosion)
{
    Character* player = Player();
    player->m_flags |= GameObject::FLASHABLE;
    player->m_position = {0, 0, 0};
    Character* listener = Soldier("listener");
    listener->m_position = {100, 0, 0};
    listener->SetHearingRangeSq(1e8f);
    TestGrenade* g = Flying(215, {50, 0, 0}, {}, player);
    g->ProcessScriptInstruction(245, 0);
    EXPECT_TRUE(listener->IsSoundHeard());
    EXPECT_EQ(listener->GetSoundPos(), player->GetPosition());
}

// A lift: a trigger zone the player rides (follows), its box 200 wide about the origin and tall,
// moved by its model's animation of 1000 ms. It stands in a world of its own, whose scene gives
// its model.
struct LiftModel : LevelSceneObject {
    LiftModel() : LevelSceneObject(-1) {}
    int GetAnimLength(int) const override { return 1000; }
};
struct LiftScene : WorldScene {
    std::unique_ptr<LevelSceneObject> Add3DObject(int) override { return std::make_unique<LiftModel>(); }
};
struct Lift : TriggerZone {
    explicit Lift(World* world) : TriggerZone(kTypeTriggerZone, nullptr, world)
    {
        SetShape(box3(-100, -50, -100, 100, 1000, 100));
        m_flags |= UNIQUE_MODEL;
        CreateAndAddMesh(0);
    }
    LevelSceneObject& Model() const { return *Get3DObject(); }
};

// A grenade thrown from a lift the player rides: over the lift it goes off once it is no higher
// than the player's floor; left behind while the lift moves, or beside a lift at rest where no
// floor lies close below, it goes off at once; a floor close below leaves it to its fuse from
// then on. Soldiers' grenades and grenades thrown from solid ground keep to their fuse.
TEST_F(Grenades, AGrenadeThrownFromALiftGoesOffByWhereItIsLeft)
{
    // Floor 0 at height 0 under x from -50 to 250, floor 1 at -400 under x from 250 to 350, no
    // floor beyond (one row about z = 0).
    std::vector<std::unique_ptr<PathFindingGrid>> grids;
    grids.push_back(MakeAsciiGrid({"...##"}, 100, 0.0f).grid);
    grids.push_back(MakeAsciiGrid({"....#"}, 100, -400.0f).grid);
    world.SetPathFindingGrids(std::move(grids), 30);
    LiftScene liftScene;
    World liftWorld{liftScene};
    Lift lift(&liftWorld);
    ASSERT_NE(lift.Get3DObject(), nullptr);
    Character* player = Player();
    FPArms arms(GameObject::kTypeFPArms, player, &world, &context);
    arms.m_position = {0, 50, 0};
    Character* remote = Soldier("remote");
    remote->m_flags |= GameObject::REMOTE_PLAYER;
    Character* soldier = Soldier("soldier");
    enum Anim { STOPPED, MOVING, ARRIVED };
    struct Case {
        char const* what;
        Character* thrower;
        bool riding;
        bool withArms;
        float x, y;
        Anim anim;
        bool explodes;
        bool left;  // the lift is done with it
    };
    Case const cases[] = {
        {"over the lift, below the player's floor", player, true, true, 0, 40, MOVING, true, false},
        {"over the lift, at the player's floor", player, true, true, 0, 50, MOVING, true, false},
        {"over the lift, above the player's floor", player, true, true, 0, 60, MOVING, false, false},
        {"over the lift, a player without arms", player, true, false, 0, 40, MOVING, false, false},
        {"over the lift, a remote player's", remote, true, true, 0, 40, MOVING, false, false},
        {"left behind by a lift at rest with no animation", player, true, true, 200, 20, STOPPED, true, false},
        {"left behind by a moving lift", player, true, true, 200, 20, MOVING, true, false},
        {"beside the arrived lift, a floor close below", player, true, true, 200, 20, ARRIVED, false, true},
        {"beside the arrived lift, the floor 420 below", player, true, true, 300, 20, ARRIVED, true, false},
        {"beside the arrived lift, no floor", player, true, true, 400, 20, ARRIVED, true, false},
        {"a soldier's, left behind by a moving lift", soldier, true, true, 200, 20, MOVING, false, false},
        {"thrown from solid ground", player, false, true, 200, 20, MOVING, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        player->SetFPArms(c.withArms ? &arms : nullptr);
        for (Character* t : {player, remote, soldier})
            t->m_followObject = nullptr;
        c.thrower->m_followObject = c.riding ? &lift : nullptr;
        lift.Model().SwitchAnim(c.anim == STOPPED ? -1 : 0, 0);
        lift.Model().SetAnimLoopEnabled(false);
        lift.Model().Update(c.anim == ARRIVED ? 2000 : 500);
        TestGrenade* g = Flying(215, {c.x, c.y, 0}, {}, c.thrower);
        g->m_atRest = true;
        EXPECT_EQ(g->ShouldExplode(), c.explodes);
        EXPECT_EQ(g->m_leftPlatform, c.left);
        if (c.left) {
            // Done with the lift: back over it, it waits for its fuse.
            g->m_position = {0, 40, 0};
            EXPECT_FALSE(g->ShouldExplode());
        }
    }
    for (Character* t : {player, remote, soldier})
        t->m_followObject = nullptr;
    player->SetFPArms(nullptr);
}

// A grenade thrown from a moving lift carries the lift's speed; one thrown by a player riding
// it into another lift does not go off in there.
TEST_F(Grenades, AGrenadeThrownFromALiftCarriesItsSpeed)
{
    LiftScene liftScene;
    World liftWorld{liftScene};
    Lift lift(&liftWorld);
    Character* player = Player();
    world.SetFrameTime(50);
    player->m_lastPosition = {0, 0, 0};
    player->m_position = {0, 10, 0};  // rising 200 units a second
    player->m_followObject = &lift;
    TestGrenade* g = Flying(215, {0, 100, 0}, {0, 0, 1000}, player);
    EXPECT_FLOAT_EQ(g->m_velocity.Y, 200.0f);
    EXPECT_FLOAT_EQ(g->m_velocity.Z, 1000.0f);
    player->m_followObject = nullptr;
    TestGrenade* still = Flying(215, {0, 100, 0}, {0, 0, 1000}, player);
    EXPECT_FLOAT_EQ(still->m_velocity.Y, 0.0f) << "from solid ground";
}

// With no free mark left, a grenade's mark takes the one left longest ago: that one's smoke and
// sparks go with it, the others' stay.
TEST_F(Grenades, AReusedMarkLosesItsParticles)
{
    struct SmokingModel : LevelSceneObject {
        SmokingModel() : LevelSceneObject(-1) {}
        void KillAllParticles() override { ++kills; }
        int kills = 0;
    };
    struct SmokingScene : WorldScene {
        std::unique_ptr<LevelSceneObject> Add3DObject(int) override { return std::make_unique<SmokingModel>(); }
    } scene;
    World marksWorld{scene};
    GameObjectManager& objects = marksWorld.CreateGameObjectManager();
    std::vector<GameObject*> marks;
    for (int spawned : {300, 100, 200}) {
        auto* mark = new GameObject(0, nullptr, &marksWorld);
        mark->m_metatype = 400;
        mark->m_status |= GameObject::POOLED;
        mark->m_flags |= GameObject::UNIQUE_MODEL;
        objects.Add(mark, false);
        ASSERT_NE(mark->CreateAndAddMesh(0), nullptr);
        mark->m_spawnTime = spawned;
        marks.push_back(mark);
    }
    auto* g = new TestGrenade(&marksWorld, &context);
    objects.Add(g, false);
    PhysicalMap::CollisionResult hit;
    hit.m_position = {50, 0, 70};
    hit.m_distance = 10.0f;
    hit.m_type = PhysicalMap::CollisionResult::k_room;
    hit.m_triangle = {vec3(0, 0, 0), vec3(0, 0, 1), vec3(1, 0, 0)};
    EXPECT_EQ(g->SpawnMark(400, hit), marks[1]) << "the oldest";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<SmokingModel*>(marks[static_cast<std::size_t>(i)]->Get3DObject())->kills, i == 1 ? 1 : 0) << i;
    EXPECT_EQ(marks[1]->GetPosition(), vec3(50, 0, 70));
}

// A stuck sticky grenade glows on its model (in the look its shine-mode flag picks) until it is
// respawned; other grenades keep their glow over a respawn.
TEST_F(Grenades, AStuckStickyGrenadeGlowsOnItsModelUntilItIsRespawned)
{
    LiftScene modelScene;
    World modelWorld{modelScene};
    struct Case {
        int metatype;
        bool shineMode;
        bool glowsAfterRespawn;
    } const cases[] = {{221, false, false}, {221, true, false}, {215, false, true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "metatype " << c.metatype << " shine mode " << c.shineMode);
        Grenade g(GameObject::kTypeGrenade, nullptr, &modelWorld, &context);
        g.m_metatype = c.metatype;
        g.m_flags |= GameObject::UNIQUE_MODEL;
        if (c.shineMode)
            g.m_flags |= GameObject::SHINE_MODE;
        ASSERT_NE(g.CreateAndAddMesh(0), nullptr);
        LevelSceneObject::Setup const& model = g.Get3DObject()->GetSetup();
        ASSERT_FALSE(model.glow);
        g.AttachGrenade(nullptr, false);
        EXPECT_TRUE(g.m_glow);
        EXPECT_TRUE(model.glow);
        EXPECT_EQ(model.glowEffectOnly, c.shineMode);
        g.Respawn();
        EXPECT_EQ(g.m_glow, c.glowsAfterRespawn);
        EXPECT_EQ(model.glow, c.glowsAfterRespawn);
    }
}

// The player's grenade in hand is drawn in his first-person layer until he lets it go; a
// soldier's stays in the level's.
TEST_F(Grenades, ThePlayersGrenadeInHandIsDrawnInHisFirstPersonLayer)
{
    LiftScene modelScene;
    World modelWorld{modelScene};
    for (bool const playerTakes : {true, false}) {
        SCOPED_TRACE(playerTakes ? "player" : "soldier");
        Grenade g(GameObject::kTypeGrenade, nullptr, &modelWorld, &context);
        g.m_flags |= GameObject::UNIQUE_MODEL;
        ASSERT_NE(g.CreateAndAddMesh(0), nullptr);
        LevelSceneObject::Setup const& model = g.Get3DObject()->GetSetup();
        Character* taker = playerTakes ? Player() : Soldier();
        taker->TakeGrenade(&g);
        EXPECT_EQ(g.m_firstPerson, playerTakes);
        EXPECT_EQ((model.gameData & SceneObject::k_gameDataOverlay) != 0, playerTakes);
        taker->ReleaseGrenade();
        EXPECT_FALSE(g.m_firstPerson);
        EXPECT_EQ(model.gameData & SceneObject::k_gameDataOverlay, 0);
        taker->SetHeldGrenade(nullptr);
    }
}

} // namespace
