// The profile's parts: every part survives a save and load, the local save's layout, and damaged
// or hostile parts (counts past the data, truncation, out-of-range values) refused or bounded.
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Profiles/PlayerProfileBase.h"
#include "ProfileBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

using P = PlayerProfileBase;

// Tests drive the profile through byte vectors: they save or load one part by key, or the whole
// local save, then compare bytes or patch single offsets before loading again. The clock is shared
// state that the fixture resets, because saving the "pfil" part reads it and changes the play
// time. With the clock standing still, saving the same profile twice gives equal bytes, and many
// of the comparisons rest on that. The starting value is a whole number of minutes (100000), which
// suits dates kept in minutes.
std::uint32_t g_now = 6000000;
std::uint32_t TestClock()
{
    return g_now;
}

// The clock and the times-fifty switch are static, so they outlive a test. Both are put back here,
// or a test that stops early would change the results of the next.
struct ProfileTest : ::testing::Test {
    void SetUp() override
    {
        g_now = 6000000;
        P::SetClock(TestClock);
    }
    void TearDown() override
    {
        P::SetClock(nullptr);
        P::SetStatsTimesFifty(false);
    }
};

// Takes a non-const profile because saving has effects: "pfil" advances the play time and "stor"
// runs the free item hook.
std::vector<unsigned char> SavePart(P& p, int key)
{
    return profiletest::Written([&](DataStream& s) { p.SavePlayerProfile(s, key); });
}

std::vector<unsigned char> SaveAll(P& p)
{
    return profiletest::Written([&](DataStream& s) { p.SavePlayerProfile(s); });
}

bool LoadPart(P& p, int key, std::vector<unsigned char> bytes)
{
    return profiletest::ReadFrom(std::move(bytes), [&](DataStream& s) { return p.LoadPlayerProfile(s, key); });
}

bool LoadAll(P& p, std::vector<unsigned char> bytes)
{
    return profiletest::ReadFrom(std::move(bytes), [&](DataStream& s) { return p.LoadPlayerProfile(s); });
}

// Gives neighbouring counters different values, so that a swapped or shifted index shows up: mode
// m gets m + 1 wins, and weapon w gets w + 1 kills.
void Fill(P& p)
{
    p.AddXp(1234);
    p.AddCredits(777);
    for (int m = 0; m < P::kGameModes; ++m) {
        for (int i = 0; i <= m; ++i)
            p.AddWin(m, 1);
        p.AddLose(m, 1);
    }
    for (int w = 0; w < P::kWeapons; ++w)
        for (int i = 0; i < w + 1; ++i)
            p.AddKillWeapon(w, 1);
    p.AddKillGrenade(6, 1);
    p.AddKillAttachment(9, 1);
    p.AddGameplayAction(32, 1);
    p.AddGameplayAction(1, 1);
    p.AddKillStreakKill(5, 1);
    p.AddKillMelee(1);
    p.AddKillC4(1);
    p.AddKillClaymore(1);
    p.AddDeath(1);
    p.AddMatchPlayed(1);
    // Twelve values, 0 to 33, go into a ring of ten, so 0 and 3 are pushed out and the oldest one
    // left is 6.
    for (int i = 0; i < 12; ++i)
        p.AddGraphValue(i * 3);
    p.BuyItem(11, 7, 25);
    p.BuyItem(0, 25, 0);
    p.GetKillStreakFlags()[2] = 1;
}

TEST_F(ProfileTest, KeysAreTheLettersAsLittleEndian)
{
    // The first letter is the lowest byte: 'p' is 0x70, 'f' 0x66, 'i' 0x69 and 'l' 0x6C.
    EXPECT_EQ(P::kKeyPfil, 0x6C696670);
    EXPECT_EQ(P::kKeyHdt1, 0x31746468);
    EXPECT_EQ(P::kKeyPsts, 0x73747370);
}

TEST_F(ProfileTest, PartsHaveTheirSizes)
{
    P p;
    struct Case {
        int key, bytes;
    };
    // Sizes include the leading version byte, which is 10. For example, "msts" is 1 version + 1
    // count + 22 three-byte counters + 10 two-byte graph values + 1 cursor + 3 for matches played
    // = 92. An unknown key still writes its version, hence 1.
    Case const cases[] = {{P::kKeyPfil, 22}, {P::kKeyMsts, 92}, {P::kKeyPsts, 145}, {P::kKeyPst2, 120},
                          {P::kKeyStor, 96}, {P::kKeyArmo, 54}, {P::kKeyHhds, 82}, {P::kKeyHdt3, 338},
                          {MakePartKey("zzzz"), 1}};
    for (Case const& c : cases) {
        std::vector<unsigned char> const bytes = SavePart(p, c.key);
        ASSERT_EQ(int(bytes.size()), c.bytes) << c.key;
        EXPECT_EQ(bytes[0], 10);
    }
}

TEST_F(ProfileTest, LocalSaveIsTwelvePartsInKeyOrderWithoutKeys)
{
    P p;
    std::vector<unsigned char> const all = SaveAll(p);
    // Ascending order of the keys as integers, where the last letter weighs most. That is why
    // "pst2" falls between "hdt2" and "hdt3". As the save holds no keys, a loader can tell the
    // parts apart only by this order.
    int const order[] = {P::kKeyHdt1, P::kKeyHdt2, P::kKeyPst2, P::kKeyHdt3, P::kKeyHdt4, P::kKeyHdt5,
                         P::kKeyPfil, P::kKeyArmo, P::kKeyStor, P::kKeyHhds, P::kKeyMsts, P::kKeyPsts};
    std::vector<unsigned char> expected;
    for (int key : order) {
        std::vector<unsigned char> const part = SavePart(p, key);
        expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(all, expected);
}

TEST_F(ProfileTest, EveryPartRoundTrips)
{
    P a;
    Fill(a);
    std::vector<unsigned char> const all = SaveAll(a);
    P b;
    EXPECT_FALSE(b.IsProfileValid());
    ASSERT_TRUE(LoadAll(b, all));
    EXPECT_TRUE(b.IsProfileValid());
    // Saving again compares every stored field, including those without a getter check below. It
    // works only because the clock has not moved, so the play time gains nothing.
    EXPECT_EQ(SaveAll(b), all);
    EXPECT_EQ(b.GetXp(), 1234);
    EXPECT_EQ(b.GetTotalCredits(), 777);
    EXPECT_EQ(b.GetWins(10), 11);
    EXPECT_EQ(b.GetKillsWeapon(25), 26);
    EXPECT_EQ(b.GetKillStreakKill(5), 1);
    EXPECT_EQ(b.GetHeadshots(), 1);
    EXPECT_TRUE(b.IsItemBought(11, 7, 25));
    EXPECT_TRUE(b.IsItemBought(0, 25, 0));
    EXPECT_EQ(b.GetGraphValuesCount(), 10);
    EXPECT_EQ(b.GetGraphValue(0), 6);
    EXPECT_EQ(b.GetKillStreakFlags()[2], 1);
}

TEST_F(ProfileTest, SavingPfilAdvancesThePlayTime)
{
    P p;
    // The first save sets the last online date. The second adds the 90 seconds that have passed
    // since then.
    SavePart(p, P::kKeyPfil);
    g_now += 90;
    SavePart(p, P::kKeyPfil);
    EXPECT_EQ(p.GetPlayTime(), 90);
    EXPECT_EQ(p.GetLastOnlineDate(), g_now);
}

TEST_F(ProfileTest, PlayTimeFromASaveNearTheTopStopsThereRatherThanWrapping)
{
    constexpr int kTop = std::numeric_limits<int>::max();
    struct Case {
        int saved;
        std::uint32_t played;
        int expected;
    };
    // The first case fits below the limit, the next two would pass it and stop at the largest int,
    // and the negative one is added to as it stands: -100 + 90 = -10.
    for (Case c : {Case{kTop - 100, 90, kTop - 10}, Case{kTop - 5, 90, kTop}, Case{kTop, 1, kTop},
                   Case{-100, 90, -10}}) {
        P a;
        std::vector<unsigned char> bytes = SavePart(a, P::kKeyPfil);
        for (int i = 0; i < 4; ++i) // the play time, little-endian, after the last online date
            bytes[18 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(c.saved) >> (8 * i));
        P b;
        ASSERT_TRUE(LoadPart(b, P::kKeyPfil, bytes));
        ASSERT_EQ(b.GetPlayTime(), c.saved);
        g_now += c.played;
        SavePart(b, P::kKeyPfil);
        EXPECT_EQ(b.GetPlayTime(), c.expected) << c.saved << " + " << c.played;
        // Winds the clock back so that each case starts from the same time.
        g_now -= c.played;
    }
}

TEST_F(ProfileTest, PfilBoundsTheVeteranRankAndRestoresDates)
{
    P a;
    std::vector<unsigned char> bytes = SavePart(a, P::kKeyPfil);
    // Byte 9 is the veteran rank: 12 is lowered to 10, and 0x80, read as the signed value -128, is
    // raised to 0 further down.
    bytes[9] = 12;
    bytes[10] = 7; // register date in minutes, low byte
    bytes[11] = bytes[12] = bytes[13] = 0;
    P b;
    ASSERT_TRUE(LoadPart(b, P::kKeyPfil, bytes));
    EXPECT_EQ(b.GetVeteranRank(), 10);
    // The date is stored in minutes and returned in seconds: 7 * 60 = 420.
    EXPECT_EQ(b.GetRegisterDate(), 420u);
    bytes[9] = 0x80;
    ASSERT_TRUE(LoadPart(b, P::kKeyPfil, bytes));
    EXPECT_EQ(b.GetVeteranRank(), 0);
}

TEST_F(ProfileTest, MstsKeepsTheFirstElevenOfALongerCount)
{
    // A count of 20 means 20 wins followed by 20 losses, numbered 1 to 40 here. The profile keeps
    // wins 1 to 11 and losses 21 to 31. The surplus must still be read past, or the losses would
    // start at 12 and the graph values would be misplaced.
    std::vector<unsigned char> bytes = {10, 20};
    for (int i = 0; i < 40; ++i) {
        bytes.push_back(std::uint8_t(i + 1));
        bytes.push_back(0);
        bytes.push_back(0);
    }
    for (int i = 0; i < 10; ++i) {
        bytes.push_back(5);
        bytes.push_back(0);
    }
    bytes.push_back(3);
    bytes.insert(bytes.end(), {9, 0, 0});
    P p;
    ASSERT_TRUE(LoadPart(p, P::kKeyMsts, bytes));
    EXPECT_EQ(p.GetWins(0), 1);
    EXPECT_EQ(p.GetWins(10), 11);
    EXPECT_EQ(p.GetLoses(0), 21);
    // The stored 9 is below wins + losses (66 + 286), so the counter is raised to that sum.
    EXPECT_EQ(p.GetTotalMatchsPlayed(), 352);
    EXPECT_EQ(p.GetGraphValuesCount(), 10);
}

TEST_F(ProfileTest, NegativeCountReadsNoValues)
{
    P a;
    Fill(a);
    // The count is signed, so 0x80 is -128 and no counters follow it. The rest is just the 20
    // graph bytes, the cursor and the three bytes of matches played.
    std::vector<unsigned char> bytes = {10, 0x80};
    std::vector<unsigned char> rest(20 + 1 + 3, 0);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    ASSERT_TRUE(LoadPart(a, P::kKeyMsts, bytes));
    EXPECT_EQ(a.GetWins(10), 11); // untouched
}

// Each hostile part is refused as a whole: the profile keeps what it had and the part stays invalid.
TEST_F(ProfileTest, HostilePartsAreRefused)
{
    P good;
    Fill(good);
    struct Case {
        char const* what;
        int key;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> truncatedStor = SavePart(good, P::kKeyStor);
    truncatedStor.resize(50);
    std::vector<unsigned char> truncatedHdt = SavePart(good, P::kKeyHdt2);
    truncatedHdt.resize(200);
    std::vector<unsigned char> pstsPastEnd = SavePart(good, P::kKeyPsts);
    // 127 counters of three bytes need 381 bytes, but only 131 follow the count.
    pstsPastEnd[13] = 127; // weapon count running past the part
    std::vector<unsigned char> pst2PastEnd = {10, 100, 1, 2, 3};
    Case const cases[] = {
        {"empty body", P::kKeyPfil, {10}},
        {"truncated stor", P::kKeyStor, truncatedStor},
        {"truncated history players", P::kKeyHdt2, truncatedHdt},
        {"truncated history headers", P::kKeyHhds, {10, 10, 1, 2, 3}},
        {"weapon count past the part", P::kKeyPsts, pstsPastEnd},
        {"action count past the part", P::kKeyPst2, pst2PastEnd},
    };
    for (Case const& c : cases) {
        P p;
        Fill(p);
        // The whole save serves as a snapshot, so a field changed by a half-finished load would
        // show in the comparison, whichever part it belongs to.
        std::vector<unsigned char> const before = SaveAll(p);
        EXPECT_FALSE(LoadPart(p, c.key, c.bytes)) << c.what;
        EXPECT_FALSE(p.IsProfilePartValid(c.key)) << c.what;
        EXPECT_EQ(SaveAll(p), before) << c.what;
    }
}

TEST_F(ProfileTest, HistoryNamesAreTerminatedOnLoad)
{
    // After two leading bytes come 12 entries of 28 bytes, 338 in all. Filling them with 'n'
    // leaves no name a terminator. Loading must zero byte 15 of each entry's name and leave byte
    // 14 alone.
    std::vector<unsigned char> bytes(338, 'n');
    bytes[0] = 10;
    bytes[1] = 10;
    P p;
    ASSERT_TRUE(LoadPart(p, P::kKeyHdt4, bytes));
    std::vector<unsigned char> const saved = SavePart(p, P::kKeyHdt4);
    ASSERT_EQ(saved.size(), 338u);
    for (int entry = 0; entry < 12; ++entry) {
        EXPECT_EQ(saved[2 + entry * 28 + 15], 0) << entry;
        EXPECT_EQ(saved[2 + entry * 28 + 14], 'n') << entry;
    }
}

TEST_F(ProfileTest, OutOfRangeGraphCursorStartsAgain)
{
    P a;
    std::vector<unsigned char> bytes = SavePart(a, P::kKeyMsts);
    // The cursor follows the version, the count, 66 counter bytes and 20 graph bytes, at offset
    // 88.
    bytes[1 + 1 + 66 + 20] = 99;
    P b;
    ASSERT_TRUE(LoadPart(b, P::kKeyMsts, bytes));
    b.AddGraphValue(4);
    EXPECT_EQ(b.GetGraphValuesCount(), 1);
    EXPECT_EQ(b.GetGraphValue(0), 4);
}

TEST_F(ProfileTest, TruncatedLocalSaveKeepsThePartsBeforeTheDamage)
{
    P a;
    Fill(a);
    std::vector<unsigned char> all = SaveAll(a);
    all.resize(all.size() - 10); // cuts into the last part, "psts"
    P b;
    EXPECT_FALSE(LoadAll(b, all));
    EXPECT_TRUE(b.IsProfilePartValid(P::kKeyMsts));
    EXPECT_FALSE(b.IsProfilePartValid(P::kKeyPsts));
    // Weapon 25's kills lie before the cut, yet they stay 0: a part that ends early is dropped
    // whole, while the parts ahead of it are kept.
    EXPECT_EQ(b.GetKillsWeapon(25), 0);
    EXPECT_EQ(b.GetWins(10), 11);
}

TEST_F(ProfileTest, UnknownKeyConsumesOnlyTheVersion)
{
    P p;
    int const key = MakePartKey("abcd");
    // An unknown key is not an error: the load succeeds, but the key never becomes valid or up to
    // date.
    EXPECT_TRUE(LoadPart(p, key, {7, 1, 2}));
    EXPECT_FALSE(p.IsProfilePartValid(key));
    EXPECT_FALSE(p.IsProfilePartUpToDate(key));
    EXPECT_FALSE(p.IsProfilePartUpToDate(MakePartKey("nope")));
}

TEST_F(ProfileTest, CountersWrapAtTwentyFourBits)
{
    std::vector<unsigned char> bytes = {10, 0xFF, 0xFF, 0xFF};
    bytes.resize(145, 0);
    // The three counts have to agree with the part's size: 13 + (1 + 26 * 3) + (1 + 7 * 3) + (1 +
    // 10 * 3) = 145. The first counter, 0xFFFFFF, is the melee kills.
    bytes[13] = 26;
    bytes[13 + 79] = 7;
    bytes[13 + 79 + 22] = 10;
    P p;
    ASSERT_TRUE(LoadPart(p, P::kKeyPsts, bytes));
    EXPECT_EQ(p.GetKillsMelee(), 16777215);
    p.AddKillMelee(1);
    EXPECT_EQ(p.GetKillsMelee(), 0);
}

TEST_F(ProfileTest, CreditsAndExperience)
{
    P p;
    P::SetStatsTimesFifty(true);
    p.AddCredits(100);
    EXPECT_EQ(p.GetTotalCredits(), 5000);
    EXPECT_EQ(p.GetMatchCredits(), 5000);
    P::SetStatsTimesFifty(false);
    // A negative removal is ignored rather than adding credits. Removing more than there is stops
    // at 0, and adding stops at 99999999.
    p.RemoveCredits(-10);
    EXPECT_EQ(p.GetTotalCredits(), 5000);
    p.RemoveCredits(6000);
    EXPECT_EQ(p.GetTotalCredits(), 0);
    p.AddCredits(2000000000);
    EXPECT_EQ(p.GetTotalCredits(), 99999999);
}

TEST_F(ProfileTest, VeteranPromotionKeepsLifetimeExperience)
{
    P p;
    p.AddXp(500);
    // Two promotions more than the highest rank, 10. Promotion clears the current experience but
    // not the lifetime total.
    for (int i = 0; i < 12; ++i)
        p.IncreaseVeteranRank();
    EXPECT_EQ(p.GetVeteranRank(), 10);
    EXPECT_EQ(p.GetXp(), 0);
    EXPECT_EQ(p.GetLifetimeXp(), 500);
}

TEST_F(ProfileTest, GraphRing)
{
    P p;
    for (int i = 0; i < 5; ++i)
        p.AddGraphValue(100 + i);
    EXPECT_EQ(p.GetGraphValuesCount(), 5);
    EXPECT_EQ(p.GetGraphValue(0), 100);
    // Twelve values in all, 100 to 111, so index 0 now gives the oldest one kept, 102.
    for (int i = 5; i < 12; ++i)
        p.AddGraphValue(100 + i);
    EXPECT_EQ(p.GetGraphValuesCount(), 10);
    EXPECT_EQ(p.GetGraphValue(0), 102);
    // Invalidating zeroes the values but leaves the count at 10.
    p.InvalidateProfilePart(P::kKeyMsts);
    EXPECT_EQ(p.GetGraphValuesCount(), 10);
    EXPECT_EQ(p.GetGraphValue(3), 0);
}

TEST_F(ProfileTest, StoreBitsOutsideTheMapAreNeverBought)
{
    P p;
    p.BuyItem(12, 0, 0);
    EXPECT_FALSE(p.IsItemBought(12, 0, 0));
    p.BuyItem(11, 7, 26); // past the 85 bytes
    EXPECT_FALSE(p.IsItemBought(11, 7, 26));
    p.BuyItem(-1, 0, 0);
    p.BuyItem(0, -3, 0);
    EXPECT_FALSE(p.IsItemBought(0, -3, 0));
    // A high item number must not spill into the next category's bits, which the check on category
    // 8 shows.
    p.BuyItem(7, 63, 0);
    EXPECT_TRUE(p.IsItemBought(7, 63, 0));
    EXPECT_FALSE(p.IsItemBought(8, 0, 0));
}

TEST_F(ProfileTest, TheStorePartWrittenOrReadGrantsTheStoresFreeItems)
{
    // The grant runs before the body is written, so what is written has the free items.
    P p;
    int grants = 0;
    P::s_grantFreeItems = [&] {
        ++grants;
        p.BuyItem(0, 3, 0);
    };
    std::vector<unsigned char> const stor = SavePart(p, P::kKeyStor);
    EXPECT_EQ(grants, 1);
    P fresh;
    // This hook only counts. The item found in the loaded profile must therefore come from the
    // saved bytes, not from a grant during the load.
    P::s_grantFreeItems = [&] { ++grants; };
    ASSERT_TRUE(LoadPart(fresh, P::kKeyStor, stor));
    EXPECT_EQ(grants, 2);
    EXPECT_TRUE(fresh.IsItemBought(0, 3, 0)) << "written after the grant";
    // No other part grants, nor a refused store part.
    for (int key : {P::kKeyPfil, P::kKeyArmo, P::kKeyMsts}) {
        std::vector<unsigned char> const part = SavePart(p, key);
        EXPECT_TRUE(LoadPart(fresh, key, part));
    }
    EXPECT_FALSE(LoadPart(fresh, P::kKeyStor, {10, 1, 2}));
    EXPECT_EQ(grants, 2);
    // The hook is static and refers to this test's locals, so it is cleared before they go. An
    // empty hook must also leave loading the store part working.
    P::s_grantFreeItems = nullptr;
    EXPECT_TRUE(LoadPart(fresh, P::kKeyStor, stor)) << "without a store nothing is granted";
}

TEST_F(ProfileTest, MergeCopiesOnlyValidParts)
{
    P other;
    Fill(other);
    // Only the store part is marked valid. The credits travel with it and are copied, while the
    // experience belongs to "pfil" and keeps its own value of 5.
    other.ValidateProfilePart(P::kKeyStor);
    P p;
    p.AddXp(5);
    p |= other;
    EXPECT_EQ(p.GetTotalCredits(), 777);
    EXPECT_TRUE(p.IsItemBought(11, 7, 25));
    EXPECT_EQ(p.GetXp(), 5);
    EXPECT_TRUE(p.IsProfilePartValid(P::kKeyStor));
    EXPECT_FALSE(p.IsProfilePartValid(P::kKeyPfil));
}

TEST_F(ProfileTest, InvalidatingAHistoryRecordAloneChangesNothing)
{
    P p;
    p.ValidateProfile();
    // The history records stand or fall with their headers: invalidating "hdt3" by itself has no
    // effect, but invalidating "hhds" takes "hdt3" with it and leaves "pfil" valid.
    p.InvalidateProfilePart(P::kKeyHdt3);
    EXPECT_TRUE(p.IsProfileValid());
    p.InvalidateProfilePart(P::kKeyHhds);
    EXPECT_FALSE(p.IsProfilePartValid(P::kKeyHdt3));
    EXPECT_TRUE(p.IsProfilePartValid(P::kKeyPfil));
}

TEST_F(ProfileTest, TimePlayingAndRatioTexts)
{
    P p;
    g_now += 3 * 3600 + 25 * 60 + 7;
    SavePart(p, P::kKeyPfil);
    char text[16];
    p.GetTimePlaying(text, sizeof text);
    EXPECT_STREQ(text, "03:25:07");
    // Four bytes hold three characters and the terminator, so the text is cut to fit.
    char small[4];
    p.GetTimePlaying(small, sizeof small);
    EXPECT_STREQ(small, "03:");
    // With no kills and no deaths there is no ratio to show, so the text is a dash.
    p.GetKDRatio(text, sizeof text);
    EXPECT_STREQ(text, "-");
}

} // namespace
