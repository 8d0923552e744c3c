/*
 * Exercises a container that gives each named, reference-counted value a small integer id, and the
 * generator that finds a free name for a new entry. An insert, remove or rename touches both the
 * name lookup and the id-indexed array, so the tests ask both sides after each change. Values can
 * report their own destruction, which tells a released object from one that is merely no longer
 * listed. Names come either borrowed or managed, and managed ones are heap arrays handed over to
 * the collection. The name generator is driven by a predicate over a set of taken names, first
 * case by case, then as a growing sequence.
 */
#include "lumora/core/SIDedCollection.h"
#include "lumora/core/IReferenceCounted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using lumora::core::detail::SIDedCollection;
using lumora::core::detail::createUniqueName;
namespace sidedcollection = lumora::core::detail::sidedcollection;

// Answered by failed lookups and refused inserts, and by getMaxID while nothing has been inserted
// yet.
constexpr unsigned short None = 0xFFFF;

// Adds one to a counter owned by the test when it is destroyed. The counter must outlive the item;
// a null pointer means the death is not recorded.
struct Item : lumora::IReferenceCounted {
    explicit Item(int* deaths = nullptr) : deaths(deaths) {}
    ~Item() override
    {
        if (deaths)
            ++*deaths;
    }
    int* deaths;
};
using ItemPtr = boost::intrusive_ptr<Item>;

struct Props {
    std::string file;
    // The default is not zero, so a reset that merely cleared the field would fail the rename
    // test.
    int format = 49;
};

using Collection = SIDedCollection<ItemPtr, unsigned short, false, Props>;

// The returned pointer holds the only reference, so a temporary passed to insert leaves the
// collection as sole holder once the statement ends.
ItemPtr item(int* deaths = nullptr)
{
    return ItemPtr(new Item(deaths));
}

// Names outlive the collection in every test (they are string literals or held strings).
TEST(SIDedCollection, ids_are_dense_and_freed_ids_are_reused_lowest_first)
{
    Collection c;
    EXPECT_EQ(c.getMaxID(), None);
    EXPECT_EQ(c.insert("a", item(), false), 0);
    EXPECT_EQ(c.insert("b", item(), false), 1);
    EXPECT_EQ(c.insert("c", item(), false), 2);
    EXPECT_EQ(c.getNextId(), 3);

    // No force is needed: the temporary pointer is gone and only the collection still holds the
    // value.
    EXPECT_TRUE(c.remove(1));
    EXPECT_EQ(c.getNextId(), 1);
    EXPECT_EQ(c.size(), 2);
    EXPECT_EQ(c.getId("b"), None);
    EXPECT_FALSE(c.get(1));

    // "d" fills the hole at 1. The search for the next id then passes the occupied 2 and lands on
    // 3.
    EXPECT_EQ(c.insert("d", item(), false), 1);
    EXPECT_EQ(c.insert("e", item(), false), 3);
    EXPECT_EQ(c.getId("d"), 1);
    EXPECT_EQ(c.getId("e"), 3);
    EXPECT_EQ(c.size(), 4);
}

TEST(SIDedCollection, next_id_skips_slots_filled_above_the_reused_one)
{
    Collection c;
    for (char const* n : {"a", "b", "c", "d"})
        c.insert(n, item(), false);
    // Holes at 0 and 2 with 1 and 3 occupied. Filling 0 must move the next id to 2, not to 1, and
    // filling 2 must move it past the end to 4.
    c.remove(0);
    c.remove(2);
    EXPECT_EQ(c.getNextId(), 0);
    EXPECT_EQ(c.insert("x", item(), false), 0);
    EXPECT_EQ(c.getNextId(), 2);
    EXPECT_EQ(c.insert("y", item(), false), 2);
    EXPECT_EQ(c.getNextId(), 4);
}

TEST(SIDedCollection, removing_the_last_ids_shrinks_the_array_but_not_below_one_empty_run)
{
    Collection c;
    for (char const* n : {"a", "b", "c", "d"})
        c.insert(n, item(), false);
    // A hole in the middle leaves the highest id as it is.
    c.remove(1);
    EXPECT_EQ(c.getMaxID(), 3);
    c.remove(3);
    // Slot 2 is the last full one, slot 1 stays as a hole.
    EXPECT_EQ(c.getMaxID(), 2);
    // Removing 2 also trims the hole at 1 below it, so the highest id falls from 2 to 0 and the
    // next insert would get 1.
    c.remove(2);
    EXPECT_EQ(c.getMaxID(), 0);
    EXPECT_EQ(c.getNextId(), 1);
    c.remove(0);
    // Every slot empty: the array keeps its length.
    EXPECT_EQ(c.getMaxID(), 0);
    EXPECT_EQ(c.getNextId(), 0);
    EXPECT_EQ(c.size(), 0);
    EXPECT_EQ(c.insert("z", item(), false), 0);
}

TEST(SIDedCollection, remove_refuses_values_held_elsewhere_unless_forced)
{
    int deaths = 0;
    Collection c;
    ItemPtr held = item(&deaths);
    unsigned short const id = c.insert("held", held, false);
    // The value has two holders, the test and the collection, so both the default call and an
    // explicit false refuse and leave the entry in place.
    EXPECT_FALSE(c.remove(id));
    EXPECT_FALSE(c.remove(id, false));
    EXPECT_EQ(c.get(id), held);
    // Force gives up only the collection's reference. The entry disappears at once, while the
    // object lives until the test resets its own pointer.
    EXPECT_TRUE(c.remove(id, true));
    EXPECT_EQ(c.getId("held"), None);
    EXPECT_EQ(held->getReferenceCount(), 1);
    EXPECT_EQ(deaths, 0);
    held.reset();
    EXPECT_EQ(deaths, 1);
}

TEST(SIDedCollection, remove_of_missing_ids_answers_false)
{
    Collection c;
    EXPECT_FALSE(c.remove(0, true));
    c.insert("a", item(), false);
    c.insert("b", item(), false);
    c.remove(0);
    // 0 is a hole, 2 and 100 lie past the last entry at 1, and 0xFFFF is the id for none. Force is
    // set, so a refusal cannot be blamed on the reference count.
    for (unsigned short id : {0, 2, 100, 0xFFFF})
        EXPECT_FALSE(c.remove(id, true)) << id;
    EXPECT_EQ(c.size(), 1);
}

TEST(SIDedCollection, remove_all_takes_only_values_nothing_else_holds)
{
    int deaths = 0;
    Collection c;
    ItemPtr kept1 = item(&deaths), kept2 = item(&deaths);
    c.insert("a", item(&deaths), false);
    c.insert("b", kept1, false);
    c.insert("c", item(&deaths), false);
    c.insert("d", kept2, false);
    c.insert("e", item(&deaths), false);
    // "a", "c" and "e" are held by the collection alone. The two kept values stay under their old
    // ids 1 and 3, as ids do not shift when others leave.
    EXPECT_EQ(c.removeUnused(), 3);
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(c.size(), 2);
    EXPECT_EQ(c.getId("b"), 1);
    EXPECT_EQ(c.getId("d"), 3);
    // Without force nothing is left to take, since the test holds both remaining values.
    EXPECT_EQ(c.removeAll(), 0);
    EXPECT_EQ(c.removeAll(true), 2);
    EXPECT_EQ(c.size(), 0);
}

// A value whose destruction takes another entry (and that entry's managed name) with it, as a
// texture takes its alpha texture.
struct Linked : lumora::IReferenceCounted {
    ~Linked() override
    {
        if (partner) {
            // The partner reference has to go before the call below, because an unforced remove
            // refuses a value that something else still holds.
            partner.reset();
            owner->remove(partnerId);
        }
    }
    // Not counted, and read only when partner is set, so entries without a partner can leave it
    // null.
    SIDedCollection<boost::intrusive_ptr<Linked>>* owner = nullptr;
    boost::intrusive_ptr<Linked> partner;
    unsigned short partnerId = None;
};

// Copies the text into a new[] array. Passing it with the managed flag set hands the array to the
// collection, so the test must not free it.
char* managedName(char const* text)
{
    char* p = new char[std::strlen(text) + 1];
    std::strcpy(p, text);
    return p;
}

TEST(SIDedCollection, remove_all_survives_a_removal_that_takes_the_next_entry_along)
{
    SIDedCollection<boost::intrusive_ptr<Linked>> c;
    boost::intrusive_ptr<Linked> a(new Linked), b(new Linked), z(new Linked);
    a->owner = &c;
    c.insert("a", a, false);
    a->partnerId = c.insert(managedName("b"), b, true);
    a->partner = b;
    c.insert("z", z, false);
    // After these resets "a" and "z" have one reference each, while "b" has two, from the
    // collection and from "a". Removing "a" therefore removes "b" from inside the running
    // removeAll, and "b" is the very entry that follows in both name and id order.
    a.reset();
    b.reset();
    z.reset();
    // Only "a" and "z" count: "b" went with "a".
    EXPECT_EQ(c.removeAll(), 2);
    EXPECT_EQ(c.size(), 0);
    EXPECT_EQ(c.idBegin(), c.idEnd());
}

TEST(SIDedCollection, insert_of_a_present_name_is_refused)
{
    Collection c;
    ItemPtr first = item();
    c.insert("same", first, false);
    // A refused insert uses up no id, so the next one is still 1, and the first value stays in
    // place.
    EXPECT_EQ(c.insert("same", item(), false), None);
    EXPECT_EQ(c.size(), 1);
    EXPECT_EQ(c.getNextId(), 1);
    EXPECT_EQ(c.get(0), first);
    // An empty pointer is refused even under a free name; get already uses the empty value to say
    // that an id has no entry.
    EXPECT_EQ(c.insert("empty", ItemPtr(), false), None);
    EXPECT_EQ(c.size(), 1);
}

TEST(SIDedCollection, a_full_collection_refuses_another_entry)
{
    // Ids 0 to 0xFFFE are usable; 0xFFFF means none.
    std::vector<std::string> names;
    names.reserve(0x10000);
    for (int i = 0; i < 0x10000; ++i)
        names.push_back(std::to_string(i));
    // Declared after the names, so it is destroyed first and its borrowed pointers stay valid for
    // its whole life.
    Collection c;
    // One object stands under all 65535 names, as only names have to be unique. Its many holders
    // are why the removal further down is forced.
    ItemPtr shared = item();
    for (int i = 0; i < 0xFFFF; ++i)
        ASSERT_EQ(c.insert(names[i].c_str(), shared, false), i);
    EXPECT_EQ(c.size(), 0xFFFF);
    EXPECT_EQ(c.insert(names[0xFFFF].c_str(), shared, false), None);
    EXPECT_EQ(c.size(), 0xFFFF);
    EXPECT_EQ(c.getId(names[0xFFFF].c_str()), None);
    // A freed id makes room again.
    EXPECT_TRUE(c.remove(70, true));
    EXPECT_EQ(c.insert(names[0xFFFF].c_str(), shared, false), 70);
}

TEST(SIDedCollection, rename_keeps_the_id_and_resets_the_properties)
{
    Collection c;
    ItemPtr v = item();
    unsigned short const id = c.insert("old", v, false);
    c.getProperties(id).file = "old.tga";
    c.getProperties(id).format = 12;

    EXPECT_TRUE(c.rename(id, managedName("new"), true));
    EXPECT_EQ(c.getId("new"), id);
    EXPECT_EQ(c.getId("old"), None);
    EXPECT_EQ(c.get(id), v);
    EXPECT_STREQ(c.getName(id), "new");
    // Both fields are back at their initial values: the file is empty and the format is 49 again
    // instead of 12.
    EXPECT_EQ(c.getProperties(id).file, "");
    EXPECT_EQ(c.getProperties(id).format, 49);
    // The managed name is freed by the next rename (the leak checker would see it otherwise).
    EXPECT_TRUE(c.rename(id, "third", false));
    EXPECT_EQ(c.getId("new"), None);
}

TEST(SIDedCollection, rename_to_a_name_in_use_changes_nothing)
{
    Collection c;
    unsigned short const a = c.insert("a", item(), false);
    c.insert("b", item(), false);
    c.getProperties(a).file = "kept";
    // The entry's own name counts as taken too, so renaming "a" to "a" fails just like renaming it
    // to "b", and the properties are not reset.
    for (char const* name : {"a", "b"}) {
        EXPECT_FALSE(c.rename(a, name, false)) << name;
        EXPECT_EQ(c.getId("a"), a);
        EXPECT_EQ(c.getProperties(a).file, "kept");
    }
    // No entry has id 7, and the failed call must not leave the new name registered.
    EXPECT_FALSE(c.rename(7, "free", false));
    EXPECT_EQ(c.getId("free"), None);
}

TEST(SIDedCollection, names_are_looked_up_byte_for_byte)
{
    Collection c;
    c.insert("Sky", item(), false);
    EXPECT_EQ(c.getId("Sky"), 0);
    EXPECT_EQ(c.getId("sky"), None);
    EXPECT_EQ(c.getId("SKY"), None);
    EXPECT_EQ(c.getId("Sky "), None);
    // A null name is an allowed question and gets the id for none.
    EXPECT_EQ(c.getId(nullptr), None);
}

TEST(SIDedCollection, get_beyond_the_array_answers_the_empty_value)
{
    Collection c;
    EXPECT_FALSE(c.get(0));
    EXPECT_FALSE(c.get(None));
    c.insert("a", item(), false);
    EXPECT_TRUE(c.get(0));
    // With a single entry only id 0 is in range; 1 is the first id past it.
    EXPECT_FALSE(c.get(1));
    EXPECT_FALSE(c.get(None));
}

TEST(SIDedCollection, id_walk_follows_byte_order_of_the_names)
{
    Collection c;
    std::string const high = "\xC3\xA9t\xC3\xA9"; // bytes above 0x7F sort after ASCII
    for (char const* n : {"b", "a", "B", "ab", high.c_str(), "_x"})
        c.insert(n, item(), false);
    std::vector<std::string> names;
    std::vector<unsigned short> ids;
    for (auto it = c.idBegin(); it != c.idEnd(); ++it) {
        names.push_back(it.getName());
        ids.push_back(*it);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B", "_x", "a", "ab", "b", high}));
    // Insertion gave b 0, a 1, B 2, ab 3, the accented name 4 and _x 5. Sorted by byte, B (0x42)
    // precedes _ (0x5F) and a (0x61), and a prefix precedes the longer name, which yields this
    // order of ids.
    EXPECT_EQ(ids, (std::vector<unsigned short>{2, 5, 1, 3, 0, 4}));
}

TEST(SIDedCollection, a_walk_resumes_at_the_first_name_not_below_the_given_one)
{
    Collection c;
    for (char const* n : {"b", "d", "f"})
        c.insert(n, item(), false);
    // The ids are b 0, d 1 and f 2. The absent "c" leads to the next name up, "d"; the empty text
    // sorts before all three, and "g" sorts after them.
    EXPECT_EQ(*c.idLowerBound("d"), 1);
    EXPECT_EQ(*c.idLowerBound("c"), 1);
    EXPECT_EQ(*c.idLowerBound(""), 0);
    EXPECT_EQ(c.idLowerBound("g"), c.idEnd());
}

struct CountingProps {
    // Called with the address of the collection and the id that is leaving.
    void onRemove(void* collection, unsigned short id)
    {
        calls.push_back({collection, id});
    }
    // Static, so the record can still be read after the collection is gone. It also carries over
    // between tests, which is why the test clears it first.
    static inline std::vector<std::pair<void*, unsigned short>> calls;
};

TEST(SIDedCollection, properties_with_a_removal_hook_hear_every_removal)
{
    CountingProps::calls.clear();
    {
        SIDedCollection<ItemPtr, unsigned short, false, CountingProps> c;
        ItemPtr held = item();
        c.insert("a", item(), false);
        c.insert("b", held, false);
        c.insert("c", item(), false);
        // A refused removal must not reach the hook, so the first recorded call is the one for id
        // 2.
        EXPECT_FALSE(c.remove(1));
        EXPECT_TRUE(c.remove(2));
        // Only "a" goes, because "b" is still held by the test. The hook therefore hears 2 and
        // then 0.
        EXPECT_EQ(c.removeAll(), 1);
        ASSERT_EQ(CountingProps::calls.size(), 2u);
        EXPECT_EQ(CountingProps::calls[0], (std::pair<void*, unsigned short>{&c, 2}));
        EXPECT_EQ(CountingProps::calls[1], (std::pair<void*, unsigned short>{&c, 0}));
    }
    // The destructor releases without asking the hook.
    EXPECT_EQ(CountingProps::calls.size(), 2u);
}

TEST(SIDedCollection, destruction_releases_every_value_and_managed_name)
{
    int deaths = 0;
    ItemPtr held = item(&deaths);
    {
        Collection c;
        c.insert(managedName("one"), item(&deaths), true);
        c.insert("two", held, false);
        c.insert(managedName("three"), item(&deaths), true);
        // Kills "one" straight away. Leaving the scope kills "three", which makes two deaths,
        // while "two" survives through the test's own pointer.
        c.remove(0);
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(held->getReferenceCount(), 1);
}

// Reports a name taken when it is in the set.
struct TakenSet {
    // A reference, not a copy, so the set must outlive the predicate.
    std::set<std::string> const& taken;
    bool operator()(char const* name) const { return taken.count(name) != 0; }
};

// The base itself is part of the result: "tex" with A and B gives tex, texA and texB, which forces
// the generator to try suffixes.
std::set<std::string> withSuffixes(std::string const& base, std::vector<std::string> const& suffixes)
{
    std::set<std::string> s{base};
    for (auto const& x : suffixes)
        s.insert(base + x);
    return s;
}

// Gives 26 strings, from prefix + A to prefix + Z; the prefix "A" yields AA to AZ.
std::vector<std::string> letters(std::string const& prefix)
{
    std::vector<std::string> v;
    for (char ch = 'A'; ch <= 'Z'; ++ch)
        v.push_back(prefix + ch);
    return v;
}

struct UniqueCase {
    char const* what;
    std::set<std::string> taken;
    // Counts characters without the terminator: "tex" fits a limit of 3, and texC needs 4.
    std::size_t maxLength;
    char const* expected; // null: no name
};

class UniqueName : public ::testing::TestWithParam<UniqueCase> {};

TEST_P(UniqueName, answers_the_first_free_name_of_the_sequence)
{
    auto const& tc = GetParam();
    // The returned buffer belongs to the caller and goes back through releaseProcessBuffer. A null
    // result leaves nothing to release.
    char* name = createUniqueName("tex", tc.maxLength, TakenSet{tc.taken});
    if (!tc.expected) {
        EXPECT_EQ(name, nullptr);
        return;
    }
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, tc.expected);
    lumora::core::releaseProcessBuffer(name);
}

std::vector<UniqueCase> uniqueCases()
{
    auto az = letters("");
    auto aaAz = letters("A");
    auto all = az;
    all.insert(all.end(), aaAz.begin(), aaAz.end());
    return {
        {"base free", {}, 1015, "tex"},
        {"base taken", {"tex"}, 1015, "texA"},
        {"A taken", {"tex", "texA"}, 1015, "texB"},
        {"single letters taken", withSuffixes("tex", az), 1015, "texAA"},
        {"AA to AZ taken", withSuffixes("tex", all), 1015, "texBAA"},
        {"base free at the limit", {}, 3, "tex"},
        {"no room for a letter", {"tex"}, 3, nullptr},
        {"one letter of room", withSuffixes("tex", {"A", "B"}), 4, "texC"},
        {"one letter of room, all taken", withSuffixes("tex", az), 4, nullptr},
        {"base longer than the limit", {}, 2, nullptr},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, UniqueName, ::testing::ValuesIn(uniqueCases()),
                         [](auto const& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "no room for a letter" becomes no_room_for_a_letter.
                             std::string n = info.param.what;
                             // The cast matters because isalnum is undefined for negative char
                             // values.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(UniqueNameSequence, names_grow_by_a_letter_whenever_the_last_letter_wraps)
{
    std::set<std::string> taken{"tex"};
    std::vector<std::string> made;
    // Three full runs of the last letter, plus the first name after the third wrap.
    for (int i = 0; i < 26 + 26 + 26 + 1; ++i) {
        char* name = createUniqueName("tex", 1015, TakenSet{taken});
        ASSERT_NE(name, nullptr);
        made.push_back(name);
        // Marking each result as taken pushes the next call one step further along the sequence.
        taken.insert(name);
        lumora::core::releaseProcessBuffer(name);
    }
    EXPECT_EQ(made[0], "texA");
    EXPECT_EQ(made[25], "texZ");
    EXPECT_EQ(made[26], "texAA");
    EXPECT_EQ(made[51], "texAZ");
    // When the last letter passes Z it returns to A, carries into the letter before it and appends
    // another A. So AZ turns into BA and then BAA, and BAZ turns into BBA and then BBAA.
    EXPECT_EQ(made[52], "texBAA");
    EXPECT_EQ(made[77], "texBAZ");
    EXPECT_EQ(made[78], "texBBAA");
}

TEST(SIDedCollection, property_reads_stay_valid_while_another_thread_grows_the_array)
{
    Collection c;
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i)
        names.push_back("n" + std::to_string(i));
    // The four entries the reader looks at are complete before its thread starts, and they are not
    // written again. Only the growth of the array runs alongside the reads.
    for (int i = 0; i < 4; ++i) {
        c.insert(names[i].c_str(), item(), false);
        c.getProperties(static_cast<unsigned short>(i)).format = 100 + i;
    }

    std::atomic<bool> done{false};
    std::thread reader([&] {
        long bad = 0;
        while (!done.load(std::memory_order_acquire))
            for (unsigned short i = 0; i < 4; ++i)
                bad += c.getProperties(i).format != 100 + i;
        EXPECT_EQ(bad, 0);
    });
    for (int i = 4; i < 3000; ++i)
        c.insert(names[i].c_str(), item(), false);
    // Set after the last insert, so the reader keeps checking until the growth is over. The
    // release pairs with the acquire load in its loop.
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(c.size(), 3000);
    EXPECT_EQ(c.getId("n2999"), 2999);
}

} // namespace
