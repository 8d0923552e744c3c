// The guard of the second room shot in the program's window: while the player's shots hit him
// the pictures show the HUD's hit mark about the crosshair, which none showed before he fired,
// and the guard's blood where he was struck; with the blood switched off on the options'
// Advanced screen the mark still shows, and no blood.
#include "gameplay/program/ProgramHudText.h"
#include "gameplay/program/ProgramMenus.h"
#include "gameplay/program/ProgramRooms.h"
#include "gameplay/program/ProgramSoldier.h"
#include "gameplay/program/ProgramUse.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"
#include "vntools/SampleOptions.h"
#include "vntools/SampleWounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vntest::woundsprogram {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using namespace programmenus;
using Clock = std::chrono::steady_clock;
using programuse::Hud;

constexpr int kWidth = WindowPicture::kWidth;
int const kStart[4] = {330, 440, 630, 520};
// The failure screen's Retry.
int const kRetry[4] = {330, 280, 630, 350};

bool Killed(WindowPicture const& s)
{
    return s.Valid() && s.HasButton(kRetry);
}

std::vector<sample::MenuScreen> const& MainScreens()
{
    static std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    return screens;
}

bool OptionsShown(WindowPicture const& s)
{
    for (char const* name : {"btn_english", "btn_easy", "btn_advanced"}) {
        sample::MenuButton const& b = Button(Screen(MainScreens(), "menu_Options"), name);
        int const r[4] = {b.x0, b.y0, b.x1, b.y1};
        if (!s.HasButton(r))
            return false;
    }
    return true;
}

// The blood switch's mark on Advanced: "on", "off", or "?" while neither colour stands there.
std::string BloodMark(WindowPicture const& s)
{
    sample::MenuToggle const& t = sample::AdvancedMark(MainScreens(), "OnOffBlood");
    auto const p = s.At(WindowPicture::X((t.x0 + t.x1) / 2), WindowPicture::Y((t.y0 + t.y1) / 2));
    return CloseColour(p, sample::kMenuToggleOnColour, 20) ? "on" : CloseColour(p, sample::kMenuToggleOffColour, 20) ? "off" : "?";
}

// The hit mark's pixels in the square about the crosshair its dots, swollen by their blink, stand
// in; at most a little lighter or darker for the blink's alpha.
int MarkPixels(WindowPicture const& s)
{
    int const reach = 2 * sample::kHudHitMarkOffset;
    int const x = sample::kHudReticle[0], y = sample::kHudReticle[1];
    return programuse::PixelsNear(s, sample::kHudHitMarkColour, 30, Hud(x - reach), Hud(y - reach), Hud(x + reach), Hud(y + reach));
}

int BloodPixels(WindowPicture const& s)
{
    return programuse::PixelsNear(s, sample::kBloodColour, 12, 0, 0, WindowPicture::kWidth, WindowPicture::kHeight);
}

// The middle of the guard's colour about the column with most of it (-1 when he is not in view):
// a soldier covering fewer pixels (every other row) than kGuardNear is the sentry beyond the far
// doorway, who does not bleed.
constexpr int kGuardNear = 600;
int GuardX(WindowPicture const& s)
{
    int const column = programsoldier::SoldierColumn(s);
    if (column < 0)
        return -1;
    long sx = 0;
    int pixels = 0;
    for (int y = 0; y < WindowPicture::kHeight; y += 2)
        for (int x = std::max(0, column - 40); x < std::min(kWidth, column + 56); ++x)
            if (CloseColour(s.At(x, y), sample::kSoldierColour, 10)) {
                ++pixels;
                sx += x;
            }
    return pixels > kGuardNear ? static_cast<int>(sx / pixels) : -1;
}

struct Fight {
    bool seen = false, down = false;
    int retries = 0;
    int markBeforeFire = -1;  // the most mark pixels on a picture before the first shot
    int markPictures = 0, heldPictures = 0, bloodMost = 0;
};

class WoundsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.Open(VN_PROGRAM, {{"LANG", "en_GB.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}})) << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
    }
    void TearDown() override { mWindow.Stop(); }

    // From the main menu through Options to Advanced, the blood switched off, and back.
    void SwitchTheBloodOff()
    {
        ASSERT_TRUE(mWindow.TapInUntil(kOptionsButton, MainMenuShown, OptionsShown, 120s, 45s)) << "Options did not show\n"
                                                                                              << mWindow.ConsoleTail();
        sample::MenuButton const& open = Button(Screen(MainScreens(), "menu_Options"), "btn_advanced");
        auto const marked = [](char const* mark) { return [mark](WindowPicture const& s) { return BloodMark(s) == mark; }; };
        ASSERT_TRUE(mWindow.TapUntil((open.x0 + open.x1) / 2, (open.y0 + open.y1) / 2, OptionsShown, marked("on"), 120s, 45s))
            << "Advanced did not show the blood on\n" << mWindow.ConsoleTail();
        sample::MenuButton const& blood = sample::AdvancedButton(MainScreens(), "btn_blood");
        ASSERT_TRUE(mWindow.TapUntil((blood.x0 + blood.x1) / 2, (blood.y0 + blood.y1) / 2, marked("on"), marked("off"), 60s, 20s))
            << "the blood's button did not turn it off\n" << mWindow.ConsoleTail();
        auto const back = [&](std::function<bool(WindowPicture const&)> const& from, std::function<bool(WindowPicture const&)> const& to) {
            std::pair<double, double> const at = DrawnAt(sample::BackAtCorner());
            int const x = static_cast<int>(std::lround(((at.first + at.second) / 2 - WindowPicture::X(0)) / kScale));
            return mWindow.TapUntil(x, (sample::kBackButtonY0 + sample::kBackButtonY1) / 2, from, to, 120s, 45s);
        };
        ASSERT_TRUE(back(marked("off"), OptionsShown)) << "Back did not leave Advanced\n" << mWindow.ConsoleTail();
        ASSERT_TRUE(back(OptionsShown, MainMenuShown)) << "Back did not leave Options\n" << mWindow.ConsoleTail();
    }

    // The mission started and the player walked ahead into the second room, where the guard is.
    void PlayIntoTheSecondRoom()
    {
        ASSERT_TRUE(mWindow.ChooseTheMission()) << mWindow.WhyNot() << "\n" << mWindow.ConsoleTail();
        mWindow.TapIn(kStart);
        ASSERT_TRUE(mWindow.WaitFor(60s, programuse::FireButtonShown)) << "the HUD did not show after the intro\n"
                                                                       << mWindow.ConsoleTail();
        ASSERT_NO_FATAL_FAILURE(WalkIntoTheSecondRoom());
    }

    // Killed by the guard on a loaded machine: Retry, as a player would, and into the room again.
    void Retry()
    {
        ASSERT_TRUE(mWindow.TapInUntil(kRetry, Killed, [](WindowPicture const& s) { return s.Valid() && !Killed(s); }))
            << "Retry did not take the failure away";
        auto const startShown = [](WindowPicture const& s) { return s.HasButton(kStart); };
        ASSERT_TRUE(mWindow.WaitFor(120s, [&](WindowPicture const& s) { return programuse::FireButtonShown(s) || startShown(s); }))
            << "neither the HUD nor the loading screen's Start after Retry";
        if (startShown(mWindow.Read()))
            ASSERT_TRUE(mWindow.TapInUntil(kStart, startShown, programuse::FireButtonShown)) << "the HUD did not show after Retry";
        ASSERT_NO_FATAL_FAILURE(WalkIntoTheSecondRoom());
    }

    void WalkIntoTheSecondRoom()
    {
        mWindow.Run(500ms);
        WindowPicture last;
        bool const inRoomB = programrooms::WalkAheadInto(mWindow, 1, last);
        if (!inRoomB)
            mWindow.Keep(last);
        ASSERT_TRUE(inRoomB) << "the walk did not reach the second room\n" << mWindow.ConsoleTail();
    }

    void Drag(std::array<int, 2> const& at, int dx, std::chrono::milliseconds hold)
    {
        ASSERT_TRUE(mWindow.Nudge(Hud(at[0]), Hud(at[1]), dx, 0, hold, 100ms));
        mWindow.Run(100ms);
    }

    // The view turned onto the guard and the fire held on him for short bursts until his
    // health bar has emptied (killed first, the player tries again): what the pictures showed
    // meanwhile.
    void ShootTheGuard(char const* shotName, Fight& f)
    {
        f = Fight{};
        int const reach = Hud(sample::kHudStickReach);
        bool fired = false;
        WindowPicture markedPicture;
        for (auto deadline = Clock::now() + 240s; Clock::now() < deadline && !f.down;) {
            WindowPicture const s = mWindow.Read();
            if (Killed(s) && f.retries < 3) {
                ++f.retries;
                ASSERT_NO_FATAL_FAILURE(Retry());
                f.seen = false;
                deadline = Clock::now() + 240s;
                continue;
            }
            if (!programuse::FireButtonShown(s)) {
                mWindow.Run(100ms);
                continue;
            }
            int const health = programuse::TargetHealthBar(s);
            f.seen = f.seen || health > 20;
            if (f.seen && health == 0) {
                f.down = true;
                break;
            }
            if (!fired)
                f.markBeforeFire = std::max(f.markBeforeFire, MarkPixels(s));
            if (programhudtext::AmmoShown(s).first == 0) {
                Drag(sample::kHudAmmoPanel, 0, 200ms);
                mWindow.Run(2000ms);
                continue;
            }
            int const x = GuardX(s);
            int const off = x < 0 ? -kWidth : x - kWidth / 2;
            if (std::abs(off) > 8) {
                int const px = (std::abs(off) > 100 ? reach / 2 : reach / 4) * (off < 0 ? -1 : 1);
                Drag(sample::kHudCameraStick, px, 60ms);
                continue;
            }
            fired = true;
            if (!mWindow.Press(Hud(sample::kHudFireButton[0]), Hud(sample::kHudFireButton[1])))
                continue;
            // The mark shows for the rifle's kick after each hit: the pictures are read as fast as
            // they come and judged once the finger is up.
            std::vector<WindowPicture> held;
            for (auto const end = Clock::now() + 600ms; Clock::now() < end;)
                if (WindowPicture p = mWindow.Read(); p.Valid())
                    held.push_back(std::move(p));
            mWindow.Release();
            for (WindowPicture const& p : held) {
                ++f.heldPictures;
                if (MarkPixels(p) > 30) {
                    ++f.markPictures;
                    markedPicture = p;
                }
                f.bloodMost = std::max(f.bloodMost, BloodPixels(p));
            }
            mWindow.Run(100ms);
        }
        if (markedPicture.Valid())
            mWindow.Keep(markedPicture, shotName);
        if (!f.down)
            mWindow.Keep(mWindow.Read(), std::string(shotName) + "-last");
        std::printf("%s: the guard %s after %d retries; the mark on %d of %d pictures of the fire held, blood over %d pixels at most\n",
                    shotName, f.down ? "down" : "standing", f.retries, f.markPictures, f.heldPictures, f.bloodMost);
    }

    ProgramWindow mWindow;
};

TEST_F(WoundsProgram, ShotsThatHitTheGuardShowTheHitMarkAndHisBlood)
{
    ASSERT_NO_FATAL_FAILURE(PlayIntoTheSecondRoom());
    Fight f;
    ASSERT_NO_FATAL_FAILURE(ShootTheGuard("wounds-blood-on", f));
    ASSERT_TRUE(f.seen) << "the guard's health bar never showed\n" << mWindow.ConsoleTail();
    ASSERT_TRUE(f.down) << "the guard was not brought down\n" << mWindow.ConsoleTail();
    EXPECT_EQ(f.markBeforeFire, 0) << "the hit mark's colour about the crosshair before any shot";
    EXPECT_GT(f.markPictures, 0) << "no hit mark in " << f.heldPictures << " pictures of the fire held on him";
    EXPECT_GT(f.bloodMost, 20) << "no blood on the guard";
}

TEST_F(WoundsProgram, WithTheBloodSwitchedOffTheHitGuardShowsTheMarkAndNoBlood)
{
    ASSERT_NO_FATAL_FAILURE(SwitchTheBloodOff());
    ASSERT_NO_FATAL_FAILURE(PlayIntoTheSecondRoom());
    Fight f;
    ASSERT_NO_FATAL_FAILURE(ShootTheGuard("wounds-blood-off", f));
    ASSERT_TRUE(f.down) << "the guard was not brought down\n" << mWindow.ConsoleTail();
    EXPECT_GT(f.markPictures, 0) << "no hit mark in " << f.heldPictures << " pictures of the fire held on him";
    EXPECT_EQ(f.bloodMost, 0) << "blood with the option off";
}

} // namespace
} // namespace vntest::woundsprogram
