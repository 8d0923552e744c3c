// The device's profile: its own data after the twelve parts survives a save and load, and damaged
// values (armor index and kinds, stocks, ranks, names without terminators, avatar lengths) are
// bounded on load.
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/PlayerProfileLocal.h"
#include "ProfileBytes.h"
#include "support/TempDir.h"
#include "vntools/ProfileWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using L = PlayerProfileLocal;

// Offsets in the device's own data, which follows the twelve parts.
constexpr int kGrenades = 0;
constexpr int kCurrentArmor = 4;
constexpr int kArmor = 8;
constexpr int kPowerAmmo = 264;
constexpr int kVeteran = 290;
constexpr int kName = 295;
constexpr int kAvatarLength = 311;
constexpr int kExtrasBytes = 315;

std::uint32_t FixedClock()
{
    return 6000000;
}

struct LocalProfileTest : ::testing::Test {
    void SetUp() override { PlayerProfileBase::SetClock(FixedClock); }
    void TearDown() override { PlayerProfileBase::SetClock(nullptr); }
};

std::vector<unsigned char> Save(L& p)
{
    return profiletest::Written([&](DataStream& s) { p.SavePlayerProfile(s); });
}

bool Load(L& p, std::vector<unsigned char> bytes)
{
    return profiletest::ReadFrom(std::move(bytes), [&](DataStream& s) { return p.LoadPlayerProfile(s); });
}

void PutInt(std::vector<unsigned char>& bytes, std::size_t at, int value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(std::uint32_t(value) >> (8 * i));
}

// A saved new profile and where its own data begins.
struct Saved {
    std::vector<unsigned char> bytes;
    std::size_t extras;
    void Int(int offset, int value) { PutInt(bytes, extras + std::size_t(offset), value); }
    void Armor(int slot, int type, int points)
    {
        Int(kArmor + slot * 8, type);
        Int(kArmor + slot * 8 + 4, points);
    }
};

Saved NewSave()
{
    L p;
    Saved saved{Save(p), 0};
    saved.extras = saved.bytes.size() - kExtrasBytes;
    return saved;
}

TEST_F(LocalProfileTest, StartsWithFiveThousandCredits)
{
    L p;
    EXPECT_EQ(p.GetTotalCredits(), 5000);
    p.RemoveCredits(300);
    p.BuyItem(0, 3, 0);
    p.InvalidateProfilePart(PlayerProfileBase::kKeyStor);
    EXPECT_EQ(p.GetTotalCredits(), 5000);
    EXPECT_FALSE(p.IsItemBought(0, 3, 0));
}

TEST_F(LocalProfileTest, EverythingRoundTrips)
{
    L a;
    a.AddXp(40);
    a.AddPowerAmmo(70);
    a.SetOnlineName("Rook");
    a.SetOnlineCredits(321);
    a.SetOnlineAvatarData("avatar-bytes");
    std::vector<unsigned char> const bytes = Save(a);
    L b;
    ASSERT_TRUE(Load(b, bytes));
    EXPECT_EQ(Save(b), bytes);
    EXPECT_STREQ(b.GetOnlineName(), "Rook");
    EXPECT_STREQ(b.GetOnlineAvatarData(), "avatar-bytes");
    EXPECT_EQ(b.GetPowerAmmo(), 70);
    EXPECT_EQ(b.GetOnlineCredits(), 321);
    EXPECT_EQ(b.GetXp(), 40);
}

TEST_F(LocalProfileTest, DamagedValuesAreBoundedOnLoad)
{
    Saved s = NewSave();
    s.Int(kGrenades, 1000);
    s.Int(kCurrentArmor, 4000);
    s.Int(kPowerAmmo, -7);
    s.Int(kVeteran, 12);
    s.Armor(31, 9, 50);   // no such kind
    s.Armor(30, 2, 5000); // more points than the kind holds
    std::memset(&s.bytes[s.extras + kName], 'x', 16);
    L p;
    ASSERT_TRUE(Load(p, s.bytes));
    EXPECT_EQ(p.GetExtraGrenades(), 9);
    EXPECT_EQ(p.GetCurrentArmor(), 31);
    EXPECT_EQ(p.GetArmorType(), 0);
    EXPECT_EQ(p.GetPowerAmmo(), 0);
    EXPECT_EQ(p.GetOnlineVeteranRank(), 10);
    EXPECT_EQ(std::string(p.GetOnlineName()), std::string(15, 'x'));
    p.SetArmorId(30);
    EXPECT_EQ(p.GetExtraHP(), 144);
    s.Int(kCurrentArmor, -5);
    ASSERT_TRUE(Load(p, s.bytes));
    EXPECT_EQ(p.GetCurrentArmor(), 0);
}

TEST_F(LocalProfileTest, AvatarLengthPastTheDataReadsWhatIsThere)
{
    Saved s = NewSave();
    s.Int(kAvatarLength, 1000000);
    s.bytes.insert(s.bytes.end(), {'a', 'b', 'c'});
    L p;
    ASSERT_TRUE(Load(p, s.bytes));
    EXPECT_STREQ(p.GetOnlineAvatarData(), "abc");
    s.Int(kAvatarLength, -4);
    ASSERT_TRUE(Load(p, s.bytes));
    EXPECT_STREQ(p.GetOnlineAvatarData(), "abc");
}

TEST_F(LocalProfileTest, TruncatedOwnDataIsRefused)
{
    Saved s = NewSave();
    s.Int(kPowerAmmo, 50);
    s.bytes.resize(s.extras + kPowerAmmo + 2);
    L p;
    EXPECT_FALSE(Load(p, s.bytes));
    EXPECT_EQ(p.GetPowerAmmo(), 0);
}

TEST_F(LocalProfileTest, ArmorPercentages)
{
    Saved s = NewSave();
    s.Armor(0, 2, 72);
    s.Armor(1, 1, 0);
    s.Armor(2, 1, 10);
    L p;
    ASSERT_TRUE(Load(p, s.bytes));
    EXPECT_EQ(p.GetArmorPct(0), 50);
    p.SetArmorId(1);
    EXPECT_EQ(p.GetArmorPct(30000), -50);
    EXPECT_EQ(p.GetArmorPct(0), 0);
    EXPECT_EQ(p.GetNumArmor(-1), 2);
    EXPECT_EQ(p.GetNumArmor(4), 1);
    EXPECT_EQ(p.GetNextAvailableArmorId(), 0);
    EXPECT_EQ(p.GetNextFreeArmorId(), 3);
}

TEST_F(LocalProfileTest, ArmorChoices)
{
    Saved s = NewSave();
    for (int i = 0; i < L::kArmorSlots; ++i)
        s.Armor(i, 1, 10);
    s.Armor(20, 3, 1);
    L p;
    ASSERT_TRUE(Load(p, s.bytes));
    EXPECT_EQ(p.GetNextFreeArmorId(), -1);
    EXPECT_EQ(p.GetNextAvailableArmorId(), 20);
}

TEST_F(LocalProfileTest, StocksAndNames)
{
    L p;
    p.AddPowerAmmo(100);
    p.AddPowerAmmo(30);
    EXPECT_EQ(p.GetPowerAmmo(), 120);
    EXPECT_FALSE(p.CanRefillPowerAmmo());
    p.SetOnlineName("abcdefghijklmnopqrst");
    EXPECT_STREQ(p.GetOnlineName(), "abcdefghijklmno");
    p.SetOnlineName(nullptr);
    EXPECT_STREQ(p.GetOnlineName(), "");
    p.SetOnlineAvatarData(nullptr);
    EXPECT_EQ(p.GetOnlineAvatarData(), nullptr);
}

} // namespace

namespace {

TEST_F(LocalProfileTest, SaveFileRoundTripsAndAMissingFileGivesAValidNewProfile)
{
    vntest::TempDir dir;
    std::string const path = dir / "SaveGame.bin";
    L fresh;
    ASSERT_TRUE(fresh.LoadFromFile(path.c_str()));
    EXPECT_TRUE(fresh.IsProfileValid());
    L a;
    a.AddXp(99);
    a.SetOnlineName("Vale");
    ASSERT_TRUE(a.SaveToFile(path.c_str()));
    L b;
    ASSERT_TRUE(b.LoadFromFile(path.c_str()));
    EXPECT_TRUE(b.IsProfileValid());
    EXPECT_EQ(b.GetXp(), 99);
    EXPECT_STREQ(b.GetOnlineName(), "Vale");
}

TEST_F(LocalProfileTest, BlockOfAnOlderLayoutIsSkipped)
{
    std::vector<unsigned char> bytes = {4, 0, 0, 0, 9, 1, 2, 3};
    BufferStream buffer(1, int(bytes.size()), bytes.data());
    DataStream s(buffer, DataStream::kLittleEndian);
    L p;
    ASSERT_TRUE(p.LoadBlock(s));
    EXPECT_TRUE(p.IsProfileValid());
    EXPECT_EQ(s.Tell(), 8);
}

TEST_F(LocalProfileTest, ByteCountPastTheFileIsRefused)
{
    vntest::TempDir dir;
    L a;
    ASSERT_TRUE(a.SaveToFile((dir / "p").c_str()));
    std::string bytes = vntest::ReadFile(dir / "p");
    bytes[3] = 0x40;
    std::string const path = dir.Write("q", bytes);
    L b;
    EXPECT_FALSE(b.LoadFromFile(path.c_str()));
}

// A save killed at any moment leaves the previous profile or the new one, never a damaged file.
TEST_F(LocalProfileTest, SaveKilledAtRandomPointsLeavesALoadableProfile)
{
    vntest::TempDir dir;
    std::string const path = dir / "SaveGame.bin";
    {
        L first;
        ASSERT_TRUE(first.SaveToFile(path.c_str()));
    }
    std::mt19937 random(61);
    std::uniform_int_distribution<int> delay(0, 4000);
    for (int round = 0; round < 200; ++round) {
        pid_t const child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            L p;
            for (int i = 0; i < 100000; ++i) {
                p.AddXp(1);
                p.SaveToFile(path.c_str());
            }
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        L loaded;
        ASSERT_TRUE(loaded.LoadFromFile(path.c_str())) << "round " << round;
        ASSERT_TRUE(loaded.IsProfileValid()) << "round " << round;
    }
}

} // namespace

namespace {

// The tools' writer knows the layout independently of the game's saver.
TEST_F(LocalProfileTest, BlockWrittenByTheToolsLoads)
{
    vntools::profiles::ProfileValues v;
    v.xp = 4200;
    v.veteranRank = 2;
    v.credits = 12345;
    v.winsPerMode = 3;
    v.weaponKills = 17;
    v.registerMinutes = 20;
    v.powerAmmo = 60;
    v.currentArmor = 7;
    v.onlineName = "Sample";
    v.avatar = "pic";
    std::string bytes = vntools::profiles::LocalBlock(v);
    BufferStream buffer(1, int(bytes.size()), bytes.data());
    DataStream s(buffer, DataStream::kLittleEndian);
    L p;
    ASSERT_TRUE(p.LoadBlock(s));
    EXPECT_TRUE(p.IsProfileValid());
    EXPECT_EQ(p.GetXp(), 4200);
    EXPECT_EQ(p.GetVeteranRank(), 2);
    EXPECT_EQ(p.GetTotalCredits(), 12345);
    EXPECT_EQ(p.GetTotalWins(), 33);
    EXPECT_EQ(p.GetKillsWeapon(25), 17);
    EXPECT_EQ(p.GetRegisterDate(), 1200u);
    EXPECT_EQ(p.GetPowerAmmo(), 60);
    EXPECT_EQ(p.GetCurrentArmor(), 7);
    EXPECT_STREQ(p.GetOnlineName(), "Sample");
    EXPECT_STREQ(p.GetOnlineAvatarData(), "pic");
    EXPECT_EQ(s.Tell(), int(bytes.size()));
}

// Bought items and presets the tools write are what the game reads: each item bought for its
// weapon only, its neighbours not; the presets in order, the selected one chosen, the rest none.
TEST_F(LocalProfileTest, BoughtItemsAndPresetsWrittenByTheToolsLoad)
{
    using vntools::profiles::BoughtItem;
    struct Item {
        BoughtItem item;
        BoughtItem notBought;  // its neighbour in bits
    };
    Item const items[] = {
        {{L::kStoreAttachments, 5, 3}, {L::kStoreAttachments, 5, 2}},   // for one weapon, not another
        {{L::kStoreAttachments, 9, 25}, {L::kStoreAttachments, 8, 25}}, // the last weapon's second byte
        {{L::kStoreAttachmentSlots, 1, 0}, {L::kStoreAttachmentSlots, 0, 0}},
        {{L::kStorePerks, 0, 0}, {L::kStorePerks, 1, 0}},
        {{L::kStoreWeapons, 19, 0}, {L::kStoreWeapons, 20, 0}},
    };
    vntools::profiles::ProfileValues v;
    for (Item const& i : items)
        v.bought.push_back(i.item);
    vntools::profiles::PresetValues first;
    first.primaryWeapon = 3;
    first.primaryAttachments[0] = 5;
    vntools::profiles::PresetValues second;
    second.primaryWeapon = 3;
    second.primaryAttachments[1] = 4;
    v.presets = {first, second};
    v.selectedPreset = 1;
    std::string bytes = vntools::profiles::LocalBlock(v);
    BufferStream buffer(1, int(bytes.size()), bytes.data());
    DataStream s(buffer, DataStream::kLittleEndian);
    L p;
    ASSERT_TRUE(p.LoadBlock(s));
    for (Item const& i : items) {
        EXPECT_TRUE(p.IsItemBought(i.item.category, i.item.item, i.item.weapon)) << i.item.category << "/" << i.item.item;
        EXPECT_FALSE(p.IsItemBought(i.notBought.category, i.notBought.item, i.notBought.weapon))
            << i.notBought.category << "/" << i.notBought.item;
    }
    MultiplayerGameSettings& settings = p.GetMultiplayerGameSettings();
    EXPECT_EQ(settings.GetSelectedPreset(), 1);
    MultiplayerArmory* chosen = settings.GetArmoryPreset(-1);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetPrimaryWeapon(), 3);
    EXPECT_EQ(chosen->GetPrimaryAttachment(0), -1);
    EXPECT_EQ(chosen->GetPrimaryAttachment(1), 4);
    MultiplayerArmory* other = settings.GetArmoryPreset(0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetPrimaryAttachment(0), 5);
    EXPECT_EQ(other->GetPrimaryAttachment(1), -1);
    EXPECT_EQ(other->GetSecondaryAttachment(0), -1);
    // A preset not given holds no attachment (the rank's first weapons stand in for none).
    MultiplayerArmory* last = settings.GetArmoryPreset(MultiplayerGameSettings::kPresets - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetPrimaryAttachment(0), -1);
    EXPECT_EQ(last->GetPrimaryAttachment(1), -1);
    EXPECT_EQ(s.Tell(), int(bytes.size()));
}

} // namespace

// Purchases at the store's price: a negative price, too few credits or an item the operation
// does not sell change nothing; otherwise the credits pay and the item is kept.
TEST_F(LocalProfileTest, PurchasesPayOrChangeNothing)
{
    struct Case {
        char const* what;
        int item, price;
        bool bought;
    } const cases[] = {
        {"armor kind 2", 4, 700, true},  {"a free price", 3, 0, true},     {"a price unknown", 5, -1, false},
        {"too dear", 5, 5001, false},    {"not armor", 2, 10, false},      {"magazine item", 6, 10, false},
    };
    for (Case const& c : cases) {
        L p;
        bool const bought = p.AddArmor(c.item, c.price, -1);
        EXPECT_EQ(bought, c.bought) << c.what;
        EXPECT_EQ(p.GetTotalCredits(), c.bought ? 5000 - c.price : 5000) << c.what;
        EXPECT_EQ(p.GetNumArmor(-1), c.bought ? 1 : 0) << c.what;
    }

    L p;
    // The first armor is worn at once, with the kind's full points.
    ASSERT_TRUE(p.AddArmor(4, 100, -1));
    EXPECT_EQ(p.GetArmorType(), 2);
    EXPECT_EQ(p.GetExtraHP(), 144);
    int const worn = p.GetCurrentArmor();
    // A second one waits while the first has points.
    ASSERT_TRUE(p.AddArmor(5, 100, -1));
    EXPECT_EQ(p.GetCurrentArmor(), worn);
    EXPECT_EQ(p.GetNumArmor(5), 1);

    // Grenades: three at a time, nine at most.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(p.AddExtraGrenades(10));
    EXPECT_EQ(p.GetExtraGrenades(), 9);
    p.RemoveExtraGrenade();
    EXPECT_EQ(p.GetExtraGrenades(), 8);
    EXPECT_FALSE(p.AddExtraGrenades(-1));

    // Magazines: items 6-11 upgrade weapon kinds 2, 4, 5, 3, 7, 1.
    int const kinds[] = {2, 4, 5, 3, 7, 1};
    for (int item = 6; item <= 11; ++item) {
        EXPECT_FALSE(p.HasExtendedMag(kinds[item - 6]));
        ASSERT_TRUE(p.BuyExtendedMag(item, 1));
        EXPECT_TRUE(p.HasExtendedMag(kinds[item - 6]));
    }
    for (int item : {5, 12, -1})
        EXPECT_FALSE(p.BuyExtendedMag(item, 1)) << item;
    EXPECT_EQ(p.GetTotalCredits(), 5000 - 200 - 40 - 6);
}

// Armor in use: damage runs the worn one down; once it is used up the next one with points is
// worn, the used-up ones on the way are emptied; with no slot free no armor is sold.
TEST_F(LocalProfileTest, ArmorIsUsedUpAndTheNextOneWorn)
{
    L p;
    ASSERT_TRUE(p.AddArmor(3, 0, -1));
    ASSERT_TRUE(p.AddArmor(5, 0, -1));
    int const first = p.GetCurrentArmor();
    EXPECT_FALSE(p.RemoveExtraHP(90));
    EXPECT_EQ(p.GetExtraHP(), 6);
    EXPECT_TRUE(p.RemoveExtraHP(50)) << "used up";
    EXPECT_EQ(p.GetExtraHP(), 0);
    EXPECT_FALSE(p.RemoveExtraHP(5)) << "nothing left to use";
    // Bought while the next armor is on its way: the used-up one stays current until then.
    ASSERT_TRUE(p.AddArmor(4, 0, 30000));
    EXPECT_EQ(p.GetCurrentArmor(), first);
    p.SetArmorId();
    EXPECT_NE(p.GetCurrentArmor(), first);
    EXPECT_EQ(p.GetExtraHP(), 200) << "the next slot with points";
    EXPECT_EQ(p.GetNumArmor(-1), 2);
    // Bought after the delay ran out with the worn one used up: worn at once.
    L q;
    ASSERT_TRUE(q.AddArmor(3, 0, -1));
    EXPECT_TRUE(q.RemoveExtraHP(96));
    ASSERT_TRUE(q.AddArmor(4, 0, -1));
    EXPECT_EQ(q.GetExtraHP(), 144);

    Saved s = NewSave();
    for (int i = 0; i < L::kArmorSlots; ++i)
        s.Armor(i, 1, 10);
    L full;
    ASSERT_TRUE(Load(full, s.bytes));
    EXPECT_FALSE(full.AddArmor(4, 10, -1)) << "32 slots in use";
    EXPECT_EQ(full.GetTotalCredits(), 5000);
}
