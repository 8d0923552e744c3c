// Loading from the record, initialisation per difficulty, unspawn and respawn.
#include "CharacterFixture.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "Characters/Managers/LevelCharacterManagers.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Data/StringMgr.h"
#include "World/Zones/SpawnPoint.h"
#include "World/States/GameObjectState.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/States/GameObjectState.h"

#include <vntools/GameData.h>
#include <vntools/LevelFile.h>

namespace {

namespace gd = vntools::gamedata;
using Spawn = CharacterWorld;

TEST_F(Spawn, RecordFillsHealthFlagsAndScaledValues)
{
    auto r = CharacterRecord("guard", Character::CF_VULNERABLE | Character::CF_BLEEDS, 150);
    r->params[41] = 30;   // flinch chance
    r->params[51] = 20;   // last stand chance
    r->params[53] = 40;   // weapon last stand chance
    r->params[66] = 90;   // visibility angle
    r->params[67] = 1000; // visibility distance
    r->params[65] = -5;   // alert visibility (negative kept)
    r->params[61] = 300;  // hearing range
    r->params[7] = 150;   // aim time percent
    r->reals = {0.5f, 0.25f, 0.0f};
    r->characterName = "Guard";
    r->rotX = 10, r->rotY = 90, r->rotZ = 5;
    Character* c = Make(std::move(r));
    EXPECT_EQ(c->GetHealthPoints(), 150.0f);
    EXPECT_EQ(c->GetBaseMaxHealthPoints(), 150);
    EXPECT_EQ(c->CurrentCharacterFlags(), Character::CF_VULNERABLE | Character::CF_BLEEDS);
    EXPECT_EQ(c->GetInitialCharacterFlags(), c->CurrentCharacterFlags());
    EXPECT_EQ(c->GetFlinchChance(), 30);
    EXPECT_EQ(c->GetInitialLastStandChance(), 20);
    EXPECT_EQ(c->GetWeaponLastStandChance(), 40);
    EXPECT_FLOAT_EQ(c->GetVisibilityHalfAngle(), 90 * 0.017453292f * 0.5f);
    EXPECT_EQ(c->GetVisibilityDistSq(), 1000000.0f);
    EXPECT_EQ(c->GetAlertVisibilityDistSq(), -5.0f);
    EXPECT_EQ(c->GetHearingRangeSq(), 90000.0f);
    EXPECT_FLOAT_EQ(c->GetAimTimeFactor(), 1.5f);
    EXPECT_EQ(c->GetResistances(), (std::vector<float>{0.5f, 0.25f, 0.0f}));
    EXPECT_STREQ(c->GetCharacterName(), "Guard");
    EXPECT_EQ(c->m_rotation.X, 0.0f);
    EXPECT_EQ(c->m_rotation.Z, 0.0f);
    EXPECT_NEAR(c->m_rotation.Y, 1.5707964f, 1e-5f);
}

TEST_F(Spawn, HealthByDifficultyThenThePlayersScaling)
{
    struct Case {
        int difficulty;
        int levelIndex;
        float afterLoad;
        int afterInit;
    };
    for (Case k : {Case{2, -1, 100, 90}, Case{2, 4, 100, 100}, Case{0, -1, 200, 250}, Case{3, -1, 80, 64},
                   Case{3, 4, 80, 80}, Case{1, 4, 150, 150}}) {
        context.difficulty = k.difficulty;
        context.levelIndex = k.levelIndex;
        auto r = CharacterRecord("player", Character::CF_MAIN, 60);
        r->healthByDifficulty = {200, 150, 100, 80};
        Character* c = Make(std::move(r));
        EXPECT_EQ(c->GetHealthPoints(), k.afterLoad) << k.difficulty;
        c->Initialize();
        EXPECT_EQ(c->GetBaseMaxHealthPoints(), k.afterInit) << k.difficulty << " level " << k.levelIndex;
    }
}

TEST_F(Spawn, MultiplayerMapIgnoresTheDifficultyList)
{
    context.multiplayerMap = true;
    auto r = CharacterRecord("p", 0, 60);
    r->healthByDifficulty = {200, 150, 100, 80};
    EXPECT_EQ(Make(std::move(r))->GetHealthPoints(), 60.0f);
}

TEST_F(Spawn, ShortDifficultyListKeepsThePlainHealth)
{
    context.difficulty = 3;
    auto r = CharacterRecord("p", 0, 60);
    r->healthByDifficulty = {200};
    EXPECT_EQ(Make(std::move(r))->GetHealthPoints(), 60.0f);
}

TEST_F(Spawn, DisplayNameFromTheStringTableWhenTheRecordGivesAnId)
{
    StringMgr strings;
    std::string bytes = gd::StringTables({{"names", {{"a", "Sergeant Vale"}, {"b", std::string(200, 'n')}}}});
    BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
    DataStream in(buffer, DataStream::kLittleEndian);
    ASSERT_TRUE(strings.LoadTables(LANGUAGE_EN, in));
    struct Case {
        char const* text;
        int id;
        std::string shown;
    };
    for (Case const& k : {Case{"guard", -1, "guard"}, Case{"guard", 0, "Sergeant Vale"}, Case{"", 0, ""},
                          Case{"guard", 1, std::string(200, 'n')}}) {
        auto r = CharacterRecord("c", 0, 10);
        r->characterName = k.text;
        r->params[75] = k.id;
        Character* c = Make(std::move(r));
        EXPECT_EQ(std::string(c->GetCharacterName() ? c->GetCharacterName() : ""), k.shown) << k.id;
    }
}

TEST_F(Spawn, StartWeaponByKindAndCount)
{
    auto one = CharacterRecord("one", 0, 10);
    one->weapons = {1};
    one->params[76] = -1;
    context.Script({7});
    EXPECT_EQ(Make(std::move(one))->GetCurrentWeaponIndex(), 0);

    for (int roll : {0, 1, 2, 3}) {
        auto three = CharacterRecord("three", 0, 10);
        three->weapons = {1, 2, 3};
        three->params[76] = -1;
        context.Script({roll});
        EXPECT_EQ(Make(std::move(three))->GetCurrentWeaponIndex(), roll % 2) << roll;
    }
    auto none = CharacterRecord("none", 0, 10);
    none->weapons = {1, 2};
    none->params[76] = 0;
    EXPECT_EQ(Make(std::move(none))->GetCurrentWeaponIndex(), -1);
}

TEST_F(Spawn, RespawnSkipsLockedSlotsAndStopsAfterOneLap)
{
    Character* c = Soldier();
    c->SetWeapons(std::vector<GameObject*>(3, nullptr));
    CharacterInventory(*c).SetUnlockFlags({false, true, false});
    context.Script({0, 0, 0, 0, 0, 0, 0, 0});
    c->Respawn();
    EXPECT_EQ(c->GetCurrentWeaponIndex(), 1);
    CharacterInventory(*c).SetUnlockFlags({false, false, false});
    EXPECT_EQ(c->ChooseStartWeapon(), -1);
}

// A near miss, a dead ally or a group's alert alarms a soldier until it is reset: a
// respawned one starts calm.
TEST_F(Spawn, ARespawnForgetsTheAlarm)
{
    Character* c = Soldier();
    c->SetAlarmed(true);
    c->ResetAll();
    EXPECT_FALSE(c->IsAlarmed());
    c->SetAlarmed(true);
    c->Unspawn(false);
    c->SetAlarmed(true);
    context.Script({0, 0, 0, 0});
    c->Respawn();
    EXPECT_FALSE(c->IsAlarmed());
}

TEST_F(Spawn, UnspawnAndRespawnRestoreTheStart)
{
    auto r = CharacterRecord("s", Character::CF_VULNERABLE | Character::CF_KEEP_CROUCHED | Character::CF_MAY_CROUCH, 80);
    r->params[51] = 100;
    r->params[53] = 100;
    r->params[43] = 35;
    r->params[77] = 0;
    r->rotY = 30;
    Character* c = Make(std::move(r));
    c->Initialize();
    EXPECT_TRUE(c->IsCrouched());
    c->SetLastStandChance(0);
    c->SetWeaponLastStandChance(0);
    c->SetReactChance(0);
    c->SetCharacterFlags(0);
    c->ForceFlinchType(3);
    c->m_rotation.Y = 2.0f;
    c->Unspawn(false);
    EXPECT_TRUE(c->IsUnspawned());
    EXPECT_EQ(c->GetHealthPoints(), 0.0f);
    EXPECT_EQ(c->GetDeathType(), Character::DEATH_UNSPAWNED);
    EXPECT_EQ(c->GetCurrentWeaponIndex(), -1);
    EXPECT_NEAR(c->m_rotation.Y, 30 * 0.017453292f, 1e-5f);

    context.Script({1});  // behaviour variant 1 + 1 % 2
    c->Respawn();
    EXPECT_FALSE(c->IsUnspawned());
    EXPECT_EQ(c->GetHealthPoints(), 80.0f);
    EXPECT_EQ(c->GetDeathType(), 0);
    EXPECT_EQ(c->GetFlinchType(), 0);
    EXPECT_EQ(c->GetLastStandChance(), 100);
    EXPECT_EQ(c->GetWeaponLastStandChance(), 100);
    EXPECT_EQ(c->GetReactChance(), 35);
    EXPECT_EQ(c->GetBehaviourVariant(), 2);
    EXPECT_EQ(c->CurrentCharacterFlags(), c->GetInitialCharacterFlags());
    EXPECT_EQ(c->GetSprintStamina(), 100.0f);
}

// A soldier that leaves play gives its place back to the point that made it, whether it was out
// or still waiting to come out; one unspawned with everything it owns keeps the point's counts.
TEST_F(Spawn, AnUnspawnedSoldierLeavesItsSpawnPointsCounts)
{
    constexpr int kGuard = 50;
    for (bool alsoOwned : {false, true}) {
        SCOPED_TRACE(alsoOwned);
        std::vector<GameObject*> guards;
        for (char const* name : {"guard_a", "guard_b", "guard_c", "guard_d", "guard_e"}) {
            Character* g = Soldier(name);
            g->m_metatype = kGuard;
            g->m_status |= GameObject::POOLED | GameObject::UNSPAWNED;
            guards.push_back(g);
        }
        auto* point = new SpawnPoint(GameObject::kTypeSpawnPoint, nullptr, &world);
        auto r = std::make_unique<Structs::SpawnPoint>();
        r->type = GameObject::kTypeSpawnPoint;
        r->name = alsoOwned ? "owned_point" : "point";
        r->metatypes = {kGuard};
        r->maxObjects = 5;
        point->Load(std::move(r));
        manager.Add(point, false);
        point->m_flags |= GameObject::ACTIVE;
        for (GameObject* g : guards)
            ASSERT_EQ(point->IncReadyObjects(), g);
        context.Script({0, 0, 0, 0, 0, 0, 0, 0});
        GameObject* out = point->DecReadyObjects();  // the last waiting one takes its place
        ASSERT_EQ(out, guards[0]);
        point->IncSpawnedObjects(out);
        ASSERT_EQ(point->GetSpawnedCount(), 1);

        static_cast<Character*>(out)->Unspawn(alsoOwned);
        static_cast<Character*>(guards[1])->Unspawn(alsoOwned);
        EXPECT_EQ(point->GetSpawnedCount(), alsoOwned ? 1 : 0);
        EXPECT_EQ(point->GetReadyCount(), alsoOwned ? 4 : 3);
        // The rest wait in their order: e c d, so d follows e.
        EXPECT_EQ(point->DecReadyObjects(), guards[4]);
        EXPECT_EQ(point->DecReadyObjects(), guards[3]);
        for (GameObject* g : guards)
            g->m_metatype = 0;  // out of the next round's pool
    }
}

// A point's linked object is the alarm of every soldier it makes: the nearest of them runs to it
// (condition 175, instruction 192) until someone rings it; a point without one leaves a soldier
// it makes again without an alarm.
TEST_F(Spawn, ASpawnedSoldiersAlarmIsItsPointsLinkedObject)
{
    constexpr int kGuard = 51;
    LevelCharacterManagers host(world, false);  // hands the points' values to what they make
    auto* alarm = new GameObject(0, nullptr, &world);
    alarm->Rename("alarm_c");
    alarm->m_position = {0, 0, 0};
    manager.Add(alarm, false);
    Character* near = Soldier("guard_near");
    Character* far = Soldier("guard_far");
    for (Character* g : {near, far}) {
        g->m_metatype = kGuard;
        g->m_status |= GameObject::POOLED | GameObject::UNSPAWNED;
    }
    auto makePoint = [&](char const* name, char const* linked) {
        auto* point = new SpawnPoint(GameObject::kTypeSpawnPoint, nullptr, &world);
        auto r = std::make_unique<Structs::SpawnPoint>();
        r->type = GameObject::kTypeSpawnPoint;
        r->name = name;
        r->linkedObjectName = linked;
        r->metatypes = {kGuard};
        r->maxObjects = 2;
        point->Load(std::move(r));
        manager.Add(point, false);
        point->Initialize();
        point->m_flags |= GameObject::ACTIVE;
        return point;
    };
    auto ask175 = [](Character* c) {
        Structs::GameObjectState record;
        record.type = GameObjectState::kPlain;
        GameObjectState state{record};
        return c->SA_CheckCondition(state, 175);
    };

    SpawnPoint* guarded = makePoint("point_c", "alarm_c");
    ASSERT_EQ(guarded->GetLinkedObject(), alarm);
    for (Character* g : {near, far}) {
        ASSERT_EQ(guarded->IncReadyObjects(), g);
        context.Script(std::vector<int>(16, 0));
        guarded->IncSpawnedObjects(guarded->DecReadyObjects());
        EXPECT_EQ(g->GetAlarm(), alarm) << g->GetName();
    }
    near->m_position = {300, 0, 0};
    far->m_position = {900, 0, 0};
    EXPECT_EQ(ask175(far), 1);  // nobody runs to it yet
    EXPECT_EQ(near->ProcessScriptInstruction(192, 0), 0);
    EXPECT_EQ(near->GetTarget(), alarm);
    EXPECT_EQ(ask175(far), 0);  // the nearer one goes
    EXPECT_EQ(ask175(near), 1);
    EXPECT_EQ(near->GetTarget(), alarm);
    alarm->SetUser(far);  // rung: nobody need go any more
    EXPECT_EQ(ask175(near), 0);
    EXPECT_EQ(near->GetTarget(), nullptr);

    // The soldier made again by a point without a linked object has no alarm to run to.
    far->Unspawn(false);
    SpawnPoint* plain = makePoint("point_d", "");
    ASSERT_EQ(plain->IncReadyObjects(), far);
    context.Script(std::vector<int>(16, 0));
    plain->IncSpawnedObjects(plain->DecReadyObjects());
    EXPECT_EQ(far->GetAlarm(), nullptr);
    far->SetTarget(nullptr);
    EXPECT_EQ(far->ProcessScriptInstruction(192, 0), 0);
    EXPECT_EQ(far->GetTarget(), nullptr);
    EXPECT_EQ(ask175(far), 0);
}

TEST_F(Spawn, NamedTargetIsTheFirstSpawnedCharacterWithThePrefix)
{
    auto r = CharacterRecord("follower", 0, 10);
    r->text91 = "CAPT";
    Character* follower = Make(std::move(r));
    Character* other = Soldier("private_1");
    Character* captain = Soldier("captain_2");
    follower->OnCharacterSpawned(other);
    EXPECT_EQ(follower->GetAttackFocus(), nullptr);
    follower->OnCharacterSpawned(captain);
    EXPECT_EQ(follower->GetAttackFocus(), captain);
    Character* captain2 = Soldier("Captain_3");
    follower->OnCharacterSpawned(captain2);
    EXPECT_EQ(follower->GetAttackFocus(), captain);  // the first stays while it is in play
}

TEST_F(Spawn, LevelLoaderMakesCharactersFromTheirRecords)
{
    Character::RegisterObjectMaker();
    gd::ObjectRecord r;
    r.head.type = GameObject::kTypeCharacter;
    r.head.name = "loaded";
    r.ints[23] = static_cast<std::int32_t>(Character::CF_VULNERABLE);
    r.ints[49] = 77;
    r.ints[35] = 2;
    std::string const file = gd::ObjectFile({gd::ObjectRecordBytes(r)});
    LevelDataReader in(reinterpret_cast<unsigned char const*>(file.data()), static_cast<int>(file.size()));
    ASSERT_TRUE(manager.LoadFrom(in, "characters"));
    GameObjectManager::RegisterObjectMaker(GameObject::kTypeCharacter, nullptr);
    auto* c = dynamic_cast<Character*>(manager.Head());
    ASSERT_NE(c, nullptr);
    // The generated health list {50, 51} replaces the plain 77 at difficulty 1.
    EXPECT_EQ(c->GetBaseMaxHealthPoints(), 51);
    EXPECT_EQ(c->CurrentFaction(), 2);
    EXPECT_EQ(c->GetWeapons().size(), 2u);
    EXPECT_EQ(c->CurrentCharacterFlags(), Character::CF_VULNERABLE);
    // The generated lists arrive too, through the story inventory: capacities {57, 58} by type,
    // grenade stock {46, 47} and grenade capacities {63, 64}. The level makes no weapon of the
    // listed metatypes, so no weapon uses a type and the reserves {9, 10} are not given.
    EXPECT_EQ(CharacterInventory(*c).GetAmmoCapacity(0), 57);
    EXPECT_EQ(CharacterInventory(*c).GetAmmoCapacity(1), 58);
    EXPECT_EQ(c->GetNumGrenades(0), 46);
    EXPECT_EQ(c->GetNumGrenades(1), 47);
    EXPECT_EQ(c->GetMaxGrenades(0), 63);
    EXPECT_EQ(c->GetMaxGrenades(1), 64);
    EXPECT_EQ(c->GetReserveAmmo(0), 0);
    EXPECT_EQ(c->GetReserveAmmo(1), 0);
}

}  // namespace

namespace {

// Every cut of a written record either fails to read or loads into a character that plays.
TEST(SpawnRecords, CutRecordsAreRefusedOrLoadWhole)
{
    gd::ObjectRecord r;
    r.head.type = GameObject::kTypeCharacter;
    r.head.name = "cut";
    r.ints[23] = 1 << 7;
    std::string const bytes = gd::ObjectRecordBytes(r);
    int loaded = 0;
    for (std::size_t n = 0; n <= bytes.size(); n += 7) {
        LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(n));
        std::unique_ptr<Structs::GameObjectBasic> record = Structs::ReadLevelObjectRecord(in);
        if (!record)
            continue;
        ++loaded;
        CharacterContext context;
        Character c(GameObject::kTypeCharacter, nullptr, nullptr, &context);
        c.Load(std::move(record));
        c.Initialize();
        c.Respawn();
        c.Update(33);
        EXPECT_LT(c.GetCurrentWeaponIndex(), static_cast<int>(c.GetWeapons().size()));
    }
    EXPECT_LE(loaded, 1);  // only the whole record reads
}

}  // namespace

namespace {

using SpawnStock = CharacterWorld;

// The player's grenades at a spawn are his record's; those bought in the store stay the
// profile's, are not stock, and a level object targeting him counts the stock alone (its
// condition 35). A respawn neither moves the bought ones into the stock nor spends them.
TEST_F(SpawnStock, BoughtGrenadesStayOutOfTheStockTheLevelCounts)
{
    struct Case {
        std::vector<std::int32_t> stock;
        int bought, counted;
    } const cases[] = {{{}, 3, 0}, {{0, 2}, 9, 0}, {{2}, 3, 2}, {{1}, 0, 1}};
    constexpr int kTargetGrenadeCount = 35;
    Structs::GameObjectState record;
    GameObjectState state(record);
    for (Case const& k : cases) {
        context.m_extraGrenades = k.bought;
        auto r = CharacterRecord("player", Character::CF_MAIN | Character::CF_VULNERABLE, 100);
        r->kindValues.assign(k.stock.begin(), k.stock.end());
        Character* c = Make(std::move(r));
        world.SetPlayer(c);
        auto* zone = new GameObject(GameObject::kTypeObject, nullptr, &world);
        manager.Add(zone, false);
        zone->m_target = c;
        for (bool respawned : {false, true}) {
            if (respawned)
                c->Respawn();
            EXPECT_EQ(c->GetNumGrenades(0), k.counted) << k.bought << " bought, respawned " << respawned;
            EXPECT_EQ(zone->SA_CheckCondition(state, kTargetGrenadeCount), k.counted) << k.bought << " bought";
            EXPECT_EQ(c->Context().ExtraGrenades(), k.bought) << "the spawn spent or took the bought grenades";
        }
    }
}

} // namespace
