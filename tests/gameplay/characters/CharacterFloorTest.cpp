// Floor questions through the path grids: jump-downs, death falls, drop points and the kill
// camera's side.
#include "CharacterFixture.h"

#include "Core/AngleFunctions.h"
#include "World/States/GameObjectState.h"

#include <cmath>
#include <functional>

namespace {

// A grid of 100-unit tiles whose floor height and tile word a function gives per tile.
struct FloorContext : CharacterContext {
    // The tile size given here must match the 100 that ProbeGridFloor divides by, or the
    // character's tile steps and the answers of the floor function would drift apart.
    FloorContext() { gridTileSize = 100; }
    bool ProbeGridFloor(lumora::core::vector3df const& p, float& height, std::uint32_t& tile) const override
    {
        // Rounds down rather than toward zero, so x = -50 falls in column -1 and not in column 0.
        // The kill camera test tells free from blocked tiles by the sign of the column.
        int const col = static_cast<int>(std::floor(p.X / 100.0f));
        int const row = static_cast<int>(std::floor(p.Z / 100.0f));
        return floor(col, row, height, tile);
    }
    int RoomAt(lumora::core::vector3df const& p) const override { return room ? room(p) : -1; }
    // Unless a test replaces it, the floor is flat at height 0 with tile word 1 on every tile,
    // without bounds.
    std::function<bool(int, int, float&, std::uint32_t&)> floor = [](int, int, float& h, std::uint32_t& t) {
        h = 0.0f;
        t = 1;
        return true;
    };
    // Left empty by default; RoomAt checks for that and answers -1, because calling an empty
    // std::function throws.
    std::function<int(lumora::core::vector3df const&)> room;
};

// One character over a floor that each test describes as a function. The context and the world are
// declared before the character, which takes their addresses, so they are built first and
// destroyed last.
struct Floor : ::testing::Test {
    Floor()
    {
        // These limits sort the drops used below: 40 is still a step, 200 can be jumped down, 300
        // is a fall of kind 1, 700 of kind 2, and 1200 is too deep for either.
        world.SetStepHeight(50);
        world.SetJumpDownHeight(400);
        world.SetFallTestHeight1(500);
        world.SetFallTestHeight2(1000);
        c.SetHasHeadBone(true);
        // The centre of tile (0, 0): the next tile begins 50 units away at 100, and its centre
        // lies at 150.
        c.m_position = {50, 0, 50};
    }
    FloorContext context;
    WorldScene scene;
    World world{scene};
    Character c{GameObject::kTypeCharacter, nullptr, &world, &context};
};

TEST_F(Floor, LedgeOfForty)
{
    // Facing +z; the floor ahead (row 1) is 40 lower: a step, not a jump-down.
    context.floor = [](int, int row, float& h, std::uint32_t& t) {
        h = row >= 1 ? -40.0f : 0.0f;
        t = 1;
        return true;
    };
    EXPECT_FALSE(c.CanJumpDown());
    // The same edge at z = 100, now 200 deep: more than the step height of 50 and less than the
    // jump-down height of 400.
    context.floor = [](int, int row, float& h, std::uint32_t& t) {
        h = row >= 1 ? -200.0f : 0.0f;
        t = 1;
        return true;
    };
    EXPECT_TRUE(c.CanJumpDown());
    // The jump remembers the floor the character leaves, at 0, not the one at -200 it would land
    // on.
    EXPECT_EQ(c.GetJumpStartFloorY(), 0);
    c.EnterAntiJumpZone(false);
    EXPECT_FALSE(c.CanJumpDown());
    c.ExitAntiJumpZone(false);
    // With the zone left again, the refusal comes from the input alone: it points to -z, away from
    // the ledge, where the floor stays at 0.
    c.SetMoveInput({0, 0, -1});
    EXPECT_FALSE(c.CanJumpDown());
}

TEST_F(Floor, ASprintsCrouchSlidesUnlessTheGroundAheadClimbs)
{
    // The limit itself still slides: a climb of 30 passes and one of 40 does not. A drop of 200
    // ahead does not prevent the slide either.
    context.slideHeightLimit = 30;
    world.SetFrameTime(33);
    c.SetCharacterFlag(Character::CF_MAY_CROUCH, true);
    // Sprinting along +z (last step 20 units), the floor a tile ahead by how much it climbs.
    for (auto [rise, slides] : {std::pair{0.0f, true}, {30.0f, true}, {-200.0f, true}, {40.0f, false}}) {
        SCOPED_TRACE(rise);
        // The init capture copies the value under its own name, since before C++20 a lambda may
        // not capture a structured binding directly.
        context.floor = [rise = rise](int, int row, float& h, std::uint32_t& t) {
            h = row >= 1 ? rise : 0.0f;
            t = 1;
            return true;
        };
        // Crouch and slide are cleared on each pass, or the result of the pass before could
        // satisfy the checks below.
        c.SetCrouched(false);
        c.SetSlideRequested(false);
        c.SetSprintBlend(1.0f);
        c.m_lastPosition = c.m_position - Character::vec3(0, 0, 20);
        c.Crouch(true);
        // The crouch itself succeeds in all four cases; the climb decides only whether a slide is
        // requested with it.
        EXPECT_TRUE(c.IsCrouched());
        EXPECT_EQ(c.IsSlideRequested(), slides);
    }
}

TEST_F(Floor, DeathFallKindsByDepth)
{
    // Deeper than a step and above the first fall height: 1; above the second: 2; deeper: none.
    for (auto [depth, kind] : {std::pair{-300.0f, 1}, {-700.0f, 2}, {-1200.0f, 0}, {-30.0f, 0}}) {
        context.floor = [depth = depth](int col, int, float& h, std::uint32_t& t) {
            h = col >= 1 ? depth : 0.0f;
            t = 1;
            return true;
        };
        // The start x = 100 already belongs to column 1, as floor(100 / 100) = 1, so the probe
        // begins over the lowered floor and goes on along +x.
        EXPECT_EQ(c.CanFallInDirection({100, 0, 50}, {1, 0, 0}, 50, 200), kind) << depth;
    }
    // Raising the first fall height from 500 to 800 turns the same drop of 700 from kind 2 into
    // kind 1, so the kinds follow the world's settings and not fixed depths.
    world.SetFallTestHeight1(800);
    context.floor = [](int col, int, float& h, std::uint32_t& t) {
        h = col >= 1 ? -700.0f : 0.0f;
        t = 1;
        return true;
    };
    EXPECT_EQ(c.CanFallInDirection({100, 0, 50}, {1, 0, 0}, 50, 200), 1);
    c.EnterAntiJumpZone(false);
    EXPECT_EQ(c.CanFallInDirection({100, 0, 50}, {1, 0, 0}, 50, 200), 0);
}

TEST_F(Floor, DyingNextToADropFallsOffIt)
{
    // The drop of 700 is well over this threshold, and between the fall heights 500 and 1000,
    // hence kind 2 below.
    context.fallHeightThreshold = 100;
    context.floor = [](int col, int, float& h, std::uint32_t& t) {
        h = col >= 1 ? -700.0f : 0.0f;
        t = 1;
        return true;
    };
    GameObject::vec3 from, to;
    context.Script({0});
    EXPECT_EQ(c.CanDieHeight(from, to), 2);
    // The fall starts on the tile edge, 50 units from the body at x = 50, and ends 100 units
    // further on at 200. Both points keep the height of the upper floor.
    EXPECT_EQ(from, GameObject::vec3(100, 0, 50));
    EXPECT_EQ(to, GameObject::vec3(200, 0, 50));
    // The floor is unchanged, so the match alone turns the answer to 0.
    context.inMatch = true;
    EXPECT_EQ(c.CanDieHeight(from, to), 0);
}

TEST_F(Floor, DropPointsPreferTheCharactersRoom)
{
    c.SetRoomId(1);
    // No tile around is in room 1, so the search fails but still hands back a tile of the wrong
    // room as the fallback.
    context.room = [](lumora::core::vector3df const&) { return 2; };
    bool haveFallback = false;
    GameObject::vec3 pos(130, 0, 130), fallback(-1, -1, -1);
    EXPECT_FALSE(c.GetSafeDropPosition(haveFallback, pos, fallback, false));
    EXPECT_TRUE(haveFallback);
    EXPECT_EQ(fallback, GameObject::vec3(50, -5, 150));  // the first neighbour, (-s, 0)
    // Now room 1 begins beyond z = 200. From (130, 130), in the tile centred at (150, 150), the
    // neighbour centred at (150, 250) is the one that qualifies.
    context.room = [](lumora::core::vector3df const& p) { return p.Z > 200 ? 1 : 2; };
    EXPECT_TRUE(c.GetSafeDropPosition(haveFallback, pos, fallback, false));
    EXPECT_EQ(pos, GameObject::vec3(150, -5, 250));  // (0, +s)
    // With the last argument true the point's own tile is taken, although z = 150 is in room 2.
    // Its centre is -150 because x = -130 rounds down to column -2.
    pos = {-130, 0, 130};
    EXPECT_TRUE(c.GetSafeDropPosition(haveFallback, pos, fallback, true));
    EXPECT_EQ(pos, GameObject::vec3(-150, -5, 150));
}

TEST_F(Floor, KillCameraAvoidsBlockedTiles)
{
    // Only the tile to the character's left (x < 0) is free.
    context.floor = [](int col, int, float& h, std::uint32_t& t) {
        h = 0.0f;
        // Both words carry bit 1; the blocked tiles add 0x40, and that bit is what makes the
        // camera avoid them.
        t = col < 0 ? 1u : 1u | 0x40u;
        return true;
    };
    GameObject::vec3 pos(50, 30, 50);
    c.m_position.Y = 30;
    ASSERT_TRUE(c.GetSafeKillCamPosition(pos));
    // The camera goes 300 units to the side: 50 - 300 = -250, which is column -3 and free. The
    // other side would be at 350, over a blocked tile.
    EXPECT_NEAR(pos.X, -250.0f, 1e-3f);
    EXPECT_NEAR(pos.Z, 50.0f, 1e-3f);
    EXPECT_EQ(pos.Y, 30.0f);
    // Without any floor the search fails and must leave the caller's position as it was.
    context.floor = [](int, int, float&, std::uint32_t&) { return false; };
    GameObject::vec3 untouched(1, 2, 3);
    EXPECT_FALSE(c.GetSafeKillCamPosition(untouched));
    EXPECT_EQ(untouched, GameObject::vec3(1, 2, 3));
}

}  // namespace

namespace {

TEST_F(Floor, DeathKindsFromTheFallTest)
{
    context.fallHeightThreshold = 100;
    context.floor = [](int col, int, float& h, std::uint32_t& t) {
        h = col >= 1 ? -300.0f : 0.0f;
        t = 1;
        return true;
    };
    c.OnDeath(nullptr, 5.0f, Character::DAMAGE_BULLET, true);
    EXPECT_EQ(c.GetDeathType(), Character::DEATH_FALL);
    EXPECT_EQ(c.GetDeathFallTo(), GameObject::vec3(200, 0, 50));

    // Each death is stopped before the next, so that the following OnDeath chooses its kind anew.
    c.StopDeath();
    // The drop is the same as before; standing in a railing zone changes the fall into a railing
    // death.
    c.SetAntiJumpRailingZones(1);
    c.OnDeath(nullptr, 5.0f, Character::DAMAGE_BULLET, true);
    EXPECT_EQ(c.GetDeathType(), Character::DEATH_RAILING);
    c.SetAntiJumpRailingZones(0);

    // A head shot keeps its kind unless the roll is above 50; a crouched body never falls.
    c.StopDeath();
    context.Script({50});
    c.OnDeath(nullptr, 5.0f, Character::DAMAGE_HEADSHOT, true);
    EXPECT_EQ(c.GetDeathType(), Character::DEATH_HEADSHOT);
    c.StopDeath();
    // 51 is the first roll that lets a head shot become a fall, where 50 did not; the 0 is there
    // for the roll after it.
    context.Script({51, 0});
    c.OnDeath(nullptr, 5.0f, Character::DAMAGE_HEADSHOT, true);
    EXPECT_EQ(c.GetDeathType(), Character::DEATH_FALL);
    c.StopDeath();
    c.SetCrouched(true);
    c.OnDeath(nullptr, 5.0f, Character::DAMAGE_BULLET, true);
    EXPECT_EQ(c.GetDeathType(), Character::DEATH_NORMAL);
}

}  // namespace

namespace {

// A body that dies over a drop looks toward the far end of its fall: the death warp turns it
// there from where it died; a body that does not fall keeps facing the way it did.
TEST_F(Floor, TheDeathWarpTurnsTheBodyTowardItsFall)
{
    context.fallHeightThreshold = 100;
    context.floor = [](int col, int, float& h, std::uint32_t& t) {
        h = col >= 1 ? -300.0f : 0.0f;
        t = 1;
        return true;
    };
    c.m_rotation.Y = 2.0f;
    c.OnDeath(nullptr, 5.0f, Character::DAMAGE_BULLET, true);
    ASSERT_EQ(c.GetDeathType(), Character::DEATH_FALL);
    EXPECT_EQ(c.GetDeathLookPoint(), c.GetDeathFallTo());
    EXPECT_EQ(c.ProcessScriptInstruction(443, 0), 0);
    // From (50, 50) to (200, 50) this is (150, 0, 0), whose yaw is atan2(0, 150) - pi/2 = -1.5708,
    // since yaw 0 faces +z.
    GameObject::vec3 const toFall = c.GetDeathFallTo() - c.m_position;
    // The same direction, reached by the shortest turn from 2 rad.
    EXPECT_NEAR(GetAngleDeltaRad(std::atan2(toFall.Z, toFall.X) - 1.5707964f, c.m_warpToRotation.Y), 0.0f, 1e-5f);
    // Turning from 2 straight to -1.5708 would be 3.57 rad, more than half a turn. The equal angle
    // 4.712 is 2.712 away, so the target yaw must be given in that form.
    EXPECT_LE(std::fabs(c.m_warpToRotation.Y - 2.0f), 3.1415927f);
    EXPECT_EQ(c.m_warpToPosition, c.GetDeathPosition());
    EXPECT_EQ(c.m_warpDuration, Character::kDeathWarpMs);

    c.StopDeath();
    // A crouched body does not fall even beside the same drop, so the warp has no far end to face
    // and keeps the yaw of 2.
    c.SetCrouched(true);
    c.m_rotation.Y = 2.0f;
    c.OnDeath(nullptr, 5.0f, Character::DAMAGE_BULLET, true);
    ASSERT_EQ(c.GetDeathType(), Character::DEATH_NORMAL);
    c.ProcessScriptInstruction(443, 0);
    EXPECT_NEAR(c.m_warpToRotation.Y, 2.0f, 1e-5f);
}

TEST_F(Floor, JumpDownFallsAndLandsOnTheFloorBelow)
{
    context.floor = [](int col, int, float& h, std::uint32_t& t) {
        h = col >= 1 ? -200.0f : 0.0f;
        t = 1;
        return true;
    };
    // Ten units short of the edge at x = 100, so the character soon moves out over the floor at
    // -200.
    c.m_position = {90, 0, 50};
    c.SetJumpStartY(0);
    c.StartJumpDown({300, 0, 0});
    int frames = 0;
    // The count bounds the loop, so a fall that does not land fails the test instead of hanging
    // it. The limit of 30 frames below is 990 ms.
    while (c.IsJumpingDown() && frames < 100) {
        c.Update(33);
        ++frames;
    }
    EXPECT_FALSE(c.IsJumpingDown());
    EXPECT_LT(frames, 30);
    EXPECT_TRUE(c.SnapsToFloor());
    EXPECT_GT(c.m_position.X, 100.0f);
    c.Update(33);
    EXPECT_EQ(c.m_position.Y, -200.0f);  // snapped onto the floor after landing
}

TEST_F(Floor, ATakedownFromBehindNeedsTheVictimsBackAndFreeFloorBehindIt)
{
    // The taker at (50, 50) facing +z; the victim a tile ahead, facing away. The rig stands
    // 125 behind the victim: the taker's own tile (0, 0).
    Character v{GameObject::kTypeCharacter, nullptr, &world, &context};
    // The victim is loaded from a record, which makes it vulnerable with 100 health; the taker
    // from the fixture is used unloaded.
    v.Load(CharacterRecord("victim", Character::CF_VULNERABLE, 100));
    Structs::GameObjectState record;
    GameObjectState state{record};
    struct Case {
        char const* what;
        std::function<void(Character&, Character&)> setUp;  // taker, victim
        int answer;
    };
    // Makes a flat floor with one special tile. The inner lambda copies the column, row and word
    // because it is stored in the context and runs after this call has returned.
    auto blockTile = [this](int col, int row, std::uint32_t word) {
        context.floor = [=](int c, int r, float& h, std::uint32_t& t) {
            h = 0.0f;
            t = c == col && r == row ? word : 1u;
            return true;
        };
    };
    // Each case changes one thing in a scene that otherwise answers 1. The angles bracket the
    // limits: the taker may be 0.4 rad off but not 0.7, the victim 0.7 but not 1.0.
    std::vector<Case> const cases = {
        {"from straight behind", [](Character&, Character&) {}, 1},
        {"no melee target", [](Character& t, Character&) { t.SetMeleeTarget(nullptr); }, 0},
        {"in a match", [this](Character&, Character&) { context.inMatch = true; }, 0},
        {"in a multiplayer world", [this](Character&, Character&) { world.SetMultiplayer(true); }, 0},
        {"crouched", [](Character& t, Character&) { t.SetCrouched(true); }, 0},
        {"victim in last stand", [](Character&, Character& w) { w.ForceFlinchType(Character::FLINCH_LAST_STAND); }, 0},
        {"victim flinching", [](Character&, Character& w) { w.ForceFlinchType(Character::FLINCH_BIG); }, 1},
        {"taker turned 23 degrees", [](Character& t, Character&) { t.m_rotation.Y = 0.4f; }, 1},
        {"taker turned 40 degrees", [](Character& t, Character&) { t.m_rotation.Y = 0.7f; }, 0},
        {"victim turned 40 degrees", [](Character&, Character& w) { w.m_rotation.Y = 0.7f; }, 1},
        {"victim turned 57 degrees", [](Character&, Character& w) { w.m_rotation.Y = 1.0f; }, 0},
        {"victim facing the taker", [](Character&, Character& w) { w.m_rotation.Y = 3.14159f; }, 0},
        {"victim off the floor", [](Character&, Character& w) { w.m_floor.m_type = GameObject::CollisionResult::k_none; }, 0},
        {"someone behind the victim", [&](Character&, Character&) { blockTile(0, 0, 0x41u); }, 0},
        {"no walkable floor behind", [&](Character&, Character&) { blockTile(0, 0, 0u); }, 0},
        {"the victim's own tile taken", [&](Character&, Character&) { blockTile(0, 1, 0x41u); }, 1},
    };
    for (Case const& k : cases) {
        // Everything a case may change is put back before the next, because all cases share the
        // taker, the victim, the world and the context.
        context.inMatch = false;
        world.SetMultiplayer(false);
        // The special tile is placed far from both characters, which leaves the floor around them
        // free.
        blockTile(-9, -9, 0u);
        c.m_position = {50, 0, 50};
        c.m_rotation = {};
        c.SetCrouched(false);
        c.SetMeleeTarget(&v);
        v.m_position = {50, 0, 150};
        v.m_rotation = {};
        v.ForceFlinchType(Character::FLINCH_NONE);
        v.m_floor.m_type = GameObject::CollisionResult::k_floor;
        v.m_floor.m_distance = 1.0f;
        k.setUp(c, v);
        EXPECT_EQ(c.SA_CheckCondition(state, 246), k.answer) << k.what;
    }
    // The victim is local to this test and is destroyed before the fixture's character, which must
    // not keep a pointer to it.
    c.SetMeleeTarget(nullptr);
}

}  // namespace
