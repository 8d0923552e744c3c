// Level object records read back what the writer wrote, consuming exactly the record, for every
// type; damaged and short records are refused without reading past them.
#include "LevelFolder.h"

#include "World/LevelData/LevelDataReader.h"
#include "World/LevelData/LevelObjectRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

namespace gd = vntools::gamedata;
using gametest::BytesStream;

// Builds level object records with known values, turns them into bytes with the level writer and
// checks what the reader makes of them. The same bytes go through a reader over memory and a
// reader over a stream, and the two must agree on whole, cut and damaged records alike. One group
// of helpers compares a record with the values the writer was given, another compares two records
// with each other. The later tests call the reader directly for counts, texts, fixed point numbers
// and int lists.
gd::ObjectRecord Sample(int type)
{
    gd::ObjectRecord r;
    gd::ObjectHead& h = r.head;
    h.type = type;
    // The type code goes into the metatype, the name and the seed, so a mix-up between types
    // shows: type 8 has metatype 4008, name "name8" and seed 800.
    h.metatype = 4000 + type;
    h.name = "name" + std::to_string(type);
    h.animPrefix = "Anim";
    h.attachNodeName = "node";
    h.stateMachineIds = {7, 8, 9};
    h.scriptValue = 11;
    h.baseAnim = "Idle";
    h.damage = 12;
    h.scriptArg = 13;
    h.flags = 0x104;
    // Both values are exact in 16.16 fixed point and in float, so ExpectHead can compare the list
    // for equality with no tolerance.
    h.lodDistances = {1.5, 250.25};
    h.targetListWraps = 1;
    h.sizeHeight = 21;
    h.sizeDepth = 22;
    h.sizeWidth = 23;
    h.meshId = 24;
    h.moduleMask = 25;
    h.collisionMeshName = "col";
    h.localObstructor = 1;
    h.posX = -100;
    h.posY = 200;
    h.posZ = 300;
    h.rotX = 10;
    h.rotY = 90;
    h.rotZ = 180;
    // Three different values, set in stored order x, z, y: a reader that swapped the last two
    // would fail on ScaleY and ScaleZ in ExpectHead.
    h.scaleX = 100;
    h.scaleZ = 200;
    h.scaleY = 300;
    h.stateMachineIdsMP = {5};
    h.targetName = "target";
    h.movementType = 2;
    h.publicValue = 77;
    // The writer adds the seed to the body ints it generates, so field 49 of type 8 is stored as
    // 849. Texts, lists and fixed point values come from the field number alone.
    r.seed = 100 * type;
    return r;
}

// Holds the literals of Sample a second time, so the two must be changed together. Type, metatype
// and name follow the type code; the other fields are the same in every sample.
void ExpectHead(Structs::GameObjectBasic const& b, int type)
{
    EXPECT_EQ(b.type, type);
    EXPECT_EQ(b.metatype, 4000 + type);
    EXPECT_EQ(b.name, "name" + std::to_string(type));
    EXPECT_EQ(b.animPrefix, "Anim");
    EXPECT_EQ(b.attachNodeName, "node");
    EXPECT_EQ(b.stateMachineIds, (std::vector<std::int32_t>{7, 8, 9}));
    EXPECT_EQ(b.scriptValue, 11);
    EXPECT_EQ(b.baseAnim, "Idle");
    EXPECT_EQ(b.damage, 12);
    EXPECT_EQ(b.scriptArg, 13);
    EXPECT_EQ(b.flags, 0x104);
    EXPECT_EQ(b.lodDistances, (std::vector<float>{1.5f, 250.25f}));
    EXPECT_EQ(b.targetListWraps, 1);
    EXPECT_EQ(b.sizeHeight, 21);
    EXPECT_EQ(b.sizeDepth, 22);
    EXPECT_EQ(b.sizeWidth, 23);
    EXPECT_EQ(b.meshId, 24);
    EXPECT_EQ(b.moduleMask, 25);
    EXPECT_EQ(b.collisionMeshName, "col");
    EXPECT_EQ(b.localObstructor, 1);
    EXPECT_EQ(b.posX, -100);
    EXPECT_EQ(b.posY, 200);
    EXPECT_EQ(b.posZ, 300);
    EXPECT_EQ(b.rotX, 10);
    EXPECT_EQ(b.rotY, 90);
    EXPECT_EQ(b.rotZ, 180);
    // Stored x, z, y: 100, 200, 300 is 1.0 along x, 3.0 along y and 2.0 along z.
    EXPECT_FLOAT_EQ(b.ScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(b.ScaleY(), 3.0f);
    EXPECT_FLOAT_EQ(b.ScaleZ(), 2.0f);
    EXPECT_EQ(b.stateMachineIdsMP, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(b.targetName, "target");
    EXPECT_EQ(b.movementType, 2);
    EXPECT_EQ(b.publicValue, 77);
}

// The body fields the writer generated: int n is seed + n, string n "f<n>", int[] n {n, n + 1},
// fixed n n + 0.5, fixed[] n {n + 0.5, n + 0.25}, string[] n {"a<n>", "b<n>"}, int[][] n {{n}, {}}.
std::vector<std::int32_t> List(int n)
{
    // List(9) is {9, 10}. There is no seed in it, so a list read from a neighbouring field's place
    // gives itself away by its first number.
    return {n, n + 1};
}

// Checks N consecutive int fields kept in the record's values array. The argument first is the
// field number of values[0]: with seed 300, first 1 and N 4, the array must hold 301, 302, 303 and
// 304. Layouts that extend another one pass the number after the base's last field.
template <class Record, int N>
void ExpectTail(Structs::GameObjectBasic const& record, int seed, int first = 1)
{
    auto const* r = dynamic_cast<Record const*>(&record);
    // A failed ASSERT leaves this helper only, not the test that called it; here it keeps the loop
    // from using a null pointer.
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < N; ++i)
        EXPECT_EQ(r->values[i], seed + first + i) << i;
}

// Serves plain characters and the character part of a vehicle, which differ only in the seed:
// field 49 is 849 for type 8 and 949 for type 9.
void ExpectCharacter(Structs::Character const& c, int seed)
{
    // Param takes the field number, counted from 1 as the writer counts. The numbers left out here
    // include the fields that hold texts and lists, which are checked by member below.
    for (int n : {1, 8, 10, 15, 16, 17, 18, 19, 21, 22, 23, 25, 35, 45, 47, 49, 51, 56, 58, 59, 62, 64, 75, 90})
        EXPECT_EQ(c.Param(n), seed + n) << n;
    // The named getters are checked against the same field numbers as Param, so a getter tied to
    // the wrong field fails even when the read itself was right.
    EXPECT_EQ(c.ArmsMetatype(), seed + 10);
    EXPECT_EQ(c.Faction(), seed + 35);
    EXPECT_EQ(c.CharacterFlags(), seed + 23);
    EXPECT_EQ(c.Health(), seed + 49);
    EXPECT_EQ(c.NameStringId(), seed + 75);
    EXPECT_EQ(c.slotValues, List(9));
    // Field 11 is a list of lists, written as {{11}, {}}. The size has to be asserted first
    // because the next two lines index into it.
    ASSERT_EQ(c.weaponAttachments.size(), 2u);
    EXPECT_EQ(c.weaponAttachments[0], (std::vector<std::int32_t>{11}));
    EXPECT_TRUE(c.weaponAttachments[1].empty());
    EXPECT_EQ(c.reals, (std::vector<float>{20.5f, 20.25f}));
    EXPECT_EQ(c.characterName, "f24");
    EXPECT_EQ(c.kindValues, List(46));
    EXPECT_EQ(c.text48, "f48");
    EXPECT_EQ(c.healthByDifficulty, List(50));
    EXPECT_EQ(c.slotValues2, List(57));
    EXPECT_EQ(c.availableWeapons, List(63));
    EXPECT_EQ(c.text91, "f91");
    EXPECT_EQ(c.weapons, List(92));
}

// Works like ExpectCharacter, for weapons and for the weapon part of a turret: field 7 is 1107 for
// type 11 and 1207 for type 12.
void ExpectWeapon(Structs::Weapon const& w, int seed)
{
    for (int n : {1, 7, 9, 10, 14, 16, 18, 20, 25, 26, 30, 33, 35, 38, 41, 48, 51, 56, 57, 58, 80, 84, 86, 87})
        EXPECT_EQ(w.Param(n), seed + n) << n;
    EXPECT_EQ(w.slotValues, List(8));
    EXPECT_EQ(w.linkedObjectPrefix, "f17");
    EXPECT_FLOAT_EQ(w.backDamageFactor, 19.5f);
    EXPECT_EQ(w.reals, (std::vector<float>{34.5f, 34.25f}));
    // Stored in the order of stances 0, 2, 1, 3.
    EXPECT_EQ(w.StanceTable(0), List(52));
    EXPECT_EQ(w.StanceTable(2), List(53));
    EXPECT_EQ(w.StanceTable(1), List(54));
    EXPECT_EQ(w.StanceTable(3), List(55));
    EXPECT_EQ(w.animSuffix, "f88");
}

// Picks the body checks by type code. Types that extend another layout first pass the checks of
// the base and then those of their own fields. The casts to a reference throw std::bad_cast when
// the reader made another layout, which GoogleTest reports as a failure of the test.
void ExpectBody(Structs::GameObjectBasic const& record, int type, int seed)
{
    switch (type) {
    case 1:
    case 16: {
        auto const& z = dynamic_cast<Structs::TriggerZone const&>(record);
        EXPECT_EQ(z.unusedInts, List(1));
        EXPECT_EQ(z.actionButtons, List(2));
        EXPECT_EQ(z.flat, seed + 3);
        EXPECT_EQ(z.snapToTiles, seed + 4);
        EXPECT_EQ(z.filters, (std::vector<std::string>{"a5", "b5"}));
        EXPECT_EQ(z.dynamic, seed + 8);
        EXPECT_EQ(z.triggerIndex, seed + 11);
        EXPECT_EQ(z.allInside, seed + 13);
        EXPECT_EQ(z.triggers, (std::vector<std::string>{"a14", "b14"}));
        // A pickable object goes on where the zone's fields stop: the zone part ends with field
        // 14, so its own fields start at 15.
        if (type == 16) {
            auto const& p = dynamic_cast<Structs::PickableObject const&>(record);
            EXPECT_EQ(p.pickupValue, seed + 15);
            EXPECT_EQ(p.pickupLists[0], List(16));
            EXPECT_EQ(p.pickupLists[1], List(17));
            EXPECT_EQ(p.pickupFlag, seed + 18);
        }
        break;
    }
    case 2:
    case 4: {
        auto const& r = dynamic_cast<Structs::WeaponRackZone const&>(record);
        EXPECT_EQ(r.rackValue, seed + 1);
        EXPECT_EQ(r.rackLists[0], List(2));
        EXPECT_EQ(r.rackLists[2], List(4));
        break;
    }
    case 3: ExpectTail<Structs::GrenadeRackZone, 4>(record, seed); break;
    case 5:
    case 17:
    case 18: {
        auto const& c = dynamic_cast<Structs::CoverZone const&>(record);
        EXPECT_EQ(c.coverUnused, seed + 1);
        EXPECT_EQ(c.triggerSwitched, seed + 5);
        // Type 5 is a bare cover zone and ends with field 5. Types 17 and 18 have the interaction
        // fields 6 to 10 after it.
        if (type != 5) {
            auto const& z = dynamic_cast<Structs::InteractionZone const&>(record);
            EXPECT_EQ(z.animFlag, seed + 6);
            EXPECT_EQ(z.zoneFlag, seed + 7);
            EXPECT_EQ(z.interactionAnim, "f8");
            EXPECT_EQ(z.interactionName, "f9");
            EXPECT_EQ(z.mustFace, seed + 10);
        }
        break;
    }
    case 6: {
        auto const& s = dynamic_cast<Structs::SpawnPoint const&>(record);
        EXPECT_EQ(s.overrideParam5, seed + 1);
        EXPECT_EQ(s.linkedObjectName, "f2");
        EXPECT_EQ(s.grenades, List(9));
        EXPECT_EQ(s.groupName, "f11");
        EXPECT_EQ(s.maxConcurrent, seed + 13);
        EXPECT_EQ(s.totalLimit, seed + 15);
        EXPECT_EQ(s.delayMax, seed + 19);
        EXPECT_EQ(s.delayMin, seed + 20);
        EXPECT_EQ(s.respawnCharacterFlags, seed + 23);
        EXPECT_EQ(s.spawnBaseAnim, "f24");
        EXPECT_EQ(s.metatypes, List(26));
        EXPECT_EQ(s.oneAtATime, seed + 28);
        EXPECT_EQ(s.spawnTargetName, "f29");
        EXPECT_EQ(s.unlockedWeapon, seed + 30);
        break;
    }
    case 7: EXPECT_EQ(dynamic_cast<Structs::SpawnGroup const&>(record).GroupMaxConcurrent(), seed + 1); break;
    case 8: ExpectCharacter(dynamic_cast<Structs::Character const&>(record), seed); break;
    case 9:
        ExpectCharacter(dynamic_cast<Structs::Character const&>(record), seed);
        // The vehicle's own 27 fields are numbered on from the character's, so the first of them
        // must equal the seed plus kFields plus 1.
        ExpectTail<Structs::Vehicle, 27>(record, seed, Structs::Character::kFields + 1);
        break;
    case 10: ExpectTail<Structs::FPArms, 6>(record, seed); break;
    case 11: ExpectWeapon(dynamic_cast<Structs::Weapon const&>(record), seed); break;
    case 12:
        ExpectWeapon(dynamic_cast<Structs::Weapon const&>(record), seed);
        // The turret's six fields follow the weapon's in the same way as a vehicle's follow the
        // character's.
        ExpectTail<Structs::Turret, 6>(record, seed, Structs::Weapon::kFields + 1);
        break;
    case 13: ExpectTail<Structs::Grenade, 5>(record, seed); break;
    case 14: ExpectTail<Structs::Rocket, 2>(record, seed); break;
    case 15: {
        auto const& p = dynamic_cast<Structs::SpawnPointMP const&>(record);
        EXPECT_EQ(p.GameModeMask(), seed + 2);
        EXPECT_EQ(p.Team(), seed + 3);
        break;
    }
    case 20: {
        auto const& a = dynamic_cast<Structs::AmbientSound const&>(record);
        EXPECT_EQ(a.FullVolumeRadius(), seed + 1);
        EXPECT_EQ(a.AmbientSoundId(), seed + 7);
        break;
    }
    case 21: ExpectTail<Structs::WeaponAttachment, 10>(record, seed); break;
    // Type 0 ends up here: it has no body checks, and ExpectHead is all that looks at it.
    default: break;
    }
}

// The parameter is the type code. Each TEST_P on this fixture runs once for every code in the
// instantiation below, including the tests defined after it.
class EveryRecordType : public ::testing::TestWithParam<int> {};

TEST_P(EveryRecordType, ReadsBackEveryFieldConsumingExactlyTheRecord)
{
    int const type = GetParam();
    gd::ObjectRecord const sample = Sample(type);
    // The text behind the record is 8 bytes long, hence the 8 taken off the expected position. A
    // reader that took a field too many would move into it instead of failing at the end of the
    // data.
    std::string const bytes = gd::ObjectRecordBytes(sample) + "trailing";
    BytesStream in(bytes);
    std::unique_ptr<Structs::GameObjectBasic> record = Structs::ReadLevelObjectRecord(in.Stream());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(in.Position(), static_cast<int>(bytes.size() - 8));
    ExpectHead(*record, type);
    ExpectBody(*record, type, sample.seed);
}

// Code 19 is left out on purpose: it makes no object and is covered by
// TypeThatMakesNoObjectConsumesNothing. A new type needs its code here and its fields in
// ExpectBody, or only its head is checked.
INSTANTIATE_TEST_SUITE_P(Types, EveryRecordType,
                         ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21));

TEST_P(EveryRecordType, ShortRecordIsRefusedAtEveryLength)
{
    int const type = GetParam();
    std::string const bytes = gd::ObjectRecordBytes(Sample(type));
    // Starts at 4 so that the type code is whole. The step grows with the length to keep the run
    // short: 1 up to length 15, 2 from 16, 3 from 32. The memory test further down tries every
    // length.
    for (std::size_t length = 4; length < bytes.size(); length += 1 + length / 16) {
        BytesStream in(bytes.substr(0, length));
        EXPECT_EQ(Structs::ReadLevelObjectRecord(in.Stream()), nullptr) << length;
        EXPECT_LE(in.Position(), static_cast<int>(length));
    }
}

// Bytes in memory are read in runs of ints with one bounds check each; a stream is read field by
// field. Both give the same record, and refuse the same short ones.
void ExpectSameHead(Structs::GameObjectBasic const& a, Structs::GameObjectBasic const& b)
{
    // Puts the head's ints into one vector, so a difference prints both rows of values at once. A
    // new int in the head has to be added here to be compared.
    auto const ints = [](Structs::GameObjectBasic const& r) {
        return std::vector<std::int32_t>{r.type,       r.metatype,   r.scriptValue,     r.damage,     r.scriptArg,
                                         r.flags,      r.targetListWraps, r.sizeHeight, r.sizeDepth,  r.sizeWidth,
                                         r.meshId,     r.moduleMask, r.localObstructor, r.posX,       r.posY,
                                         r.posZ,       r.rotX,       r.rotY,            r.rotZ,       r.scaleX,
                                         r.scaleZ,     r.scaleY,     r.movementType,    r.publicValue};
    };
    EXPECT_EQ(ints(a), ints(b));
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.animPrefix, b.animPrefix);
    EXPECT_EQ(a.attachNodeName, b.attachNodeName);
    EXPECT_EQ(a.baseAnim, b.baseAnim);
    EXPECT_EQ(a.stateMachineIds, b.stateMachineIds);
    EXPECT_EQ(a.collisionMeshName, b.collisionMeshName);
    EXPECT_EQ(a.targetName, b.targetName);
    EXPECT_EQ(a.lodDistances, b.lodDistances);
    EXPECT_EQ(a.stateMachineIdsMP, b.stateMachineIdsMP);
}

// Compares the numbered fields of two records when both are of the given layout, and does nothing
// otherwise, so callers can try each layout on any record. A vehicle is also a character and a
// turret also a weapon, so their base fields are covered by the same two calls.
template <class Record>
void ExpectSameParams(Structs::GameObjectBasic const& a, Structs::GameObjectBasic const& b)
{
    auto const* x = dynamic_cast<Record const*>(&a);
    auto const* y = dynamic_cast<Record const*>(&b);
    // Records of different layouts are not reported here; ExpectSameHead catches them through the
    // type field.
    if (!x || !y)
        return;
    for (int n = 1; n <= Record::kFields; ++n)
        EXPECT_EQ(x->Param(n), y->Param(n)) << n;
}

// Checks the memory read twice over: against the values the writer was given, and against the
// record the stream read produced.
TEST_P(EveryRecordType, BytesInMemoryReadAsTheStreamFieldByField)
{
    int const type = GetParam();
    gd::ObjectRecord const sample = Sample(type);
    std::string const bytes = gd::ObjectRecordBytes(sample) + "trailing";
    auto const* data = reinterpret_cast<unsigned char const*>(bytes.data());
    LevelDataReader memory(data, static_cast<int>(bytes.size()));
    std::unique_ptr<Structs::GameObjectBasic> fast = Structs::ReadLevelObjectRecord(memory);
    BytesStream stream(bytes);
    std::unique_ptr<Structs::GameObjectBasic> plain = Structs::ReadLevelObjectRecord(stream.Stream());
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(plain, nullptr);
    // The reader over memory must stop at the same place as the stream one, in front of the 8
    // bytes of "trailing".
    EXPECT_EQ(memory.Tell(), static_cast<int>(bytes.size() - 8));
    ExpectHead(*fast, type);
    ExpectBody(*fast, type, sample.seed);
    ExpectSameHead(*fast, *plain);
    ExpectSameParams<Structs::Character>(*fast, *plain);
    ExpectSameParams<Structs::Weapon>(*fast, *plain);

    // Cut at every length: refused by both, never read past the cut.
    std::string const record = gd::ObjectRecordBytes(sample);
    // The data pointer still leads to the longer block, which begins with the same bytes as the
    // record; only the length given to the reader makes the cut.
    for (std::size_t length = 4; length < record.size(); ++length) {
        LevelDataReader cut(data, static_cast<int>(length));
        EXPECT_EQ(Structs::ReadLevelObjectRecord(cut), nullptr) << length;
        EXPECT_LE(cut.Tell(), static_cast<int>(length));
    }
}

// A record's own fields after its head that the two reads could differ in: its texts, lists and
// kept values.
void ExpectSameBody(Structs::GameObjectBasic const& a, Structs::GameObjectBasic const& b, std::string const& what)
{
    // The two calls cover the numbered fields of characters and weapons. The blocks below add the
    // texts, lists and flags, each run only when the first record is of that layout. The second is
    // then cast by reference, so a different layout throws instead of passing unseen.
    ExpectSameParams<Structs::Character>(a, b);
    ExpectSameParams<Structs::Weapon>(a, b);
    if (auto const* x = dynamic_cast<Structs::TriggerZone const*>(&a)) {
        auto const& y = dynamic_cast<Structs::TriggerZone const&>(b);
        EXPECT_EQ(x->unusedInts, y.unusedInts) << what;
        EXPECT_EQ(x->actionButtons, y.actionButtons) << what;
        EXPECT_EQ(x->filters, y.filters) << what;
        EXPECT_EQ(x->triggers, y.triggers) << what;
        EXPECT_EQ(x->triggerIndex, y.triggerIndex) << what;
        EXPECT_EQ(x->allInside, y.allInside) << what;
    }
    if (auto const* x = dynamic_cast<Structs::PickableObject const*>(&a)) {
        auto const& y = dynamic_cast<Structs::PickableObject const&>(b);
        EXPECT_EQ(x->pickupLists[1], y.pickupLists[1]) << what;
        EXPECT_EQ(x->pickupFlag, y.pickupFlag) << what;
    }
    if (auto const* x = dynamic_cast<Structs::WeaponRackZone const*>(&a)) {
        auto const& y = dynamic_cast<Structs::WeaponRackZone const&>(b);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(x->rackLists[i], y.rackLists[i]) << what;
    }
    if (auto const* x = dynamic_cast<Structs::InteractionZone const*>(&a)) {
        auto const& y = dynamic_cast<Structs::InteractionZone const&>(b);
        EXPECT_EQ(x->triggerSwitched, y.triggerSwitched) << what;
        EXPECT_EQ(x->interactionAnim, y.interactionAnim) << what;
        EXPECT_EQ(x->interactionName, y.interactionName) << what;
        EXPECT_EQ(x->mustFace, y.mustFace) << what;
    }
    if (auto const* x = dynamic_cast<Structs::SpawnPoint const*>(&a)) {
        auto const& y = dynamic_cast<Structs::SpawnPoint const&>(b);
        EXPECT_EQ(x->linkedObjectName, y.linkedObjectName) << what;
        EXPECT_EQ(x->grenades, y.grenades) << what;
        EXPECT_EQ(x->groupName, y.groupName) << what;
        EXPECT_EQ(x->respawnCharacterFlags, y.respawnCharacterFlags) << what;
        EXPECT_EQ(x->spawnBaseAnim, y.spawnBaseAnim) << what;
        EXPECT_EQ(x->respawnFlags, y.respawnFlags) << what;
        EXPECT_EQ(x->metatypes, y.metatypes) << what;
        EXPECT_EQ(x->spawnTargetName, y.spawnTargetName) << what;
        EXPECT_EQ(x->unlockedWeapon, y.unlockedWeapon) << what;
    }
    if (auto const* x = dynamic_cast<Structs::Character const*>(&a)) {
        auto const& y = dynamic_cast<Structs::Character const&>(b);
        EXPECT_EQ(x->weaponAttachments.size(), y.weaponAttachments.size()) << what;
        // The smaller of the two sizes bounds the loop: a difference in size is reported by the
        // check above and must not lead to an index past the shorter list.
        for (std::size_t i = 0; i < std::min(x->weaponAttachments.size(), y.weaponAttachments.size()); ++i)
            EXPECT_EQ(x->weaponAttachments[i], y.weaponAttachments[i]) << what;
        EXPECT_EQ(x->reals, y.reals) << what;
        EXPECT_EQ(x->characterName, y.characterName) << what;
        EXPECT_EQ(x->text91, y.text91) << what;
        EXPECT_EQ(x->weapons, y.weapons) << what;
    }
    if (auto const* x = dynamic_cast<Structs::Weapon const*>(&a)) {
        auto const& y = dynamic_cast<Structs::Weapon const&>(b);
        EXPECT_EQ(x->backDamageFactor, y.backDamageFactor) << what;
        EXPECT_EQ(x->reals, y.reals) << what;
        // Compares the tables in the order they are stored, without the mapping that StanceTable
        // applies to a stance number.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(x->storedStances[i], y.storedStances[i]) << what;
        EXPECT_EQ(x->animSuffix, y.animSuffix) << what;
    }
}

// Bytes in memory are walked with the cursor in hand, a stream is read field by field: with a
// count, length or value damaged anywhere in the record, both refuse it or both give the same
// record, and the walk reads nothing past the record's bytes (AddressSanitizer sees the block's
// end).
TEST_P(EveryRecordType, ADamagedRecordReadsFromMemoryAsFromAStream)
{
    int const type = GetParam();
    std::string const bytes = gd::ObjectRecordBytes(Sample(type));
    // Covers a negative count, an empty one, small ones that may still fit, and two far larger
    // than the record. Written over an ordinary field, the same values are just other numbers and
    // the record may still be read.
    for (std::int32_t value : {-1, 0, 1, 3, 1 << 20, 0x7FFFFFFF}) {
        int refused = 0;
        // Begins after the type and metatype, so the record keeps its type. Moving on by one byte,
        // not four, also hits counts and lengths that stand at odd offsets behind texts, and
        // damages two neighbouring fields at once.
        for (std::size_t at = 8; at + 4 <= bytes.size(); ++at) {
            std::string damaged = bytes;
            // Writes the value low byte first: 1 << 20 becomes 00 00 10 00. The cast to unsigned
            // gives -1 four bytes of FF.
            for (int i = 0; i < 4; ++i)
                damaged[at + static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
            // A heap copy of exactly the record's size, so that a read one byte past the end
            // leaves the block and AddressSanitizer can report it.
            std::vector<unsigned char> const block(damaged.begin(), damaged.end());
            LevelDataReader memory(block.data(), static_cast<int>(block.size()));
            BytesStream stream(damaged);
            auto const fast = Structs::ReadLevelObjectRecord(memory);
            auto const plain = Structs::ReadLevelObjectRecord(stream.Stream());
            std::string const what = std::to_string(value) + " at " + std::to_string(at);
            // Asserted, not expected: the code after it uses both records once the first is known
            // to exist.
            ASSERT_EQ(fast == nullptr, plain == nullptr) << what;
            EXPECT_LE(memory.Tell(), static_cast<int>(block.size())) << what;
            if (!fast) {
                ++refused;
                continue;
            }
            // Equal records are not enough: a count read differently could still leave equal
            // fields, but the next record of a level would then start at another place.
            EXPECT_EQ(memory.Tell(), stream.Position()) << what;
            ExpectSameHead(*fast, *plain);
            ExpectSameBody(*fast, *plain, what);
        }
        // A huge count or length is refused wherever one stands.
        if (value == 0x7FFFFFFF)
            EXPECT_GT(refused, 0);
    }
}

// The blocks of a record's non-empty int and fixed lists.
std::vector<void const*> ListBlocks(Structs::GameObjectBasic const& r)
{
    std::vector<void const*> blocks;
    // An empty list has no block whose place could be checked, so its data pointer is left out.
    auto const add = [&blocks](auto const& list) {
        if (!list.empty())
            blocks.push_back(list.data());
    };
    add(r.stateMachineIds);
    add(r.lodDistances);
    add(r.stateMachineIdsMP);
    if (auto const* z = dynamic_cast<Structs::TriggerZone const*>(&r)) {
        add(z->unusedInts);
        add(z->actionButtons);
    }
    if (auto const* p = dynamic_cast<Structs::PickableObject const*>(&r))
        for (auto const& list : p->pickupLists)
            add(list);
    if (auto const* w = dynamic_cast<Structs::WeaponRackZone const*>(&r))
        for (auto const& list : w->rackLists)
            add(list);
    if (auto const* s = dynamic_cast<Structs::SpawnPoint const*>(&r)) {
        add(s->grenades);
        add(s->metatypes);
    }
    if (auto const* c = dynamic_cast<Structs::Character const*>(&r)) {
        // The braces hold pointers because an initializer list of the lists themselves would hold
        // copies, and the addresses gathered would be those of the copies' blocks.
        for (auto const& list : {&c->slotValues, &c->kindValues, &c->healthByDifficulty, &c->slotValues2,
                                 &c->availableWeapons, &c->weapons})
            add(*list);
        // A list of lists has a block of its own for the inner lists, and each inner list that
        // isn't empty has one more.
        add(c->weaponAttachments);
        for (auto const& list : c->weaponAttachments)
            add(list);
        add(c->reals);
    }
    if (auto const* w = dynamic_cast<Structs::Weapon const*>(&r)) {
        add(w->slotValues);
        add(w->reals);
        for (auto const& list : w->storedStances)
            add(list);
    }
    return blocks;
}

// A record read while a load is open has its lists cut from the load's arena right after it, not
// one heap block each; they read back after the load closed, copies of them too, and go with the
// record (LeakSanitizer would see the chunk left behind).
TEST_P(EveryRecordType, ListsAreCutFromTheLoadAfterTheirRecord)
{
    int const type = GetParam();
    gd::ObjectRecord const sample = Sample(type);
    std::string const bytes = gd::ObjectRecordBytes(sample);
    // Declared outside the scope of the load, so the record and its lists are still in use after
    // the scope has closed.
    std::unique_ptr<Structs::GameObjectBasic> record;
    {
        level::LoadArenaScope load;
        LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
        record = Structs::ReadLevelObjectRecord(in);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(in.Tell(), static_cast<int>(bytes.size()));
    }
    auto const* at = reinterpret_cast<unsigned char const*>(record.get());
    std::vector<void const*> const blocks = ListBlocks(*record);
    // Three is what the head alone gives: stateMachineIds, lodDistances and stateMachineIdsMP are
    // filled in every sample, whatever the type.
    EXPECT_GE(blocks.size(), 3u);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        auto const* block = static_cast<unsigned char const*>(blocks[i]);
        // Each block must lie behind the start of the record and less than 16 KB from it. The
        // offset i in a failure is the position in the order ListBlocks gathers them.
        EXPECT_GT(block, at) << i;
        EXPECT_LT(block, at + 16 * 1024) << i;
    }
    ExpectHead(*record, type);
    ExpectBody(*record, type, sample.seed);
    // Copies of a record outlive it.
    if (auto const* spawn = dynamic_cast<Structs::SpawnPoint const*>(record.get())) {
        // The copy has to be made before the reset, since spawn points into the record. What is
        // checked afterwards can then only come from storage the copy keeps alive itself.
        Structs::SpawnPoint const copy = *spawn;
        record.reset();
        EXPECT_EQ(copy.grenades, List(9));
        EXPECT_EQ(copy.stateMachineIds, (std::vector<std::int32_t>{7, 8, 9}));
    }
    // After a spawn point the record is already gone; get() is then null, the cast of null gives
    // null and this block is skipped.
    if (auto const* character = dynamic_cast<Structs::Character const*>(record.get())) {
        Structs::Character const copy = *character;
        record.reset();
        ExpectCharacter(copy, sample.seed);
    }
    record.reset();
}

// A record made to be read is not given its defaults first: read over storage full of another
// value, whole or cut at every length, it holds what a record made with its defaults holds.
template <class Record>
void ExpectReadOverGarbageAsOverDefaults(std::string const& bytes)
{
    auto const* data = reinterpret_cast<unsigned char const*>(bytes.data());
    // Length 0 is included: nothing at all can be read then, and every field compared must still
    // hold its default.
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        // Storage on the stack with the record's own alignment, filled before the object is made
        // in it. An int that neither the constructor nor the read sets would keep the pattern
        // 0xA5A5A5A5 and differ from the plain record.
        alignas(Record) unsigned char storage[sizeof(Record)];
        std::memset(storage, 0xA5, sizeof storage);
        auto* made = ::new (static_cast<void*>(storage)) Record(Structs::ForRead{});
        Record plain;
        LevelDataReader a(data, static_cast<int>(length));
        LevelDataReader b(data, static_cast<int>(length));
        bool const madeRead = made->Read(a);
        EXPECT_EQ(madeRead, plain.Read(b)) << length;
        // Only the full length may succeed, so each shorter one goes through the path where a read
        // stops partway and the remaining fields must still be given values.
        EXPECT_EQ(madeRead, length == bytes.size()) << length;
        for (int n = 0; n <= Record::kFields; ++n)
            ASSERT_EQ(made->Param(n), plain.Param(n)) << "field " << n << " at length " << length;
        // An object made by placement new is not destroyed with its storage, so its destructor is
        // called by hand to release its texts and lists.
        made->~Record();
    }
}

TEST(LevelObjectRecords, ARecordMadeToBeReadHoldsWhatTheReadGivesWholeOrCut)
{
    // Ties a type code to the template instance for its layout. The bytes come from the code and
    // the record from the template, so the two must match.
    struct Case {
        int type;
        void (*expect)(std::string const&);
    };
    Case const cases[] = {
        {8, ExpectReadOverGarbageAsOverDefaults<Structs::Character>},
        {9, ExpectReadOverGarbageAsOverDefaults<Structs::Vehicle>},
        {11, ExpectReadOverGarbageAsOverDefaults<Structs::Weapon>},
        {12, ExpectReadOverGarbageAsOverDefaults<Structs::Turret>},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.type);
        c.expect(gd::ObjectRecordBytes(Sample(c.type)));
    }
}

// A layout below a zone's that the quick comparisons do not name: only the general cast tells it.
struct LaterCover : Structs::InteractionZone {};
struct LaterSpawn : Structs::SpawnPoint {};

// The cast a zone's load makes of its record answers as dynamic_cast does, for the record of
// every type code, of a layout the quick path does not name, and for none.
TEST(LevelObjectRecords, ARecordCastToAZoneLayoutAnswersAsDynamicCast)
{
    std::vector<std::unique_ptr<Structs::GameObjectBasic>> records;
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21})
        records.push_back(Structs::NewRecordOfType(type));
    records.push_back(std::make_unique<LaterCover>());
    records.push_back(std::make_unique<LaterSpawn>());
    // Stands for a zone without a record: the cast must answer null, as dynamic_cast does for a
    // null pointer.
    records.push_back(nullptr);
    for (auto const& owned : records) {
        Structs::GameObjectBasic* record = owned.get();
        Structs::GameObjectBasic const* fixed = record;
        // typeid of a dereferenced null pointer throws std::bad_typeid, so the null entry needs a
        // name of its own.
        SCOPED_TRACE(record ? typeid(*record).name() : "none");
        // The second layout named is one that derives from the first, as InteractionZone does from
        // CoverZone. The result is the same pointer either way; LaterCover, which is neither of
        // the two, must still come back as a cover zone.
        EXPECT_EQ((Structs::RecordAs<Structs::CoverZone const, Structs::InteractionZone>(fixed)),
                  dynamic_cast<Structs::CoverZone const*>(fixed));
        EXPECT_EQ(Structs::RecordAs<Structs::InteractionZone const>(fixed),
                  dynamic_cast<Structs::InteractionZone const*>(fixed));
        EXPECT_EQ((Structs::RecordAs<Structs::TriggerZone const, Structs::PickableObject>(fixed)),
                  dynamic_cast<Structs::TriggerZone const*>(fixed));
        EXPECT_EQ(Structs::RecordAs<Structs::SpawnPoint>(record), dynamic_cast<Structs::SpawnPoint*>(record));
        EXPECT_EQ(Structs::RecordAs<Structs::SpawnGroup const>(fixed), dynamic_cast<Structs::SpawnGroup const*>(fixed));
        EXPECT_EQ(Structs::RecordAs<Structs::SpawnPointMP const>(fixed),
                  dynamic_cast<Structs::SpawnPointMP const*>(fixed));
        EXPECT_EQ(Structs::RecordAs<Structs::AmbientSound const>(fixed),
                  dynamic_cast<Structs::AmbientSound const*>(fixed));
    }
}

TEST(LevelObjectRecords, TypeThatMakesNoObjectConsumesNothing)
{
    for (int type : {19, 22, -1, 1000}) {
        // A good sample with only the type changed, so the refusal can come from nothing but the
        // code.
        gd::ObjectRecord r = Sample(0);
        r.head.type = type;
        BytesStream in(gd::ObjectRecordBytes(r));
        EXPECT_EQ(Structs::ReadLevelObjectRecord(in.Stream()), nullptr);
        // Not even the four bytes of the type may stay consumed: the position must be back at, or
        // still on, the start of the record.
        EXPECT_EQ(in.Position(), 0);
    }
}

// A stored text ends at its first zero, whatever its length and wherever the zero stands: the
// head's texts and a zone's lists of texts read from memory as from a stream. The other bytes
// include those next to zero (1, 0xFF) and with the high bit set, which a text looked at a
// word at a time could take for a zero or hide one behind.
TEST(LevelObjectRecords, TextsEndAtTheirFirstZeroAtEveryLength)
{
    constexpr unsigned char kBytes[] = {'a', 0x01, 'b', 0x80, 0xFF, 0x7F, 'c', 0x01, 0x01, 0xFE, 'd'};
    for (std::size_t length = 1; length <= 40; ++length) {
        // The last round, where zero equals the length, stores no zero at all and the whole text
        // must come back. Over all lengths this makes 860 records.
        for (std::size_t zero = 0; zero <= length; ++zero) {
            std::string text;
            // The start in the byte table moves with the length, so each byte value comes to stand
            // at different places in a word. For length 3 the text is 80 FF 7F, and a zero at 1
            // leaves just the byte 80.
            for (std::size_t i = 0; i < length; ++i)
                text.push_back(static_cast<char>(kBytes[(i + length) % std::size(kBytes)]));
            if (zero < length)
                text[zero] = '\0';
            std::string const kept = text.substr(0, std::min(zero, length));
            gd::ObjectRecord r = Sample(1);
            r.head.name = text;
            r.head.targetName = text;
            // Array 5 is the zone's filters. The "x" behind the text shows that the reader goes on
            // after the full stored length and not after the zero it stopped at.
            r.stringArrays[5] = {text, "x"};
            std::string const bytes = gd::ObjectRecordBytes(r);
            std::vector<unsigned char> const block(bytes.begin(), bytes.end());
            LevelDataReader memory(block.data(), static_cast<int>(block.size()));
            BytesStream stream(bytes);
            auto const fast = Structs::ReadLevelObjectRecord(memory);
            auto const plain = Structs::ReadLevelObjectRecord(stream.Stream());
            ASSERT_NE(fast, nullptr) << length << " " << zero;
            ASSERT_NE(plain, nullptr) << length << " " << zero;
            for (Structs::GameObjectBasic const* record : {fast.get(), plain.get()}) {
                EXPECT_EQ(record->name, kept) << length << " " << zero;
                EXPECT_EQ(record->targetName, kept) << length << " " << zero;
                auto const& zone = dynamic_cast<Structs::TriggerZone const&>(*record);
                EXPECT_EQ(zone.filters, (std::vector<std::string>{kept, "x"})) << length << " " << zero;
            }
        }
    }
}

TEST(LevelObjectRecords, NegativeOrOversizedCountsAreRefused)
{
    std::string bytes = gd::ObjectRecordBytes(Sample(0));
    // stateMachineIds' count sits after type, metatype and three strings.
    std::size_t const at = 8 + (4 + 5) + (4 + 4) + (4 + 4);
    // The count sits at 8 + 9 + 8 + 8 = 33, each text being a four byte length and its characters.
    // The sum relies on the texts of Sample(0), so it must change when they do.
    for (std::int32_t count : {-1, 0x7FFFFFFF, 1 << 20}) {
        std::string damaged = bytes;
        for (int i = 0; i < 4; ++i)
            damaged[at + static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(count) >> (8 * i));
        BytesStream in(damaged);
        EXPECT_EQ(Structs::ReadLevelObjectRecord(in.Stream()), nullptr) << count;
    }
}

// A record's head damaged in its counts and texts: bytes in memory give what a stream gives
// (the same record or the same refusal), whatever the damage does to the fields after it.
TEST(LevelObjectRecords, ADamagedHeadReadsFromMemoryAsFromAStream)
{
    std::string const bytes = gd::ObjectRecordBytes(Sample(0));
    // After type and metatype: the name ("name0"), "Anim", "node", then stateMachineIds.
    std::size_t const nameAt = 8;
    std::size_t const idsAt = nameAt + (4 + 5) + (4 + 4) + (4 + 4);
    struct Case {
        char const* what;
        std::size_t at;
        std::int32_t value;
        bool refused;
    };
    // A case with refused set to false leaves the outcome open and asks only that both readers
    // agree. With the name cut to 3, the next length is read from the bytes 'e', '0', 4, 0, which
    // make 274533.
    Case const cases[] = {
        {"negative name length", nameAt, -1, true},
        {"name longer than the record", nameAt, 1 << 20, true},
        {"name length past the end by one", nameAt, static_cast<std::int32_t>(bytes.size() - nameAt - 4 + 1), true},
        {"shorter name", nameAt, 3, false},
        {"no name", nameAt, 0, false},
        {"negative list count", idsAt, -1, true},
        {"list count past the end", idsAt, 0x7FFFFFFF, true},
        {"huge list count", idsAt, 1 << 20, true},
        {"empty list", idsAt, 0, false},
    };
    auto const put = [](std::string& b, std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
    };
    auto const readBoth = [](std::string const& damaged) {
        // A block of the record's size: AddressSanitizer sees a read past its end.
        std::vector<unsigned char> const block(damaged.begin(), damaged.end());
        LevelDataReader memory(block.data(), static_cast<int>(block.size()));
        BytesStream stream(damaged);
        // Block and stream end with this call, while the records go on being used, so they must
        // hold their own copies of what was read.
        return std::pair{Structs::ReadLevelObjectRecord(memory), Structs::ReadLevelObjectRecord(stream.Stream())};
    };
    for (Case const& c : cases) {
        std::string damaged = bytes;
        put(damaged, c.at, c.value);
        auto const [fast, plain] = readBoth(damaged);
        EXPECT_EQ(fast == nullptr, plain == nullptr) << c.what;
        if (c.refused)
            EXPECT_EQ(fast, nullptr) << c.what;
        // Either may be null where the case allows a refusal, and there is nothing to compare
        // then.
        if (fast && plain)
            ExpectSameHead(*fast, *plain);
    }
    // Bytes that end inside the name or a byte short of it: refused without a read past them.
    for (std::int32_t length : {5, 6, 40}) {
        // Keeps 17 bytes: 8 for the type and metatype, 4 for the length and 5 for "name0". Length
        // 5 fits exactly and the next field is missing, 6 is one byte too long and 40 far too
        // long.
        std::string cut = bytes.substr(0, nameAt + 4 + 5);
        put(cut, nameAt, length);
        auto const [fast, plain] = readBoth(cut);
        EXPECT_EQ(fast, nullptr) << length;
        EXPECT_EQ(plain, nullptr) << length;
    }
    // A stored zero ends the text in memory as in a stream.
    std::string zero = bytes;
    // Replaces the 'm' of "name0" and leaves the length at 5, so the text becomes "na" while the
    // fields after it stay where they were.
    zero[nameAt + 4 + 2] = '\0';
    auto const [fast, plain] = readBoth(zero);
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(fast->name, "na");
    ExpectSameHead(*fast, *plain);
}

TEST(LevelDataReader, FixedPointAndListsOfLists)
{
    gd::LevelWriter w;
    // Fixed point values are ints in units of 1/65536: 98304 / 65536 is 1.5 and -32768 / 65536 is
    // -0.5.
    w.Int(98304).Int(65536).Int(32768).Int(-32768);
    // A list of lists is its count followed by each list with a count of its own, here 2, then 1
    // and 7, then 0.
    w.Int(2).Ints({7}).Ints({});
    // The length 5 is given because a string made from the bare literal would end at the zero and
    // store "ab" only.
    w.String("").String(std::string("ab\0cd", 5));
    BytesStream in(w.Data());
    LevelDataReader reader(in.Stream());
    EXPECT_FLOAT_EQ(reader.Fixed(), 1.5f);
    EXPECT_FLOAT_EQ(reader.Fixed(), 1.0f);
    EXPECT_FLOAT_EQ(reader.Fixed(), 0.5f);
    EXPECT_FLOAT_EQ(reader.Fixed(), -0.5f);
    auto const lists = reader.IntLists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], (std::vector<std::int32_t>{7}));
    EXPECT_TRUE(lists[1].empty());
    EXPECT_TRUE(reader.String().empty());
    EXPECT_EQ(reader.String(), "ab");
    EXPECT_FALSE(reader.Failed());
    // Everything written has been used up, so this read finds no bytes: it gives 0 and sets the
    // failed state, which the check before it found clear.
    EXPECT_EQ(reader.Int(), 0);
    EXPECT_TRUE(reader.Failed());
}

// Read into a string the caller keeps, from memory and from a stream alike: what it held is
// replaced, a stored zero ends the text, and a length past the end fails and leaves it empty.
TEST(LevelDataReader, StringIntoKeptStringReplacesItsText)
{
    gd::LevelWriter w;
    w.String("").String(std::string("ab\0cd", 5)).String("a name longer than the small buffer");
    // A length of 50 with just four bytes behind it, for the last read of the loop below.
    w.Int(50).Int(0x41414141);
    std::string const bytes = w.Data();
    auto const* data = reinterpret_cast<unsigned char const*>(bytes.data());
    BytesStream stream(bytes);
    LevelDataReader memory(data, static_cast<int>(bytes.size()));
    LevelDataReader plain(stream.Stream());
    for (LevelDataReader* reader : {&memory, &plain}) {
        std::string text = "held before";
        reader->String(text);
        EXPECT_TRUE(text.empty());
        // Longer than the small buffer on purpose: the next read replaces a text held on the heap
        // by a short one, and the read after it goes from short to long.
        text = "held before, longer than the small buffer";
        reader->String(text);
        EXPECT_EQ(text, "ab");
        reader->String(text);
        EXPECT_EQ(text, "a name longer than the small buffer");
        EXPECT_FALSE(reader->Failed());
        reader->String(text);
        EXPECT_TRUE(text.empty());
        EXPECT_TRUE(reader->Failed());
    }
}

// A list's count is taken only when that many elements of the given size can still follow; the
// bytes in memory answer as a stream does, at every edge.
TEST(LevelDataReader, ACountIsTakenOnlyWhenItsElementsCanFollow)
{
    // The count stored, the smallest size of one element, the bytes that follow the count, and the
    // count the reader should give back.
    struct Case {
        std::int32_t count;
        int minBytes;
        int following;
        int expected;
    };
    // Three elements of 4 bytes need 12 bytes, so 12 pass and 11 do not. For 1 << 30 elements of 8
    // bytes the product is 2 to the 33rd, which wraps to 0 in 32 bits and would seem to fit. An
    // element size of 0 takes any count that isn't negative, such as 5 with nothing after it.
    Case const cases[] = {
        {3, 4, 12, 3},  {3, 4, 11, 0},  {4, 4, 12, 0},          {0, 4, 0, 0},  {-1, 4, 12, 0},
        {12, 1, 12, 12}, {13, 1, 12, 0}, {0x7FFFFFFF, 4, 12, 0}, {1 << 30, 8, 64, 0}, {5, 0, 0, 5},
    };
    for (Case const& c : cases) {
        gd::LevelWriter w;
        w.Int(c.count);
        std::string const bytes = w.Data() + std::string(static_cast<std::size_t>(c.following), 'x');
        BytesStream stream(bytes);
        LevelDataReader memory(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
        LevelDataReader plain(stream.Stream());
        for (LevelDataReader* reader : {&memory, &plain}) {
            SCOPED_TRACE(testing::Message() << c.count << " of " << c.minBytes << " bytes before " << c.following
                                            << (reader == &memory ? " in memory" : " in a stream"));
            EXPECT_EQ(reader->Count(c.minBytes), c.expected);
            // A stored count of 0 gives 0 without failing; a count that was refused gives 0 as
            // well, and only the failed state tells the two apart.
            EXPECT_EQ(reader->Failed(), c.expected == 0 && c.count != 0);
            // Taken or refused, the four bytes of the count are consumed and none of the elements
            // are.
            EXPECT_EQ(reader->Tell(), 4);
        }
        // Cut inside the count itself: nothing is taken.
        LevelDataReader cut(reinterpret_cast<unsigned char const*>(bytes.data()), 3);
        EXPECT_EQ(cut.Count(c.minBytes), 0);
        EXPECT_TRUE(cut.Failed());
    }
}

// Int lists of every length around the reader's short-list path, the record list's kept values
// and the copy's widths read back in order, from memory and from a stream alike, into a record's
// list kept between reads.
TEST(LevelDataReader, IntListsOfEveryLengthReadBackInOrder)
{
    for (int length : {1, 2, 3, 4, 5, 15, 16, 17, 40, 64, 65, 100}) {
        std::vector<std::int32_t> values;
        // The values all differ, also within their bytes: 0, then 0x010100FA and so on, so an int
        // copied to the wrong place shows. The product fits an int up to i = 127, so lengths above
        // 128 would overflow.
        for (int i = 0; i < length; ++i)
            values.push_back(i * 0x01010101 - 7 * i);
        gd::LevelWriter w;
        // The empty list between the two full ones checks that the kept list is cleared and can be
        // filled again.
        w.Ints(values).Ints({}).Ints(values);
        std::string const bytes = w.Data();
        BytesStream stream(bytes);
        LevelDataReader memory(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
        LevelDataReader plain(stream.Stream());
        for (LevelDataReader* reader : {&memory, &plain}) {
            SCOPED_TRACE(testing::Message() << length << (reader == &memory ? " in memory" : " in a stream"));
            // Holds three values already, so a read that added to the list instead of replacing it
            // would give too many.
            Structs::Ints list{99, 98, 97};
            reader->IntArray(list);
            EXPECT_EQ(list, values);
            reader->IntArray(list);
            EXPECT_TRUE(list.empty());
            reader->IntArray(list);
            EXPECT_EQ(list, values);
            EXPECT_FALSE(reader->Failed());
            // All three lists take 12 + 8 * length bytes, which is 20 for length 1, and the reader
            // must end exactly there.
            EXPECT_EQ(reader->Tell(), static_cast<int>(bytes.size()));
        }
        // One int short of the last list: refused, the list left empty.
        LevelDataReader cut(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()) - 4);
        Structs::Ints list;
        cut.IntArray(list);
        cut.IntArray(list);
        cut.IntArray(list);
        EXPECT_TRUE(list.empty());
        EXPECT_TRUE(cut.Failed());
    }
}

} // namespace
