// The per-frame update: timers and their order, slow motion, camping, the dead player's turn to
// its killer, the display yaw, and the player's knife put away after a strike.
#include "CharacterFixture.h"
#include "AI/AwarenessManager.h"
#include "Characters/Equipment/CharacterTurretWeapon.h"
#include "World/States/GameObjectState.h"

#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace {

using Update = CharacterWorld;

TEST_F(Update, SlowMotionEndsOnTheFrameItRunsOut)
{
    Character* p = Player();
    Character* s = Soldier();
    p->SetHealthPoints(5.0f);
    p->DamageHealth(s, 10.0f, Character::DAMAGE_BULLET);
    ASSERT_EQ(p->GetSlowMotionTimer(), 2500);
    EXPECT_EQ(world.GetSpeedFactorTarget(), 0.5f);
    p->Update(2000);
    EXPECT_EQ(world.GetSpeedFactorTarget(), 0.5f);
    p->Update(500);
    EXPECT_EQ(world.GetSpeedFactorTarget(), 1.0f);
}

TEST_F(Update, CampingPlayerIsPinnedDownEveryTenSeconds)
{
    Character* p = Player();
    p->SetHealthPoints(100.0f);
    for (int t = 0; t < 10000; t += 100)
        p->Update(100);
    EXPECT_EQ(p->GetPinnedDownReports(), 1);
    p->m_position = {50, 0, 50};  // still within 100 units
    for (int t = 0; t < 10000; t += 100)
        p->Update(100);
    EXPECT_EQ(p->GetPinnedDownReports(), 2);
    p->m_position = {500, 0, 0};
    p->Update(100);
    EXPECT_EQ(p->GetCampTimer(), 0);
}

TEST_F(Update, ACampingPlayerDrawsAnEnemysReactionThroughTheAwarenessManager)
{
    AwarenessManager& awareness = world.CreateAwarenessManager();
    Character* p = Player();
    p->SetHealthPoints(100.0f);
    Character* s = Soldier();
    s->SetFaction(2);
    s->m_position = {1000, 0, 0};
    s->SetRushChance(100);
    ASSERT_TRUE(p->IsEnemyWith(s));
    for (int t = 0; t < 9900; t += 100) {
        p->Update(100);
        awareness.UpdatePinnedReactions();
    }
    EXPECT_EQ(s->GetReactionTarget(), nullptr) << "not yet ten seconds";
    p->Update(100);
    ASSERT_EQ(p->GetPinnedDownReports(), 1);
    awareness.UpdatePinnedReactions();
    EXPECT_EQ(s->GetReactionTarget(), p);
    EXPECT_TRUE(s->IsPinnedRush());
}

TEST_F(Update, DeadPlayerTurnsToItsKillerEightDegreesAFrame)
{
    Character* p = Player();
    Character* s = Soldier();
    s->m_position = {-1000, 0, 0};  // to the player's left: yaw pi/2
    // The view is the arms rig's: it turns with him.
    GameObject arms(GameObject::kTypeFPArms, nullptr, nullptr);
    arms.m_rotation.X = 0.25f;
    p->SetFPArms(&arms);
    p->SetHealthPoints(1.0f);
    p->DamageHealth(s, 10.0f, Character::DAMAGE_BULLET);
    ASSERT_TRUE(p->HasKillCamTarget());
    p->Update(33);
    EXPECT_NEAR(p->m_rotation.Y, 0.13962634f, 1e-5f);
    EXPECT_EQ(arms.m_rotation.Y, p->m_rotation.Y);
    for (int i = 0; i < 20; ++i)
        p->Update(33);
    EXPECT_NEAR(p->m_rotation.Y, 1.5707964f, 1e-4f);
    EXPECT_EQ(arms.m_rotation.Y, p->m_rotation.Y) << "the rig did not take his turn";
    EXPECT_EQ(arms.m_rotation.X, 0.25f) << "the rig's own pitch was lost";
    p->SetFPArms(nullptr);
}

TEST_F(Update, DeadCharactersStillCountTheirTimers)
{
    Character* s = Soldier();
    s->SetHealthPoints(0.0f);
    s->SetFlashTime(300);
    s->SetStunTime(50);
    s->SetWeaponLastStandTimer(100);
    s->Update(100);
    EXPECT_EQ(s->GetFlashTime(), 200);
    EXPECT_EQ(s->GetStunTime(), 0);  // never below 0
    EXPECT_EQ(s->GetWeaponLastStandTimer(), 0);
    s->Update(100);
    EXPECT_EQ(s->GetWeaponLastStandTimer(), -100);  // counted with no lower bound
}

TEST_F(Update, StanceChangeIsNoticedOnceAndHoldsItsTimer)
{
    Character* s = Soldier();
    s->SetCharacterFlag(Character::CF_MAY_CROUCH, true);
    s->Crouch(true);
    s->Update(33);
    EXPECT_TRUE(s->IsStanceChanged());
    EXPECT_EQ(s->GetStanceChangeTimer(), 5000 - 33);
    s->Update(33);
    EXPECT_FALSE(s->IsStanceChanged());
}

TEST_F(Update, DifficultyHelpEndsAfterTheLimit)
{
    context.difficulty = 2;
    Character* p = Player();
    p->SetHealthPoints(100.0f);
    p->SetDifficultyHelpActive(true);
    p->SetDifficultyHelpTimer(0);
    p->Update(2500);
    EXPECT_TRUE(p->IsDifficultyHelpActive());
    p->Update(1);
    EXPECT_FALSE(p->IsDifficultyHelpActive());
    EXPECT_EQ(p->GetDifficultyHelpTimer(), 0);
}

TEST_F(Update, DisplayYawApproachesTheYawByAFifth)
{
    Character* s = Soldier();
    s->SetCharacterFlag(Character::CF_SMOOTH_YAW, true);
    s->m_rotation.Y = 1.0f;
    s->Synchronize3dObject();
    EXPECT_FLOAT_EQ(s->GetModelYaw(), 0.2f);
    EXPECT_FLOAT_EQ(s->m_rotation.Y, 1.0f);  // the logical yaw stays
    EXPECT_TRUE(s->IsModelSynchronized());
    s->SetCharacterFlag(Character::CF_AIMS_DIRECTLY, true);
    s->Synchronize3dObject();
    EXPECT_FLOAT_EQ(s->GetModelYaw(), 1.0f);
}

// How fast the shown yaw follows: a shooter whose target is the player on the run turns faster
// than one shooting at a player who stands or walks; facing an objective faster still.
TEST_F(Update, DisplayYawFollowsFasterWhenTheShootTargetIsThePlayerOnTheRun)
{
    enum class Stick { Still, Walk, Run, Sprint };
    struct Case {
        char const* name;
        bool targetsPlayer, shooting, faceObjective;
        Stick stick;
        float fraction;
    } const cases[] = {
        {"no target, not shooting", false, false, false, Stick::Run, 0.2f},
        {"shooting at a standing player", true, true, false, Stick::Still, 0.15f},
        {"shooting at a walking player", true, true, false, Stick::Walk, 0.15f},
        {"shooting at a running player", true, true, false, Stick::Run, 0.35f},
        {"shooting at a sprinting player", true, true, false, Stick::Sprint, 0.35f},
        {"aiming at a running player", true, false, false, Stick::Run, 0.35f},
        {"facing an objective, the player runs", true, true, true, Stick::Run, 0.5f},
        {"shooting at a soldier, the player runs", false, true, false, Stick::Run, 0.15f},
    };
    Character* p = Player();
    Character* other = Soldier("other");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Character* s = Soldier();
        s->SetCharacterFlag(Character::CF_SMOOTH_YAW, true);
        s->m_rotation.Y = 1.0f;
        s->SetShootTarget(c.targetsPlayer ? p : other);
        if (c.shooting)
            s->SetAction(Character::ACTION_SHOOT);
        s->SetFaceObjective(c.faceObjective);
        context.moveStick = c.stick == Stick::Walk ? 0.4f : c.stick == Stick::Still ? 0.0f : 0.9f;
        p->SetSprintMode(c.stick == Stick::Sprint);
        p->SetSprintStamina(1.0f);
        s->Synchronize3dObject();
        EXPECT_FLOAT_EQ(s->GetModelYaw(), c.fraction);
        EXPECT_FLOAT_EQ(s->m_rotation.Y, 1.0f);
    }
}

TEST_F(Update, SetRotationKeepsPitchAndRoll)
{
    Character* s = Soldier();
    s->m_rotation = {0.1f, 0.2f, 0.3f};
    s->SetRotation({1, 2, 3});
    EXPECT_EQ(s->m_rotation, GameObject::vec3(0.1f, 2, 0.3f));
}

}  // namespace

namespace {

// One grid everywhere; the tiles' costs as the characters left them.
struct GridContext : CharacterContext {
    int PathGridAt(lumora::core::vector3df const&) const override { return 0; }
    void UpdateTileCost(int grid, int x, int z, int delta) override
    {
        costs[{grid, x / 100, z / 100}] += delta;
        ++calls;
    }
    std::map<std::tuple<int, int, int>, int> costs;
    int calls = 0;
};

TEST(UpdatePathTiles, AtMostTenTilesCarryASoldiersCost)
{
    GridContext context;
    WorldScene scene;
    World world{scene};
    Character s(GameObject::kTypeCharacter, nullptr, &world, &context);
    s.SetHasHeadBone(true);
    s.m_position = {50, 0, 50};
    s.Update(33);
    s.m_position = {80, 0, 20};  // the same cell
    s.Update(33);
    EXPECT_EQ(context.calls, 0);
    s.m_position = {150, 0, 50};
    s.Update(33);
    EXPECT_EQ((context.costs[{0, 1, 0}]), 16);
    for (int cell = 2; cell <= 11; ++cell) {
        s.m_position = {static_cast<float>(cell * 100 + 50), 0, 50};
        s.Update(33);
    }
    EXPECT_EQ((context.costs[{0, 1, 0}]), 0);  // the oldest lowered again
    EXPECT_EQ((context.costs[{0, 11, 0}]), 16);
    int raised = 0;
    for (auto const& [tile, cost] : context.costs)
        raised += cost == 16;
    EXPECT_EQ(raised, 10);
    s.Unspawn(false);
    for (auto const& [tile, cost] : context.costs)
        EXPECT_EQ(cost, 0);
}

}  // namespace

namespace {

TEST_F(Update, StepsRunInTheirOrder)
{
    Character* s = Soldier();
    std::vector<char const*> trace;
    world.SetTrace(&trace);
    s->Update(33);
    std::vector<std::string> const expected = {"character:transition",  "character:path tiles", "character:stance",
                                               "character:motion filter", "character:timers",    "character:object",
                                               "character:upper body",  "character:movement",   "character:health",
                                               "character:facing",      "character:hit cleared", "character:kill camera"};
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.end()), expected);
    trace.clear();
    Character* p = Player();
    p->Update(33);
    EXPECT_EQ(std::string(trace[0]), "character:transition");
    EXPECT_EQ(std::string(trace[4]), "character:stamina");  // the player has no path tiles, but stamina
    world.SetTrace(nullptr);
}

TEST_F(Update, AHitIsSeenByTheStateMachineBeforeTheUpdateClearsIt)
{
    Character* s = Soldier();
    s->DamageHealth(Player(), 5.0f, Character::DAMAGE_BULLET);
    EXPECT_TRUE(s->WasHit());
    s->Update(33);
    EXPECT_FALSE(s->WasHit());
}

}  // namespace

namespace {

TEST_F(Update, HiddenRemoteCopyStopsAfterItsTimers)
{
    Character* remote = Soldier("remote");
    remote->m_flags = GameObject::REMOTE_PLAYER;
    remote->SetHasSyncState(true);
    remote->SetFlashTime(100);
    remote->FaceObject(Player(), 90);
    std::vector<char const*> trace;
    world.SetTrace(&trace);
    remote->Update(50);
    world.SetTrace(nullptr);
    EXPECT_EQ(remote->m_rotation.Y, 0.0f);  // no turn
    EXPECT_EQ(std::string(trace.back()), "character:timers");
    remote->m_flags |= GameObject::VISIBLE;
    remote->Update(50);
    EXPECT_NE(remote->m_rotation.Y, 0.0f);
}

// The player's knives are shown for a melee strike only: out of it the update puts them away
// (hidden and let go of the hand); a soldier's knife is left to its scripts.
TEST_F(Update, ThePlayersKnivesArePutAwayOutsideAMeleeStrike)
{
    Character* p = Player();
    Character* s = Soldier();
    GameObject left(0, nullptr, &world), right(0, nullptr, &world), soldiers(0, nullptr, &world);
    p->SetKnives(&left, &right);
    s->SetKnives(&soldiers, s->GetKnifeR());
    struct Case {
        int action;
        bool kept;
    } const cases[] = {{Character::ACTION_MELEE, true}, {Character::ACTION_KICK, false}, {Character::ACTION_NONE, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action);
        for (GameObject* knife : {&left, &right, &soldiers}) {
            knife->SetVisible(true);
            knife->AttachToObject(p, 0);
        }
        p->SetAction(c.action);
        s->SetAction(Character::ACTION_NONE);
        p->Update(16);
        s->Update(16);
        for (GameObject* knife : {&left, &right}) {
            EXPECT_EQ((knife->m_flags & GameObject::VISIBLE) != 0, c.kept);
            EXPECT_EQ(knife->IsAttached(), c.kept);
        }
        EXPECT_TRUE(soldiers.m_flags & GameObject::VISIBLE);
    }
    p->SetAction(Character::ACTION_NONE);
    p->SetKnives(nullptr, nullptr);
    s->SetKnives(nullptr, s->GetKnifeR());
}

// A mounted gun as a soldier sees it: how far it swings either side of its base.
struct TestTurretGun : GameObject, CharacterTurretWeapon {
    explicit TestTurretGun(World* world) : GameObject(GameObject::kTypeWeapon, nullptr, world) {}
    void SetHeat(float h) override { heat = h; }
    float GetHeat() const override { return heat; }
    void UpdateHeat(int ms) override { cooledFor += ms; }
    void ResetTurretRotation() override {}
    void Return() override {}
    float GetMaxTotalSideRotation() const override { return limit; }
    float limit = 0.0f;
    float heat = 0.0f;
    int cooledFor = 0;
};

// Each frame a gunner swings its turret toward its shoot target, no further than the gun turns
// either side of its base, stands 105 units behind it and tells whether the gun is on target.
TEST_F(Update, AGunnerSwingsItsTurretWithinItsLimitAndStandsBehindIt)
{
    float const deg = 3.14159265f / 180.0f;
    struct Case {
        float baseYaw, limit, targetAt;  // degrees; the target 1000 units from the turret
        bool onTurret, hasTarget;
        float gunYaw;  // degrees, wrapped into -180..180
        bool aligned;
    } const cases[] = {
        {0, 45, 0, true, true, 0, true},
        {0, 45, 30, true, true, 30, true},
        {0, 45, -30, true, true, -30, true},
        {0, 45, 50, true, true, 45, true},     // 5 degrees short: still on target
        {0, 45, 60, true, true, 45, false},    // 15 degrees short
        {0, 45, -170, true, true, -45, false}, // behind it
        {90, 45, 120, true, true, 120, true},  // around the base, not around straight ahead
        {90, 45, 0, true, true, 45, false},
        {170, 30, -170, true, true, -170, true}, // across the half turn
        {-170, 30, 140, true, true, 160, false},
        {0, 45, 30, true, false, 7, false},    // nothing to aim at: the gun stays
        {0, 45, 30, false, true, 7, false},    // off the turret
    };
    int row = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << row++);
        Character* s = Soldier();
        Character* p = Player();
        GameObject base(0, nullptr, &world);
        base.m_position = {300, 20, -200};
        base.m_initialRotation.Y = c.baseYaw * deg;
        base.m_rotation.Y = 1.0f;  // turned since: the base's first yaw counts
        TestTurretGun gun(&world);
        gun.limit = c.limit * deg;
        gun.m_position = base.m_position;
        gun.m_rotation = {0.1f, 7 * deg, 0.2f};
        s->SetTurretWeapon(&gun);
        s->SetTurret(&base);
        s->SetUsingTurret(c.onTurret);
        s->m_position = {0, 0, 0};
        float const a = c.targetAt * deg;
        p->m_position = base.m_position + GameObject::vec3(-std::sin(a), 0.0f, std::cos(a)) * 1000.0f;
        if (c.hasTarget)
            s->SetShootTarget(p);
        s->SetTurretAligned(true);
        s->Update(33);

        EXPECT_NEAR(gun.m_rotation.Y, c.gunYaw * deg, 1e-4f);
        EXPECT_EQ(gun.m_rotation.X, 0.1f);
        EXPECT_EQ(s->IsTurretAligned(), c.aligned);
        Structs::GameObjectState record;
        GameObjectState state{record};
        EXPECT_EQ(s->SA_CheckCondition(state, 218), c.aligned ? 1 : 0);
        if (c.onTurret && c.hasTarget) {
            float const y = c.gunYaw * deg;
            EXPECT_NEAR(s->m_position.X, 300 + 105 * std::sin(y), 1e-2f);
            EXPECT_NEAR(s->m_position.Y, 20, 1e-4f);
            EXPECT_NEAR(s->m_position.Z, -200 - 105 * std::cos(y), 1e-2f);
            EXPECT_NEAR(s->m_rotation.Y, y, 1e-4f);
        } else {
            EXPECT_EQ(s->m_position, GameObject::vec3(0, 0, 0));
        }
        s->SetTurretWeapon(nullptr);
        s->SetTurret(nullptr);
        s->SetUsingTurret(false);
        s->ClearShootTarget();
        s->Unspawn(false);
        p->Unspawn(false);
    }
}

// The turret the player left keeps cooling with his update, so that it is as warm as it should
// be when he comes back; it is forgotten once cold or taken over by someone else.
TEST_F(Update, ThePlayersLastTurretCoolsUntilColdOrTakenOver)
{
    enum User { kNobody, kThePlayer, kAnother };
    struct Case {
        float heat;
        User user;
        bool onTurret;
        bool kept;
        int cooledFor;
    } const cases[] = {
        {0.5f, kNobody, false, true, 16},
        {0.0f, kNobody, false, false, 0},
        {-0.1f, kNobody, false, false, 0},
        {0.5f, kAnother, false, false, 0},
        {0.5f, kThePlayer, true, true, 0},  // back on it: the gun's own update runs the heat
    };
    int row = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << row++);
        Character* p = Player();
        Character* other = Soldier();
        GameObject turret(0, nullptr, &world);
        TestTurretGun gun(&world);
        gun.heat = c.heat;
        p->SetTurretWeapon(&gun);
        p->SetLastTurret(&turret);
        turret.m_user = c.user == kAnother ? other : c.user == kThePlayer ? p : nullptr;
        p->SetUsingTurret(c.onTurret);
        p->Update(16);
        EXPECT_EQ(p->GetLastTurret(), c.kept ? &turret : nullptr);
        EXPECT_EQ(gun.cooledFor, c.cooledFor);
        p->SetTurretWeapon(nullptr);
        p->SetLastTurret(nullptr);
        p->SetUsingTurret(false);
        turret.m_user = nullptr;
    }
}

}  // namespace
