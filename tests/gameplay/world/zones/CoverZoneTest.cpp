// Cover and interaction zones: spot counts, tile-widened boxes, reserving and taking over spots,
// trigger switching, the player's automatic cover, the one-shot interaction condition, facing,
// and jump-down zones marking their tiles and judging their characters' goals.
#include "gameplay/ai/pathing/AsciiGrid.h"
#include "Core/MathConstants.h"

#include "World/Zones/CoverZone.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/GameObjectState.h"
#include "World/Zones/InteractionZone.h"
#include "World/Zones/InteractionZoneJumpDown.h"
#include "AI/PathFinding.h"
#include "World/Zones/SpawnPoint.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using vec3 = GameObject::vec3;

// A character as the zones see it.
class Soldier : public GameObject, public CoverZoneUser {
public:
    Soldier(World* world, vec3 position, int team = 1) : GameObject(kTypeCharacter, nullptr, world), m_team(team)
    {
        m_position = position;
    }
    CoverZone* GetCoverZone() const override { return m_cover; }
    void SetCoverZone(CoverZone* zone) override { m_cover = zone; }
    // Kept apart from m_cover, so that a test can tell a zone he was merely sent to from one he
    // holds.
    void SetForcedCover(CoverZone* zone) override { m_forced = zone; }
    bool IsInCoverSpot() const override { return m_inSpot; }
    void SetIsInCoverSpot(bool on) override { m_inSpot = on; }
    bool HasJustEnteredCover() const override { return m_justEntered; }
    void SetJustEnteredCover(bool on) override { m_justEntered = on; }
    // The team is the side a zone's sideMask is judged against: a mask of 1 lets in team 1 but not
    // team 2.
    int GetCoverSide() const override { return m_team; }
    InteractionZone* GetUsedInteractionZone() const override { return m_interaction; }
    void SetUsedInteractionZone(InteractionZone* zone) override { m_interaction = zone; }
    bool IsInInteractionState() const override { return false; }
    void SetWPReached() override { ++m_waypoints; }

    CoverZone* m_cover = nullptr;
    CoverZone* m_forced = nullptr;
    bool m_inSpot = false;
    bool m_justEntered = false;
    int m_team;
    InteractionZone* m_interaction = nullptr;
    int m_waypoints = 0;
};

struct Cover : ::testing::Test {
    // Loads the record, hands the zone to the manager and only then runs Initialize, which works
    // out the box and the spots from place, scale and yaw. The record comes by value, so a
    // caller's copy stays as it was. Scales are in percent, and 100 makes a side of 100 units: 180
    // at X 210 reaches from 120 to 300 before any widening.
    template <class Zone, class Record>
    Zone* AddZone(int type, Record r, vec3 position, vec3 scalePercent, int yaw = 0)
    {
        auto* zone = new Zone(type, nullptr, &world);
        r.type = type;
        r.name = "cover";
        r.posX = static_cast<int>(position.X);
        r.posY = static_cast<int>(position.Y);
        r.posZ = static_cast<int>(position.Z);
        r.scaleX = static_cast<int>(scalePercent.X);
        r.scaleY = static_cast<int>(scalePercent.Y);
        r.scaleZ = static_cast<int>(scalePercent.Z);
        r.rotY = yaw;
        zone->Load(std::make_unique<Record>(r));
        manager.Add(zone, false);
        zone->m_position = position;
        zone->Initialize();
        zone->m_flags |= GameObject::ACTIVE;
        return zone;
    }
    CoverZone* Plain(Structs::CoverZone r, vec3 position, vec3 scale) { return AddZone<CoverZone>(5, r, position, scale); }

    // The order of these members matters: the world is built over the scene, and the manager is
    // made by the world.
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

TEST_F(Cover, SpotsFollowTheZonesLengthAndSideZonesHaveOne)
{
    // The counts fit one spot for each full 125 units of the unwidened length, and at least one:
    // 250 gives 2, 500 gives 4, and 100 still gives 1. Kinds 2 and 3 stay at one spot even at 500.
    struct Case {
        int kind;
        float lengthPercent;
        int spots;
    } const cases[] = {{0, 250, 2}, {0, 100, 1}, {0, 500, 4}, {2, 500, 1}, {3, 500, 1}};
    for (Case const& c : cases) {
        Structs::CoverZone r;
        r.coverKind = c.kind;
        CoverZone* zone = Plain(r, vec3(0, 0, 0), vec3(c.lengthPercent, 100, 100));
        EXPECT_EQ(zone->GetSpotCount(), c.spots) << c.kind << " " << c.lengthPercent;
        EXPECT_TRUE(zone->IsLowCover());
    }
    EXPECT_EQ(world.GetCoverZones().size(), 5u);
}

// A zone made again (a respawn, a restart) has its new length's spots, all free, whatever it had
// before: from a few spots to many and back, each filled before it is made again.
TEST_F(Cover, AZoneMadeAgainHasItsNewSpotsAllFree)
{
    CoverZone* zone = Plain({}, vec3(0, 0, 0), vec3(100, 100, 100));
    std::vector<std::unique_ptr<Soldier>> soldiers;
    // Twelve soldiers fill the longest case, 1500. They stand at z 300 to 850, outside the box, as
    // taking a spot does not require standing in the zone.
    for (int i = 0; i < 12; ++i)
        soldiers.push_back(std::make_unique<Soldier>(&world, vec3(0, 0, 300.0f + 50.0f * static_cast<float>(i))));
    struct Case {
        float lengthPercent;
        int spots;
    } const cases[] = {{100, 1}, {500, 4}, {650, 5}, {1500, 12}, {400, 3}, {1500, 12}, {250, 2}, {650, 5}, {100, 1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.lengthPercent);
        // m_scale holds factors, not percents, so 650 becomes 6.5. The record is not loaded again:
        // Initialize alone must fit the spots to the new length.
        zone->m_scale = vec3(c.lengthPercent, 100, 100) * 0.01f;
        zone->Initialize();
        ASSERT_EQ(zone->GetSpotCount(), c.spots);
        EXPECT_EQ(zone->GetUsedSpots(), 0);
        EXPECT_EQ(zone->GetFarthestOccupant(), nullptr);
        for (int i = 0; i < c.spots; ++i)
            EXPECT_EQ(zone->GetSpot(i), nullptr) << i;
        // Every spot taken, in order, and none more.
        for (int i = 0; i < c.spots; ++i)
            ASSERT_TRUE(zone->TakeCoverSpot(soldiers[static_cast<std::size_t>(i)].get(), false)) << i;
        for (int i = 0; i < c.spots; ++i)
            EXPECT_EQ(zone->GetSpot(i), soldiers[static_cast<std::size_t>(i)].get()) << i;
        EXPECT_EQ(zone->GetUsedSpots(), c.spots);
        // Asked for nobody, a full zone has no room. Asked for a character it can still say yes,
        // as in the test of forced taking.
        EXPECT_FALSE(zone->HasRoom(nullptr));
        // The last one leaves: its spot alone is free.
        Soldier* last = soldiers[static_cast<std::size_t>(c.spots - 1)].get();
        zone->FreeCoverSpot(last);
        EXPECT_EQ(zone->GetSpot(c.spots - 1), nullptr);
        EXPECT_TRUE(zone->HasRoom(nullptr));
        ASSERT_TRUE(zone->TakeCoverSpot(last, false));
    }
}

TEST_F(Cover, APlainZonesBoxIsWidenedToWholeTiles)
{
    // Unwidened, the box reaches from 120 to 300 in X. Its ends fall in the tiles that start at
    // 100 and 300, and each outer edge is drawn in by one unit, which gives 101 and 399. An end
    // right on a tile edge, like 300, takes in the tile beyond it.
    CoverZone* zone = Plain({}, vec3(210, 0, 0), vec3(180, 300, 100));
    EXPECT_EQ(zone->GetZoneBox().MinEdge.X, 101.0f);
    EXPECT_EQ(zone->GetZoneBox().MaxEdge.X, 399.0f);
    EXPECT_FALSE(zone->IsLowCover());
    // An interaction zone keeps its turned box as it is.
    InteractionZone* other = AddZone<InteractionZone>(17, Structs::InteractionZone{}, vec3(210, 0, 0), vec3(180, 100, 100));
    EXPECT_EQ(other->GetZoneBox().MinEdge.X, 120.0f);
}

// A turned zone's box holds its two corners turned by its yaw about its place, as the test turns
// them; its height is not turned.
TEST_F(Cover, ATurnedZonesBoxHoldsItsTurnedCorners)
{
    vec3 const place(210, 30, 40);
    double const hx = 90, hy = 50, hz = 150;
    for (int yaw : {0, 90, 30, -45, 200}) {
        SCOPED_TRACE(yaw);
        InteractionZone* zone =
            AddZone<InteractionZone>(17, Structs::InteractionZone{}, place, vec3(180, 100, 300), yaw);
        double const a = yaw * 3.14159265358979323846 / 180.0;
        // At 90 degrees the cosine is 0 and the sine 1, so the corner (-90, -150) lands at X 210 +
        // 150 = 360 and Z 40 - 90 = -50.
        auto turnedX = [&](double dx, double dz) { return place.X + std::cos(a) * dx - std::sin(a) * dz; };
        auto turnedZ = [&](double dx, double dz) { return place.Z + std::cos(a) * dz + std::sin(a) * dx; };
        GameObject::box3 const& box = zone->GetZoneBox();
        // Turning can swap which corner is the smaller, hence min and max. Only two opposite
        // corners count, not all four: at 30 degrees their X offsets are 90 * 0.866 - 150 * 0.5,
        // about 3 either way, so the box is only about 6 wide.
        EXPECT_NEAR(box.MinEdge.X, std::min(turnedX(-hx, -hz), turnedX(hx, hz)), 0.01);
        EXPECT_NEAR(box.MaxEdge.X, std::max(turnedX(-hx, -hz), turnedX(hx, hz)), 0.01);
        EXPECT_NEAR(box.MinEdge.Z, std::min(turnedZ(-hx, -hz), turnedZ(hx, hz)), 0.01);
        EXPECT_NEAR(box.MaxEdge.Z, std::max(turnedZ(-hx, -hz), turnedZ(hx, hz)), 0.01);
        EXPECT_NEAR(box.MinEdge.Y, place.Y - hy, 0.01);
        EXPECT_NEAR(box.MaxEdge.Y, place.Y + hy, 0.01);
    }
}

TEST_F(Cover, ForceTakesTheFarthestOccupantsSpot)
{
    // A length of 250 gives two spots, which near and far fill. The newcomer stands at 500,
    // between them.
    CoverZone* zone = Plain({}, vec3(0, 0, 0), vec3(250, 100, 100));
    Soldier near(&world, vec3(0, 0, 300));
    Soldier far(&world, vec3(0, 0, 900));
    Soldier newcomer(&world, vec3(0, 0, 500));
    ASSERT_TRUE(zone->TakeCoverSpot(&near, false));
    ASSERT_TRUE(zone->TakeCoverSpot(&far, false));
    // Set by hand, so that the takeover below has a link to clear.
    far.SetCoverZone(zone);
    EXPECT_EQ(zone->GetFarthestOccupant(), &far);
    // Room for the newcomer does not mean a free spot: both are taken, and without force he is
    // turned away.
    EXPECT_TRUE(zone->HasRoom(&newcomer));
    EXPECT_FALSE(zone->TakeCoverSpot(&newcomer, false));
    EXPECT_TRUE(zone->TakeCoverSpot(&newcomer, true));
    EXPECT_EQ(far.GetCoverZone(), nullptr);
    EXPECT_EQ(zone->GetUsedSpots(), 2);
    EXPECT_EQ(zone->GetSpot(1), &newcomer);
    // Spots run along the longer side; a freed spot is free again.
    EXPECT_EQ(zone->GetBestCoverPosition(&near).X, zone->GetZoneBox().MinEdge.X + 62.0f);
    zone->FreeCoverSpot(&near);
    EXPECT_EQ(zone->GetUsedSpots(), 1);
    EXPECT_EQ(zone->GetSpot(0), nullptr);
    // An unspawned occupant's spot is given to the next comer.
    newcomer.m_status |= GameObject::UNSPAWNED;
    // Spot 0 is empty and spot 1 is held by the unspawned newcomer, so both calls succeed without
    // force and the count ends at two.
    EXPECT_TRUE(zone->TakeCoverSpot(&far, false));
    EXPECT_TRUE(zone->TakeCoverSpot(&near, false));
    EXPECT_EQ(zone->GetUsedSpots(), 2);
}

TEST_F(Cover, ATriggerSwitchedZoneHasNoRoomUntilItsTriggerOneFires)
{
    Structs::CoverZone r;
    r.triggerSwitched = 1;
    CoverZone* zone = Plain(r, vec3(0, 0, 0), vec3(250, 100, 100));
    Soldier s(&world, vec3(0, 0, 0));
    EXPECT_FALSE(zone->HasRoom(&s));
    // The second argument switches the zone: 1 on, 0 off. An Update follows each Trigger before
    // the answer is read.
    zone->Trigger(nullptr, 1, nullptr);
    zone->Update(16);
    EXPECT_TRUE(zone->HasRoom(&s));
    zone->Trigger(nullptr, 0, nullptr);
    zone->Update(16);
    EXPECT_FALSE(zone->HasRoom(&s));
}

// A zone finds its floor itself after the base's initialisation, which skips a pooled one: both
// take the floor their characters stand on.
TEST_F(Cover, APooledZoneFindsItsFloorAsAPlacedOneDoes)
{
    // The grids go to the world before the soldier's InitFloor and the zones' Initialize, as both
    // look for a floor in them.
    std::vector<std::unique_ptr<PathFindingGrid>> grids;
    grids.push_back(MakeAsciiGrid(std::vector<std::string>(10, std::string(10, '.')), 100, 0.0f, -500.0f).grid);
    world.SetPathFindingGrids(std::move(grids), 30);
    // A snapped zone placed above the floor is moved down onto it by its initialisation.
    struct Case {
        char const* name;
        std::uint32_t status;
        std::int32_t flags;
        std::int32_t height;
    } const cases[] = {
        {"placed", 0, 0, 0},
        {"pooled", GameObject::UNSPAWNED, 0, 0},
        {"snapped", 0, GameObject::SNAP_TO_FLOOR, 300},
        {"pooled and snapped", GameObject::UNSPAWNED, GameObject::SNAP_TO_FLOOR, 300},
    };
    Soldier s(&world, vec3(0, 0, 0));
    s.InitFloor();
    ASSERT_EQ(s.m_floor.m_type, GameObject::CollisionResult::k_floor) << "the soldier stands on no floor";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Structs::CoverZone r;
        r.type = 5;
        r.scaleX = 250;
        r.scaleY = r.scaleZ = 100;
        r.flags = c.flags;
        r.posY = c.height;
        // Built by hand rather than through AddZone, because the UNSPAWNED bit has to be set
        // before Initialize runs.
        auto* zone = new CoverZone(5, nullptr, &world);
        zone->Load(std::make_unique<Structs::CoverZone>(r));
        manager.Add(zone, false);
        zone->m_position.Y = static_cast<float>(c.height);
        zone->m_status |= c.status;
        zone->Initialize();
        EXPECT_EQ(zone->m_floor.m_type, GameObject::CollisionResult::k_floor);
        EXPECT_EQ(zone->m_floor.m_floor, s.m_floor.m_floor);
        EXPECT_TRUE(zone->TestInZone(&s)) << "a soldier on its floor inside it is not in the zone";
        if (c.flags != 0 && c.status == 0)
            EXPECT_EQ(zone->m_position.Y, s.m_floor.m_position.Y) << "the zone was not snapped onto its floor";
        // Its floor is the one found from where it stands now.
        GameObject::CollisionResult const found = zone->m_floor;
        zone->InitFloor();
        EXPECT_EQ(found.m_distance, zone->m_floor.m_distance);
        EXPECT_EQ(found.m_position.Y, zone->m_floor.m_position.Y);
    }
}

TEST_F(Cover, ThePlayerTakesAZoneOfHisSideByStandingInIt)
{
    Structs::CoverZone r;
    r.sideMask = 1;
    CoverZone* zone = Plain(r, vec3(0, 0, 0), vec3(250, 100, 100));
    Soldier player(&world, vec3(0, 0, 0), 1);
    world.SetPlayer(&player);
    // One Update sets the zone, the spot and the just-entered mark. The mark is gone after the
    // next Update, while the zone stays.
    zone->Update(16);
    EXPECT_EQ(player.GetCoverZone(), zone);
    EXPECT_TRUE(player.IsInCoverSpot());
    EXPECT_TRUE(player.HasJustEnteredCover());
    zone->Update(16);
    EXPECT_FALSE(player.HasJustEnteredCover());
    player.m_position = vec3(1000, 0, 0);
    zone->Update(16);
    EXPECT_EQ(player.GetCoverZone(), nullptr);
    EXPECT_FALSE(player.IsInCoverSpot());
    // The other team's zone is not his.
    player.m_position = vec3(0, 0, 0);
    player.m_team = 2;
    zone->Update(16);
    EXPECT_EQ(player.GetCoverZone(), nullptr);
    // The player lives on this test's stack, so the world must let go of the pointer before he is
    // gone.
    world.SetPlayer(nullptr);
}

TEST_F(Cover, TheInteractionFiresOncePerExecuteAndNeedsFacing)
{
    Structs::InteractionZone r;
    r.mustFace = 1;
    r.interactionName = std::string(40, 'n');
    InteractionZone* zone = AddZone<InteractionZone>(17, r, vec3(0, 0, 0), vec3(200, 200, 200), 90);
    EXPECT_EQ(zone->InteractionName().size(), InteractionZone::kMaxNameLength);
    Structs::GameObjectState stateRecord;
    GameObjectState state{stateRecord};
    // Reading the condition uses it up: 0 before an execute, 1 on the first check after it, 0 on
    // the second.
    EXPECT_EQ(zone->SA_CheckCondition(state, InteractionZone::kConditionExecute), 0);
    zone->ExecuteInteraction();
    EXPECT_EQ(zone->SA_CheckCondition(state, InteractionZone::kConditionExecute), 1);
    EXPECT_EQ(zone->SA_CheckCondition(state, InteractionZone::kConditionExecute), 0);

    // No call below passes the soldier to the zone, so he is added to the manager for the zone's
    // Update to find.
    auto* soldier = new Soldier(&world, vec3(10, 0, 10));
    manager.Add(soldier, false);
    struct Case {
        float yawDegrees;
        bool theirs;
    } const cases[] = {{90, true}, {119, true}, {121, false}, {60.5f, true}, {59, false}};
    for (Case const& c : cases) {
        soldier->m_rotation = vec3(0, c.yawDegrees * kDegToRad, 0);
        // One soldier goes through each case, so Update must also take the zone away again: at 121
        // he still has it from 119.
        zone->Update(16);
        EXPECT_EQ(soldier->GetUsedInteractionZone() == zone, c.theirs) << c.yawDegrees;
    }
}

TEST_F(Cover, JumpDownZonesMarkTheirTilesAndWantAGoalOnOtherGround)
{
    std::vector<std::unique_ptr<PathFindingGrid>> grids;
    grids.push_back(MakeAsciiGrid({"......", "......", "......"}, 100, 0.0f, 50.0f).grid);
    world.SetPathFindingGrids(std::move(grids), 30);
    // Added after the grids are set, since the zone marks tiles in them. Its box covers X 200 to
    // 300 and Z 100 to 200, which is tile (2, 1); tile (4, 1) starts at 400, clear of it.
    auto* zone = AddZone<InteractionZoneJumpDown>(18, Structs::InteractionZone{}, vec3(250, 0, 150), vec3(100, 100, 100));
    PathFindingGrid* grid = world.GetPathFinding()->GetGrid(0);
    EXPECT_TRUE(PathFindingGrid::IsJumpable(grid->Tile(2, 1)));
    EXPECT_FALSE(PathFindingGrid::IsJumpable(grid->Tile(4, 1)));

    Soldier s(&world, vec3(250, 0, 150));
    EXPECT_TRUE(zone->CanInteract(&s)) << "no target, following nothing";
    Soldier goal(&world, vec3(800, 0, 0));
    s.SetTarget(&goal);
    // The floor places are written by hand, and only their height changes between the two checks:
    // a goal at the same height is refused, one 300 lower is accepted.
    goal.m_floor.m_position = vec3(800, 0, 0);
    s.m_floor.m_position = vec3(250, 0, 150);
    EXPECT_FALSE(zone->CanInteract(&s));
    goal.m_floor.m_position = vec3(800, -300, 0);
    EXPECT_TRUE(zone->CanInteract(&s));
    // A character whose target is the zone itself may use it, and a plain object that is no
    // character may not, even without a target.
    s.SetTarget(zone);
    EXPECT_TRUE(zone->CanInteract(&s));
    GameObject crate(0, nullptr, &world);
    EXPECT_FALSE(zone->CanInteract(&crate));
}

TEST_F(Cover, ASpawnPointSendsItsCharactersToACoverZoneWithRoom)
{
    std::srand(3);
    // A length of 100 gives one spot, and the occupant takes it.
    CoverZone* full = Plain({}, vec3(0, 0, 0), vec3(100, 100, 100));
    Soldier occupant(&world, vec3(0, 0, 0));
    ASSERT_TRUE(full->TakeCoverSpot(&occupant, false));
    Structs::CoverZone r;
    CoverZone* free = Plain(r, vec3(1000, 0, 0), vec3(100, 100, 100));
    auto* point = new SpawnPoint(GameObject::kTypeSpawnPoint, nullptr, &world);
    auto record = std::make_unique<Structs::SpawnPoint>();
    record->name = "point";
    record->maxObjects = 2;
    record->metatypes = {77};
    point->Load(std::move(record));
    GameObject* zones[] = {full, free};
    // The point gets the zones as targets before Initialize and lists both, the full one too. Room
    // matters only when a character is sent.
    point->CopyTargetList(zones, 2);
    manager.Add(point, false);
    point->Initialize();
    ASSERT_EQ(point->GetCoverZones().size(), 2u);
    // The free zone has one spot, yet both soldiers are sent there: being sent reserves nothing,
    // so the second still finds room.
    for (int i = 0; i < 2; ++i) {
        auto* soldier = new Soldier(&world, vec3(0, 0, 0));
        manager.Add(soldier, false);
        soldier->m_status |= GameObject::UNSPAWNED;
        point->IncSpawnedObjects(soldier);
        // The zone is the one to make for; no spot is held in it yet.
        EXPECT_EQ(soldier->m_forced, free);
        EXPECT_EQ(soldier->GetCoverZone(), nullptr);
    }
}

} // namespace
