// A character's grenades: stock and selection, taking one from the pool, the throw solved to
// fall on its target, the direct throw, the launcher's round and the match's refusals.
#include "gameplay/weapons/ProjectileFixture.h"

#include "AI/AwarenessInfo.h"

#include <cmath>

namespace {

// Characters throwing pooled grenades, with the arithmetic to check the solver from outside: its
// velocity is put through exact ballistics and the landing point compared with the target.
struct CharacterGrenades : ProjectileWorld {
    // Where a solved throw puts the grenade after its flight time (no collisions, exact
    // ballistics): from + v t + g t^2 / 2.
    static vec3 Ballistic(vec3 const& from, vec3 const& v, float g, float t)
    {
        // Gravity is negative and acts on Y alone: with g = -1000, one second lowers the grenade
        // by 500 units from its straight path.
        return from + v * t + vec3(0, 0.5f * g * t * t, 0);
    }
    // Height is left out because the speeds expected below, 500 + d / 2, depend on the distance
    // along the ground.
    static float Horizontal(vec3 const& v) { return std::sqrt(v.X * v.X + v.Z * v.Z); }
};

TEST_F(CharacterGrenades, TheNextTypeChangesOnlyTypeTwoAndValuesBeyondSix)
{
    // Type 2 is passed over in favour of 3, the other types up to 6 stay as they are, and values
    // past the last type go back to 0.
    struct Case {
        int selected, next;
    } const cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 3}, {6, 6}, {7, 0}, {40, 0}};
    Character* c = Player();
    for (Case const& k : cases) {
        c->SetCurrentGrenadeId(k.selected);
        EXPECT_EQ(c->GetNextGrenadeId(), k.next) << k.selected;
        // GetNextGrenadeId only answers; SwitchGrenade gives the same answer and also stores it as
        // the selection.
        EXPECT_EQ(c->SwitchGrenade(), k.next);
        EXPECT_EQ(c->GetCurrentGrenadeId(), k.next);
    }
}

TEST_F(CharacterGrenades, StockQueriesAndAddingGuardTheirTypes)
{
    Character* c = Player();
    // The count comes first and the type second, here and in SetNumGrenades and AddGrenades;
    // swapping them still compiles.
    c->SetMaxGrenades(4, 1);
    c->SetNumGrenades(3, 1);
    c->SetCurrentGrenadeId(1);
    EXPECT_EQ(c->GetNumGrenades(1), 3);
    EXPECT_EQ(c->GetNumGrenades(7), 0);
    EXPECT_EQ(c->GetNumGrenades(-1), 0);
    // Type 7 is one past the last, so this must be ignored: type 1 still has 3 of 4 and type 7 is
    // not full.
    c->SetNumGrenades(9, 7);
    EXPECT_FALSE(c->IsFullOfGrenade(1));
    EXPECT_FALSE(c->IsFullOfGrenade(7));
    EXPECT_FALSE(c->AddGrenades(2, 0));  // not the selected type
    EXPECT_EQ(c->GetNumGrenades(0), 0);
    // 3 + 2 = 5 is cut to 4, yet the call reports success because some were added.
    EXPECT_TRUE(c->AddGrenades(2, 1));
    EXPECT_EQ(c->GetNumGrenades(1), 4);  // clamped to the capacity
    EXPECT_TRUE(c->IsFullOfGrenade(1));
}

TEST_F(CharacterGrenades, GrabbingTakesAPooledGrenadeIntoTheHand)
{
    Character* c = Soldier();
    c->m_position = {10, 0, 20};
    // 216 is what a soldier takes for type 0; the player would take 215.
    TestGrenade* g = PooledGrenade(216);
    c->SetCurrentGrenadeId(0);
    // With -1 the current selection is grabbed, here type 0. Starting sets the action and the
    // type; the grenade itself is taken from the pool by the perform step.
    c->StartAction_GrabGrenade(-1);
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_GRAB_GRENADE);
    EXPECT_EQ(c->GetGrabbedGrenade(), 0);
    c->PerformAction_GrabGrenade();
    ASSERT_EQ(c->GetHeldGrenade(), g);
    EXPECT_FALSE(g->IsUnspawned());
    EXPECT_EQ(g->GetOwner(), c);
    EXPECT_EQ(g->GetPosition(), c->GetPosition());
    EXPECT_EQ(g->m_attachObject, c);
    EXPECT_EQ(g->m_attachNodeName, "HandGunHold");
    // A grenade in the hand is attached and not active; the throw makes it active again.
    EXPECT_EQ(g->m_flags & GameObject::ACTIVE, 0u);
    EXPECT_EQ(g->m_user, c);
    // Released without a throw: back to the pool, the hand empty.
    c->PerformAction_ReleaseGrenade();
    EXPECT_TRUE(g->IsUnspawned());
    EXPECT_EQ(c->GetHeldGrenade(), nullptr);
    EXPECT_EQ(c->GetGrabbedGrenade(), -1);
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_NONE);
}

TEST_F(CharacterGrenades, ThePlayersGrenadeIsHeldByHisArmsInTheFirstPersonView)
{
    Character* p = Player();
    GameObject arms(GameObject::kTypeFPArms, nullptr, &world);
    p->SetFPArms(&arms);
    context.m_cameraFocus = true;
    TestGrenade* g = PooledGrenade(215);
    p->StartAction_GrabGrenade(0);
    p->PerformAction_GrabGrenade();
    ASSERT_EQ(p->GetHeldGrenade(), g);
    // In the first-person view the grenade hangs on the arms, at a different node from the one
    // used on a soldier's body.
    EXPECT_EQ(g->m_attachObject, &arms);
    EXPECT_EQ(g->m_attachNodeName, "HandGunHoldLeft");
    EXPECT_TRUE(g->m_firstPerson);
    // Released through the HUD: the marker goes, the grenade leaves the first-person view.
    context.m_markerShown = true;
    // Starting the release already hides the marker; the grenade is detached only by the perform
    // step that follows.
    p->StartAction_ReleaseGrenade();
    EXPECT_EQ(p->CurrentAction(), Character::ACTION_RELEASE_GRENADE);
    EXPECT_FALSE(context.m_markerShown);
    p->PerformAction_ReleaseGrenade();
    EXPECT_FALSE(g->m_firstPerson);
    EXPECT_EQ(g->m_attachObject, nullptr);
    // The arms are a local object that ends with this test, so the player must let go of them
    // first.
    p->SetFPArms(nullptr);
}

// Every model has a soldier's hand 120 units up and 30 ahead of its root.
struct HandScene : WorldScene {
    // The offset is from the model's root, so with an unturned holder at position p the hand is at
    // p + (0, 120, 30).
    static inline vec3 const kHand{0.0f, 120.0f, 30.0f};
    std::unique_ptr<LevelSceneObject> Add3DObject(int meshId) override
    {
        auto model = std::make_unique<LevelSceneObject>(meshId);
        LevelSceneObject::matrix4 local;
        local.setTranslation(kHand);
        model->SetNode("HandGunHold", local);
        return model;
    }
};

// A grenade in the hand goes where the hand goes: on each frame it is at the hand, it neither
// falls nor casts a ray, whether it came from the pool or was caught flying (a throw-back). The
// caught one flew on from the hand, falling and bouncing, until it was thrown.
TEST_F(CharacterGrenades, AHeldGrenadeIsAtTheHandOnEachFrameAndNeitherFallsNorCollides)
{
    // A world of its own, because the fixture's world is bound to another scene whose models do
    // not come from this override.
    HandScene handScene;
    World handWorld{handScene};
    for (bool const caughtFlying : {false, true}) {
        SCOPED_TRACE(caughtFlying ? "caught flying" : "from the pool");
        Character holder(GameObject::kTypeCharacter, nullptr, &handWorld, &context);
        holder.Load(CharacterRecord("soldier", Character::CF_VULNERABLE, 100));
        holder.m_flags |= GameObject::UNIQUE_MODEL;
        ASSERT_NE(holder.CreateAndAddMesh(0), nullptr);
        holder.SetPosition({0, 0, 0});
        holder.Synchronize3dObject();
        TestGrenade g(&handWorld, &context);
        g.Load(ReadRecordAs<Structs::Grenade>(GrenadeRecordOf(216, 20, 0, 3000, -1000, 50)));
        g.m_status |= GameObject::POOLED | GameObject::UNSPAWNED;
        // A floor at height 0 lies below the hand at 120, so a held grenade that went on falling
        // would have something to hit.
        g.rays.planes.push_back(FloorAt(0.0f));
        if (caughtFlying) {
            // The caught grenade is thrown and flown for 50 ms first, so it has a velocity and a
            // running fuse when the holder takes it.
            g.Respawn();
            g.m_position = {0, 200, 200};
            g.Throw(Soldier("thrower"), {0, 300, -400}, -1);
            g.Update(50);
        }
        holder.TakeGrenade(&g);
        ASSERT_EQ(holder.GetHeldGrenade(), &g);
        // Counted from here because the caught grenade may have cast rays in its 50 ms of flight;
        // what matters is that holding adds none.
        int const rays = g.rays.rays;
        for (int frame = 1; frame <= 12; ++frame) {
            vec3 const at(25.0f * float(frame), 0.0f, -10.0f * float(frame));
            holder.SetPosition(at);
            holder.m_status |= GameObject::DIRTY;
            g.Update(50);
            vec3 const hand = at + HandScene::kHand;
            EXPECT_NEAR(g.GetPosition().X, hand.X, 1e-3f) << "frame " << frame;
            EXPECT_NEAR(g.GetPosition().Y, hand.Y, 1e-3f) << "frame " << frame;
            EXPECT_NEAR(g.GetPosition().Z, hand.Z, 1e-3f) << "frame " << frame;
        }
        EXPECT_EQ(g.rays.rays, rays) << "the held grenade met what lay in its way";
        // The fuse runs on in the hand: 12 frames of 50 ms make 600, plus the 50 ms flown before
        // the catch for the other one.
        EXPECT_EQ(g.GetExplodeTimer(), caughtFlying ? 650 : 600) << "its fuse stopped counting in the hand";
        holder.ReleaseGrenade();
        EXPECT_TRUE(g.IsUnspawned());
    }
}

TEST_F(CharacterGrenades, EachTypeTakesItsMetatype)
{
    // Indexed by grenade type, so the order of the entries is the numbering used by the stock and
    // the selection.
    int const player[] = {215, 213, 206, 211, 217, 221, 222};
    for (int type = 0; type < Character::kGrenadeTypes; ++type)
        EXPECT_EQ(Character::GrenadeMetatype(type, true), player[type]);
    EXPECT_EQ(Character::GrenadeMetatype(0, false), 216);
    // A type out of range falls back to 206, the same as type 2.
    EXPECT_EQ(Character::GrenadeMetatype(9, true), 206);
    // The way back is not a plain inverse: type 0 gives the player 215, but 215 gives no type.
    // This agrees with the thrown-back 215 below, which costs nothing from the stock.
    EXPECT_EQ(Character::GrenadeTypeOfMetatype(215, true), -1);
    EXPECT_EQ(Character::GrenadeTypeOfMetatype(216, false), 0);
    EXPECT_EQ(Character::GrenadeTypeOfMetatype(213, true), 1);
    EXPECT_EQ(Character::GrenadeTypeOfMetatype(244, false), -1);
}

struct SolveCase {
    vec3 from, to;
    float gravity;
};

TEST_F(CharacterGrenades, ThePlayersSolvedThrowFallsOnItsTarget)
{
    SolveCase const cases[] = {
        {{0, 100, 0}, {600, 0, 0}, -1000},    {{0, 100, 0}, {-300, 0, 800}, -980},
        {{0, 0, 0}, {200, 300, 100}, -1000},  {{50, 500, 50}, {50, 0, 1450}, -400},
    };
    Character* c = Player();
    for (SolveCase const& k : cases) {
        Character::GrenadeThrow t;
        ASSERT_TRUE(c->SolveGrenadeThrow(k.from, k.to, k.gravity, 3000, nullptr, t));
        // For the first case d = 600, so the speed is 500 + 300 = 800 and the flight lasts 0.75 s.
        // To fall 100 units in that time under -1000 the throw must start upward at about 242.
        float const d = Horizontal(k.to - k.from);
        float const speed = 500.0f + 0.5f * d;
        EXPECT_NEAR(Horizontal(t.velocity), speed, 1e-2f);
        vec3 const landing = Ballistic(k.from, t.velocity, k.gravity, d / speed);
        EXPECT_NEAR(landing.X, k.to.X, 0.05f);
        EXPECT_NEAR(landing.Y, k.to.Y, 0.05f);
        EXPECT_NEAR(landing.Z, k.to.Z, 0.05f);
        // The flights are all shorter than 3 s, so the fuse comes back unchanged.
        EXPECT_EQ(t.fuseMs, 3000);
    }
}

TEST_F(CharacterGrenades, ASoldiersThrowAtTwoThousandIsSolvedForFifteenHundredAndAimsShort)
{
    Character* c = Soldier();
    Character* target = Player();
    context.Script({0, 0});  // no aiming error
    Character::GrenadeThrow t;
    ASSERT_TRUE(c->SolveGrenadeThrow({0, 0, 0}, {0, 0, 2000}, -1000.0f, 5000, target, t));
    // The target at 2000 is first brought in to 1500, then 0.8 of that gives 1200, thrown at 500 +
    // 600 = 1100 units per second.
    float const d = 0.8f * 1500.0f;
    float const speed = 500.0f + 0.5f * d;
    EXPECT_NEAR(t.velocity.Z, speed, 1e-2f);
    vec3 const landing = Ballistic({0, 0, 0}, t.velocity, -1000.0f, d / speed);
    EXPECT_NEAR(landing.Z, 1200.0f, 0.05f);
    EXPECT_NEAR(landing.Y, 0.0f, 0.05f);

    // The error: 5/10 of 500 units, turned by 2/10 of a turn about the vertical.
    context.Script({5, 2});
    ASSERT_TRUE(c->SolveGrenadeThrow({0, 0, 0}, {0, 0, 2000}, -1000.0f, 5000, target, t));
    // The two rolls give a length of 250 and a turn of 1.257 rad, so the aim moves from (0, 1200)
    // to about (238, 1277). The error is added after the distance has been shortened.
    float const turn = 0.2f * 6.2831855f;
    vec3 const aim(250.0f * std::sin(turn), 0.0f, 1200.0f + 250.0f * std::cos(turn));
    float const d2 = Horizontal(aim);
    vec3 const landed = Ballistic({0, 0, 0}, t.velocity, -1000.0f, d2 / (500.0f + 0.5f * d2));
    EXPECT_NEAR(landed.X, aim.X, 0.05f);
    EXPECT_NEAR(landed.Z, aim.Z, 0.05f);
}

TEST_F(CharacterGrenades, AFlightLongerThanTheFuseIsFlownInTheFuseTime)
{
    Character* c = Soldier();
    Character* target = Player();
    context.Script({0, 0});
    Character::GrenadeThrow t;
    // 1200 units at 1100 per second would take 1.09 s: a 1000 ms fuse cuts it to 1 s.
    ASSERT_TRUE(c->SolveGrenadeThrow({0, 0, 0}, {1500, 0, 0}, -1000.0f, 1000, target, t));
    // Covering 1200 units in exactly 1 s needs 1200 per second instead of 1100. The upward speed
    // must then fit the shorter time too, which the height check below confirms.
    EXPECT_NEAR(t.velocity.X, 1200.0f, 1e-2f);
    // A flight cut to the fuse returns -1 as the fuse, unlike the longer fuses, which come back as
    // given.
    EXPECT_EQ(t.fuseMs, -1);
    EXPECT_NEAR(Ballistic({0, 0, 0}, t.velocity, -1000.0f, 1.0f).Y, 0.0f, 0.05f);
}

TEST_F(CharacterGrenades, AnImpactGrenadesNegativeFuseDoesNotShortenItsFlight)
{
    Character* c = Soldier();
    Character* target = Player();
    context.Script({0, 0});
    Character::GrenadeThrow t;
    ASSERT_TRUE(c->SolveGrenadeThrow({0, 0, 0}, {1500, 0, 0}, -1000.0f, -1, target, t));
    // Taken as a time, -1 ms would ask for 1200 units in -0.001 s and throw the grenade backward
    // at enormous speed. The speed must be the uncut 1100.
    EXPECT_GT(t.velocity.X, 0.0f);
    EXPECT_NEAR(t.velocity.X, 1100.0f, 1e-2f);
    EXPECT_EQ(t.fuseMs, -1);
}

TEST_F(CharacterGrenades, ATargetStraightBelowIsThrownDirectlyInsteadOfDividingByZero)
{
    Character* c = Player();
    Character::GrenadeThrow t;
    // The ground distance is 0, so the flight time 0 / 500 is 0 and no upward speed can be found
    // by dividing by it; the solver reports failure.
    EXPECT_FALSE(c->SolveGrenadeThrow({0, 300, 0}, {0, 0, 0}, -1000.0f, 3000, nullptr, t));

    // The whole throw at a marker straight below goes along the facing instead.
    c->m_rotation.Y = 0.0f;
    TestGrenade* g = PooledGrenade(215);
    // With auto-aim off and the marker at the thrower's own position, the target has no ground
    // distance and the throw must take the direct path at 1900.
    context.grenadeAutoAim = false;
    context.m_markerShown = true;
    context.m_markerPosition = c->GetPosition();
    c->StartAction_ThrowGrenade(nullptr, 0);
    ASSERT_EQ(c->GetHeldGrenade(), g);
    c->PerformAction_ThrowGrenade(-1);
    EXPECT_TRUE(std::isfinite(g->m_velocity.X) && std::isfinite(g->m_velocity.Y) && std::isfinite(g->m_velocity.Z));
    EXPECT_NEAR(g->m_velocity.getLength(), 1900.0f, 0.5f);
    EXPECT_FALSE(context.m_markerShown);
}

TEST_F(CharacterGrenades, APlayersThrowAtTheMarkerLandsThereInFlight)
{
    Character* c = Player();
    c->m_position = {0, 0, 0};
    // A fuse of 5000 ms outlasts the flight of about 0.9 s, so the grenade is still flying when
    // its position is checked.
    TestGrenade* g = PooledGrenade(215, 5000, 0, -1000);
    context.grenadeAutoAim = false;
    context.m_markerShown = true;
    context.m_markerPosition = {400, 0, 700};
    c->SetNumGrenades(2, 0);
    c->StartAction_ThrowGrenade(nullptr, 0);
    c->PerformAction_ThrowGrenade(-1);
    EXPECT_EQ(c->GetHeldGrenade(), nullptr);
    EXPECT_EQ(c->GetNumGrenades(0), 1);
    EXPECT_EQ(g->m_thrower, c);
    // The throw undoes what holding did: the grenade is active again and no longer attached to the
    // hand.
    EXPECT_NE(g->m_flags & GameObject::ACTIVE, 0u);
    EXPECT_EQ(g->m_attachObject, nullptr);

    // Fly it in 10 ms steps for the solved time; the integrator's lag is at most g dt T / 2.
    float const d = Horizontal(context.m_markerPosition);
    // With d about 806 the speed is about 903 and t about 0.893 s, which gives 89 steps of 10 ms
    // and an allowed lag of about 6.5 units.
    float const t = d / (500.0f + 0.5f * d);
    int const steps = static_cast<int>(std::lround(t * 100.0f));
    for (int i = 0; i < steps; ++i)
        g->Update(10);
    float const lag = 0.5f * 1000.0f * 0.01f * t + 2.0f;
    EXPECT_NEAR(g->GetPosition().X, 400.0f, 6.0f);
    EXPECT_NEAR(g->GetPosition().Z, 700.0f, 6.0f);
    EXPECT_NEAR(g->GetPosition().Y, 0.0f, lag);
}

TEST_F(CharacterGrenades, ASoldierThrowsAtItsShootTargetAndWarnsIt)
{
    Character* c = Soldier();
    Character* target = Player();
    target->m_position = {0, 0, 800};
    c->SetShootTarget(target);
    TestGrenade* g = PooledGrenade(216, 5000);
    // Zero rolls leave the aim without an error, so the speed below can be worked out exactly.
    context.Script({0, 0, 0, 0, 0, 0});
    c->StartAction_ThrowGrenade(nullptr, 0);
    c->PerformAction_ThrowGrenade(-1);
    // Throwing at a character also tells it which grenade is coming.
    EXPECT_EQ(target->GetIncomingGrenade(), g);
    // The target is 800 away and a soldier throws for 0.8 of that, 640 units, hence 500 + 320 =
    // 820. The flight of 0.78 s leaves the 5000 ms fuse untouched.
    EXPECT_NEAR(g->m_velocity.Z, 500.0f + 0.5f * 640.0f, 0.05f);
    EXPECT_EQ(g->GetExplodeTime(), 5000);
}

TEST_F(CharacterGrenades, TheDirectThrowLiftsTheFacingAndTheImpactGrenadeFliesFlatAndHard)
{
    Character* c = Soldier();
    c->m_rotation.Y = 0.0f;
    TestGrenade* g = PooledGrenade(216);
    c->StartAction_ThrowGrenade(nullptr, 0);
    c->PerformAction_ThrowGrenade(-1);
    // With no target the throw follows the facing. Adding 0.09 to a level direction lifts it by
    // about 5 degrees, and normalizing afterwards keeps the speed at 1900.
    vec3 expected = c->GetDirection();
    expected.Y += 0.09f;
    expected.normalize();
    EXPECT_NEAR(g->m_velocity.X, expected.X * 1900.0f, 0.05f);
    EXPECT_NEAR(g->m_velocity.Y, expected.Y * 1900.0f, 0.05f);
    EXPECT_NEAR(g->m_velocity.Z, expected.Z * 1900.0f, 0.05f);

    TestGrenade* impact = PooledGrenade(217);
    c->SetNumGrenades(1, 4);
    // Grabbing type 4 goes straight to the throw action and already puts the grenade in the hand,
    // so no separate grab step is performed before the throw.
    c->StartAction_GrabGrenade(4);  // thrown at once
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_THROW_GRENADE);
    c->SetCurrentGrenadeId(4);
    ASSERT_EQ(c->GetHeldGrenade(), impact);
    c->PerformAction_ThrowGrenade(-1);
    // Compared with the plain facing, without the lift of 0.09 used for the other grenade.
    vec3 const flat = c->GetDirection() * 6000.0f;
    EXPECT_NEAR(impact->m_velocity.Y, flat.Y, 0.05f);
    EXPECT_NEAR(impact->m_velocity.getLength(), 6000.0f, 0.5f);
    EXPECT_EQ(c->GetNumGrenades(4), 0);
}

TEST_F(CharacterGrenades, AThrownBackFragCostsNothingWhileOtherTypesCostOne)
{
    struct Case {
        // The stock starts at 2 for both: the thrown-back 215 leaves it alone, while the
        // thrown-back 213 is paid for with one of type 1.
        int metatype, type, left;
    } const cases[] = {{215, 0, 2}, {213, 1, 1}};
    for (Case const& k : cases) {
        Character* c = Player();
        c->SetNumGrenades(2, k.type);
        TestGrenade* lying = Flying(k.metatype, {0, 0, 50}, {}, Soldier());
        // A grenade passed in is the one thrown back, so no type is named and nothing is taken
        // from the pool.
        c->StartAction_ThrowGrenade(lying, -1);
        EXPECT_TRUE(c->IsThrowingBack());
        c->PerformAction_ThrowGrenade(-1);
        EXPECT_EQ(c->GetNumGrenades(k.type), k.left) << k.metatype;
        EXPECT_EQ(lying->m_thrower, c);
        EXPECT_TRUE(lying->m_wasRethrown);
    }
}

TEST_F(CharacterGrenades, TheLastGrenadeMovesTheSelectionToTheNextTypeInStock)
{
    Character* c = Soldier();
    // The search starts after type 5 and wraps at the end, so type 1 is met before type 3 although
    // both are in stock.
    c->SetCurrentGrenadeId(5);
    c->SetNumGrenades(0, 5);
    c->SetNumGrenades(2, 1);
    c->SetNumGrenades(1, 3);
    c->SetAction(Character::ACTION_THROW_GRENADE);
    c->EndAction_ThrowGrenade();
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_NONE);
    EXPECT_EQ(c->GetGrenadeCooldown(), Character::kGrenadeCooldownMs);
    EXPECT_EQ(c->GetCurrentGrenadeId(), 1);  // 6, 0 empty; 1 next after wrapping

    // With no grenade of any type there is nothing to move to, and the selection stays where it
    // was.
    Character* empty = Soldier();
    empty->SetCurrentGrenadeId(2);
    empty->EndAction_ThrowGrenade();
    EXPECT_EQ(empty->GetCurrentGrenadeId(), 2);

    // The player's bought grenades keep his selection and pay for the throw.
    Character* p = Player();
    // The player has none of type 0 in stock, so the extra one pays. When it is used up, ending
    // the throw moves on past the empty types 1 and 2 to type 3.
    context.m_extraGrenades = 1;
    p->SetCurrentGrenadeId(0);
    p->SetNumGrenades(1, 3);
    PooledGrenade(215);
    p->StartAction_ThrowGrenade(nullptr, 0);
    p->PerformAction_ThrowGrenade(-1);
    EXPECT_EQ(context.m_extraGrenades, 0);
    p->EndAction_ThrowGrenade();
    EXPECT_EQ(p->GetCurrentGrenadeId(), 3);
}

TEST_F(CharacterGrenades, AnAllyCallsOutItsFragsAndFlashes)
{
    struct Case {
        int type, metatype, event;
    } const cases[] = {{0, 216, 6746}, {1, 213, 6735}, {3, 211, 0}};
    for (Case const& k : cases) {
        // Sounds of the pass before are dropped, since the check looks at the last one recorded
        // and a stale call could match.
        context.m_sounds.clear();
        Character* ally = Soldier("ally");
        // Faction 1 is the one the fixture gives the player, which makes this soldier his ally.
        ally->SetFaction(1);
        PooledGrenade(k.metatype);
        ally->StartAction_ThrowGrenade(nullptr, k.type);
        // The list is tested for being empty first, because back() on an empty vector is
        // undefined. Type 3 makes no call, so its event of 0 must not be found.
        bool const called = !context.m_sounds.empty() && context.m_sounds.back().id == k.event;
        EXPECT_EQ(called, k.event != 0) << k.type;
    }
}

TEST_F(CharacterGrenades, TheLauncherFiresAPooledRoundOrNothing)
{
    Character* c = Soldier();
    c->m_rotation.Y = 0.0f;
    EXPECT_EQ(c->ShootGrenade(), nullptr);  // the pool holds none
    EXPECT_EQ(c->GetHeldGrenade(), nullptr);
    // The round takes a fuse of -1 and is not left in the hand: ShootGrenade takes it from the
    // pool and throws it in one call.
    TestGrenade* round = PooledGrenade(245, -1);
    ASSERT_EQ(c->ShootGrenade(), round);
    EXPECT_EQ(c->GetHeldGrenade(), nullptr);
    EXPECT_EQ(round->m_thrower, c);
    EXPECT_NEAR(round->m_velocity.getLength(), Character::kLauncherSpeed, 0.5f);
    // At yaw 0 the whole speed lies along +z, so the launcher adds no lift. The round itself is
    // turned by a quarter turn from the shooter's yaw.
    EXPECT_NEAR(round->m_velocity.Z, Character::kLauncherSpeed, 0.5f);
    EXPECT_NEAR(round->GetRotation().Y, 1.5707964f, 1e-5f);

    // A soldier with a target aims at its torso.
    Character* target = Player();
    target->m_position = {300, 0, 400};
    c->SetShootTarget(target);
    // The first round is in flight and no longer free, so a second one must be put in the pool.
    TestGrenade* next = PooledGrenade(245, -1);
    ASSERT_EQ(c->ShootGrenade(), next);
    vec3 aim = target->GetTorsoPosition() - c->GetPosition();
    aim.normalize();
    EXPECT_NEAR(next->m_velocity.X, aim.X * Character::kLauncherSpeed, 0.5f);
    EXPECT_NEAR(next->m_velocity.Y, aim.Y * Character::kLauncherSpeed, 0.5f);
}

TEST_F(CharacterGrenades, AMatchRefusalDropsTheGrenadeAndEmptiesTheHand)
{
    context.inMatch = true;
    // The match refuses the throw when it is performed, after the grenade has been taken in hand,
    // so the refusal has to undo the taking.
    context.m_acceptThrows = false;
    Character* c = Soldier();
    c->SetNumGrenades(1, 0);
    TestGrenade* g = PooledGrenade(216);
    c->StartAction_ThrowGrenade(nullptr, 0);
    c->PerformAction_ThrowGrenade(-1);
    EXPECT_TRUE(g->IsUnspawned());
    EXPECT_EQ(c->GetHeldGrenade(), nullptr);
    // A refused throw costs nothing; the stock goes down only when the same grenade is accepted
    // further below.
    EXPECT_EQ(c->GetNumGrenades(0), 1);
    TestGrenade* round = PooledGrenade(246, -1);
    EXPECT_EQ(c->ShootGrenade(), nullptr);
    EXPECT_TRUE(round->IsUnspawned());

    // Accepted, the dropped grenade (free again) flies, driven by the network.
    context.m_acceptThrows = true;
    c->StartAction_ThrowGrenade(nullptr, 0);
    ASSERT_EQ(c->GetHeldGrenade(), g);
    c->PerformAction_ThrowGrenade(-1);
    // This flag is set on the accepted throw.
    EXPECT_NE(g->m_flags & (1u << 29), 0u);
    EXPECT_EQ(g->m_thrower, c);
    EXPECT_EQ(c->GetNumGrenades(0), 0);
}

TEST_F(CharacterGrenades, DeathReleasesTheGrenadeInHand)
{
    Character* c = Soldier();
    TestGrenade* g = PooledGrenade(216);
    // Starting the throw already fills the hand, so death here comes between taking the grenade
    // and letting it fly. It must go back to the pool or it would stay in use without an owner to
    // throw it.
    c->StartAction_ThrowGrenade(nullptr, 0);
    ASSERT_EQ(c->GetHeldGrenade(), g);
    c->DamageAllHealth(Player());
    EXPECT_TRUE(g->IsUnspawned());
    EXPECT_EQ(c->GetHeldGrenade(), nullptr);
}

TEST_F(CharacterGrenades, ScriptInstructionsThrowReleaseAndEndTheGrenadeActions)
{
    Character* c = Soldier();
    TestGrenade* flash = PooledGrenade(213);
    // The value passed with 391 is the grenade type: it becomes the selection, and a 213 is taken
    // from the pool for it at once.
    c->ProcessScriptInstruction(391, 1);
    EXPECT_EQ(c->GetCurrentGrenadeId(), 1);
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_THROW_GRENADE);
    ASSERT_EQ(c->GetHeldGrenade(), flash);
    // 409 lets the grenade go without throwing it, which returns it to the pool and ends the
    // action.
    c->ProcessScriptInstruction(409, 0);
    EXPECT_EQ(c->GetHeldGrenade(), nullptr);
    EXPECT_TRUE(flash->IsUnspawned());
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_NONE);
    c->SetAction(Character::ACTION_THROW_GRENADE);
    // 423 ends a throw action and starts the cooldown, the same as calling EndAction_ThrowGrenade.
    c->ProcessScriptInstruction(423, 0);
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_NONE);
    EXPECT_EQ(c->GetGrenadeCooldown(), Character::kGrenadeCooldownMs);
    c->StartAction_SwapGrenade(3);
    // 421 ends a swap: the pending type 3 is cleared to -1 along with the action.
    c->ProcessScriptInstruction(421, 0);
    EXPECT_EQ(c->GetSwapGrenadeId(), -1);
    EXPECT_EQ(c->CurrentAction(), Character::ACTION_NONE);
}

} // namespace
