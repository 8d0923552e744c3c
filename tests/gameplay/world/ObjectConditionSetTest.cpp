// The object's answers to its state machine's condition leaves: the table holds exactly its ids,
// ids outside it answer 0, absent objects give each condition's own answer, and the conditions
// the object answers itself give their values, one row per id.
#include "StagedCharacter.h"

#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/GameObjectState.h"
#include "World/Objects/ObjectConditionSet.h"
#include "World/World.h"
#include "World/WorldMatchRole.h"
#include "World/Zones/SpawnPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using G = GameObject;

// Keep this list ascending: TheTableHoldsExactlyItsIds looks ids up in it with a binary search,
// which gives wrong answers on unsorted data. AbsentObjectsGiveEachConditionsOwnAnswer walks the
// same list, so a new id also gets asked on a bare object there and needs its answer in that test
// if it isn't 0.
std::vector<int> const kIds = {-1,  11,  20,  21,  22,  23,  24,  26,  27,  28,  29,  30,  32,  33,  34,  35,  36,
                               37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,
                               54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  105, 106,
                               107, 117, 136, 137, 138, 205, 206, 207, 209, 210, 211, 212, 213, 232, 233, 238, 239,
                               240, 263, 264, 265, 266, 281, 282, 283, 284, 285, 286, 287, 288, 289, 314, 316, 324,
                               325, 326, 327, 328, 331, 333, 372, 373, 374, 375, 379, 380, 381, 382, 383, 384, 385,
                               386, 387, 388, 389, 390, 391};

// A match whose answers the test sets.
struct ScriptedMatch : WorldMatchRole {
    bool IsMatchHost() const override { return host; }
    bool HasPeers() const override { return true; }
    int GetGameMode() const override { return 0; }
    void IncHit(GameObject*, GameObject*, float) override {}
    bool IsOnlineMatch() const override { return online; }
    bool PlayerMaySpawn() const override { return maySpawn; }
    // The configured zone gets zoneTeam and another zone gets -1, so a row has to set conquestZone
    // to the object it asks before a team answer can reach it.
    int ConquestZoneTeam(GameObject const* zone) const override { return zone == conquestZone ? zoneTeam : -1; }
    // Teams run from -1 to 1 and are stored one place up: team -1 is flags[0], team 0 is flags[1],
    // team 1 is flags[2]. A team outside that range has no flag and gives null instead of reading
    // past the array.
    GameObject* GetFlag(int team) const override { return team >= -1 && team <= 1 ? flags[team + 1] : nullptr; }
    GameObject* GetPickableBomb() const override { return bomb; }
    // The defaults describe an offline match on the host where the player may spawn, so a row
    // changes just the answer it is about.
    bool host = true, online = false, maySpawn = true;
    GameObject const* conquestZone = nullptr;
    int zoneTeam = -1;
    GameObject* flags[3] = {};
    GameObject* bomb = nullptr;
};

// Puts a world, its manager and a scripted match around the object that is asked. The match is not
// connected at first; a row that needs it calls SetMatchRole, and without that call the world
// answers as outside a match.
struct Conditions : ::testing::Test {
    // Makes a plain object of type 0 and registers it with the manager. The returned pointer is
    // for arranging the row and should not be used after manager.Clear().
    G* Add(char const* name)
    {
        auto* o = new G(0, nullptr, &world);
        o->m_name = name;
        manager.Add(o, false);
        return o;
    }
    // Asks through the object and not through the table, so ids the table lacks are covered too.
    // The same state is passed for each question, which matters for -1, whose answer depends on
    // the state's instruction.
    int Ask(G& o, int id) { return o.SA_CheckCondition(state, id); }
    // Sets m_alive directly, so a group can be living or gone without spawning members.
    SpawnGroup* AddGroup(bool alive)
    {
        auto* group = new SpawnGroup(G::kTypeSpawnGroup, nullptr, &world);
        group->m_alive = alive;
        manager.Add(group, false);
        return group;
    }

    // Members are built in the order they are declared: world needs scene, manager comes from
    // world, and state is made from record. Reordering them would hand a constructor something not
    // yet built.
    WorldScene scene;
    World world{scene};
    GameObjectManager& manager = world.CreateGameObjectManager();
    ScriptedMatch match;
    Structs::GameObjectState record;
    GameObjectState state{record};
};

TEST_F(Conditions, TheTableHoldsExactlyItsIds)
{
    // The sweep starts below the lowest id, -1, and ends above the highest, 391, so an extra entry
    // at either end or in a gap shows up as well as a missing one.
    for (int id = -3; id <= 400; ++id)
        EXPECT_EQ(ObjectConditionSet::Find(id) != nullptr, std::binary_search(kIds.begin(), kIds.end(), id)) << id;
    // An object without a world is enough here, since an unknown id has to answer 0 before
    // anything is looked up. The ids cover both sides of the range, gaps such as 25 and 31, and
    // one far outside the sweep.
    G self(0, nullptr, nullptr);
    for (int id : {-2, 0, 10, 25, 31, 69, 392, 5000})
        EXPECT_EQ(Ask(self, id), 0) << id;
}

TEST_F(Conditions, AbsentObjectsGiveEachConditionsOwnAnswer)
{
    // With no world, target, instigator or player, this asks each condition to cope with
    // everything missing at once. A condition that follows a pointer unchecked would crash here.
    G bare(0, nullptr, nullptr);
    for (int id : kIds) {
        // Some conditions hold when nothing is there: 68 is 1 because no match says otherwise, and
        // 266 is 1 because no quick time event is active. Three ids answer -1 and the rest 0.
        int const expected = (id == -1 || id == 20 || id == 21 || id == 22 || id == 27 || id == 266 || id == 68 ||
                              id == 213)
                                 ? 1
                                 : (id == 314 || id == 316 || id == 333) ? -1 : 0;
        EXPECT_EQ(Ask(bare, id), expected) << id;
    }
}

// One question: arrange receives the fixture and the freshly added object, prepares both, and then
// the object is asked id.
struct Value {
    int id;
    std::function<void(Conditions&, G&)> arrange;
    int expected;
};

TEST_F(Conditions, ValuesTheObjectAnswersItself)
{
    // An id may have several rows, one per outcome. Distances are flat and cut to whole numbers:
    // for 238 the offsets 30 and 40 give 50 despite heights of 900 and -5, 3.9 gives 3 for 239,
    // and a target straight overhead gives 0 for 240. In 387 to 389 the triggerer is made the
    // flag's owner; flags[1] is team 0's flag, which 387 accepts and 388 does not, while 389 takes
    // flags[0], the flag of team -1.
    std::vector<Value> const values = {
        {11, [](Conditions&, G& s) { s.m_scriptValue = 42; }, 42},
        {22, [](Conditions&, G& s) { s.m_warpElapsed = 10; }, 0},
        {23, [](Conditions& c, G&) { c.world.SetPlayer(c.Add("p")); }, 1},
        {26, [](Conditions& c, G& s) { s.m_target = c.Add("t"); s.m_target->m_currentAnim = 3; }, 1},
        {28, [](Conditions&, G& s) { s.m_flags = G::ACTIVE; }, 1},
        {29, [](Conditions& c, G& s) { s.m_target = c.AddGroup(false); }, 1},
        {29, [](Conditions& c, G& s) { s.m_target = c.AddGroup(true); }, 0},
        {29, [](Conditions& c, G& s) { s.m_target = c.Add("t"); }, 0},  // neither group nor character
        {30, [](Conditions& c, G& s) { s.m_instigator = c.Add("i"); }, 0},
        {42, [](Conditions& c, G& s) { s.m_target = c.AddGroup(false); }, 0},  // its own group, not the target's
        {43, [](Conditions&, G&) {}, 0},
        {45, [](Conditions&, G& s) { s.m_triggers = 0x100; }, 1},
        {46, [](Conditions&, G& s) { s.m_triggers = 2; }, 0},
        {47, [](Conditions&, G& s) { s.m_triggers = 2; }, 1},
        {61, [](Conditions&, G& s) { s.m_triggers = 1u << 15; }, 1},
        {62, [](Conditions& c, G&) { c.world.SetCutsceneId(5); }, 5},
        {63, [](Conditions& c, G&) { c.world.SetMultiplayer(true); }, 1},
        {66, [](Conditions&, G& s) { s.m_baseAnim = "idle"; }, 1},
        {67, [](Conditions& c, G& s) { G* l[3] = {c.Add("a"), c.Add("b"), c.Add("c")}; s.CopyTargetList(l, 3); }, 3},
        {117, [](Conditions& c, G& s) { s.m_target = c.Add("t"); }, 1},
        {232, [](Conditions& c, G& s) { s.m_user = c.Add("u"); s.m_user->m_type = 8; }, 1},
        {233, [](Conditions& c, G& s) { c.world.SetPlayer(s.m_user = c.Add("p")); }, 1},
        {238, [](Conditions& c, G& s) { c.world.SetPlayer(c.Add("p")); c.world.GetPlayer()->m_position = G::vec3(30, 900, 40); s.m_position = G::vec3(0, -5, 0); }, 50},
        {239, [](Conditions& c, G& s) { c.world.SetPlayer(c.Add("p")); s.m_target = c.Add("t"); s.m_target->m_position = G::vec3(3.9f, 0, 0); }, 3},
        {240, [](Conditions& c, G& s) { s.m_target = c.Add("t"); s.m_target->m_position = G::vec3(0, 100, 0); }, 0},
        {263, [](Conditions& c, G&) { c.world.SetQteResult(1); }, 1},
        {265, [](Conditions& c, G&) { c.world.SetQteResult(0); }, 1},
        {266, [](Conditions& c, G&) { c.world.SetQteActive(true); }, 0},
        {287, [](Conditions& c, G& s) { s.m_target = c.Add("t"); s.m_target->m_publicValue = 17; }, 17},
        {324, [](Conditions& c, G&) { c.world.SetMissionFailed(true); }, 1},
        {372, [](Conditions& c, G& s) { s.m_target = c.Add("t"); s.m_target->m_flags = G::ACTIVE; }, 1},
        {373, [](Conditions& c, G& s) { s.m_target = c.Add("t"); s.m_target->m_status |= G::UNSPAWNED; }, 1},
        {374, [](Conditions& c, G& s) { s.m_instigator = c.Add("i"); s.m_instigator->m_status |= G::UNSPAWNED; }, 1},
        {386, [](Conditions& c, G& s) { s.m_owner = c.Add("o"); }, 1},
        // What the match answers (its teams, flags and bomb are shown on two devices).
        {64, [](Conditions& c, G&) { c.world.SetMatchRole(&c.match); c.match.online = true; }, 1},
        {64, [](Conditions& c, G&) { c.world.SetMatchRole(&c.match); }, 0},
        {65, [](Conditions& c, G&) { c.world.SetPlayer(c.Add("p")); }, 1},
        {65, [](Conditions& c, G&) { c.world.SetPlayer(c.Add("p")); c.world.SetMatchRole(&c.match); c.match.maySpawn = false; }, 0},
        {68, [](Conditions& c, G&) { c.world.SetMatchRole(&c.match); c.match.host = false; }, 0},
        {68, [](Conditions& c, G&) { c.world.SetMatchRole(&c.match); }, 1},
        {381, [](Conditions& c, G& s) { s.m_metatype = 98; c.world.SetMatchRole(&c.match); c.match.conquestZone = &s; }, 1},
        {381, [](Conditions&, G& s) { s.m_metatype = 98; }, 0},  // outside a match
        {382, [](Conditions& c, G& s) { s.m_metatype = 98; c.world.SetMatchRole(&c.match); c.match.conquestZone = &s; c.match.zoneTeam = 0; }, 1},
        {382, [](Conditions& c, G& s) { s.m_metatype = 98; c.world.SetMatchRole(&c.match); c.match.conquestZone = &s; c.match.zoneTeam = 1; }, 0},
        {383, [](Conditions& c, G& s) { s.m_metatype = 98; c.world.SetMatchRole(&c.match); c.match.conquestZone = &s; c.match.zoneTeam = 1; }, 1},
        {382, [](Conditions& c, G&) { c.world.SetMatchRole(&c.match); }, 0},  // neither player nor zone
        {387, [](Conditions& c, G& s) { c.world.SetMatchRole(&c.match); c.match.flags[1] = c.Add("f"); s.m_triggerer = c.match.flags[1]->m_owner = c.Add("t"); }, 1},
        {388, [](Conditions& c, G& s) { c.world.SetMatchRole(&c.match); c.match.flags[1] = c.Add("f"); s.m_triggerer = c.match.flags[1]->m_owner = c.Add("t"); }, 0},
        {389, [](Conditions& c, G& s) { c.world.SetMatchRole(&c.match); c.match.flags[0] = c.Add("f"); s.m_triggerer = c.match.flags[0]->m_owner = c.Add("t"); }, 1},
        {389, [](Conditions& c, G& s) { c.world.SetMatchRole(&c.match); s.m_triggerer = c.Add("t"); }, 0},  // no such flag
        {390, [](Conditions& c, G& s) { c.world.SetMatchRole(&c.match); s.m_triggerer = c.Add("t"); s.m_target = c.Add("c"); }, 0},  // no zone
    };
    for (Value const& v : values) {
        G* self = Add("self");
        v.arrange(*this, *self);
        EXPECT_EQ(Ask(*self, v.id), v.expected) << "condition " << v.id;
        // Everything a row may have changed is put back by hand, because all rows share one
        // fixture. A new row that touches other world state needs its reset added here, or it
        // leaks into the rows after it.
        manager.Clear();
        world.SetPlayer(nullptr);
        world.SetCutsceneId(0);
        // The idle value is -1, not 0: a result of 0 is an outcome of its own, which condition 265
        // answers with 1.
        world.SetQteResult(-1);
        world.SetQteActive(false);
        world.SetMissionFailed(false);
        world.SetMultiplayer(false);
        world.SetMatchRole(nullptr);
        // Assigning a fresh match restores the defaults and drops the zone, flag and bomb
        // pointers, which would otherwise still point at objects of the finished row.
        match = ScriptedMatch{};
    }
}

// Here the group is asked about itself. In the table above, 42 asked on an object that merely
// targets a dead group gives 0, while 29 looks at the target.
TEST_F(Conditions, AGroupIsGoneOnceItsLastMemberWent)
{
    SpawnGroup* group = AddGroup(true);
    EXPECT_EQ(Ask(*group, 42), 0);
    group->m_alive = false;
    EXPECT_EQ(Ask(*group, 42), 1);
}

// Asking 264 changes the world: a success is answered once and the result goes back to -1. Asking
// it twice in one update therefore gives two different answers.
TEST_F(Conditions, QuickTimeSuccessIsSeenOnce)
{
    G* self = Add("self");
    world.SetQteResult(1);
    EXPECT_EQ(Ask(*self, 264), 1);
    EXPECT_EQ(Ask(*self, 264), 0);
    EXPECT_EQ(world.GetQteResult(), -1);
}

TEST_F(Conditions, StateDoneWaitsForTheWarpOfAWarpState)
{
    G* self = Add("self");
    // The record is changed after the state was built from it, so the answer has to come from the
    // record's current instruction. 197 is a warp: an elapsed time of 0 means it is still running,
    // and -1 that none is.
    record.instruction = 197;
    self->m_warpElapsed = 0;
    EXPECT_EQ(Ask(*self, -1), 0);
    self->m_warpElapsed = -1;
    EXPECT_EQ(Ask(*self, -1), 1);
    // The elapsed time is 0 again, as in the first question, but 54 is no warp instruction, so it
    // is ignored.
    record.instruction = 54;
    self->m_warpElapsed = 0;
    EXPECT_EQ(Ask(*self, -1), 1) << "any other state without animation is done at once";
}

TEST_F(Conditions, AnActionSeenOnACharacterEndsThere)
{
    struct Case {
        int id;
        bool onPlayer;  // else the target
        int action;     // -1 none; 9 to 12 generic, 13 to 15 picking a weapon
        int expected;
    };
    Case const cases[] = {
        {281, false, 13, 1}, {282, false, 13, 0}, {283, false, 15, 1}, {281, false, -1, 0},
        {284, false, 12, 1}, {284, false, 13, 0}, {285, false, 9, 1},  {286, false, 9, 0},
        {286, false, 10, 1}, {288, true, 11, 1},  {288, true, 14, 0},
    };
    // Each case is asked from both sides: first with the character where the condition looks, then
    // with the same character and action where it doesn't.
    for (Case const& c : cases) {
        G* self = Add("self");
        auto* character = new gametest::Staged(&world);
        manager.Add(character, false);
        character->action = c.action;
        if (c.onPlayer)
            world.SetPlayer(character);
        else
            self->m_target = character;
        EXPECT_EQ(Ask(*self, c.id), c.expected) << "condition " << c.id << " action " << c.action;
        // A match must end the action exactly once. A mismatch must leave it alone, so that the
        // condition it belongs to can still see it.
        std::vector<std::string> const ended = c.expected ? std::vector<std::string>{"end action"} : std::vector<std::string>{};
        EXPECT_EQ(character->calls, ended) << "condition " << c.id << " action " << c.action;
        EXPECT_EQ(Ask(*self, c.id), 0) << "an ended action is not seen again";
        // The same action on the other side is not asked about.
        character->action = c.action;
        // Cleared so that the check for no calls below covers the second half alone; the first
        // half may have recorded an ended action.
        character->calls.clear();
        if (c.onPlayer) {
            world.SetPlayer(nullptr);
            self->m_target = character;
        } else {
            self->m_target = nullptr;
            world.SetPlayer(character);
        }
        EXPECT_EQ(Ask(*self, c.id), 0) << "condition " << c.id << " asks the other side";
        EXPECT_TRUE(character->calls.empty());
        manager.Clear();
        world.SetPlayer(nullptr);
    }
}

TEST_F(Conditions, TheInstigatorsSkillIsTheOneTheObjectStandsFor)
{
    struct Case {
        int metatype;
        int expected;  // the test character's level in skill s is 10 + s (0 for skill 0)
    };
    Case const cases[] = {{87, 11}, {96, 0}, {1565, 12}, {234, 13}, {88, 0}};
    // Each metatype is asked three times: without an instigator, with a character, and with the
    // same instigator no longer typed as one. An expected 11 reads as skill 1, because the test
    // character's level is 10 + 1.
    for (Case const& c : cases) {
        G* self = Add("self");
        self->m_metatype = c.metatype;
        EXPECT_EQ(Ask(*self, 391), 0) << "no instigator";
        auto* instigator = new gametest::Staged(&world);
        manager.Add(instigator, false);
        self->m_instigator = instigator;
        EXPECT_EQ(Ask(*self, 391), c.expected) << c.metatype;
        // Just the type field changes and the object stays a Staged, so this shows that the
        // condition goes by m_type and not by the C++ class.
        instigator->m_type = G::kTypeObject;
        EXPECT_EQ(Ask(*self, 391), 0) << "an instigator that is no character";
        manager.Clear();
    }
}

// The requirements are added one at a time, a player, then its rail, then something the rail is
// attached to, and the answer turns to 1 at the last.
TEST_F(Conditions, RailModeIsThePlayerRidingItsAttachedRail)
{
    G* self = Add("self");
    EXPECT_EQ(Ask(*self, 207), 0) << "no player";
    auto* player = new gametest::Staged(&world);
    manager.Add(player, false);
    world.SetPlayer(player);
    EXPECT_EQ(Ask(*self, 207), 0) << "no rail";
    G* rail = Add("rail");
    G* train = Add("train");
    player->rail = rail;
    EXPECT_EQ(Ask(*self, 207), 0) << "a rail attached to nothing";
    // Asserted because the checks that follow mean nothing if the rail could not be attached.
    ASSERT_TRUE(rail->AttachToObject(train, 0));
    EXPECT_EQ(Ask(*self, 207), 1);
    // The player still has its rail, so the answer falls back to 0 through the attachment alone;
    // it is read anew at each question.
    rail->Detach();
    EXPECT_EQ(Ask(*self, 207), 0);
    world.SetPlayer(nullptr);
}

} // namespace
