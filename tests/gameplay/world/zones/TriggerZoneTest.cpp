// Trigger zones: which bits entering and leaving objects raise (counted, fixed, all inside), who
// else is triggered, strict box faces, flat zones across floors, turned zones, tile snapping and
// extra boxes.
#include "World/Objects/GameObjectManager.h"
#include "World/Zones/TriggerZone.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using vec3 = GameObject::vec3;
using box3 = GameObject::box3;

// The settings a test can change on a zone's record, copied across by AddZone. The defaults give a
// zone that tests objects whose names start with "guard", has no trigger list and no fixed index,
// and takes its extents from the record's scale because width, depth and height are -1.
struct ZoneSetup {
    std::vector<std::string> filters{"guard"};
    std::vector<std::string> triggers;
    int triggerIndex = -1;
    bool allInside = false;
    bool propagate = true;
    bool triggerEntering = false;
    bool flat = false;
    bool snap = false;
    int width = -1, depth = -1, height = -1;
    int yaw = 0;
    int x = 0, z = 0;  // where the record places it
};

// Each test gets a world of its own and plays the engine's part by hand: add objects and a zone,
// call Start, move objects by writing m_position, call Update, then read the bits. Objects are
// allocated here and handed to the manager; no test deletes one.
struct Zones : ::testing::Test {
    GameObject* Add(char const* name, vec3 position)
    {
        auto* o = new GameObject(0, nullptr, &world);
        auto r = std::make_unique<Structs::GameObjectBasic>();
        r->name = name;
        o->Load(std::move(r));
        // Written after Load, so the test's position stands whatever Load took from the record.
        o->m_position = position;
        manager.Add(o, false);
        return o;
    }
    // A zone at the origin, 200 units on each side unless sized.
    TriggerZone* AddZone(ZoneSetup const& setup)
    {
        auto* zone = new TriggerZone(GameObject::kTypeTriggerZone, nullptr, &world);
        auto r = std::make_unique<Structs::TriggerZone>();
        r->type = GameObject::kTypeTriggerZone;
        r->name = "zone";
        r->scaleX = r->scaleY = r->scaleZ = 200;
        r->filters.assign(setup.filters.begin(), setup.filters.end());
        r->triggers.assign(setup.triggers.begin(), setup.triggers.end());
        r->triggerIndex = setup.triggerIndex;
        r->allInside = setup.allInside;
        r->propagate = setup.propagate;
        r->triggerEntering = setup.triggerEntering;
        r->flat = setup.flat;
        r->snapToTiles = setup.snap;
        r->sizeWidth = setup.width;
        r->sizeDepth = setup.depth;
        r->sizeHeight = setup.height;
        r->rotY = setup.yaw;
        r->posX = setup.x;
        r->posZ = setup.z;
        zone->Load(std::move(r));
        manager.Add(zone, false);
        return zone;
    }
    // Call this after adding the objects the zone should know: initialisation builds the tested
    // set and the trigger list from what the manager holds then. An object added later has to be
    // announced with OnObjectCreated.
    void Start(TriggerZone* zone)
    {
        zone->Initialize();
        zone->m_flags |= GameObject::ACTIVE;
    }
    // The bits raised on o since the last look.
    static std::vector<int> Raised(GameObject* o)
    {
        std::vector<int> bits;
        // Asking for a bit also consumes it, so a second look with no update between finds
        // nothing. Bits come out in ascending order, and expected lists must be written that way.
        for (int b = 0; b < 32; ++b)
            if (o->Triggered(b))
                bits.push_back(b);
        return bits;
    }

    // The order of these three matters: the world is built on the scene, and the manager reference
    // comes from the world.
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
};

using BitList = std::vector<int>;
// The centre of a default zone, whose faces lie 100 units away; kOutside is 400 units past the
// face on X.
vec3 const kInside(0, 0, 0);
vec3 const kOutside(500, 0, 0);

// The bit is the number inside after the change, on leaving as on entering. Here a enters (1), b
// enters (2), a leaves (1) and b is unspawned (0).
TEST_F(Zones, WithoutAnIndexTheKthObjectInsideRaisesBitK)
{
    GameObject* a = Add("guard_a", kOutside);
    GameObject* b = Add("guard_b", kOutside);
    GameObject* other = Add("crate", kInside);
    TriggerZone* zone = AddZone({});
    Start(zone);
    EXPECT_EQ(zone->GetTestedCount(), 2);
    zone->Update(16);
    EXPECT_EQ(Raised(zone), BitList{}) << "crates are not tested";
    a->m_position = kInside;
    zone->Update(16);
    EXPECT_EQ(Raised(zone), BitList{1});
    b->m_position = kInside;
    zone->Update(16);
    EXPECT_EQ(Raised(zone), BitList{2});
    EXPECT_EQ(zone->GetNumObjectsInZone(), 2);
    a->m_position = kOutside;
    zone->Update(16);
    EXPECT_EQ(Raised(zone), BitList{1});
    // WasInZone answers for the last update, not for where the object stands now.
    EXPECT_TRUE(zone->WasInZone(b));
    EXPECT_FALSE(zone->WasInZone(a));
    EXPECT_FALSE(zone->WasInZone(other));
    // An unspawned object leaves.
    b->Unspawn(false);
    // b still stands at kInside, so only its unspawning can take the count to 0.
    zone->Update(16);
    EXPECT_EQ(Raised(zone), BitList{0});
}

TEST_F(Zones, AZoneLoadedAwayFromTheOriginKeepsItsBoxWhereTheRecordPutsIt)
{
    // Its first update once took the way from the origin to the zone's place for movement and
    // moved the box as far again.
    GameObject* guard = Add("guard", vec3(1000, 0, 500));
    ZoneSetup setup;
    setup.x = 1000;
    setup.z = 500;
    TriggerZone* zone = AddZone(setup);
    Start(zone);
    zone->Update(16);
    // Nothing moves between the updates, so the box must stay put. Shifted by the zone's own place
    // it would centre on (2000, 0, 1000), and the guard would be far outside its 100 unit half
    // extent.
    zone->Update(16);
    EXPECT_EQ(zone->GetBox(0).getCenter(), vec3(1000, 0, 500));
    EXPECT_TRUE(zone->WasInZone(guard));
}

// With allInside set, bits 1 and 0 are no longer counts: 1 means the whole tested set is now
// inside, 0 that it has just stopped being so. Partial changes on either side of that raise
// nothing.
TEST_F(Zones, AnAllInsideZoneFiresWhenTheLastEntersAndTheFirstLeaves)
{
    std::vector<GameObject*> guards = {Add("guard_1", kOutside), Add("guard_2", kOutside), Add("guard_3", kOutside)};
    ZoneSetup setup;
    setup.allInside = true;
    TriggerZone* zone = AddZone(setup);
    Start(zone);
    std::vector<BitList> seen;
    for (GameObject* g : guards) {
        g->m_position = kInside;
        zone->Update(16);
        seen.push_back(Raised(zone));
    }
    for (GameObject* g : guards) {
        g->m_position = kOutside;
        zone->Update(16);
        seen.push_back(Raised(zone));
    }
    EXPECT_EQ(seen, (std::vector<BitList>{{}, {}, {1}, {0}, {}, {}}));
}

TEST_F(Zones, AFixedIndexIsRaisedOnTheZoneItsListAndTheEnteringObject)
{
    GameObject* guard = Add("guard", kOutside);
    GameObject* door = Add("door_1", kOutside);
    GameObject* lamp = Add("LAMP", kOutside);
    GameObject* gone = Add("door_2", kOutside);
    gone->Unspawn(false);
    ZoneSetup setup;
    setup.triggers = {"door", "lamp"};
    setup.triggerIndex = 7;
    setup.triggerEntering = true;
    TriggerZone* zone = AddZone(setup);
    Start(zone);
    // door_1, LAMP, door_2 and the zone. Names match by prefix without regard to case, and an
    // unspawned object keeps its place in the list, though it gets no bit below.
    ASSERT_EQ(zone->GetTriggerList().size(), 4u);
    EXPECT_EQ(zone->GetTriggerList().back(), zone);
    guard->m_position = kInside;
    zone->Update(16);
    EXPECT_EQ(Raised(zone), BitList{7});
    EXPECT_EQ(Raised(door), BitList{7});
    EXPECT_EQ(Raised(lamp), BitList{7});
    EXPECT_EQ(Raised(gone), BitList{});
    // The guard is not on the list; triggerEntering is what passes the bit to it.
    EXPECT_EQ(Raised(guard), BitList{7});
    // A script raises bits 0-7 on the zone and its list.
    zone->ProcessScriptInstruction(129, 0);
    // The looks above consumed bit 7, so what is read here comes from the script instruction
    // alone.
    EXPECT_EQ(Raised(door), BitList{3});
    EXPECT_EQ(Raised(zone), BitList{3});
}

// The zone's list is the objects its prefixes name, in list order, then the zone itself, once:
// made at its initialisation and again as each named object is made, from none to many.
TEST_F(Zones, ATriggerListIsItsNamedObjectsInOrderThenTheZone)
{
    ZoneSetup setup;
    setup.triggers = {"door", "lamp"};
    TriggerZone* zone = AddZone(setup);
    Start(zone);
    std::vector<GameObject*> named;
    // Captures by reference, so each call builds the list from the names gathered so far.
    auto const expected = [&] {
        std::vector<GameObject*> list = named;
        list.push_back(zone);
        return list;
    };
    EXPECT_EQ(zone->GetTriggerList(), expected());
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        // The crate matches neither prefix and must not turn up in the list when the next object
        // causes it to be brought up to date.
        Add("crate", kOutside);
        // Every third object is a lamp, so lamps fall between doors and the list must follow
        // creation order rather than group by prefix. The temporary string lives until Add
        // returns, which keeps the pointer valid for the call.
        GameObject* o = Add(i % 3 == 2 ? "LAMP" : ("door_" + std::to_string(i)).c_str(), kOutside);
        named.push_back(o);
        zone->OnObjectCreated(o);
        EXPECT_EQ(zone->GetTriggerList(), expected());
    }
    // A respawn finds the same list again.
    zone->Respawn();
    EXPECT_EQ(zone->GetTriggerList(), expected());
}

// The comparison is strict on both sides: 100 and -100 are out, 99.9 is in. TestInZone reads the
// position at the call, so no update is needed between cases.
TEST_F(Zones, BoxFacesAreOutside)
{
    GameObject* g = Add("guard", vec3(100, 0, 0));
    TriggerZone* zone = AddZone({});
    Start(zone);
    struct Case {
        vec3 at;
        bool inside;
    } const cases[] = {
        {{100, 0, 0}, false}, {{99.9f, 0, 0}, true}, {{0, 100, 0}, false}, {{0, -99, 99}, true}, {{0, 0, -100}, false},
    };
    for (Case const& c : cases) {
        g->m_position = c.at;
        EXPECT_EQ(zone->TestInZone(g), c.inside) << c.at.X << " " << c.at.Y << " " << c.at.Z;
    }
}

TEST_F(Zones, AFlatZoneIgnoresHeightButNotTheFloor)
{
    GameObject* g = Add("guard", vec3(0, 5000, 0));
    ZoneSetup setup;
    setup.flat = true;
    TriggerZone* zone = AddZone(setup);
    Start(zone);
    // Fills in by hand what a floor check would leave on an object: a floor was hit, 10 units
    // away, with this floor number.
    auto standOn = [](GameObject* o, int floor) {
        o->m_floor.m_type = GameObject::CollisionResult::k_floor;
        o->m_floor.m_distance = 10.0f;
        o->m_floor.m_floor = floor;
    };
    EXPECT_TRUE(zone->TestInZone(g));
    standOn(g, 1);
    // Height 5000 was no obstacle above, but a guard on floor 1 is not in a flat zone that has no
    // such floor. Once both stand on floor 1 it is inside again.
    EXPECT_FALSE(zone->TestInZone(g));
    standOn(zone, 1);
    EXPECT_TRUE(zone->TestInZone(g));
    // A plainSetup zone measures from the floor, 10 units up.
    ZoneSetup plainSetup;
    TriggerZone* low = AddZone(plainSetup);
    Start(low);
    // The height used is the floor's plus the distance of 10, not the guard's own 5000: -50 gives
    // -40, within 100 of the centre, while 95 gives 105, past the top face. The guard's floor
    // number does not matter to this zone.
    g->m_floor.m_position = vec3(0, -50, 0);
    EXPECT_TRUE(low->TestInZone(g));
    g->m_floor.m_position = vec3(0, 95, 0);
    EXPECT_FALSE(low->TestInZone(g));
}

TEST_F(Zones, ATurnedZoneSwapsItsHalfExtents)
{
    ZoneSetup setup;
    setup.width = 200;
    setup.depth = 400;
    setup.height = 60;
    setup.yaw = 90;
    TriggerZone* zone = AddZone(setup);
    Start(zone);
    box3 const& box = zone->GetBox(0);
    // Unturned, the half extents would be 100 on X and 200 on Z; a quarter turn swaps them and
    // leaves the half height at 30. The tolerance allows for rounding in the turn.
    EXPECT_NEAR(box.MaxEdge.X, 200.0f, 1e-3f);
    EXPECT_NEAR(box.MaxEdge.Z, 100.0f, 1e-3f);
    EXPECT_NEAR(box.MinEdge.Z, -100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(box.MaxEdge.Y, 30.0f);
    // Moving the zone moves its boxes.
    zone->m_position = vec3(10, 0, 0);
    zone->Update(16);
    // The half extent of 200 plus the move of 10.
    EXPECT_NEAR(zone->GetBox(0).MaxEdge.X, 210.0f, 1e-3f);
}

// Edges go out to multiples of 100 on X and Z, then one unit back in: 130 to 100 to 101, -130 to
// -200 to -199, 250 to 300 to 299, -50 to 0 to -1. Y is left alone.
TEST(TriggerZoneTiles, FillTileWidensToWholeTilesAndStepsOneUnitIn)
{
    box3 box(vec3(130, 5, -130), vec3(250, 9, -50));
    TriggerZone::FillTile(box);
    EXPECT_EQ(box.MinEdge, vec3(101, 5, -199));
    EXPECT_EQ(box.MaxEdge, vec3(299, 9, -1));
    box3 exact(vec3(0, 0, 0), vec3(200, 0, 200));
    TriggerZone::FillTile(exact);
    // An upper edge already on a multiple moves on to the next one: 200 goes to 300, then 299.
    EXPECT_EQ(exact.MaxEdge.X, 299.0f);
}

TEST(TriggerZoneTiles, FillTileGivesTheLibraryRemaindersEdgesToTheBit)
{
    // The edges as the library's remainder makes them, each edge on both sides of the box.
    auto const down = [](float v) {
        // fmod keeps the sign of its first argument, hence the two branches: for -130 the
        // remainder is -30, and taking off -30 + 100 = 70 gives -200.
        float const r = std::fmod(v, 100.0f);
        return (r >= 0.0f ? v - r : v - (r + 100.0f)) + 1.0f;
    };
    auto const up = [](float v) {
        float const r = std::fmod(v, 100.0f);
        return (r >= 0.0f ? v + (100.0f - r) : v - r) - 1.0f;
    };
    // Besides plain values these cover both zeros, values just short of a multiple, the area
    // around 2^24 where a float stops holding every whole number, and the limits of a 32-bit
    // integer with one value well past them.
    float const values[] = {0.0f,     -0.0f,     130.0f,     -130.0f,   200.0f,    -200.0f,     99.0f,
                            -1.0f,    250.5f,    -50.25f,    99.999f,   -0.001f,   16777215.0f, -16777215.0f,
                            16777216.0f, -16777216.0f, 3.0e7f, -3.0e7f, 2147483520.0f, -2147483648.0f, 1.0e10f};
    for (float v : values) {
        for (float w : {v, -v}) {
            // A box of no size puts the same value through both the lower and the upper rounding;
            // Z carries the opposite sign.
            box3 box(vec3(w, 0, -w), vec3(w, 0, -w));
            TriggerZone::FillTile(box);
            // Compared as bits because float equality would let 0.0 and -0.0 pass as the same.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(box.MinEdge.X), std::bit_cast<std::uint32_t>(down(w))) << w;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(box.MinEdge.Z), std::bit_cast<std::uint32_t>(down(-w))) << w;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(box.MaxEdge.X), std::bit_cast<std::uint32_t>(up(w))) << w;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(box.MaxEdge.Z), std::bit_cast<std::uint32_t>(up(-w))) << w;
        }
    }
}

TEST_F(Zones, ExtraBoxesCountAndTheEleventhIsRefused)
{
    GameObject* g = Add("guard", vec3(1000, 0, 0));
    TriggerZone* zone = AddZone({});
    Start(zone);
    EXPECT_FALSE(zone->TestInZone(g));
    EXPECT_TRUE(zone->AddZone(box3(vec3(900, -10, -10), vec3(1100, 10, 10)), false));
    // Being in one box is enough: the guard at 1000 is outside the zone's own box but within 900
    // to 1100.
    EXPECT_TRUE(zone->TestInZone(g));
    // Starts at 2 for the zone's own box and the one just added, so the loop fills the last free
    // place and the next call must fail without changing the count.
    for (int i = 2; i < TriggerZone::kMaxBoxes; ++i)
        EXPECT_TRUE(zone->AddZone(box3(vec3(0, 0, 0), vec3(1, 1, 1)), true));
    EXPECT_FALSE(zone->AddZone(box3(vec3(0, 0, 0), vec3(1, 1, 1)), false));
    EXPECT_EQ(zone->GetBoxCount(), TriggerZone::kMaxBoxes);
}

TEST_F(Zones, WithoutFiltersEveryObjectIsTestedAndUnspawnedOnesNeverEnter)
{
    GameObject* a = Add("anything", kInside);
    GameObject* b = Add("else", kInside);
    b->Unspawn(false);
    ZoneSetup setup;
    setup.filters = {};
    TriggerZone* zone = AddZone(setup);
    Start(zone);
    // a, b and the zone itself; being unspawned keeps b from entering, not from being tested.
    EXPECT_EQ(zone->GetTestedCount(), 3);
    zone->Update(16);
    EXPECT_TRUE(zone->WasInZone(a));
    EXPECT_FALSE(zone->WasInZone(b));
    // Respawned, the zone forgets who was inside: they enter again (the zone, standing in its
    // own box, is one of every object).
    EXPECT_TRUE(zone->WasInZone(zone));
    // Drops the bits of the first update so that the last check sees only what follows the
    // respawn.
    Raised(zone);
    zone->Respawn();
    zone->m_flags |= GameObject::ACTIVE;
    zone->Update(16);
    // a and the zone enter in the same update, and each entry raises its own count, so both bits
    // show.
    EXPECT_EQ(Raised(zone), (BitList{1, 2}));
}

TEST_F(Zones, AnObjectMadeLaterJoinsTheTestedSetAndThoseInsideStayInside)
{
    // Which of six guards stand inside before a seventh is made inside; each case has guards and
    // a zone of its own.
    std::vector<std::vector<bool>> const cases = {
        {false, false, false, false, false, false},
        {true, false, true, true, false, false},
        {true, true, true, true, true, true},
        {false, false, false, false, false, true},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<bool> const& inside = cases[c];
        // Guards of earlier cases stay in the manager, so each case needs a prefix that theirs do
        // not match.
        std::string const prefix = "case" + std::to_string(c) + "_";
        std::vector<GameObject*> guards;
        int count = 0;
        for (std::size_t i = 0; i < inside.size(); ++i) {
            guards.push_back(Add((prefix + std::to_string(i)).c_str(), inside[i] ? kInside : kOutside));
            count += inside[i] ? 1 : 0;
        }
        ZoneSetup setup;
        setup.filters = {prefix};
        TriggerZone* zone = AddZone(setup);
        Start(zone);
        // Settles who is inside before the late guard exists; the bits this raises are then thrown
        // away.
        zone->Update(16);
        Raised(zone);
        zone->ClearTriggers();
        GameObject* late = Add((prefix + "late").c_str(), kInside);
        zone->OnObjectCreated(late);
        EXPECT_EQ(zone->GetTestedCount(), static_cast<int>(inside.size()) + 1) << "case " << c;
        for (std::size_t i = 0; i < inside.size(); ++i)
            EXPECT_EQ(zone->WasInZone(guards[i]), inside[i]) << "case " << c << ", guard " << i;
        // Joining the tested set is not entering: that waits for the next update, even for an
        // object made inside.
        EXPECT_FALSE(zone->WasInZone(late)) << "case " << c;
        // Only the new one enters: the count of those inside goes up by one.
        zone->Update(16);
        // In the second case three were inside, so only bit 4 may show. Had the zone forgotten
        // them, they would enter again and raise 1, 2 and 3 as well.
        EXPECT_EQ(Raised(zone), BitList{count + 1}) << "case " << c;
        EXPECT_EQ(zone->GetNumObjectsInZone(), count + 1) << "case " << c;
    }
}

// Objects made while the level loads, before the zone is initialised (a pool stage's), are
// tested from its initialisation on as those loaded before it are, with a filter or without; the
// zone makes its lists then, not at each creation.
TEST_F(Zones, ObjectsMadeBeforeTheZoneIsInitialisedAreTestedFromItsInitialisation)
{
    std::vector<std::vector<std::string>> const filters = {{}, {"guard"}};
    for (std::size_t c = 0; c < filters.size(); ++c) {
        ZoneSetup setup;
        setup.filters = filters[c];
        TriggerZone* zone = AddZone(setup);
        std::vector<GameObject*> made;
        for (char const* name : {"guard_a", "crate", "guard_b"}) {
            made.push_back(Add(name, kInside));
            zone->OnObjectCreated(made.back());
        }
        // Creations announced before initialisation leave the tested set empty.
        EXPECT_EQ(zone->GetTestedCount(), 0) << "case " << c;
        Start(zone);
        // Counted from the manager's list because the second round still holds the first round's
        // objects. The first round lists 4, the zone included; the second lists 5 guards, two of
        // its own and three left over.
        int listed = 0;
        for (GameObject* o = manager.Head(); o; o = o->m_next)
            listed += filters[c].empty() || o->m_name.rfind("guard", 0) == 0 ? 1 : 0;
        EXPECT_EQ(zone->GetTestedCount(), listed) << "case " << c;
        zone->Update(16);
        EXPECT_TRUE(zone->WasInZone(made[0])) << "case " << c;
        // The crate is inside in both rounds but is tested only when there is no filter.
        EXPECT_EQ(zone->WasInZone(made[1]), filters[c].empty()) << "case " << c;
        EXPECT_TRUE(zone->WasInZone(made[2])) << "case " << c;
        // Initialised, the zone takes a creation in at once.
        GameObject* late = Add("guard_late", kInside);
        zone->OnObjectCreated(late);
        EXPECT_EQ(zone->GetTestedCount(), listed + 1) << "case " << c;
        zone->Update(16);
        EXPECT_TRUE(zone->WasInZone(late)) << "case " << c;
    }
}

} // namespace
