// The object-file reader and the metatypes index: resynchronising by record size, skipping
// records that make no object, merging trigger-zone boxes, finding metatypes by name, and
// initialising objects after what they depend on, and telling the zones of new objects.
#include "LevelFolder.h"

#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/Zones/TriggerZone.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace gd = vntools::gamedata;

gd::ObjectRecord Named(int type, char const* name, int metatype = 0)
{
    gd::ObjectRecord r;
    r.head.type = type;
    r.head.name = name;
    r.head.metatype = metatype;
    return r;
}

std::vector<std::string> Names(GameObjectManager const& objects)
{
    std::vector<std::string> names;
    for (GameObject* o = objects.Head(); o; o = o->m_next)
        names.push_back(o->m_name);
    return names;
}

bool LoadBytes(GameObjectManager& objects, std::string const& bytes)
{
    LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
    return objects.LoadFrom(in, "test file");
}

TEST(GameObjectManager, RecordsAreResynchronisedBySizeAndUnknownTypesSkipped)
{
    // A record longer than its reader reads, a type-19 record and an unknown type.
    std::string const padded = gd::ObjectRecordBytes(Named(0, "padded")) + "extra bytes";
    std::string const file = gd::ObjectFile({padded, gd::ObjectRecordBytes(Named(19, "skipped")),
                                             gd::ObjectRecordBytes(Named(40, "unknown")),
                                             gd::ObjectRecordBytes(Named(5, "cover"))});
    GameObjectManager objects(nullptr);
    ASSERT_TRUE(LoadBytes(objects, file)) << objects.Error();
    EXPECT_EQ(Names(objects), (std::vector<std::string>{"padded", "cover"}));
}

TEST(GameObjectManager, SecondZoneOfANameIsABoxUnlessItsMetatypeStandsAlone)
{
    std::string const file = gd::ObjectFile({gd::ObjectRecordBytes(Named(1, "door")),
                                             gd::ObjectRecordBytes(Named(1, "door")),
                                             gd::ObjectRecordBytes(Named(1, "door", 1642)),
                                             gd::ObjectRecordBytes(Named(1, "Door"))});
    GameObjectManager objects(nullptr);
    ASSERT_TRUE(LoadBytes(objects, file));
    EXPECT_EQ(Names(objects), (std::vector<std::string>{"door", "door", "Door"}));
    // A later file merges into the zones already loaded.
    ASSERT_TRUE(LoadBytes(objects, gd::ObjectFile({gd::ObjectRecordBytes(Named(1, "Door"))})));
    EXPECT_EQ(Names(objects).size(), 3u);
}

// Files loaded under one scope share the zone index made when it opened: a later file merges
// into the zones of the list before it, of the earlier files and of its own, as files loaded one
// by one do.
TEST(GameObjectManager, FilesOfOneScopeMergeAsFilesLoadedOneByOne)
{
    auto const zone = [](char const* name) { return gd::ObjectRecordBytes(Named(1, name)); };
    GameObjectManager objects(nullptr);
    ASSERT_TRUE(LoadBytes(objects, gd::ObjectFile({zone("before")})));
    {
        GameObjectManager::FileLoadScope files(objects);
        ASSERT_TRUE(LoadBytes(objects, gd::ObjectFile({zone("before"), zone("door"), zone("Door")})));
        ASSERT_TRUE(LoadBytes(objects, gd::ObjectFile({zone("door"), zone("new"), zone("before"), zone("new")})));
    }
    EXPECT_EQ(Names(objects), (std::vector<std::string>{"before", "door", "Door", "new"}));
    // Closed: the next file indexes the zones again.
    ASSERT_TRUE(LoadBytes(objects, gd::ObjectFile({zone("new"), zone("after")})));
    EXPECT_EQ(Names(objects), (std::vector<std::string>{"before", "door", "Door", "new", "after"}));
}

// Each later record of a zone's name is a box of that zone, whatever the order the names come
// in: names that sort next to each other, one the start of another, of another case, and long
// enough to be kept off the string itself.
TEST(GameObjectManager, EachLaterRecordOfAZoneNameIsABoxOfThatZone)
{
    std::vector<std::string> const names = {
        "m", "a", "ab", "abc", "Ab", "z", "b", "aa", "door_of_the_eastern_courtyard_1",
        "door_of_the_eastern_courtyard_2", "door_of_the_eastern_courtyard", "A", "", "0", "ba", "zz"};
    auto const zone = [](std::string const& name) { return gd::ObjectRecordBytes(Named(1, name.c_str())); };
    std::vector<std::string> first, second;
    for (std::string const& name : names)
        first.push_back(zone(name));
    // The second file names them backwards, each twice.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        second.push_back(zone(*it));
        second.push_back(zone(*it));
    }
    GameObjectManager objects(nullptr);
    {
        GameObjectManager::FileLoadScope files(objects);
        ASSERT_TRUE(LoadBytes(objects, gd::ObjectFile(first))) << objects.Error();
        ASSERT_TRUE(LoadBytes(objects, gd::ObjectFile(second))) << objects.Error();
    }
    ASSERT_EQ(Names(objects), names);
    for (GameObject* o = objects.Head(); o; o = o->m_next) {
        auto const* z = dynamic_cast<TriggerZone const*>(o);
        ASSERT_NE(z, nullptr);
        EXPECT_EQ(z->GetBoxCount(), 3) << '"' << o->m_name << '"';
    }
}

TEST(GameObjectManager, DamagedFileStopsWithItsNameAndKeepsWhatItMade)
{
    std::string record = gd::ObjectRecordBytes(Named(8, "soldier"));
    record.resize(record.size() - 10);
    std::string const file = gd::ObjectFile({gd::ObjectRecordBytes(Named(0, "first")), record});
    int const before = GameObject::LiveCount();
    {
        GameObjectManager objects(nullptr);
        EXPECT_FALSE(LoadBytes(objects, file));
        EXPECT_NE(objects.Error().find("test file"), std::string::npos);
        EXPECT_NE(objects.Error().find("record 1"), std::string::npos);
        EXPECT_EQ(Names(objects), (std::vector<std::string>{"first"}));
    }
    EXPECT_EQ(GameObject::LiveCount(), before);
    GameObjectManager objects(nullptr);
    EXPECT_FALSE(LoadBytes(objects, std::string("\x02\0\0\0\x40\0\0\0", 8)));
    // A count of 0 or less is an empty file.
    EXPECT_TRUE(LoadBytes(objects, std::string("\xff\xff\xff\xff", 4)));
    EXPECT_EQ(objects.Head(), nullptr);
}

TEST(GameObjectManager, MetatypesAreFoundByIdAndByNameUpToTheFirstUnderscore)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    GameObjectManager objects(nullptr);
    EXPECT_EQ(objects.SpawnGameObject(gd::kReserveMetatype, nullptr), nullptr);
    ASSERT_TRUE(objects.LoadMetatypes(GameObjectManager::kMetatypesResource)) << objects.Error();
    EXPECT_EQ(objects.MetatypeCount(), gd::kMetatypeCount);
    EXPECT_EQ(objects.FindMetatypeFromName("m1SlaveMP00"), gd::kSlaveMetatypeMP);
    EXPECT_EQ(objects.FindMetatypeFromName("grenade_3"), gd::kPooledMetatype);
    EXPECT_EQ(objects.FindMetatypeFromName("nothing"), -1);
    GameObject* spawned = objects.SpawnGameObject(gd::kPooledMetatype, nullptr);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->m_metatype, gd::kPooledMetatype);
    EXPECT_EQ(objects.Tail(), spawned);
    GameObject* pooled = objects.SpawnGameObjectForPooling(gd::kPoolMetatype);
    ASSERT_NE(pooled, nullptr);
    EXPECT_TRUE(pooled->m_status & GameObject::POOLED);
    EXPECT_TRUE(pooled->IsUnspawned());
    EXPECT_EQ(objects.SpawnGameObject(5, nullptr), nullptr);  // an empty slot
    EXPECT_NE(objects.Error().find("metatype 5"), std::string::npos);
    objects.UnloadMetatypes();
    EXPECT_EQ(objects.SpawnGameObject(gd::kPooledMetatype, nullptr), nullptr);
}

// The metatypes file is a count and that many entries, each a size of at least 4 and its bytes.
// A file whose entries all fit is indexed entry by entry (a metatype is made from its own
// entry's bytes); one that breaks off, or gives a size too small or running past the end, is
// refused naming the first entry that does not fit, and leaves no index behind.
TEST(GameObjectManager, AMetatypesFileIsIndexedEntryByEntryOrRefusedAtItsFirstBadEntry)
{
    gametest::LevelFolder folder;
    ASSERT_TRUE(folder.Written());
    std::string const grenade = gd::ObjectRecordBytes(Named(13, "grenade"));
    std::string const empty = gd::EmptyMetatype();
    auto entries = [](std::int32_t count, std::vector<std::pair<std::int32_t, std::string>> const& sized) {
        gd::LevelWriter w;
        w.Int(count);
        for (auto const& [size, bytes] : sized)
            w.Int(size).Bytes(bytes);
        return w.Data();
    };
    auto const grenadeEntry = std::make_pair(static_cast<std::int32_t>(grenade.size()), grenade);
    auto const emptyEntry = std::make_pair(4, empty);
    struct Case {
        char const* what;
        std::string file;
        char const* error; // null: indexed
        int count;
    } const cases[] = {
        {"whole", gd::ObjectFile({empty, grenade, empty}), nullptr, 3},
        {"padded entries", entries(2, {{static_cast<std::int32_t>(grenade.size() + 6), grenade + "extra!"}, emptyEntry}), nullptr, 2},
        {"no entries", entries(0, {}), nullptr, 0},
        {"a size below 4", entries(3, {emptyEntry, {3, "abc"}, grenadeEntry}), "damaged (entry 1)", 0},
        {"a negative size", entries(1, {{-8, empty}}), "damaged (entry 0)", 0},
        {"a size past the end", entries(2, {emptyEntry, {static_cast<std::int32_t>(grenade.size() + 1), grenade}}), "damaged (entry 1)", 0},
        {"a size cut short", entries(3, {emptyEntry, grenadeEntry}) + std::string("\x04\0", 2), "damaged (entry 2)", 0},
        {"more entries than bytes", entries(9, {emptyEntry}), "damaged (count)", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Replace("c.metatypes", c.file);
        GameObjectManager objects(nullptr);
        bool const loaded = objects.LoadMetatypes(GameObjectManager::kMetatypesResource);
        if (c.error != nullptr) {
            EXPECT_FALSE(loaded);
            EXPECT_NE(objects.Error().find(c.error), std::string::npos) << objects.Error();
            EXPECT_EQ(objects.MetatypeCount(), 0);
            continue;
        }
        ASSERT_TRUE(loaded) << objects.Error();
        EXPECT_EQ(objects.MetatypeCount(), c.count);
        for (int m = 0; m < c.count; ++m) {
            bool const isGrenade = std::string(c.what) == "whole" ? m == 1 : m == 0;
            GameObject* spawned = objects.SpawnGameObject(m, nullptr);
            EXPECT_EQ(spawned != nullptr, isGrenade) << m;
            if (spawned != nullptr)
                EXPECT_EQ(spawned->m_name, "grenade") << m;
        }
    }
}

// An object that must be initialised after another.
class Dependent : public GameObject {
public:
    Dependent(GameObject* dependency, std::vector<GameObject*>& order)
        : GameObject(0, nullptr, nullptr), m_dependency(dependency), m_order(order)
    {
    }
    void GetDependencies(GameObject** out, int& count) override
    {
        out[0] = m_dependency;
        count = 1;
    }
    void Initialize() override
    {
        GameObject::Initialize();
        m_order.push_back(this);
    }
    GameObject* m_dependency;
    std::vector<GameObject*>& m_order;
};

TEST(GameObjectManager, DependenciesInitialiseFirstAndOnlyOnce)
{
    std::vector<GameObject*> order;
    GameObjectManager objects(nullptr);
    auto* base = new Dependent(nullptr, order);
    auto* top = new Dependent(base, order);
    objects.Add(top, false);
    objects.Add(base, false);
    objects.InitializeGameObjects(true);
    EXPECT_EQ(order, (std::vector<GameObject*>{base, top}));
}

// An object whose initialisation runs a step of the test (makes more objects).
class Making : public GameObject {
public:
    Making(std::function<void()> step, std::vector<GameObject*>& order)
        : GameObject(0, nullptr, nullptr), m_step(std::move(step)), m_order(order)
    {
    }
    void Initialize() override
    {
        GameObject::Initialize();
        m_order.push_back(this);
        if (m_step)
            m_step();
    }
    std::function<void()> m_step;
    std::vector<GameObject*>& m_order;
};

// Objects an initialisation makes are initialised after the list as it was, each once, whether
// they were appended or inserted before (a pooled one of a partial initialisation excepted);
// an object of the list that the partial one skipped stays uninitialised.
TEST(GameObjectManager, ObjectsMadeByAnInitialisationAreInitialisedOnceAfterTheOthers)
{
    enum How { kAppend, kInsertAfterHead, kAppendPooled };
    struct Case {
        std::vector<How> made;
        bool all;
    };
    std::vector<Case> const cases = {
        {{}, true}, {{kAppend, kAppend}, true}, {{kAppend, kAppendPooled}, false},
        {{kInsertAfterHead}, true}, {{kAppend, kInsertAfterHead, kAppend}, false},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<GameObject*> order;
        GameObjectManager objects(nullptr);
        auto* head = new Making(nullptr, order);
        objects.Add(head, false);
        auto* skipped = new Making(nullptr, order);
        skipped->m_status |= GameObject::POOLED;
        objects.Add(skipped, false);
        std::vector<GameObject*> made;
        std::vector<GameObject*> pooledMade;
        auto* maker = new Making(
            [&] {
                for (How how : cases[c].made) {
                    auto* o = new Making(nullptr, order);
                    if (how == kInsertAfterHead) {
                        objects.InsertAfter(o, head);
                    } else {
                        if (how == kAppendPooled)
                            o->m_status |= GameObject::POOLED;
                        objects.Add(o, false);
                    }
                    (how == kAppendPooled ? pooledMade : made).push_back(o);
                }
            },
            order);
        objects.Add(maker, false);
        auto* last = new Making(nullptr, order);
        objects.Add(last, false);
        objects.InitializeGameObjects(cases[c].all);
        std::vector<GameObject*> want = {head};
        if (cases[c].all)
            want.push_back(skipped);
        want.push_back(maker);
        want.push_back(last);
        // The second pass takes them in list order: those inserted after the head first.
        for (How first : {kInsertAfterHead, kAppend})
            for (std::size_t i = 0, m = 0; i < cases[c].made.size(); ++i)
                if (cases[c].made[i] != kAppendPooled && cases[c].made[i] == first)
                    want.push_back(made[m++]);
                else if (cases[c].made[i] != kAppendPooled)
                    ++m;
        EXPECT_EQ(order, want) << "case " << c;
        for (GameObject* o : pooledMade)
            EXPECT_FALSE(o->m_status & GameObject::INITIALIZED) << "case " << c;
        EXPECT_EQ((skipped->m_status & GameObject::INITIALIZED) != 0, cases[c].all) << "case " << c;
    }
}

TEST(GameObjectManager, PartialInitialisationSkipsPooledObjectsButZonesRacksAndPickups)
{
    GameObjectManager objects(nullptr);
    std::vector<GameObject*> made;
    for (int type : {8, 1, 2, 4, 16, 0}) {
        auto* o = new GameObject(type, nullptr, nullptr);
        o->m_status |= GameObject::POOLED;
        objects.Add(o, false);
        made.push_back(o);
    }
    objects.InitializeGameObjects(false);
    std::vector<bool> initialised;
    for (GameObject* o : made)
        initialised.push_back((o->m_status & GameObject::INITIALIZED) != 0);
    EXPECT_EQ(initialised, (std::vector<bool>{false, true, true, false, true, false}));
}

// A trigger zone that writes down what it is told of.
struct WatchingZone : TriggerZone {
    WatchingZone(char const* name, std::vector<std::string>& log)
        : TriggerZone(GameObject::kTypeTriggerZone, nullptr, nullptr), m_log(log)
    {
        m_name = name;
    }
    void OnObjectCreated(GameObject* object) override { m_log.push_back(m_name + " < " + object->m_name); }
    std::vector<std::string>& m_log;
};

// What a walk of the whole list tells: every trigger zone in list order.
std::vector<std::string> Told(GameObjectManager const& objects, GameObject const& created)
{
    std::vector<std::string> told;
    for (GameObject* o = objects.Head(); o; o = o->m_next)
        if (dynamic_cast<TriggerZone*>(o))
            told.push_back(o->m_name + " < " + created.m_name);
    return told;
}

// The zones told of a new object are those of the list as it is, in its order, after appends,
// unlinks (the zone deleted), inserts, moves and a clear; a new zone is told of itself.
TEST(GameObjectManager, EveryZoneOfTheListAsItIsIsToldOfANewObjectInListOrder)
{
    std::vector<std::string> log;
    GameObjectManager objects(nullptr);
    auto plain = [&objects](char const* name) {
        auto* o = new GameObject(0, nullptr, nullptr);
        o->m_name = name;
        objects.Add(o, false);
        return o;
    };
    auto zone = [&log](char const* name) { return new WatchingZone(name, log); };
    auto tell = [&](GameObject* created, char const* step) {
        log.clear();
        objects.OnObjectCreated(created);
        EXPECT_EQ(log, Told(objects, *created)) << step;
    };

    GameObject* p1 = plain("p1");
    WatchingZone* z1 = zone("z1");
    objects.Add(z1, false);
    plain("p2");
    WatchingZone* z2 = zone("z2");
    objects.Add(z2, false);
    tell(plain("c1"), "first");
    ASSERT_EQ(log.size(), 2u);
    tell(plain("c2"), "nothing new");
    objects.Add(zone("z3"), false);
    tell(plain("c3"), "a zone appended");
    objects.Remove(z2);
    delete z2;
    tell(plain("c4"), "a zone unlinked and deleted");
    objects.InsertAfter(zone("z4"), p1);
    tell(plain("c5"), "a zone inserted");
    objects.Remove(z1);
    objects.Add(z1, false);
    tell(plain("c6"), "a zone moved to the end");
    WatchingZone* z5 = zone("z5");
    objects.Add(z5, false);
    tell(z5, "a new zone");
    EXPECT_EQ(log.back(), "z5 < z5");
    objects.Clear();
    objects.Add(zone("z6"), false);
    tell(plain("c7"), "after a clear");
    EXPECT_EQ(log, (std::vector<std::string>{"z6 < c7"}));
}

// Zones are collected as they are appended, so the first creation after a load tells them
// without a walk of the list; an unlink or insert leaves the list to be made again, and every
// creation tells the zones a walk would find.
TEST(GameObjectManager, ZonesAppendedAreWatchedWithoutAWalk)
{
    std::vector<std::string> log;
    GameObjectManager objects(nullptr);
    auto plain = [&objects](char const* name) {
        auto* o = new GameObject(0, nullptr, nullptr);
        o->m_name = name;
        objects.Add(o, false);
        return o;
    };
    auto zone = [&log, &objects](char const* name) {
        auto* z = new WatchingZone(name, log);
        objects.Add(z, false);
        return z;
    };
    auto tell = [&](GameObject* created, char const* step) {
        log.clear();
        objects.OnObjectCreated(created);
        EXPECT_EQ(log, Told(objects, *created)) << step;
        EXPECT_TRUE(objects.CreationWatchersCurrent()) << step;
    };

    EXPECT_TRUE(objects.CreationWatchersCurrent());
    GameObject* p1 = plain("p1");
    WatchingZone* z1 = zone("z1");
    plain("p2");
    zone("z2");
    EXPECT_TRUE(objects.CreationWatchersCurrent());
    tell(plain("c1"), "first");
    EXPECT_EQ(log.size(), 2u);
    zone("z3");
    EXPECT_TRUE(objects.CreationWatchersCurrent());
    tell(plain("c2"), "a zone appended");
    objects.Remove(z1);
    EXPECT_FALSE(objects.CreationWatchersCurrent());
    zone("z4");
    tell(plain("c3"), "appended after an unlink");
    objects.Add(z1, false);
    tell(plain("c4"), "a zone moved to the end");
    EXPECT_EQ(log.back(), "z1 < c4");
    objects.InsertAfter(new WatchingZone("z5", log), p1);
    EXPECT_FALSE(objects.CreationWatchersCurrent());
    tell(plain("c5"), "a zone inserted");
    EXPECT_EQ(log.front(), "z5 < c5");
    tell(zone("z6"), "a new zone");
    EXPECT_EQ(log.back(), "z6 < z6");
    objects.Clear();
    EXPECT_FALSE(objects.CreationWatchersCurrent());
    zone("z7");
    tell(plain("c6"), "after a clear");
    EXPECT_EQ(log, (std::vector<std::string>{"z7 < c6"}));
}

} // namespace
