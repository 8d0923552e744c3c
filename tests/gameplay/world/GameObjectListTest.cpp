// The object list and its filters: order, removal, counting and filling, load order, caches as
// snapshots, name and prefix look-ups, and every filter class.
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectList.h"
#include "World/Objects/IterationCondition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// A list of named objects whose load indexes are given.
struct Objects {
    GameObjectList list;
    GameObject* Add(int type, char const* name, int loadIndex = 0)
    {
        auto* object = new GameObject(type, nullptr, nullptr);
        if (name)
            object->m_name = name;
        object->m_loadIndex = loadIndex;
        list.Add(object, false);
        return object;
    }
    std::vector<GameObject*> Fill(IterationCondition* filter, bool includeRemoved = false,
                                  GameObjectList::EOrderBy order = GameObjectList::ORDER_BY_NONE)
    {
        int count = 0;
        list.FillList(filter, -1, nullptr, count, includeRemoved);
        std::vector<GameObject*> out(static_cast<std::size_t>(count));
        list.FillList(filter, count, out.data(), count, includeRemoved, order);
        return out;
    }
};

TEST(GameObjectList, AddRemoveAndInsertKeepHeadAndTail)
{
    int const before = GameObject::LiveCount();
    {
        Objects o;
        GameObject* a = o.Add(0, "a");
        GameObject* b = o.Add(0, "b");
        GameObject* c = o.Add(0, "c");
        o.list.Remove(c);
        EXPECT_EQ(o.list.Tail(), b);
        EXPECT_EQ(c->m_prev, nullptr);
        o.list.InsertAfter(c, a);
        EXPECT_EQ(a->m_next, c);
        EXPECT_EQ(c->m_next, b);
        EXPECT_EQ(o.list.Tail(), b);
        o.list.Remove(b);
        o.list.InsertAfter(b, c);
        EXPECT_EQ(o.list.Tail(), b);
        o.list.Remove(a);
        o.list.Remove(c);
        o.list.Remove(b);
        EXPECT_EQ(o.list.Head(), nullptr);
        EXPECT_EQ(o.list.Tail(), nullptr);
        for (GameObject* x : {a, b, c})
            o.list.Add(x, true);
        EXPECT_EQ(GameObject::LiveCount(), before + 3);
    }
    EXPECT_EQ(GameObject::LiveCount(), before);
}

std::vector<GameObject*> LinkedWalk(GameObjectList const& list)
{
    std::vector<GameObject*> out;
    for (GameObject* o = list.Head(); o; o = o->m_next)
        out.push_back(o);
    return out;
}

// The list in order as a vector matches the linked walk after every kind of change, whether it
// was asked for between the changes (then extended or made again) or only after several.
TEST(GameObjectList, InOrderIsTheLinkedOrderAfterEveryChange)
{
    enum Step { Append, RemoveHead, RemoveMiddle, RemoveTail, InsertAfterHead, InsertAtTail, Clear };
    struct Case {
        char const* name;
        std::vector<Step> steps;
    };
    Case const cases[] = {
        {"appends only", {Append, Append, Append, Append}},
        {"unlinks", {Append, Append, Append, Append, RemoveMiddle, RemoveHead, RemoveTail, Append}},
        {"inserts", {Append, Append, InsertAfterHead, Append, InsertAtTail, Append, InsertAfterHead}},
        {"cleared and filled again", {Append, Append, Clear, Append, Append, RemoveHead, Append}},
        {"emptied by unlinks", {Append, RemoveHead, Append, Append, RemoveTail, RemoveTail, Append}},
    };
    for (Case const& c : cases) {
        for (int askEvery : {1, 2, 100}) {
            Objects o;
            std::vector<GameObject*> unlinked;
            int made = 0;
            auto const fresh = [&made] {
                auto* object = new GameObject(0, nullptr, nullptr);
                object->m_name = "o" + std::to_string(made++);
                return object;
            };
            int step = 0;
            for (Step s : c.steps) {
                std::vector<GameObject*> const now = LinkedWalk(o.list);
                switch (s) {
                case Append: o.list.Add(fresh(), false); break;
                case RemoveHead:
                case RemoveMiddle:
                case RemoveTail: {
                    GameObject* gone = s == RemoveHead ? now.front() : s == RemoveTail ? now.back() : now[now.size() / 2];
                    o.list.Remove(gone);
                    unlinked.push_back(gone);
                    break;
                }
                case InsertAfterHead: o.list.InsertAfter(fresh(), now.front()); break;
                case InsertAtTail: o.list.InsertAfter(fresh(), now.back()); break;
                case Clear: o.list.Clear(); break;
                }
                if (++step % askEvery == 0)
                    EXPECT_EQ(o.list.InOrder(), LinkedWalk(o.list)) << c.name << ", asked every " << askEvery
                                                                    << ", step " << step;
            }
            EXPECT_EQ(o.list.InOrder(), LinkedWalk(o.list)) << c.name << ", asked every " << askEvery << ", at the end";
            for (GameObject* gone : unlinked)
                delete gone;
        }
    }
}

// An object that writes down, as it goes, its name and whether the list still held anything.
struct LoggedObject : GameObject {
    LoggedObject(std::string name, GameObjectList& list, std::vector<std::string>& log)
        : GameObject(0, nullptr, nullptr), m_list(list), m_log(log)
    {
        m_name = std::move(name);
    }
    ~LoggedObject() override
    {
        bool const empty = m_list.Head() == nullptr && m_list.Tail() == nullptr && m_list.InOrder().empty();
        m_log.push_back(m_name + (empty ? "" : " (list not empty)"));
    }
    GameObjectList& m_list;
    std::vector<std::string>& m_log;
};

// Clear deletes every object once, in list order, each seeing the list already empty, whether
// the list in order was current (taken as it is) or stale after an insert or unlink (walked).
TEST(GameObjectList, ClearDeletesEveryObjectInListOrderWithTheListAlreadyEmpty)
{
    enum Step { Append, AskOrder, InsertAfterHead, RemoveMiddle };
    struct Case {
        char const* name;
        std::vector<Step> steps;
    };
    Case const cases[] = {
        {"appends, order asked first", {AskOrder, Append, Append, Append, Append, Append, Append}},
        {"appends, order asked midway", {Append, Append, AskOrder, Append, Append, Append, Append}},
        {"inserted, order stale", {Append, Append, AskOrder, InsertAfterHead, Append}},
        {"inserted, order asked since", {Append, Append, InsertAfterHead, AskOrder, Append, Append}},
        {"unlinked, order stale", {Append, Append, Append, AskOrder, RemoveMiddle}},
        {"nothing", {AskOrder}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        int const before = GameObject::LiveCount();
        std::vector<std::string> log;
        std::vector<std::string> expected;
        std::vector<GameObject*> unlinked;
        {
            GameObjectList list;
            int made = 0;
            auto const fresh = [&] { return new LoggedObject("o" + std::to_string(made++), list, log); };
            for (Step s : c.steps) {
                std::vector<GameObject*> const now = LinkedWalk(list);
                switch (s) {
                case Append: list.Add(fresh(), false); break;
                case AskOrder: (void)list.InOrder(); break;
                case InsertAfterHead: list.InsertAfter(fresh(), now.front()); break;
                case RemoveMiddle:
                    list.Remove(now[now.size() / 2]);
                    unlinked.push_back(now[now.size() / 2]);
                    break;
                }
            }
            for (GameObject* o : LinkedWalk(list))
                expected.push_back(o->m_name);
            list.Clear();
            EXPECT_EQ(log, expected);
            EXPECT_EQ(list.Head(), nullptr);
            EXPECT_TRUE(list.InOrder().empty());
            EXPECT_EQ(GameObject::LiveCount(), before + static_cast<int>(unlinked.size()));
            // The emptied list takes appends again, in order.
            list.Add(fresh(), false);
            list.Add(fresh(), false);
            EXPECT_EQ(list.InOrder(), LinkedWalk(list));
            log.clear();
            // Unlinked ones were not the list's to delete.
            for (GameObject* gone : unlinked)
                delete gone;
            EXPECT_EQ(log.size(), unlinked.size());
            log.clear();
        }
        EXPECT_EQ(log, (std::vector<std::string>{"o" + std::to_string(expected.size() + unlinked.size()),
                                                 "o" + std::to_string(expected.size() + unlinked.size() + 1)}));
        EXPECT_EQ(GameObject::LiveCount(), before);
    }
}

TEST(GameObjectList, FillListStopsAtItsMaximum)
{
    Objects o;
    int count = -5;
    EXPECT_TRUE(o.list.FillList(nullptr, 0, nullptr, count, false));
    EXPECT_EQ(count, 0);
    o.Add(0, "a");
    o.Add(0, "b");
    EXPECT_FALSE(o.list.FillList(nullptr, 0, nullptr, count, false));
    EXPECT_EQ(count, 0);
    GameObject* out[1] = {};
    EXPECT_FALSE(o.list.FillList(nullptr, 1, out, count, false));
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(o.list.FillList(nullptr, -1, nullptr, count, false));
    EXPECT_EQ(count, 2);
}

TEST(GameObjectList, LoadOrderSortsStablyWhateverTheListOrder)
{
    Objects o;
    GameObject* a = o.Add(0, "a", 5);
    GameObject* b = o.Add(0, "b", 1);
    GameObject* c = o.Add(0, "c", 5);
    GameObject* d = o.Add(0, "d", 0);
    EXPECT_EQ(o.Fill(nullptr, false, GameObjectList::ORDER_BY_LOAD_ORDER), (std::vector<GameObject*>{d, b, a, c}));
    EXPECT_EQ(o.Fill(nullptr), (std::vector<GameObject*>{a, b, c, d}));
}

TEST(GameObjectList, UnspawnedObjectsAreSkippedUnlessAskedFor)
{
    Objects o;
    GameObject* head = o.Add(3, "x");
    GameObject* b = o.Add(3, "y");
    head->Unspawn(false);
    IterationConditionType type(3);
    EXPECT_EQ(o.Fill(&type), (std::vector<GameObject*>{b}));
    EXPECT_EQ(o.Fill(&type, true), (std::vector<GameObject*>{head, b}));
    EXPECT_EQ(o.list.GetGameObjectByName("x"), nullptr);
}

TEST(GameObjectList, CachedFilterIsASnapshotHandedOutByItsCursor)
{
    Objects o;
    GameObject* a = o.Add(0, "a");
    a->m_metatype = 7;
    GameObject* b = o.Add(0, "b");
    b->m_metatype = 7;
    b->Unspawn(false);
    o.Add(0, "c")->m_metatype = 8;
    IterationConditionMetatype filter(7);
    o.list.CreateCache(filter);
    EXPECT_EQ(filter.m_cacheIndex, 0);
    // Unspawned objects stay in the snapshot; objects added later do not enter it.
    o.Add(0, "d")->m_metatype = 7;
    EXPECT_EQ(o.Fill(&filter), (std::vector<GameObject*>{a, b}));
    // GetNext ignores the object passed and continues from the cursor.
    filter.m_cursor = 1;
    EXPECT_EQ(o.list.GetNext(&filter, o.list.Tail(), false), b);
    EXPECT_EQ(o.list.GetNext(&filter, a, false), nullptr);
    o.list.ClearCache();
    EXPECT_EQ(o.list.CacheCount(), 0);
}

// Filters cached together in one walk get the snapshots and indexes they get one by one.
TEST(GameObjectList, FiltersCachedTogetherMatchFiltersCachedOneByOne)
{
    Objects o;
    int const metatypes[] = {7, 8, 7, 9, 7, 8};
    for (int metatype : metatypes)
        o.Add(0, "x")->m_metatype = metatype;
    o.list.Head()->m_next->Unspawn(false);
    IterationConditionMetatype alone[] = {IterationConditionMetatype(8), IterationConditionMetatype(7),
                                          IterationConditionMetatype(5), IterationConditionMetatype(7)};
    IterationConditionMetatype together[] = {IterationConditionMetatype(8), IterationConditionMetatype(7),
                                             IterationConditionMetatype(5), IterationConditionMetatype(7)};
    // The same conditions taken as metatype conditions, compared without their calls.
    IterationConditionMetatype byMetatype[] = {IterationConditionMetatype(8), IterationConditionMetatype(7),
                                               IterationConditionMetatype(5), IterationConditionMetatype(7)};
    for (IterationConditionMetatype& filter : alone)
        o.list.CreateCache(filter);
    IterationCondition* filters[] = {&together[0], &together[1], &together[2], &together[3]};
    o.list.CreateCaches(filters, 4);
    IterationConditionMetatype* metatypeFilters[] = {&byMetatype[0], &byMetatype[1], &byMetatype[2], &byMetatype[3]};
    o.list.CreateCaches(metatypeFilters, 4);
    EXPECT_EQ(o.list.CacheCount(), 12);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(together[i].m_cacheIndex, alone[i].m_cacheIndex + 4) << i;
        EXPECT_EQ(byMetatype[i].m_cacheIndex, alone[i].m_cacheIndex + 8) << i;
        for (IterationConditionMetatype* cached : {&together[i], &byMetatype[i]}) {
            EXPECT_EQ(o.Fill(cached, true), o.Fill(&alone[i], true)) << i;
            EXPECT_EQ(o.Fill(cached), o.Fill(&alone[i])) << i;
        }
    }
    EXPECT_EQ(o.Fill(&together[1], true).size(), 3u);
    EXPECT_EQ(o.Fill(&byMetatype[1], true).size(), 3u);
}

// Metatype filters cached in one walk hold what each holds cached alone, whatever the spread of
// their metatypes: close together, 63 and 64 apart, far apart, below zero and repeated, with
// objects of metatypes at, between, just outside and far from theirs.
TEST(GameObjectList, MetatypeFiltersOfAnySpreadCacheWhatEachCachesAlone)
{
    std::vector<int> const objectMetatypes = {-70, -65, -6, -5, -1, 0,  1,  9,   10,  11,   12,   40,
                                              57,  72,  73, 74, 75, 76, 137, 138, 139, 1500, 1630, 1631,
                                              74,  9,   0,  -5, 75, 1630};
    struct Case {
        char const* what;
        std::vector<int> metatypes;
    } const cases[] = {
        {"one", {75}},
        {"the world's pools", {75, 76, 83, 79, 78, 81, 82, 75, 74, 77}},
        {"63 apart", {10, 73}},
        {"64 apart", {10, 74}},
        {"65 apart", {73, 138, 10}},
        {"far apart", {1630, 9, 1500}},
        {"below zero", {-5, -70, 0, -6}},
        {"repeated", {12, 12, 11}},
        {"none of the objects'", {2, 3, 4}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Objects o;
        for (int metatype : objectMetatypes)
            o.Add(0, "x")->m_metatype = metatype;
        std::vector<IterationConditionMetatype> alone, together;
        for (int metatype : c.metatypes) {
            alone.emplace_back(metatype);
            together.emplace_back(metatype);
        }
        for (IterationConditionMetatype& filter : alone)
            o.list.CreateCache(filter);
        std::vector<IterationConditionMetatype*> filters;
        for (IterationConditionMetatype& filter : together)
            filters.push_back(&filter);
        o.list.CreateCaches(filters.data(), filters.size());
        for (std::size_t i = 0; i < c.metatypes.size(); ++i) {
            SCOPED_TRACE(c.metatypes[i]);
            ASSERT_GE(together[i].m_cacheIndex, 0);
            std::vector<GameObject*> const want = o.Fill(&alone[i], true);
            EXPECT_EQ(o.Fill(&together[i], true), want);
            std::size_t const count = static_cast<std::size_t>(
                std::count(objectMetatypes.begin(), objectMetatypes.end(), c.metatypes[i]));
            EXPECT_EQ(want.size(), count);
        }
    }
}

// The walk that caches filters also shows every object to a visitor, once, in list order
// (unspawned ones too), and caches what it caches without one.
TEST(GameObjectList, FiltersCachedWithAVisitorShowItEveryObjectInOrder)
{
    Objects o;
    std::vector<GameObject*> made;
    for (int metatype : {7, 8, 7, 9}) {
        made.push_back(o.Add(0, "x"));
        made.back()->m_metatype = metatype;
    }
    made[2]->Unspawn(false);
    IterationConditionMetatype plain(7);
    IterationConditionMetatype visited(7);
    IterationConditionMetatype visitedByMetatype(7);
    IterationCondition* plainFilters[] = {&plain};
    IterationCondition* visitedFilters[] = {&visited};
    IterationConditionMetatype* metatypeFilters[] = {&visitedByMetatype};
    o.list.CreateCaches(plainFilters, 1);
    auto const record = [](GameObject& object, void* out) { static_cast<std::vector<GameObject*>*>(out)->push_back(&object); };
    std::vector<GameObject*> seen;
    o.list.CreateCaches(visitedFilters, 1, record, &seen);
    EXPECT_EQ(seen, made);
    std::vector<GameObject*> seenByMetatype;
    o.list.CreateCaches(metatypeFilters, 1, record, &seenByMetatype);
    EXPECT_EQ(seenByMetatype, made);
    EXPECT_EQ(o.Fill(&visited, true), o.Fill(&plain, true));
    EXPECT_EQ(o.Fill(&visitedByMetatype, true), o.Fill(&plain, true));
    EXPECT_EQ(o.Fill(&visited, true).size(), 2u);
    EXPECT_EQ(o.list.CacheCount(), 3);
}

TEST(GameObjectList, NameIsExactAndPrefixIgnoresCase)
{
    Objects o;
    o.Add(0, nullptr);
    GameObject* guard = o.Add(0, "Guard_1");
    GameObject* other = o.Add(0, "guard_2");
    EXPECT_EQ(o.list.GetGameObjectByName("Guard_1"), guard);
    EXPECT_EQ(o.list.GetGameObjectByName("guard_1"), nullptr);
    EXPECT_EQ(o.list.GetGameObjectByPrefix("GUARD_"), guard);
    guard->Unspawn(false);
    EXPECT_EQ(o.list.GetGameObjectByPrefix("GUARD_"), other);
    std::srand(1);
    EXPECT_EQ(o.list.GetRandomGameObjectByPrefix("gUaRd"), other);
    EXPECT_EQ(o.list.GetRandomGameObjectByPrefix("nobody"), nullptr);
}

// What the name and prefix look-ups answer, found by walking the list with the filters.
struct LookUps {
    std::vector<GameObject*> byName;
    std::vector<std::vector<GameObject*>> byPrefixes;
    bool operator==(LookUps const&) const = default;
};

std::vector<std::string> const kLookUpNames = {"Guard_1", "guard_1", "gu", "hidden", "", "Zone\xC9", "nobody", "Renamed"};
std::vector<std::vector<std::string>> const kLookUpPrefixes = {
    {"GUARD_"}, {"gu"}, {""}, {"zone\xC9"}, {"ZONE\xE9"}, {std::string("GU\0x", 4)}, {std::string("Gu\0", 3)},
    {"hid"}, {"guard_2", "Guard"}, {"nobody"}, {"guard_1x"}, {"ren"}};

LookUps Walked(GameObjectList& list, std::vector<std::string> const& names = kLookUpNames,
               std::vector<std::vector<std::string>> const& prefixSets = kLookUpPrefixes)
{
    LookUps l;
    for (std::string const& name : names) {
        IterationConditionName filter(name.c_str());
        GameObject* found = nullptr;
        int count = 0;
        list.FillList(&filter, 1, &found, count, false);
        l.byName.push_back(count ? found : nullptr);
    }
    for (auto const& prefixes : prefixSets) {
        std::vector<GameObject*> matches;
        for (GameObject* o = list.Head(); o; o = o->m_next) {
            bool match = false;
            for (std::string const& p : prefixes)
                match = match || (!o->m_name.empty() &&
                                  IterationConditionPrefix(p.c_str(), static_cast<int>(p.size())).IsRespected(*o));
            if (match)
                matches.push_back(o);
        }
        l.byPrefixes.push_back(matches);
    }
    return l;
}

LookUps Asked(GameObjectList& list, std::vector<std::string> const& names = kLookUpNames,
              std::vector<std::vector<std::string>> const& prefixSets = kLookUpPrefixes)
{
    LookUps l;
    for (std::string const& name : names)
        l.byName.push_back(list.GetGameObjectByName(name.c_str()));
    for (auto const& prefixes : prefixSets) {
        std::vector<GameObject*> matches;
        list.FindByPrefixes(prefixes, matches);
        l.byPrefixes.push_back(matches);
    }
    return l;
}

// Each name and each prefix looked up in the list and by the walk, the answers expected alike
// (each named where they differ); how many objects each prefix matched.
std::vector<std::size_t> ExpectLookUpsAsTheWalk(GameObjectList& list, std::vector<std::string> const& names,
                                                std::vector<std::string> const& prefixes)
{
    std::vector<std::vector<std::string>> sets;
    for (std::string const& p : prefixes)
        sets.push_back({p});
    LookUps const asked = Asked(list, names, sets);
    LookUps const walked = Walked(list, names, sets);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(asked.byName[i], walked.byName[i]) << names[i];
    std::vector<std::size_t> matched;
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        EXPECT_EQ(asked.byPrefixes[i], walked.byPrefixes[i]) << prefixes[i];
        matched.push_back(walked.byPrefixes[i].size());
    }
    return matched;
}

// Inside a name-index scope look-ups answer as the walk does (a round's first look-ups walk, the
// rest go through the index), also after the list or a name changed inside the scope.
TEST(GameObjectList, NameIndexAnswersAsTheWalk)
{
    Objects o;
    o.Add(0, nullptr);
    GameObject* guard = o.Add(0, "Guard_1");
    o.Add(0, "guard_2");
    GameObject* second = o.Add(0, "Guard_1");
    GameObject* gu = o.Add(0, "gu");
    o.Add(0, "Zone\xC9");
    o.Add(0, "hidden")->Unspawn(false);
    o.Add(0, "")->m_name = std::string("gu\0tail", 7);
    EXPECT_EQ(Asked(o.list), Walked(o.list));
    {
        GameObjectList::NameIndexScope scope(o.list);
        EXPECT_EQ(Asked(o.list), Walked(o.list));
        EXPECT_EQ(Asked(o.list), Walked(o.list));
        EXPECT_EQ(o.list.GetGameObjectByName("Guard_1"), guard);
        guard->Unspawn(false);
        EXPECT_EQ(o.list.GetGameObjectByName("Guard_1"), second);
        guard->Rename("Renamed");
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(Asked(o.list), Walked(o.list)) << round;
        o.list.Remove(gu);
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(Asked(o.list), Walked(o.list)) << round;
        o.list.InsertAfter(gu, guard);
        o.Add(0, "GUARD_0");
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(Asked(o.list), Walked(o.list)) << round;
        {
            // Nested scopes share the index.
            GameObjectList::NameIndexScope inner(o.list);
        }
        EXPECT_EQ(Asked(o.list), Walked(o.list));
    }
    EXPECT_EQ(Asked(o.list), Walked(o.list));
}

// Objects appended after the index was made are taken into it with the names they get later; a
// kept index serves the next scope and still sees renames, unlinks and more appends.
TEST(GameObjectList, NameIndexTakesInAppendsAndOutlivesAKeptScope)
{
    Objects o;
    GameObject* guard = o.Add(0, "Guard_1");
    o.Add(0, "gu");
    o.Add(0, "hidden")->Unspawn(false);
    {
        GameObjectList::NameIndexScope scope(o.list, true);
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(Asked(o.list), Walked(o.list)) << round;
        // Spawned and named afterwards, as a pool's objects are.
        GameObject* late = o.Add(0, nullptr);
        late->Rename("Renamed");
        GameObject* twin = o.Add(0, "guard_1");
        EXPECT_EQ(o.list.GetGameObjectByName("Renamed"), late);
        EXPECT_EQ(o.list.GetGameObjectByName("guard_1"), twin);
        EXPECT_EQ(Asked(o.list), Walked(o.list));
        // An appended object named once more after being taken in.
        late->Rename("Zone\xC9");
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(Asked(o.list), Walked(o.list)) << round;
        EXPECT_EQ(o.list.GetGameObjectByName("Zone\xC9"), late);
    }
    // Between the scopes: an indexed object renamed, another unlinked, one more appended.
    guard->Rename("nobody");
    GameObject* gu = o.list.Head()->m_next;
    o.list.Remove(gu);
    o.Add(0, "Guard_1");
    {
        GameObjectList::NameIndexScope scope(o.list);
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(Asked(o.list), Walked(o.list)) << round;
        EXPECT_EQ(o.list.GetGameObjectByName("nobody"), guard);
        EXPECT_EQ(o.list.GetGameObjectByName("gu"), nullptr);
        o.Add(0, "gu");
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(Asked(o.list), Walked(o.list)) << round;
    }
    delete gu;
    EXPECT_EQ(Asked(o.list), Walked(o.list));
}

// The index folds a name's capitals and nothing else, at every place of its first eight bytes and
// beyond: bytes at the edges of the letters ('@' '[' '`' '{', and those with the top bit set)
// are found as the walk finds them, by exact name and by prefix with its letters in either case.
TEST(GameObjectList, NameIndexFoldsCapitalsAndNothingElseWhereverTheyStand)
{
    std::string const edges = "@AMZ[`amz{\xC0\xC1\xDA\xDB\xE1\xFA";
    Objects o;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < 11; ++at)
        for (char c : edges)
            names.push_back(std::string(at, at % 2 ? 'q' : 'Q') + c + "x");
    for (std::string const& name : names)
        o.Add(0, name.c_str());
    std::vector<std::string> prefixes;
    for (std::size_t at = 0; at < 11; ++at)
        for (char c : edges)
            prefixes.push_back(std::string(at, 'q') + c);
    GameObjectList::NameIndexScope kept(o.list, true);
    ExpectLookUpsAsTheWalk(o.list, names, {});
    EXPECT_TRUE(o.list.NameIndexed());
    std::vector<std::size_t> const matched = ExpectLookUpsAsTheWalk(o.list, {}, prefixes);
    for (std::size_t i = 0; i < prefixes.size(); ++i)
        EXPECT_NE(matched[i], 0u) << prefixes[i];
}

// A level's worth of names, made into the index at once and then extended by as many again:
// names sharing their first eight bytes, twins in other cases and the same name twice (the first
// unspawned for some), in a scrambled order. Every exact look-up and every prefix's matches are
// the walk's.
TEST(GameObjectList, ALevelsNamesAreIndexedAsTheWalkFindsThem)
{
    Objects o;
    std::vector<std::string> names;
    auto add = [&](int count, int salt) {
        for (int k = 0; k < count; ++k) {
            int const i = (k * 37 + salt) % count;
            char name[40];
            switch (i % 5) {
            case 0: std::snprintf(name, sizeof name, "obj%d_%d_t%d", salt, i, i % 3); break;
            case 1: std::snprintf(name, sizeof name, "spawnpoint_%d", i / 5); break;
            case 2: std::snprintf(name, sizeof name, "SpawnPoint_%d", i / 10); break;
            case 3: std::snprintf(name, sizeof name, "%c%d", 'a' + i % 26, i); break;
            default: std::snprintf(name, sizeof name, "Zone%d", i / 20); break;
            }
            GameObject* object = o.Add(0, name);
            if (i % 7 == 0)
                object->Unspawn(false);
            names.push_back(name);
        }
    };
    auto check = [&](char const* when) {
        SCOPED_TRACE(when);
        std::vector<std::string> asked = names;
        for (char const* absent : {"", "obj", "spawnpoint_", "zone", "ZONE9999", "~"})
            asked.push_back(absent);
        ExpectLookUpsAsTheWalk(o.list, asked, {});
        EXPECT_TRUE(o.list.NameIndexed());
        std::vector<std::size_t> const each =
            ExpectLookUpsAsTheWalk(o.list, {}, {"obj1_1", "OBJ2_", "spawnpoint_1", "SPAWN", "s", "zone1", "a1", "Z"});
        std::size_t matched = 0;
        for (std::size_t n : each)
            matched += n;
        EXPECT_GT(matched, names.size()) << "the prefixes match most names, some more than once";
    };
    add(400, 1);
    GameObjectList::NameIndexScope kept(o.list, true);
    check("made at once");
    add(300, 2);
    check("extended");
}

// Names that differ in any one of their first eight bytes (high bytes among them), or only past
// them, or in capitals alone, in lists of a few and of many: the index finds what the walk finds.
TEST(GameObjectList, NamesDifferingInAnyByteAreIndexedAsTheWalkFindsThem)
{
    for (int count : {10, 63, 64, 65, 300}) {
        SCOPED_TRACE(count);
        Objects o;
        std::vector<std::string> names;
        for (int k = 0; k < count; ++k) {
            int const i = (k * 97 + 13) % count;
            std::string name = "abcdefghij";
            // The byte that differs: one of the head's eight, one past it, or none (a twin).
            std::size_t const at = static_cast<std::size_t>(i % 11);
            if (at < name.size())
                name[at] = static_cast<char>(i % 3 == 0 ? 0x80 + i % 100 : 'A' + i % 26);
            if (i % 13 == 0)
                name.resize(static_cast<std::size_t>(1 + i % 9));
            GameObject* object = o.Add(0, name.c_str());
            if (i % 5 == 0)
                object->Unspawn(false);
            names.push_back(name);
        }
        std::vector<std::string> asked, prefixes;
        for (std::string const& name : names) {
            for (std::string const& a : {name, name + "x", name.substr(0, (name.size() + 1) / 2)})
                asked.push_back(a);
            prefixes.push_back(name.substr(0, 9));
        }
        GameObjectList::NameIndexScope kept(o.list, true);
        ExpectLookUpsAsTheWalk(o.list, asked, prefixes);
        EXPECT_TRUE(o.list.NameIndexed());
    }
}

// A kept scope (the pool stage's: the next scope looks the same names up again) makes the index
// at its first look-up, and again at the first look-up after a change; a plain scope walks its
// first look-ups. Every answer is the walk's.
TEST(GameObjectList, KeptScopeIndexesAtItsFirstLookUp)
{
    Objects o;
    GameObject* guard = o.Add(0, "Guard_1");
    GameObject* gu = o.Add(0, "gu");
    o.Add(0, "guard_2");
    o.Add(0, "hidden")->Unspawn(false);
    {
        GameObjectList::NameIndexScope plain(o.list);
        EXPECT_EQ(o.list.GetGameObjectByName("gu"), gu);
        EXPECT_FALSE(o.list.NameIndexed());
    }
    {
        GameObjectList::NameIndexScope kept(o.list, true);
        EXPECT_EQ(o.list.GetGameObjectByName("Guard_1"), guard);
        EXPECT_TRUE(o.list.NameIndexed());
        EXPECT_EQ(Asked(o.list), Walked(o.list));
        o.list.Remove(gu);
        EXPECT_EQ(o.list.GetGameObjectByName("gu"), nullptr);
        EXPECT_EQ(Asked(o.list), Walked(o.list));
        o.list.InsertAfter(gu, guard);
        EXPECT_EQ(o.list.GetGameObjectByName("gu"), gu);
        EXPECT_EQ(Asked(o.list), Walked(o.list));
        guard->Unspawn(false);
        o.Add(0, "Guard_1");
        guard->Rename("Renamed");
        EXPECT_EQ(Asked(o.list), Walked(o.list));
        EXPECT_TRUE(o.list.NameIndexed());
    }
    EXPECT_TRUE(o.list.NameIndexed());
    {
        GameObjectList::NameIndexScope next(o.list);
        EXPECT_EQ(Asked(o.list), Walked(o.list));
    }
    EXPECT_FALSE(o.list.NameIndexed());
}

TEST(IterationCondition, EveryFilterClass)
{
    GameObject plain(0, nullptr, nullptr);
    plain.m_name = "Crate";
    plain.m_metatype = 12;
    plain.m_flags = GameObject::ROOMLESS;
    GameObject vehicle(9, nullptr, nullptr);  // a character that is not human
    GameObject owner(0, nullptr, nullptr);
    plain.m_owner = &owner;
    vehicle.m_instigator = &owner;

    IterationConditionType type(0);
    IterationConditionName name("Crate");
    IterationConditionPrefix prefix("cr", 2);
    IterationConditionMetatype metatype(12);
    IterationConditionFlag flag(GameObject::ROOMLESS | GameObject::ACTIVE);
    IterationConditionNotFlag notFlag(GameObject::ROOMLESS);
    IterationConditionCharacterFlag characterFlag(0xFFFFFFFF);
    IterationConditionIsCharacter isCharacter;
    IterationConditionFaction faction(0);
    IterationConditionIsNotNeutral notNeutral;
    IterationConditionNotIsHuman notHuman;
    IterationConditionOwner byOwner(&owner);
    // Only the first count ids of the list are asked.
    int const listed[] = {224, 48, 12};
    IterationConditionMetatypes metatypes(listed, 3);
    IterationConditionMetatypes firstTwo(listed, 2);
    struct Case {
        IterationCondition const* filter;
        bool plain;
        bool vehicle;
    } const cases[] = {
        {&type, true, false},       {&name, true, false},       {&prefix, true, false},
        {&metatype, true, false},   {&flag, true, false},       {&notFlag, false, true},
        {&characterFlag, false, false}, {&isCharacter, false, true}, {&faction, false, true},
        {&notNeutral, true, true},  {&notHuman, true, true},    {&byOwner, true, true},
        {&metatypes, true, false},  {&firstTwo, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].filter->IsRespected(plain), cases[i].plain) << i;
        EXPECT_EQ(cases[i].filter->IsRespected(vehicle), cases[i].vehicle) << i;
    }
}

TEST(IterationCondition, CompositesStopEarlyAndHoldEight)
{
    GameObject object(1, nullptr, nullptr);
    object.m_name = "zone";
    IterationConditionAnd all;
    IterationConditionOr any;
    EXPECT_TRUE(all.IsRespected(object));
    EXPECT_FALSE(any.IsRespected(object));
    IterationConditionType zone(1), character(8);
    IterationConditionPrefix named("zo");
    all.Add(&zone);
    all.Add(&named);
    EXPECT_TRUE(all.IsRespected(object));
    all.Add(&character);
    EXPECT_FALSE(all.IsRespected(object));
    any.Add(&character);
    EXPECT_FALSE(any.IsRespected(object));
    any.Add(&named);
    EXPECT_TRUE(any.IsRespected(object));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(any.Add(&zone));
    EXPECT_FALSE(any.Add(&zone));
    EXPECT_EQ(any.m_count, IterationConditionComposite::kMaxConditions);
}

} // namespace
