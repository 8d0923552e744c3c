// The program's store against the project's store service, started here on loopback ports the
// system chooses with a certificate made for the test: from the main menu, Multiplayer, Store;
// the store shows the credits and a price on each row, a row's box buys the item, which takes
// its credits, is recorded in the usage log and saved, so the next run shows the credits left.
// An item the credits do not cover offers no Buy, and the back key closes the box, then the
// store. In the mission, the pause menu's Store sells a magazine, which then shows no Buy, and
// the purchase is recorded; armour bought there takes the mine's blast, and the next is worn
// once it is spent; a grenade bought there is thrown and counted. The window is read back and
// checked at each step; every wait is bounded.
#include "support/ProgramStore.h"
#include "support/ProgramWindow.h"
#include "support/TempDir.h"

#include "gameplay/program/ProgramProfile.h"
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramSoldier.h"
#include "gameplay/program/ProgramUse.h"
#include "vntools/SampleCareer.h"
#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleStore.h"
#include "vntools/StoreService.h"
#include "vnwebtools/tracking/ItemsTrackingIds.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>

namespace vntest::storeprogram {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;

struct Purchase {
    std::int32_t item = 0;
    std::int32_t price = 0;
    int online = -1;
};

// The item purchases in the usage log's queue file (an unknown event ends the reading).
std::vector<Purchase> PurchasesIn(std::string const& bytes)
{
    std::vector<Purchase> found;
    std::size_t at = 8;
    auto i32 = [&](std::size_t& p, std::int32_t& v) {
        if (p + 4 > bytes.size())
            return false;
        std::memcpy(&v, bytes.data() + p, 4);
        p += 4;
        return true;
    };
    std::int32_t type = 0, skip = 0;
    while (i32(at, type)) {
        if (type == 8557 || type == 8560 || type == 10193 || type == 22850) {
            at += 4;
        } else if (type == 8567) {
            at += 5;
        } else if (type == 21273) {
            at += 9;
        } else if (type == 8583) {
            Purchase p;
            if (!i32(at, skip) || !i32(at, p.item) || !i32(at, p.price) || at >= bytes.size())
                break;
            p.online = static_cast<unsigned char>(bytes[at++]);
            found.push_back(p);
        } else {
            break;
        }
    }
    return found;
}


std::array<int, 4> Row(int i)
{
    int const y = sample::kStoreRowY0 + i * sample::kStoreRowStep;
    return {sample::kStoreRowX0, y, sample::kStoreRowX1, y + sample::kStoreRowHeight};
}

bool HasRow(WindowPicture const& s, int i)
{
    auto const r = Row(i);
    int const rect[4] = {r[0], r[1], r[2], r[3]};
    return s.HasButton(rect);
}

// The credits' line: the width of its text, -1 when it has none.
int BankWidth(WindowPicture const& s)
{
    auto const [first, last] = s.TextSpan(sample::kStoreRowX0, sample::kStoreBankY + 4, sample::kStorePriceX1,
                                           sample::kStoreBankY + 30);
    return first < 0 ? -1 : last - first;
}

bool PriceShown(WindowPicture const& s, int i)
{
    auto const r = Row(i);
    return s.HasText(sample::kStorePriceX0, r[1] + 4, sample::kStorePriceX1, r[3] - 4);
}

bool StoreShown(WindowPicture const& s)
{
    if (s.HasButton(sample::kStoreCancelButton) || BankWidth(s) < 0)
        return false;
    for (int i = 0; i < sample::kStoreRows; ++i)
        if (!HasRow(s, i) || !PriceShown(s, i))
            return false;
    return true;
}

class StoreProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
        ASSERT_NO_FATAL_FAILURE(StartSampleStore(mKeys, mService, mEnvironment));
    }

    // The program started, then the title, Multiplayer and Store up to the store screen; the
    // width of its credits' line.
    void OpenTheStore(int& bank)
    {
        ASSERT_TRUE(mWindow.Open(VN_PROGRAM, mEnvironment)) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
        mWindow.TapIn(kMultiplayerButton);
        ASSERT_TRUE(mWindow.WaitFor(30s, [](WindowPicture const& s) {
            return s.HasButton(sample::kStoreButton) && !s.HasButton(kOptionsButton);  // Options' place is empty there
        })) << "the multiplayer screen shows no Store\n" << mWindow.ConsoleTail();
        mWindow.Show("store-multiplayer");
        mWindow.TapIn(sample::kStoreButton);
        ASSERT_TRUE(mWindow.WaitFor(30s, StoreShown)) << "Store did not show the store's rows, prices and credits\n"
                                                       << mWindow.ConsoleTail();
        bank = BankWidth(mWindow.Read());
    }

    vntest::TempDir mKeys;
    std::unique_ptr<vntools::StoreService> mService;
    std::map<std::string, std::string> mEnvironment;
    ProgramWindow mWindow;
};

TEST_F(StoreProgram, AnItemBoughtInTheStoreTakesItsCreditsAndIsRecordedAndSaved)
{
    int fullBank = -1;
    OpenTheStore(fullBank);
    if (HasFatalFailure())
        return;
    mWindow.Show("store");
    sample::StoreOffer const& sidearm = sample::SampleStoreOffers()[1];
    ASSERT_EQ(sidearm.price, 4500) << "the credits left (500) must be written shorter than the start's (5,000)";

    // The row's box: the item, its price and the credits after it, Buy and Cancel over the rows.
    auto const r = Row(0);
    mWindow.Tap((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    auto const boxShown = [](bool withBuy) {
        return [withBuy](WindowPicture const& s) {
            if (!s.HasButton(sample::kStoreCancelButton) || s.HasButton(sample::kStoreBuyButton) != withBuy || HasRow(s, 0))
                return false;
            for (int y : sample::kStorePopupLineY)
                if (!s.HasText(sample::kStorePopup[0], y + 4, sample::kStorePopup[2], y + 30))
                    return false;
            return true;
        };
    };
    ASSERT_TRUE(mWindow.WaitFor(20s, boxShown(true))) << "the row did not open its box with Buy";
    mWindow.Show("store-confirm");

    // Buy: the box goes and the credits are fewer.
    mWindow.TapIn(sample::kStoreBuyButton);
    ASSERT_TRUE(mWindow.WaitFor(20s, [&](WindowPicture const& s) {
        int const bank = BankWidth(s);
        return StoreShown(s) && bank > 0 && bank < fullBank - 8;
    })) << "the purchase did not take the credits (the line was " << fullBank << " wide)\n"
        << mWindow.ConsoleTail();
    mWindow.Show("store-bought");
    int const leftBank = BankWidth(mWindow.Read());

    // An item the credits left do not cover: its box has no Buy.
    auto const perk = Row(2);
    mWindow.Tap((perk[0] + perk[2]) / 2, (perk[1] + perk[3]) / 2);
    ASSERT_TRUE(mWindow.WaitFor(20s, boxShown(false))) << "an item beyond the credits offered Buy";
    // The back key cancels the box, then leaves the store.
    mWindow.Key("Escape");
    ASSERT_TRUE(mWindow.WaitFor(20s, StoreShown)) << "the back key did not close the box";
    mWindow.Key("Escape");
    ASSERT_TRUE(mWindow.WaitFor(20s, [](WindowPicture const& s) { return s.HasButton(sample::kStoreButton); }))
        << "the back key did not leave the store";
    EXPECT_EQ(mWindow.Stop(), 0);

    // Recorded: one purchase in the usage log, the item's tracking id at its price, offline.
    std::vector<Purchase> const purchases = PurchasesIn(vntest::ReadFile(mWindow.HomeFolder() + "/tracklog.dat"));
    ASSERT_EQ(purchases.size(), 1u);
    EXPECT_EQ(purchases[0].item, ItemsTrackingIds::Get(ItemsTrackingIds::eItemCategories(sidearm.category), sidearm.item));
    EXPECT_EQ(purchases[0].price, sidearm.price);
    EXPECT_EQ(purchases[0].online, 0);

    // Saved: the next run shows the credits left.
    int nextBank = -1;
    OpenTheStore(nextBank);
    if (HasFatalFailure())
        return;
    EXPECT_NEAR(nextBank, leftBank, 2) << "the credits after the purchase were not kept";
}

// An item bought is owned: its row's box offers no Buy though the credits would cover it again.
TEST_F(StoreProgram, AnItemBoughtIsMarkedOwnedAndItsBoxOffersNoBuy)
{
    int fullBank = -1;
    OpenTheStore(fullBank);
    if (HasFatalFailure())
        return;
    sample::StoreOffer const& grenade = sample::SampleStoreOffers()[2];
    ASSERT_EQ(std::string(grenade.word), "Grenades");
    ASSERT_LT(2 * grenade.price, 5000) << "the credits must cover it twice";
    auto const r = Row(1);
    auto const box = [](bool withBuy) {
        return [withBuy](WindowPicture const& s) {
            return s.HasButton(sample::kStoreCancelButton) && s.HasButton(sample::kStoreBuyButton) == withBuy &&
                   s.HasText(sample::kStorePopup[0], sample::kStorePopupLineY[2] + 4, sample::kStorePopup[2],
                             sample::kStorePopupLineY[2] + 30);
        };
    };
    mWindow.Tap((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    ASSERT_TRUE(mWindow.WaitFor(20s, box(true))) << "the grenade's box offered no Buy";
    mWindow.TapIn(sample::kStoreBuyButton);
    // (5,000 and 4,700 are written as wide: the log below shows the purchase.)
    ASSERT_TRUE(mWindow.WaitFor(20s, StoreShown)) << "the purchase did not close the box\n" << mWindow.ConsoleTail();
    mWindow.Tap((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    ASSERT_TRUE(mWindow.WaitFor(20s, box(false))) << "the owned grenade's box still offers Buy\n" << mWindow.ConsoleTail();
    mWindow.Show("store-owned");
    mWindow.Key("Escape");
    ASSERT_TRUE(mWindow.WaitFor(20s, StoreShown)) << "the back key did not close the box";
    EXPECT_EQ(mWindow.Stop(), 0);
    EXPECT_EQ(PurchasesIn(vntest::ReadFile(mWindow.HomeFolder() + "/tracklog.dat")).size(), 1u);
}

// The width of the text in a box of the window, -1 when it has none.
int TextWidth(WindowPicture const& s, std::array<int, 4> const& b)
{
    auto const [first, last] = s.TextSpan(b[0], b[1], b[2], b[3]);
    return first < 0 ? -1 : last - first;
}

// A player of the rank that unlocks the claymore's perk opens the armory's perks: the claymore is
// for sale; a tap on its row buys it (the credits taken, the purchase recorded) and puts it into
// his preset, which the panel's top line and the row's state then show, and which the next run
// keeps.
TEST_F(StoreProgram, AClaymoreBoughtInTheArmorysPerksIsEquippedAndKept)
{
    constexpr int kClaymore = 0;
    ASSERT_EQ(SkillsMP::GetCategory(kClaymore), 0);
    sample::StoreOffer const* offer = nullptr;
    for (sample::StoreOffer const& o : sample::SampleStoreOffers())
        if (std::string(o.word) == "Perks" && o.item == kClaymore)
            offer = &o;
    ASSERT_NE(offer, nullptr) << "the store sells no claymore";
    int const unlocks = programprofile::FirstUnlockRank(kClaymore);
    int const row = programprofile::PerkRowOf(kClaymore);
    ASSERT_GT(unlocks, 1);
    ASSERT_LT(row, sample::kPerkRows);
    ASSERT_GE(vntools::profiles::ProfileValues{}.credits, offer->price);
    // The saved game of a player of that rank.
    ASSERT_TRUE(programprofile::WriteSaveOfRank(mWindow.HomeFolder(), unlocks));

    auto const openThePerks = [&](int& bank) {
        OpenTheStore(bank);
        if (HasFatalFailure())
            return;
        mWindow.TapIn(sample::kArmoryButton);
        ASSERT_TRUE(mWindow.WaitFor(20s, [](WindowPicture const& s) { return s.HasButton(sample::kPerksButton); }))
            << "the armory shows no Perks\n" << mWindow.ConsoleTail();
        mWindow.TapIn(sample::kPerksButton);
        std::array<int, 4> const r = sample::PerkRow(row);
        int const rect[4] = {r[0], r[1], r[2], r[3]};
        ASSERT_TRUE(mWindow.WaitFor(20s, [&](WindowPicture const& s) {
            return s.HasButton(rect) && TextWidth(s, sample::PerkState(row)) > 0;
        })) << "the perks panel shows no row for the claymore\n" << mWindow.ConsoleTail();
    };
    std::array<int, 4> const current = {450, 150, 800, 180};  // the preset's perk of the category
    int bank = -1;
    openThePerks(bank);
    if (HasFatalFailure())
        return;
    mWindow.Show("perks-claymore-for-sale");
    WindowPicture const before = mWindow.Read();
    int const stateBefore = TextWidth(before, sample::PerkState(row));
    int const currentBefore = TextWidth(before, current);

    std::array<int, 4> const r = sample::PerkRow(row);
    mWindow.Tap((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    ASSERT_TRUE(mWindow.WaitFor(20s, [&](WindowPicture const& s) {
        int const state = TextWidth(s, sample::PerkState(row));
        return state > 0 && state != stateBefore && TextWidth(s, current) > 0 && TextWidth(s, current) != currentBefore;
    })) << "the claymore's row and the preset's perk did not change (" << stateBefore << ", " << currentBefore << ")\n"
        << mWindow.ConsoleTail();
    mWindow.Show("perks-claymore-equipped");
    WindowPicture const after = mWindow.Read();
    int const stateAfter = TextWidth(after, sample::PerkState(row));
    int const currentAfter = TextWidth(after, current);
    EXPECT_EQ(mWindow.Stop(), 0);

    // Recorded: the claymore's purchase at its price, offline.
    std::vector<Purchase> const purchases = PurchasesIn(vntest::ReadFile(mWindow.HomeFolder() + "/tracklog.dat"));
    ASSERT_EQ(purchases.size(), 1u);
    EXPECT_EQ(purchases[0].item, ItemsTrackingIds::Get(ItemsTrackingIds::eItemCategories(offer->category), offer->item));
    EXPECT_EQ(purchases[0].price, offer->price);

    // Kept: the next run's panel shows the claymore owned and in the preset.
    int nextBank = -1;
    openThePerks(nextBank);
    if (HasFatalFailure())
        return;
    WindowPicture const again = mWindow.Read();
    EXPECT_NEAR(TextWidth(again, sample::PerkState(row)), stateAfter, 2);
    EXPECT_NEAR(TextWidth(again, current), currentAfter, 2);
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The back key on the armory's panel closes the panel, not the store under it: the store's rows,
// prices and credits come back and the panel's buttons go. Pressed again, it leaves the store
// for the multiplayer screen.
TEST_F(StoreProgram, TheBackKeyClosesTheArmorysPanelThenTheStore)
{
    int bank = -1;
    OpenTheStore(bank);
    if (HasFatalFailure())
        return;
    auto const panel = [](WindowPicture const& s) {
        return s.HasButton(sample::kArmoryKindButton) && s.HasButton(sample::kPerksButton) && s.HasButton(sample::kAttachButton);
    };
    ASSERT_TRUE(mWindow.TapInUntil(sample::kArmoryButton, StoreShown, panel, 60s, 20s))
        << "Armory did not open its panel\n" << mWindow.ConsoleTail();
    mWindow.Show("store-armory-panel");
    // The panel's rows stand where the store's do: the store alone has no panel's buttons.
    auto const storeAlone = [&panel](WindowPicture const& s) { return StoreShown(s) && !panel(s); };
    // The key again while the panel still shows, should a press fall before it takes keys.
    bool closed = false;
    for (int attempt = 0; attempt < 3 && !closed && panel(mWindow.Read()); ++attempt) {
        mWindow.Key("Escape");
        closed = mWindow.WaitFor(10s, storeAlone);
    }
    mWindow.Show("store-armory-panel-escaped");
    ASSERT_TRUE(closed || mWindow.WaitFor(10s, storeAlone)) << "the back key did not close the armory's panel for the store\n"
                                                             << mWindow.ConsoleTail();
    EXPECT_EQ(BankWidth(mWindow.Read()), bank);
    mWindow.Key("Escape");
    EXPECT_TRUE(mWindow.WaitFor(20s, [](WindowPicture const& s) {
        return s.HasButton(sample::kStoreButton) && !s.HasButton(kOptionsButton) && !StoreShown(s);
    })) << "the second press did not leave the store for the multiplayer screen\n" << mWindow.ConsoleTail();
    EXPECT_EQ(mWindow.Stop(), 0);
}

TEST_F(StoreProgram, ThePauseMenusStoreSellsAMagazineThatThenShowsNoBuy)
{
    constexpr int kMagazine = 6, kGrenades = 2;
    // Play, "Three Rooms", and the loading screen's Start once the level is loaded.
    ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow, mEnvironment));
    mWindow.Run(2000ms);
    // The back key pauses; the pause menu's Store. The mission's intro holds the keys for its
    // second of game time, which a loaded machine may not have played yet: the player asks again.
    bool paused = false;
    for (int attempt = 0; attempt < 4 && !paused; ++attempt) {
        mWindow.Key("Escape");
        paused = mWindow.WaitFor(10s, [](WindowPicture const& s) { return s.HasButton(sample::kPauseStoreButton); });
    }
    ASSERT_TRUE(paused) << "the pause menu shows no Store\n" << mWindow.ConsoleTail();
    mWindow.Show("pause-menu");
    mWindow.TapIn(sample::kPauseStoreButton);
    ASSERT_TRUE(mWindow.WaitFor(20s, [&](WindowPicture const& s) {
        std::array<int, 4> const v = sample::PauseStoreValue(kMagazine);
        return PauseBuyShown(s, kMagazine) && PauseBuyShown(s, kGrenades) && s.HasText(v[0], v[1], v[2], v[3]);
    })) << "the store shows no Buy by the magazine and the grenades\n" << mWindow.ConsoleTail();
    mWindow.Show("pause-store");

    std::array<int, 4> const buy = sample::PauseStoreBuyButton(kMagazine);
    mWindow.Tap((buy[0] + buy[2]) / 2, buy[1] + 8);
    ASSERT_TRUE(mWindow.WaitFor(20s, [&](WindowPicture const& s) {
        std::array<int, 4> const v = sample::PauseStoreValue(kMagazine);
        return !PauseBuyShown(s, kMagazine) && PauseBuyShown(s, kGrenades) && s.HasText(v[0], v[1], v[2], v[3]) &&
               s.HasText(sample::kPauseStorePanel[0], sample::kPauseStoreResultY, sample::kPauseStorePanel[2],
                         sample::kPauseStoreResultY + 30);
    })) << "the bought magazine still offers Buy, or the store says nothing of it\n" << mWindow.ConsoleTail();
    mWindow.Show("pause-store-bought");
    EXPECT_EQ(mWindow.Stop(), 0);

    // Recorded: the magazine's purchase at its price, offline.
    std::vector<Purchase> const purchases = PurchasesIn(vntest::ReadFile(mWindow.HomeFolder() + "/tracklog.dat"));
    ASSERT_EQ(purchases.size(), 1u);
    int price = -1;
    for (sample::StoreOffer const& o : sample::SampleStoreOffers())
        if (o.category == sample::kSinglePlayerCategory && o.item == kMagazine)
            price = o.price;
    EXPECT_EQ(purchases[0].item, 11271);  // the first magazine's tracking id
    EXPECT_EQ(purchases[0].price, price);
    EXPECT_EQ(purchases[0].online, 0);
}

using programrooms::HudPx;
// The HUD's fire button at its centre and near its corners; the magazine's bar under the rounds.
constexpr auto& HudFireShown = programuse::FireButtonWholeShown;
constexpr auto& HudMagazineBar = programuse::MagazineBar;

// The width of the HUD's white text in a box of HUD units (window pixels), -1 when none.
int HudTextWidth(WindowPicture const& s, int x0, int y0, int x1, int y1)
{
    int left = HudPx(x1), right = -1;
    for (int y = HudPx(y0); y < std::min(WindowPicture::kHeight, HudPx(y1)); ++y)
        for (int x = HudPx(x0); x < HudPx(x1); ++x)
            if (CloseColour(s.At(x, y), {255, 255, 255}, 40)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < 0 ? -1 : right - left;
}

// The width of the ammunition panel's white text line ("magazine / reserve"), -1 when none.
int HudAmmoTextWidth(WindowPicture const& s)
{
    int const top = sample::kHudAmmoPanel[1] - sample::kHudAmmoHalfHeight;
    return HudTextWidth(s, sample::kHudAmmoPanel[0] - sample::kHudAmmoHalfWidth, top,
                        sample::kHudAmmoPanel[0] + sample::kHudAmmoHalfWidth, top + 28);
}

// The armour gauge's line ("ARMOUR 100 %"), -1 while it is empty.
int ArmourWidth(WindowPicture const& s)
{
    std::array<int, 2> const g = sample::kHudArmorGauge;
    return HudTextWidth(s, g[0], g[1], g[0] + sample::kHudArmorGaugeWidth, g[1] + sample::kHudArmorGaugeHeight + 4);
}

// The grenade counter's text ("0", "0 + 3"), -1 when none.
int GrenadeCountWidth(WindowPicture const& s)
{
    std::array<int, 2> const c = sample::kHudGrenadeCount;
    return HudTextWidth(s, c[0], c[1], c[0] + sample::kHudGrenadeCountWidth, c[1] + sample::kHudGrenadeCountHeight + 4);
}

// The width of the store's result line, -1 when it says nothing.
int ResultWidth(WindowPicture const& s)
{
    auto const [first, last] = s.TextSpan(sample::kPauseStorePanel[0], sample::kPauseStoreResultY,
                                          sample::kPauseStorePanel[2], sample::kPauseStoreResultY + 30);
    return first < 0 ? -1 : last - first;
}

// The width of an item's price and count, -1 when it has none.
int ValueWidth(WindowPicture const& s, int item)
{
    std::array<int, 4> const v = sample::PauseStoreValue(item);
    auto const [first, last] = s.TextSpan(v[0], v[1], v[2], v[3]);
    return first < 0 ? -1 : last - first;
}

class PauseStoreProgram : public StoreProgram {
protected:
    // The mission from the main menu up to play, the HUD's fire button and magazine bar shown.
    void PlayTheMission()
    {
        ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow, mEnvironment));
        ASSERT_TRUE(mWindow.WaitFor(60s, [](WindowPicture const& s) { return HudFireShown(s) && HudMagazineBar(s) > 20; }))
            << "the HUD did not show in play\n" << mWindow.ConsoleTail();
    }

    // The pause menu's Store, up to `shown`.
    void OpenThePauseStore(std::function<bool(WindowPicture const&)> const& shown)
    {
        ASSERT_NO_FATAL_FAILURE(vntest::OpenThePauseStore(mWindow, shown, "the pause menu's store is not as expected"));
    }

    // Item's Buy, then what the store shows after it.
    void Buy(int item, std::function<bool(WindowPicture const&)> const& after, char const* what)
    {
        std::array<int, 4> const b = sample::PauseStoreBuyButton(item);
        mWindow.Tap((b[0] + b[2]) / 2, b[1] + 8);
        ASSERT_TRUE(mWindow.WaitFor(20s, after)) << what << "\n" << mWindow.ConsoleTail();
    }

    // The back key in the store goes back to play.
    void BackToPlay()
    {
        mWindow.Key("Escape");
        ASSERT_TRUE(mWindow.WaitFor(20s, HudFireShown)) << "the store's back key did not go back to play\n"
                                                         << mWindow.ConsoleTail();
    }

    // The purchases in the usage log, as their prices.
    std::vector<std::int32_t> PricesPaid() const
    {
        std::vector<std::int32_t> prices;
        for (Purchase const& p : PurchasesIn(vntest::ReadFile(mWindow.HomeFolder() + "/tracklog.dat")))
            prices.push_back(p.price);
        return prices;
    }
};

int PriceOf(int item)
{
    for (sample::StoreOffer const& o : sample::SampleStoreOffers())
        if (o.category == sample::kSinglePlayerCategory && o.item == item)
            return o.price;
    return -1;
}

// Rounds fired and reloaded leave the reserve short: the store offers Ammunition, which fills
// it (no Buy after); Power ammo (its count grows), Grenades and Light armour sell too, the back
// key plays on with the power ammo on the HUD, and each purchase is recorded at its price.
TEST_F(PauseStoreProgram, SpentRoundsAreRefilledAndPowerAmmoGrenadesAndArmourSellEachRecordedAtItsPrice)
{
    constexpr int kAmmo = 0, kPower = 1, kGrenades = 2, kLightArmour = 3;
    ASSERT_NO_FATAL_FAILURE(PlayTheMission());
    int const full = HudMagazineBar(mWindow.Read());
    // Fire until the bar is shorter, then a finger on the ammunition panel reloads from the reserve.
    bool fired = false;
    for (int attempt = 0; attempt < 4 && !fired; ++attempt) {
        ASSERT_TRUE(mWindow.Press(HudPx(sample::kHudFireButton[0]), HudPx(sample::kHudFireButton[1])));
        mWindow.Run(600ms);
        ASSERT_TRUE(mWindow.Release());
        fired = mWindow.WaitFor(5s, [full](WindowPicture const& s) { return HudMagazineBar(s) < full - 2; });
    }
    ASSERT_TRUE(fired) << "the fire button did not fire\n" << mWindow.ConsoleTail();
    bool reloaded = false;
    for (int attempt = 0; attempt < 4 && !reloaded; ++attempt) {
        ASSERT_TRUE(mWindow.Press(HudPx(sample::kHudAmmoPanel[0]), HudPx(sample::kHudAmmoPanel[1])));
        mWindow.Run(200ms);
        ASSERT_TRUE(mWindow.Release());
        reloaded = mWindow.WaitFor(10s, [full](WindowPicture const& s) { return HudMagazineBar(s) >= full - 2; });
    }
    ASSERT_TRUE(reloaded) << "the reload did not fill the magazine again (" << HudMagazineBar(mWindow.Read()) << " of "
                          << full << ")\n" << mWindow.ConsoleTail();
    mWindow.Show("pause-store-reloaded");
    int const ammoText = HudAmmoTextWidth(mWindow.Read());
    ASSERT_GT(ammoText, 0) << "the HUD shows no rounds";

    ASSERT_NO_FATAL_FAILURE(OpenThePauseStore([](WindowPicture const& s) {
        return PauseBuyShown(s, kAmmo) && PauseBuyShown(s, kPower) && PauseBuyShown(s, kGrenades);
    }));
    mWindow.Show("pause-store-rounds-spent");
    ASSERT_NO_FATAL_FAILURE(Buy(kAmmo, [](WindowPicture const& s) {
        return !PauseBuyShown(s, kAmmo) && PauseBuyShown(s, kPower) && ResultWidth(s) > 0;
    }, "the ammunition bought still offers Buy, or the store says nothing of it"));
    // The power ammo's count goes from none to a magazine's worth: its line is written wider.
    int const powerBefore = ValueWidth(mWindow.Read(), kPower);
    ASSERT_NO_FATAL_FAILURE(Buy(kPower, [powerBefore](WindowPicture const& s) {
        return PauseBuyShown(s, kPower) && ResultWidth(s) > 0 && ValueWidth(s, kPower) > powerBefore + 8;
    }, "the power ammo's count did not grow"));
    int const boughtPower = ResultWidth(mWindow.Read());
    ASSERT_NO_FATAL_FAILURE(Buy(kGrenades, [boughtPower](WindowPicture const& s) {
        int const w = ResultWidth(s);
        return PauseBuyShown(s, kGrenades) && w > 0 && std::abs(w - boughtPower) > 8;
    }, "the grenades' purchase did not say so"));
    int const boughtGrenades = ResultWidth(mWindow.Read());
    ASSERT_NO_FATAL_FAILURE(Buy(kLightArmour, [boughtGrenades](WindowPicture const& s) {
        int const w = ResultWidth(s);
        return PauseBuyShown(s, kLightArmour) && w > 0 && std::abs(w - boughtGrenades) > 8;
    }, "the light armour's purchase did not say so"));
    mWindow.Show("pause-store-consumables-bought");
    ASSERT_NO_FATAL_FAILURE(BackToPlay());
    // The power ammo bought follows the rounds on the HUD: the line is written wider.
    EXPECT_TRUE(mWindow.WaitFor(20s, [ammoText](WindowPicture const& s) { return HudAmmoTextWidth(s) > ammoText + 12; }))
        << "the HUD shows no power ammo (" << HudAmmoTextWidth(mWindow.Read()) << " wide, " << ammoText << " before)";
    mWindow.Show("pause-store-back-to-play");
    EXPECT_EQ(mWindow.Stop(), 0);

    EXPECT_EQ(PricesPaid(),
              (std::vector<std::int32_t>{PriceOf(kAmmo), PriceOf(kPower), PriceOf(kGrenades), PriceOf(kLightArmour)}));
}



// The armour gauge's bar: how much of it shows, in percent of its length (0 when it is gone).
int ArmourBarPercent(WindowPicture const& s)
{
    std::array<int, 2> const g = sample::kHudArmorGauge;
    int const y = HudPx(g[1] + sample::kHudArmorBarY + sample::kHudArmorBarHeight / 2);
    int n = 0;
    for (int x = HudPx(g[0]); x < HudPx(g[0] + sample::kHudArmorBarLength) + 4; ++x)
        n += CloseColour(s.At(x, y), sample::kHudArmorColour, 20) ? 1 : 0;
    return n * 100 / HudPx(sample::kHudArmorBarLength);
}

// Grenades, light armour and armour bought in the pause menu's Store: back in play the HUD's
// grenade counter adds the three bought to the none carried ("0 + 3") and the armour gauge
// shows the light armour whole. The mine behind the start, which kills a player who wears
// none, spends the armour instead: the gauge says so ("ARMOUR WAIT", no bar), he plays on and
// the mission does not fail. Once the wait is over he wears the next armour, whole; each
// purchase is recorded at its price.
TEST_F(PauseStoreProgram, ArmourBoughtTakesTheMinesBlastAndTheNextIsWornOnceItIsSpent)
{
    constexpr int kGrenades = 2, kLightArmour = 3, kArmour = 4;
    ASSERT_NO_FATAL_FAILURE(PlayTheMission());
    WindowPicture const start = mWindow.Read();
    EXPECT_EQ(ArmourWidth(start), -1) << "the gauge shows armour before any was bought";
    EXPECT_EQ(ArmourBarPercent(start), 0) << "the gauge shows armour before any was bought";
    int const carried = GrenadeCountWidth(start);
    ASSERT_GT(carried, 0) << "the HUD shows no grenade count";

    ASSERT_NO_FATAL_FAILURE(OpenThePauseStore([](WindowPicture const& s) {
        return PauseBuyShown(s, kGrenades) && PauseBuyShown(s, kLightArmour) && PauseBuyShown(s, kArmour);
    }));
    ASSERT_NO_FATAL_FAILURE(Buy(kGrenades, [](WindowPicture const& s) { return ResultWidth(s) > 0; },
                                "the grenades' purchase did not say so"));
    for (int item : {kLightArmour, kArmour}) {
        int const before = ResultWidth(mWindow.Read());
        ASSERT_NO_FATAL_FAILURE(Buy(item, [before](WindowPicture const& s) {
            int const w = ResultWidth(s);
            return w > 0 && std::abs(w - before) > 8;
        }, "the armour's purchase did not say so"));
    }
    ASSERT_NO_FATAL_FAILURE(BackToPlay());
    auto const whole = [](WindowPicture const& s) { return ArmourWidth(s) > 0 && ArmourBarPercent(s) >= 97; };
    ASSERT_TRUE(mWindow.WaitFor(20s, [&](WindowPicture const& s) { return whole(s) && GrenadeCountWidth(s) > carried + 16; }))
        << "the HUD shows no whole armour or not the grenades bought (gauge " << ArmourWidth(mWindow.Read()) << " wide, bar "
        << ArmourBarPercent(mWindow.Read()) << " %, count " << GrenadeCountWidth(mWindow.Read()) << " wide against "
        << carried << ")\n" << mWindow.ConsoleTail();
    mWindow.Show("armour-worn");
    int const wholeWidth = ArmourWidth(mWindow.Read());

    // Back into the mine: the blast spends the armour ("ARMOUR WAIT 0 %" is wider).
    auto const spent = [wholeWidth](WindowPicture const& s) {
        return s.Valid() && ArmourBarPercent(s) == 0 && ArmourWidth(s) > wholeWidth + 8;
    };
    ASSERT_TRUE(programrooms::WalkBackUntil(mWindow, spent))
        << "the mine did not spend the armour (gauge " << ArmourWidth(mWindow.Read()) << " wide, bar "
        << ArmourBarPercent(mWindow.Read()) << " %)\n" << mWindow.ConsoleTail();
    mWindow.Show("armour-spent");
    // He lives: his controls stay and no failure comes, over several seconds.
    int const retry[4] = {330, 280, 630, 350};
    for (int i = 0; i < 30; ++i) {
        WindowPicture const s = mWindow.Read();
        ASSERT_TRUE(HudFireShown(s) && !s.HasButton(retry)) << "the mine killed him through his armour\n"
                                                            << mWindow.ConsoleTail();
        mWindow.Run(100ms);
    }
    EXPECT_TRUE(spent(mWindow.Read())) << "the spent armour came back at once";
    // The wait over, the next armour is worn whole.
    ASSERT_TRUE(mWindow.WaitFor(240s, [&](WindowPicture const& s) {
        return whole(s) && std::abs(ArmourWidth(s) - wholeWidth) <= 3;
    })) << "the next armour was not worn (gauge " << ArmourWidth(mWindow.Read()) << " wide, bar " << ArmourBarPercent(mWindow.Read())
        << " %)\n" << mWindow.ConsoleTail();
    mWindow.Show("armour-next-worn");
    EXPECT_TRUE(HudFireShown(mWindow.Read()));
    EXPECT_EQ(mWindow.Stop(), 0);
    EXPECT_EQ(PricesPaid(), (std::vector<std::int32_t>{PriceOf(kGrenades), PriceOf(kLightArmour), PriceOf(kArmour)}));
}


// HUD-unit square of a colour: how many of its pixels show it.
constexpr auto& HudPixels = programuse::SquarePixels;

// The grenade counter's white pixels, as a picture of its text.
std::vector<bool> GrenadeCountPixels(WindowPicture const& s)
{
    std::array<int, 2> const c = sample::kHudGrenadeCount;
    std::vector<bool> lit;
    for (int y = HudPx(c[1]); y < HudPx(c[1] + sample::kHudGrenadeCountHeight + 4); ++y)
        for (int x = HudPx(c[0]); x < HudPx(c[0] + sample::kHudGrenadeCountWidth); ++x)
            lit.push_back(CloseColour(s.At(x, y), {255, 255, 255}, 40));
    return lit;
}

// Walks him into the second room and to the mounted gun in its far corner, mounts it and leaves
// it: the walking display comes back with the grenade button (`grenadeButton` holds).
void LeaveTheMountedGun(ProgramWindow& window, std::function<bool(WindowPicture const&)> const& grenadeButton)
{
    using Clock = std::chrono::steady_clock;
    int const exitArea = HudPx(2 * sample::kHudExitTurretHalfSize) * HudPx(2 * sample::kHudExitTurretHalfSize);
    auto const mounted = [exitArea](WindowPicture const& s) {
        return HudPixels(s, sample::kHudExitTurretButton, sample::kHudExitTurretHalfSize, sample::kHudExitTurretColour) > exitArea / 2;
    };
    WindowPicture last;
    ASSERT_TRUE(programrooms::WalkAheadInto(window, 1, last)) << "the walk did not reach the second room";
    // The gun stands in the room's far corner on his right, past the doorway: the stick pushed to
    // the right and a little ahead walks him from the doorway into its zone (twice as far
    // sideways as ahead), pushed again while it is not mounted.
    int const x = HudPx(sample::kHudMoveStick[0]), y = HudPx(sample::kHudMoveStick[1]);
    int const reach = HudPx(sample::kHudStickReach);
    bool on = false;
    for (int attempt = 0; attempt < 6 && !on; ++attempt) {
        ASSERT_TRUE(window.Press(x, y));
        window.Run(100ms);
        ASSERT_TRUE(window.MoveTo(x + reach * 9 / 10, y - reach * 9 / 20));
        for (auto const end = Clock::now() + 8s; Clock::now() < end && !on;) {
            on = mounted(window.Read());
            window.Run(50ms);
        }
        ASSERT_TRUE(window.Release());
    }
    window.Show("grenade-mounted");
    if (!on)
        window.Keep(window.Read(), "grenade-not-mounted");
    ASSERT_TRUE(on) << "the walk along the second room mounted no gun\n" << window.ConsoleTail();
    // The exit: the walking display, with the grenade button.
    bool off = false;
    for (int attempt = 0; attempt < 4 && !off; ++attempt) {
        std::array<int, 2> const e = sample::kHudExitTurretButton;
        ASSERT_TRUE(window.Press(HudPx(e[0]), HudPx(e[1])));
        window.Run(150ms);
        ASSERT_TRUE(window.Release());
        off = window.WaitFor(5s, [&](WindowPicture const& s) { return !mounted(s) && grenadeButton(s); });
    }
    window.Show("grenade-dismounted");
    if (!off)
        window.Keep(window.Read(), "grenade-not-dismounted");
    ASSERT_TRUE(off) << "leaving the gun did not bring the grenade button\n" << window.ConsoleTail();
}

// The mission's player carries no grenade, so the level hides the grenade button; the grenades
// bought in the pause menu's Store are counted ("0 + 3") and bring the button back at once: its
// tap throws a bought grenade, and the count falls.
TEST_F(PauseStoreProgram, AGrenadeBoughtIsThrownFromTheButtonAndTheCountFalls)
{
    constexpr int kGrenades = 2;
    ASSERT_NO_FATAL_FAILURE(PlayTheMission());
    int const carried = GrenadeCountWidth(mWindow.Read());
    int const grenadeArea = HudPx(2 * sample::kHudGrenadeHalfSize) * HudPx(2 * sample::kHudGrenadeHalfSize);
    auto const grenadeButton = [grenadeArea](WindowPicture const& s) {
        return HudPixels(s, sample::kHudGrenadeButton, sample::kHudGrenadeHalfSize, sample::kHudGrenadeColour) > grenadeArea / 3;
    };
    EXPECT_FALSE(grenadeButton(mWindow.Read())) << "the level shows the grenade button";
    ASSERT_NO_FATAL_FAILURE(OpenThePauseStore([](WindowPicture const& s) { return PauseBuyShown(s, kGrenades); }));
    ASSERT_NO_FATAL_FAILURE(Buy(kGrenades, [](WindowPicture const& s) { return ResultWidth(s) > 0; },
                                "the grenades' purchase did not say so"));
    ASSERT_NO_FATAL_FAILURE(BackToPlay());
    ASSERT_TRUE(mWindow.WaitFor(20s, [carried](WindowPicture const& s) { return GrenadeCountWidth(s) > carried + 16; }))
        << "the HUD does not count the grenades bought\n" << mWindow.ConsoleTail();
    // Seen on two frames before the tap.
    bool shown = mWindow.WaitFor(10s, grenadeButton);
    if (shown) {
        mWindow.Run(150ms);
        shown = mWindow.WaitFor(5s, grenadeButton);
    }
    mWindow.Show("grenade-bought");
    if (!shown)
        mWindow.Keep(mWindow.Read(), "grenade-button-not-back");
    ASSERT_TRUE(shown) << "the grenades bought did not bring the grenade button\n" << mWindow.ConsoleTail();
    std::vector<bool> const three = GrenadeCountPixels(mWindow.Read());
    bool thrown = false;
    for (int attempt = 0; attempt < 4 && !thrown; ++attempt) {
        ASSERT_TRUE(mWindow.Press(HudPx(sample::kHudGrenadeButton[0]), HudPx(sample::kHudGrenadeButton[1])));
        mWindow.Run(300ms);
        ASSERT_TRUE(mWindow.Release());
        thrown = mWindow.WaitFor(5s, [&](WindowPicture const& s) { return GrenadeCountWidth(s) > carried + 16 && GrenadeCountPixels(s) != three; });
    }
    mWindow.Show("grenade-thrown");
    if (!thrown)
        mWindow.Keep(mWindow.Read(), "grenade-not-thrown");
    ASSERT_TRUE(thrown) << "the grenade button threw no bought grenade\n" << mWindow.ConsoleTail();
    EXPECT_EQ(mWindow.Stop(), 0);
}

// The soldiers' colour in a picture: the middle of the column that shows most of it, the top and
// the height of that colour about it; x is -1 when none shows.
struct SoldierInView {
    int x = -1, top = -1, height = 0;
};
SoldierInView SoldierSeen(WindowPicture const& s)
{
    SoldierInView at;
    int const column = programsoldier::SoldierColumn(s);
    if (column < 0)
        return at;
    int top = WindowPicture::kHeight, bottom = -1;
    long sx = 0, n = 0;
    for (int y = 0; y < WindowPicture::kHeight; y += 2)
        for (int x = std::max(0, column - 40); x < std::min(WindowPicture::kWidth, column + 56); ++x)
            if (CloseColour(s.At(x, y), sample::kSoldierColour, 10)) {
                sx += x;
                ++n;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    at.x = static_cast<int>(sx / n);
    at.top = top;
    at.height = bottom - top;
    return at;
}

// The pixels of the objective target's health bar that show its green, along the bar's middle
// and not past its ends.
int TargetHealthPixels(WindowPicture const& s)
{
    return programuse::TargetHealthBar(s, 0);
}

// A grenade bought in the pause menu's Store and thrown from the button at the second room's
// guard: turned to the guard and walked up to it, he throws, the grenade goes off by it and it
// falls, lying below the eye's height where it stood.
TEST_F(PauseStoreProgram, AGrenadeBoughtAndThrownAtTheGuardBringsItDown)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kGrenades = 2, kWidth = WindowPicture::kWidth, kHeight = WindowPicture::kHeight;
    ASSERT_NO_FATAL_FAILURE(PlayTheMission());
    int const carried = GrenadeCountWidth(mWindow.Read());
    ASSERT_NO_FATAL_FAILURE(OpenThePauseStore([](WindowPicture const& s) { return PauseBuyShown(s, kGrenades); }));
    ASSERT_NO_FATAL_FAILURE(Buy(kGrenades, [](WindowPicture const& s) { return ResultWidth(s) > 0; },
                                "the grenades' purchase did not say so"));
    ASSERT_NO_FATAL_FAILURE(BackToPlay());
    ASSERT_TRUE(mWindow.WaitFor(20s, [carried](WindowPicture const& s) { return GrenadeCountWidth(s) > carried + 16; }))
        << "the HUD does not count the grenades bought\n" << mWindow.ConsoleTail();
    int const grenadeArea = HudPx(2 * sample::kHudGrenadeHalfSize) * HudPx(2 * sample::kHudGrenadeHalfSize);
    auto const grenadeButton = [grenadeArea](WindowPicture const& s) {
        return HudPixels(s, sample::kHudGrenadeButton, sample::kHudGrenadeHalfSize, sample::kHudGrenadeColour) > grenadeArea / 3;
    };
    ASSERT_NO_FATAL_FAILURE(LeaveTheMountedGun(mWindow, grenadeButton));

    int const reach = HudPx(sample::kHudStickReach);
    auto const drag = [&](std::array<int, 2> const& stick, int dx, int dy, std::chrono::milliseconds hold) {
        int const x = HudPx(stick[0]), y = HudPx(stick[1]);
        ASSERT_TRUE(mWindow.Press(x, y));
        mWindow.Run(100ms);
        ASSERT_TRUE(mWindow.MoveTo(x + dx, y + dy));
        mWindow.Run(hold);
        ASSERT_TRUE(mWindow.Release());
        mWindow.Run(100ms);
    };
    // Turned round until the guard stands in the view (two pictures running).
    auto const standing = [](WindowPicture const& p) {
        SoldierInView const at = p.Valid() ? SoldierSeen(p) : SoldierInView{};
        return at.x >= 0 && at.top < kHeight / 2 && at.top + at.height > kHeight / 2;
    };
    bool found = false;
    for (auto const deadline = Clock::now() + 90s; Clock::now() < deadline && !found;) {
        if (standing(mWindow.Read())) {
            mWindow.Run(200ms);
            found = standing(mWindow.Read());
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(drag(sample::kHudCameraStick, -reach / 2, 0, 120ms));
    }
    mWindow.Show("grenade-guard-seen");
    ASSERT_TRUE(found) << "turning round showed no guard\n" << mWindow.ConsoleTail();
    // Kept ahead in small turns and walked up to until it stands over a third of the window's
    // height: within the grenade's flight.
    bool near = false;
    for (auto const deadline = Clock::now() + 60s; Clock::now() < deadline && !near;) {
        WindowPicture const s = mWindow.Read();
        SoldierInView const at = s.Valid() ? SoldierSeen(s) : SoldierInView{};
        if (at.x < 0) {
            ASSERT_NO_FATAL_FAILURE(drag(sample::kHudCameraStick, -reach / 4, 0, 60ms));
            continue;
        }
        int const off = at.x - kWidth / 2;
        if (std::abs(off) > 24) {
            ASSERT_NO_FATAL_FAILURE(drag(sample::kHudCameraStick, (std::abs(off) > 150 ? reach / 2 : reach / 5) * (off < 0 ? -1 : 1), 0, 60ms));
            continue;
        }
        if (at.height > kHeight / 3 && standing(s)) {
            near = true;
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(drag(sample::kHudMoveStick, 0, -reach, 250ms));
    }
    mWindow.Show("grenade-guard-near");
    ASSERT_TRUE(near) << "the walk did not come up to the guard\n" << mWindow.ConsoleTail();

    int const fullBar = HudPx(sample::kHudHealthBarLength);
    int const healthBefore = TargetHealthPixels(mWindow.Read());
    std::vector<bool> const counted = GrenadeCountPixels(mWindow.Read());
    bool thrown = false;
    for (int attempt = 0; attempt < 4 && !thrown; ++attempt) {
        ASSERT_TRUE(mWindow.Press(HudPx(sample::kHudGrenadeButton[0]), HudPx(sample::kHudGrenadeButton[1])));
        mWindow.Run(300ms);
        ASSERT_TRUE(mWindow.Release());
        thrown = mWindow.WaitFor(5s, [&](WindowPicture const& s) { return GrenadeCountPixels(s) != counted; });
    }
    ASSERT_TRUE(thrown) << "the grenade button threw no bought grenade\n" << mWindow.ConsoleTail();
    // Down: the guard lies ahead, below the eye's height (two pictures running).
    auto const fallen = [](WindowPicture const& p) {
        SoldierInView const at = p.Valid() ? SoldierSeen(p) : SoldierInView{};
        return at.x >= 0 && std::abs(at.x - kWidth / 2) < kWidth / 4 && at.top > kHeight / 2;
    };
    bool down = false;
    for (auto const deadline = Clock::now() + 20s; Clock::now() < deadline && !down;) {
        if (fallen(mWindow.Read())) {
            mWindow.Run(100ms);
            down = fallen(mWindow.Read());
        } else {
            mWindow.Run(50ms);
        }
    }
    mWindow.Show("grenade-guard-down");
    if (!down)
        mWindow.Keep(mWindow.Read(), "grenade-guard-standing");
    ASSERT_TRUE(down) << "the grenade did not bring the guard down\n" << mWindow.ConsoleTail();
    // Its health bar, whole as he threw, is empty.
    EXPECT_GT(healthBefore, fullBar * 3 / 4) << "the guard was hurt before the throw";
    EXPECT_TRUE(mWindow.WaitFor(5s, [](WindowPicture const& s) { return s.Valid() && TargetHealthPixels(s) == 0; }))
        << "the guard's health bar still shows " << TargetHealthPixels(mWindow.Read()) << " pixels";
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::storeprogram
