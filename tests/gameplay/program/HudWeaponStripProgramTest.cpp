// The HUD's weapon strip in the program: the rifle's extended magazine, bought in the mission's
// pause store, is marked on the strip from the next time the weapon is shown (the next run of
// the mission). The store service is the project's own, on a loopback port the system chooses;
// the window is read back at each step and every wait is bounded.
#include "gameplay/program/ProgramUse.h"
#include "support/ProgramStore.h"
#include "support/ProgramWindow.h"
#include "support/TempDir.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleStore.h"
#include "vntools/StoreService.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>

namespace vntest::weaponstrip {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;

using programuse::Hud;

// The strip's mark: its pixels of the mark's colour where the strip stands.
int MarkPixels(WindowPicture const& s)
{
    if (!s.Valid())
        return 0;
    int n = 0;
    for (int y = Hud(sample::kHudWeaponStrip[1]); y < Hud(sample::kHudWeaponStrip[1] + sample::kHudExtendedMagSize[1]); ++y)
        for (int x = Hud(sample::kHudWeaponStrip[0]); x < Hud(sample::kHudWeaponStrip[0] + sample::kHudExtendedMagSize[0]); ++x)
            n += CloseColour(s.At(x, y), sample::kHudExtendedMagColour, 12) ? 1 : 0;
    return n;
}

// The HUD is drawn: the crosshair's white at the window's centre.
bool HudShown(WindowPicture const& s)
{
    if (!s.Valid())
        return false;
    for (int y = WindowPicture::kHeight / 2 - 6; y <= WindowPicture::kHeight / 2 + 6; ++y)
        for (int x = WindowPicture::kWidth / 2 - 6; x <= WindowPicture::kWidth / 2 + 6; ++x)
            if (CloseColour(s.At(x, y), {255, 255, 255}, 30))
                return true;
    return false;
}

class WeaponStripProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
        ASSERT_NO_FATAL_FAILURE(StartSampleStore(mKeys, mService, mEnvironment));
    }

    // The program started, then the title, Play, "Three Rooms" and the loading screen's Start,
    // until the HUD is drawn over the mission.
    void PlayTheMission()
    {
        ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow, mEnvironment));
        ASSERT_TRUE(mWindow.WaitFor(30s, HudShown)) << "the mission's HUD is not drawn";
    }

    vntest::TempDir mKeys;
    std::unique_ptr<vntools::StoreService> mService;
    std::map<std::string, std::string> mEnvironment;
    ProgramWindow mWindow;
};

TEST_F(WeaponStripProgram, TheRiflesExtendedMagazineBoughtInThePauseStoreIsMarkedOnTheStrip)
{
    constexpr int kMagazine = 6;  // the pause store's first magazine: the rifle's class
    int const markArea = Hud(sample::kHudExtendedMagSize[0]) * Hud(sample::kHudExtendedMagSize[1]);
    ASSERT_NO_FATAL_FAILURE(PlayTheMission());
    mWindow.Run(1000ms);
    EXPECT_EQ(MarkPixels(mWindow.Read()), 0) << "the strip marks a magazine not bought";

    // The pause menu's Store sells the magazine.
    ASSERT_NO_FATAL_FAILURE(OpenThePauseStore(mWindow, [](WindowPicture const& s) { return PauseBuyShown(s, kMagazine); },
                                              "the store shows no Buy by the magazine"));
    std::array<int, 4> const buy = sample::PauseStoreBuyButton(kMagazine);
    mWindow.Tap((buy[0] + buy[2]) / 2, buy[1] + 8);
    ASSERT_TRUE(mWindow.WaitFor(20s, [](WindowPicture const& s) { return !PauseBuyShown(s, kMagazine); }))
        << "the magazine was not bought\n" << mWindow.ConsoleTail();
    EXPECT_EQ(mWindow.Stop(), 0);

    // The next run: the rifle in hand, its strip marks the magazine.
    ASSERT_NO_FATAL_FAILURE(PlayTheMission());
    int seen = 0;
    bool const marked = mWindow.WaitFor(20s, [&](WindowPicture const& s) { return (seen = MarkPixels(s)) >= markArea / 2; });
    if (!marked)
        mWindow.Keep(mWindow.Read());
    EXPECT_TRUE(marked) << "the strip does not mark the extended magazine (" << seen << " of " << markArea << " pixels)";
    mWindow.Show("weapon-strip-extended");
    EXPECT_EQ(mWindow.Stop(), 0);
}

} // namespace
} // namespace vntest::weaponstrip
