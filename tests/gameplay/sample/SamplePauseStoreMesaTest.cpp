// On Mesa, the pause menu's store as a player uses it in the sample mission: the pause
// button, then "Store"; each item's line shows its price (and how many are held), "Buy" stands
// by each item the credits cover; buying a magazine takes its price, gives the weapon its
// extended magazine and marks it "Owned" with no Buy; buying grenades adds three to those held;
// with the credits gone no Buy is left; "Back" returns to the pause menu.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Data/GameSettings.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Profiles/PlayerProfileLocal.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleStore.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

// Named apart: the sample tests share unity batches.
namespace pausestoretest {

namespace sample = vntools::sample;
using sampletest::NearColour;
using sampletest::ScreenPoint;

std::string Top()
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* top = menus ? menus->GetMenuStackTop(MenuManager::kAllMovies) : nullptr;
    return top ? top->getName().c_str() : "";
}

std::string ValueText(int item)
{
    MenuManager* menus = MenuManager::s_instance;
    vecta::RuzoDA* movie = menus ? menus->GetRoot(-1) : nullptr;
    if (!movie)
        return "";
    std::string const path = std::string(sample::kPauseStoreScreen) + ".content.lbl_value" + std::to_string(item);
    return movie->find(path.c_str(), movie->getRootHandle()).getText().c_str();
}

// The item's Buy drawn: its button colour near both ends, clear of the label.
bool BuyDrawn(int item)
{
    std::array<int, 4> const r = sample::PauseStoreBuyButton(item);
    float const y = static_cast<float>(r[1] + r[3]) / 2.0f;
    for (int x : {r[0] + 8, r[2] - 8}) {
        ScreenPoint const p = sampletest::StageOnScreen(static_cast<float>(x), y);
        if (!NearColour(sampletest::MesaPixel(p.x, p.y), sample::kMenuButtonColour, 12))
            return false;
    }
    return true;
}

sample::MenuButton BuyButton(int item)
{
    std::array<int, 4> const r = sample::PauseStoreBuyButton(item);
    sample::MenuButton b;
    b.x0 = r[0];
    b.y0 = r[1];
    b.x1 = r[2];
    b.y1 = r[3];
    return b;
}

sample::MenuButton const& PauseButton(char const* screen, char const* name)
{
    static std::vector<sample::MenuScreen> const screens = sample::InGameScreens();
    return *sample::FindButton(*sample::FindScreen(screens, screen), name);
}

int Price(int item)
{
    for (sample::StoreOffer const& o : sample::SampleStoreOffers())
        if (o.category == sample::kSinglePlayerCategory && o.item == item)
            return o.price;
    return -1;
}

constexpr int kMagazine = 6;      // the first upgrade: weapon 2's extended magazine
constexpr int kMagazineWeapon = 2;
constexpr int kGrenades = 2;

struct Seen {
    std::string why;
    std::string storeScreen, backScreen;
    int creditsBefore = 0, creditsAfterMagazine = 0, creditsAfterGrenades = 0;
    bool magazineBuyBefore = false, magazineBuyAfter = true, grenadesBuyBefore = false;
    bool magazineOwnedBefore = true, magazineOwnedAfter = false;
    std::string magazineValueBefore, magazineValueAfter, grenadesValueAfter;
    int grenadesBefore = 0, grenadesAfter = 0;
    int buysWithoutCredits = -1;
};

void Look(sampletest::SampleGame& game, Seen& seen)
{
    sampletest::Fingers fingers(game);
    GameSettings* settings = GameSettings::GetInstance();
    PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
    if (!profile) {
        seen.why = "no local profile";
        return;
    }
    fingers.Tap(sampletest::HudOnScreen(static_cast<float>(sample::kHudPauseButton[0]),
                                        static_cast<float>(sample::kHudPauseButton[1])));
    if (Top() != "menu_IGM") {
        seen.why = "the pause button did not open the pause menu: " + Top();
        return;
    }
    fingers.Tap(PauseButton("menu_IGM", "btn_store"));
    fingers.Frames(4);
    seen.storeScreen = Top();
    seen.creditsBefore = profile->GetTotalCredits();
    seen.magazineOwnedBefore = profile->HasExtendedMag(kMagazineWeapon);
    seen.grenadesBefore = profile->GetExtraGrenades();
    seen.magazineBuyBefore = BuyDrawn(kMagazine);
    seen.grenadesBuyBefore = BuyDrawn(kGrenades);
    seen.magazineValueBefore = ValueText(kMagazine);

    fingers.Tap(BuyButton(kMagazine));
    fingers.Frames(4);
    seen.creditsAfterMagazine = profile->GetTotalCredits();
    seen.magazineOwnedAfter = profile->HasExtendedMag(kMagazineWeapon);
    seen.magazineBuyAfter = BuyDrawn(kMagazine);
    seen.magazineValueAfter = ValueText(kMagazine);

    fingers.Tap(BuyButton(kGrenades));
    fingers.Frames(4);
    seen.creditsAfterGrenades = profile->GetTotalCredits();
    seen.grenadesAfter = profile->GetExtraGrenades();
    seen.grenadesValueAfter = ValueText(kGrenades);

    // Back to the pause menu; the credits spent elsewhere; Store again offers nothing.
    fingers.Tap(PauseButton(sample::kPauseStoreScreen, "btn_back"));
    fingers.Frames(4);
    seen.backScreen = Top();
    profile->RemoveCredits(profile->GetTotalCredits());
    fingers.Tap(PauseButton("menu_IGM", "btn_store"));
    fingers.Frames(4);
    if (Top() != sample::kPauseStoreScreen) {
        seen.why = "Store did not open again: " + Top();
        return;
    }
    seen.buysWithoutCredits = 0;
    for (int i = 0; i < sample::kSinglePlayerItems; ++i)
        seen.buysWithoutCredits += BuyDrawn(i) ? 1 : 0;
}

TEST(SamplePauseStoreMesa, TheStoreSellsMagazinesAndGrenadesMarksWhatIsOwnedAndOffersOnlyWhatTheCreditsCover)
{
    Seen seen;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) { Look(game, seen); }, true);
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_TRUE(seen.why.empty()) << seen.why;

    EXPECT_EQ(seen.storeScreen, sample::kPauseStoreScreen);
    int const magazine = Price(kMagazine), grenades = Price(kGrenades);
    ASSERT_GT(magazine, 0);
    ASSERT_GT(grenades, 0);
    ASSERT_GE(seen.creditsBefore, magazine + grenades) << "the sample's credits must cover both";

    // Before: priced, not owned, Buy by both.
    EXPECT_FALSE(seen.magazineOwnedBefore);
    EXPECT_TRUE(seen.magazineBuyBefore);
    EXPECT_TRUE(seen.grenadesBuyBefore);
    EXPECT_EQ(seen.magazineValueBefore.find(sample::kPauseStoreOwnedText), std::string::npos) << seen.magazineValueBefore;
    EXPECT_NE(seen.magazineValueBefore.find("200"), std::string::npos) << seen.magazineValueBefore;

    // The magazine bought: paid, the weapon's, marked owned, no Buy.
    EXPECT_EQ(seen.creditsAfterMagazine, seen.creditsBefore - magazine);
    EXPECT_TRUE(seen.magazineOwnedAfter);
    EXPECT_NE(seen.magazineValueAfter.find(sample::kPauseStoreOwnedText), std::string::npos) << seen.magazineValueAfter;
    EXPECT_FALSE(seen.magazineBuyAfter);

    // Grenades bought: paid, three more held, the line says how many.
    EXPECT_EQ(seen.creditsAfterGrenades, seen.creditsAfterMagazine - grenades);
    EXPECT_EQ(seen.grenadesAfter, std::min(seen.grenadesBefore + 3, PlayerProfileLocal::kMaxExtraGrenades));
    EXPECT_NE(seen.grenadesValueAfter.find("x" + std::to_string(seen.grenadesAfter)), std::string::npos)
        << seen.grenadesValueAfter;

    EXPECT_EQ(seen.backScreen, "menu_IGM");
    EXPECT_EQ(seen.buysWithoutCredits, 0) << "a Buy with no credits";
}

} // namespace pausestoretest
