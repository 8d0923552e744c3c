// The HUD's layout editor as the player reaches it in the program's window: from the pause
// menu's "HUD layout", "Edit" shows the HUD over the level, a finger drags the fire button to a
// new place, "Save" keeps it; the game goes on with the button there, the next mission and the
// next start of the program draw it there too, and "Reset" with the back key (which saves in the
// editor) brings it back. A match player reaches the same editor from the match's own in-game
// menu, opened by the HUD's pause button while the match goes on. The editor's bar stands where
// its movie lays it out, in and outside the editor.
#include "gameplay/program/ProgramMenus.h"
#include "gameplay/program/ProgramUse.h"
#include "support/FreePort.h"
#include "support/Process.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vntest::hudlayout {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int const kResume[4] = {330, 200, 630, 270};
int const kQuit[4] = {330, 400, 630, 470};
using programmenus::kHost;
using programmenus::kLobbyStart;
using programmenus::kLocalMatch;
int const kBack[4] = {sample::kBackButtonX0, sample::kBackButtonY0, sample::kBackButtonX1, sample::kBackButtonY1};

// Where the player drags the fire button: left of its place and higher, clear of the other
// controls and of the editor's bar.
constexpr std::array<int, 2> kMovedFire = {560, 430};

using programuse::Hud;

// The fire button's amber near the centre given and its four corners.
bool FireAt(WindowPicture const& s, std::array<int, 2> const& c)
{
    return programuse::SquarePointsShown(s, c, sample::kHudFireHalfSize, sample::kHudFireColour, 8) == 5;
}

// Only at the one place: the button was moved, not drawn twice.
bool FireOnlyAt(WindowPicture const& s, std::array<int, 2> const& at, std::array<int, 2> const& not_at)
{
    return FireAt(s, at) && !FireAt(s, not_at);
}

// A square control's colour inside the four corners of its box (HUD units).
bool SquareAt(WindowPicture const& s, std::array<int, 2> const& c, int half, sample::HudColour const& colour,
              bool upperOnly = false)
{
    if (!s.Valid())
        return false;
    int const h = half - 5;
    for (int dy : {-h, upperOnly ? -h : h})
        for (int dx : {-h, h})
            if (!CloseColour(s.At(Hud(c[0] + dx), Hud(c[1] + dy)), colour, 14))
                return false;
    return true;
}

// The kill-chain button, which play shows only once a kill streak is earned. Its upper half: the
// editor's bar covers the lower.
bool KillChainShown(WindowPicture const& s)
{
    return SquareAt(s, sample::kHudKillChainButton, sample::kHudKillChainHalfSize, sample::kHudKillChainColour, true);
}

bool PerkShown(WindowPicture const& s)
{
    return SquareAt(s, sample::kHudPerkButton, sample::kHudPerkHalfSize, sample::kHudPerkColour);
}

// The match lobby over the whole stage: its Start button on its panel from corner to corner (the
// local match screen before it has a button where Start is, on a smaller panel).
bool LobbyShown(WindowPicture const& s)
{
    return s.HasButton(kLobbyStart) && CloseColour(s.At(WindowPicture::X(20), WindowPicture::Y(20)), sample::kMenuPanelColour, 12) &&
           CloseColour(s.At(WindowPicture::X(940), WindowPicture::Y(620)), sample::kMenuPanelColour, 12);
}

bool PauseMenuShown(WindowPicture const& s)
{
    return s.HasButton(kResume) && s.HasButton(kQuit) && s.HasButton(sample::kPauseHudLayoutButton);
}

// The bar with Save in the editor and Back outside it, never both.
bool EditorBarShown(WindowPicture const& s, bool editing)
{
    return s.HasButton(sample::kHudLayoutEditButton) && s.HasButton(sample::kHudLayoutResetButton) &&
           s.HasButton(sample::kHudLayoutSaveButton) == editing && s.HasButton(kBack) == !editing;
}

// The faults of the editor's bar against where its movie lays it out, each label in its text:
// Edit and Reset, with Save in the editor and Back (at its stage place: the in-game movie's is not
// anchored to the window's corner) outside it. Empty when every one stands in its place.
std::string BarFaults(WindowPicture const& s, bool editing)
{
    static sample::MenuScreen const all = sample::HudLayoutScreen();
    sample::MenuScreen bar = all;
    std::erase_if(bar.buttons, [editing](sample::MenuButton const& b) { return b.name == (editing ? "btn_back" : "btn_accepted"); });
    std::vector<programmenus::Labelled> labels;
    for (sample::MenuButton const& b : bar.buttons)
        labels.push_back({&b, b.textId});
    return programmenus::Misaligned(s, bar, false) + programmenus::Misread(s, labels, "en", false);
}

// The layout files the program wrote under its sandbox.
std::vector<std::string> LayoutFiles(std::string const& root)
{
    std::vector<std::string> files;
    for (auto const& e : std::filesystem::recursive_directory_iterator(root))
        if (e.path().filename().string().rfind("CustomHud", 0) == 0)
            files.push_back(e.path().string());
    return files;
}

std::string ReadBytes(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(std::string const& path, std::string const& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class HudLayoutProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
    }

    // From the title screen through Play and "Three Rooms" to play, the fire button drawn where
    // `fire` says.
    void PlayTheMission(std::array<int, 2> const& fire, std::array<int, 2> const& not_at, bool open)
    {
        if (open) {
            ASSERT_NO_FATAL_FAILURE(programuse::StartTheMission(mWindow));
        } else {
            // Back from a level the main menu comes without the title screen.
            ASSERT_TRUE(mWindow.WaitFor(30s, [](WindowPicture const& s) {
                return s.HasButton(kPlayButton) && s.HasButton(kOptionsButton);
            })) << "no main menu\n" << mWindow.ConsoleTail();
            ASSERT_NO_FATAL_FAILURE(programuse::StartTheMissionFromTheMainMenu(mWindow));
        }
        ASSERT_TRUE(mWindow.WaitFor(60s, [&](WindowPicture const& s) { return FireOnlyAt(s, fire, not_at); }))
            << "the fire button is not at " << fire[0] << ", " << fire[1] << "\n" << mWindow.ConsoleTail();
    }

    // The menu key, then the pause menu's "HUD layout" and the editor's "Edit": the HUD over
    // the standing level, its fire button at `fire`.
    void OpenTheEditor(std::array<int, 2> const& fire, bool byPauseButton = false)
    {
        // The intro holds the keys for its time, which a loaded machine may stretch: asked again.
        bool paused = false;
        for (int attempt = 0; attempt < 4 && !paused; ++attempt) {
            if (byPauseButton)
                TapTheHud(sample::kHudPauseButton);
            else
                mWindow.Key("Pause");
            paused = mWindow.WaitFor(10s, PauseMenuShown);
        }
        ASSERT_TRUE(paused) << "the menu key did not pause\n" << mWindow.ConsoleTail();
        mWindow.TapIn(sample::kPauseHudLayoutButton);
        ASSERT_TRUE(mWindow.WaitFor(10s, [](WindowPicture const& s) { return EditorBarShown(s, false); }))
            << "no editor's bar\n" << mWindow.ConsoleTail();
        ExpectBarLaidOut(false);
        EXPECT_FALSE(FireAt(mWindow.Read(), fire)) << "the HUD showed before Edit";
        mWindow.TapIn(sample::kHudLayoutEditButton);
        ASSERT_TRUE(mWindow.WaitFor(10s, [&](WindowPicture const& s) { return EditorBarShown(s, true) && FireAt(s, fire); }))
            << "Edit did not show the HUD with Save in place of Back\n" << mWindow.ConsoleTail();
        ExpectBarLaidOut(true);
    }

    // The editor's bar where its movie lays it out once it has faded in, and on a later frame.
    void ExpectBarLaidOut(bool editing)
    {
        auto const laidOut = [editing](WindowPicture const& s) { return EditorBarShown(s, editing) && BarFaults(s, editing).empty(); };
        bool const ok = mWindow.WaitFor(20s, laidOut);
        mWindow.Run(300ms);
        WindowPicture const s = mWindow.Read();
        if (!ok || !laidOut(s))
            mWindow.Keep(s, editing ? "layout-bar-editing-misaligned" : "layout-bar-misaligned");
        EXPECT_TRUE(ok) << (editing ? "in the editor" : "outside the editor") << ":" << BarFaults(s, editing);
        EXPECT_EQ(BarFaults(s, editing), "") << (editing ? "in the editor" : "outside the editor") << ", a later frame";
    }

    // "Save" (or the back key, which presses it in the editor) leaves the editor (the HUD goes
    // with the level standing), "Back" the bar, "Resume" the pause menu.
    void SaveAndPlayOn(std::array<int, 2> const& fire, std::array<int, 2> const& not_at, bool byKey)
    {
        if (byKey)
            mWindow.Key("Escape");
        else
            mWindow.TapIn(sample::kHudLayoutSaveButton);
        ASSERT_TRUE(mWindow.WaitFor(10s, [&](WindowPicture const& s) {
            return EditorBarShown(s, false) && !FireAt(s, fire);
        })) << "Save did not leave the editor\n" << mWindow.ConsoleTail();
        mWindow.TapIn(kBack);
        ASSERT_TRUE(mWindow.WaitFor(10s, PauseMenuShown)) << "Back did not return to the pause menu\n" << mWindow.ConsoleTail();
        mWindow.TapIn(kResume);
        ASSERT_TRUE(mWindow.WaitFor(20s, [&](WindowPicture const& s) { return !PauseMenuShown(s) && FireOnlyAt(s, fire, not_at); }))
            << "the game went on without the fire button at " << fire[0] << ", " << fire[1] << "\n" << mWindow.ConsoleTail();
    }

    // A finger's short tap on a HUD control (HUD units).
    void TapTheHud(std::array<int, 2> const& at)
    {
        ASSERT_TRUE(mWindow.Press(Hud(at[0]), Hud(at[1])));
        mWindow.Run(120ms);
        ASSERT_TRUE(mWindow.Release());
    }

    // Multiplayer, "Local Wi-Fi", Host and the lobby's Start (from the title screen when
    // `open`, else from the local match screen a left match returns to): a match of one, its
    // HUD's fire button drawn where `fire` says once the warm-up is over.
    void HostAMatch(std::array<int, 2> const& fire, std::array<int, 2> const& not_at, bool open)
    {
        if (open) {
            int const port = vntest::FreeLoopbackUdpPort();
            ASSERT_GT(port, 0);
            ASSERT_TRUE(mWindow.Open(VN_PROGRAM, {{"VN_MATCH_PORT", std::to_string(port)}})) << mWindow.WhyNot();
            ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
            ASSERT_TRUE(mWindow.TapInUntil(kMultiplayerButton, MainMenuShown, MultiplayerShown))
                << "no multiplayer screen\n" << mWindow.ConsoleTail();
            ASSERT_TRUE(mWindow.TapInUntil(kLocalMatch, MultiplayerShown, LocalMatchShown))
                << "no local match screen\n" << mWindow.ConsoleTail();
        }
        ASSERT_TRUE(mWindow.WaitFor(30s, LocalMatchShown)) << "no local match screen\n" << mWindow.ConsoleTail();
        ASSERT_TRUE(mWindow.TapInUntil(kHost, LocalMatchShown, LobbyShown, 120s, 45s)) << "no match lobby\n" << mWindow.ConsoleTail();
        // Start is tapped on a frame that shows the lobby, and again only while the lobby still
        // stands long after the last tap (a program busy loading draws nothing new).
        bool inPlay = false;
        int taps = 0;
        auto lastTap = Clock::now();
        WindowPicture s;
        for (auto const deadline = Clock::now() + 150s; Clock::now() < deadline && !inPlay;) {
            s = mWindow.Read();
            inPlay = FireOnlyAt(s, fire, not_at);
            if (!inPlay && LobbyShown(s) && (taps == 0 || Clock::now() - lastTap > 45s)) {
                mWindow.TapIn(kLobbyStart);
                lastTap = Clock::now();
                ++taps;
            }
            if (!inPlay)
                mWindow.Run(250ms);
        }
        if (!inPlay)
            mWindow.Keep(s);
        ASSERT_TRUE(inPlay) << "the match's fire button is not at " << fire[0] << ", " << fire[1] << " (Start tapped " << taps
                            << " times)\n" << mWindow.ConsoleTail();
    }

    // The finger takes the button at its centre and carries it across in steps.
    void DragTheFireButton()
    {
        std::array<int, 2> const home = sample::kHudFireButton;
        ASSERT_TRUE(mWindow.Press(Hud(home[0]), Hud(home[1])));
        mWindow.Run(200ms);
        int const steps = 8;
        for (int i = 1; i <= steps; ++i) {
            ASSERT_TRUE(mWindow.MoveTo(Hud(home[0] + (kMovedFire[0] - home[0]) * i / steps),
                                       Hud(home[1] + (kMovedFire[1] - home[1]) * i / steps)));
            mWindow.Run(100ms);
        }
        mWindow.Run(200ms);
        ASSERT_TRUE(mWindow.Release());
        ASSERT_TRUE(mWindow.WaitFor(10s, [&](WindowPicture const& s) { return FireOnlyAt(s, kMovedFire, home); }))
            << "the drag did not move the fire button\n" << mWindow.ConsoleTail();
    }

    ProgramWindow mWindow;
};

TEST_F(HudLayoutProgram, TheFireButtonDraggedAndSavedStaysInLaterMissionsAndAfterARestartUntilReset)
{
    std::array<int, 2> const home = sample::kHudFireButton;
    ASSERT_NO_FATAL_FAILURE(PlayTheMission(home, kMovedFire, true));
    mWindow.Show("layout-home");
    ASSERT_NO_FATAL_FAILURE(OpenTheEditor(home));
    mWindow.Show("layout-editor");
    ASSERT_NO_FATAL_FAILURE(DragTheFireButton());
    mWindow.Show("layout-dragged");
    EXPECT_EQ(LayoutFiles(mWindow.Root()).size(), 0u) << "a layout written before Save";
    ASSERT_NO_FATAL_FAILURE(SaveAndPlayOn(kMovedFire, home, false));
    mWindow.Show("layout-saved");
    EXPECT_EQ(LayoutFiles(mWindow.Root()).size(), 1u);

    // The next mission reads the saved layout as its HUD is made.
    mWindow.Key("Pause");
    ASSERT_TRUE(mWindow.WaitFor(10s, PauseMenuShown)) << "the menu key did not pause\n" << mWindow.ConsoleTail();
    mWindow.TapIn(kQuit);
    ASSERT_NO_FATAL_FAILURE(PlayTheMission(kMovedFire, home, false));
    mWindow.Show("layout-next-mission");

    // So does the next start of the program.
    EXPECT_EQ(mWindow.Stop(), 0);
    ASSERT_NO_FATAL_FAILURE(PlayTheMission(kMovedFire, home, true));
    mWindow.Show("layout-restarted");

    // Reset puts the button back in the editor; the back key saves it there.
    ASSERT_NO_FATAL_FAILURE(OpenTheEditor(kMovedFire));
    mWindow.TapIn(sample::kHudLayoutResetButton);
    ASSERT_TRUE(mWindow.WaitFor(10s, [&](WindowPicture const& s) { return FireOnlyAt(s, home, kMovedFire); }))
        << "Reset did not bring the fire button back\n" << mWindow.ConsoleTail();
    ASSERT_NO_FATAL_FAILURE(SaveAndPlayOn(home, kMovedFire, true));
    mWindow.Show("layout-reset");
    EXPECT_EQ(mWindow.Stop(), 0);
    ASSERT_NO_FATAL_FAILURE(PlayTheMission(home, kMovedFire, true));
    EXPECT_EQ(mWindow.Stop(), 0);
}

// In a match the HUD's pause button opens the match's in-game menu and its "HUD layout" the
// editor: the fire button dragged there and saved is where the match's HUD draws it on Resume,
// and where the next match's HUD draws it from the start.
TEST_F(HudLayoutProgram, AMatchPlayerMovesTheFireButtonFromTheMatchMenuAndTheNextMatchKeepsIt)
{
    std::array<int, 2> const home = sample::kHudFireButton;
    ASSERT_NO_FATAL_FAILURE(HostAMatch(home, kMovedFire, true));
    mWindow.Show("match-layout-home");
    EXPECT_FALSE(KillChainShown(mWindow.Read())) << "a kill-chain button before any kill";
    ASSERT_NO_FATAL_FAILURE(OpenTheEditor(home, true));
    mWindow.Show("match-layout-editor");
    // The editor draws the controls a player may move even where play hides them.
    EXPECT_TRUE(mWindow.WaitFor(5s, [](WindowPicture const& s) { return KillChainShown(s) && PerkShown(s); }))
        << "the editor does not draw the kill-chain and perk buttons";
    ASSERT_NO_FATAL_FAILURE(DragTheFireButton());
    EXPECT_EQ(LayoutFiles(mWindow.Root()).size(), 0u) << "a layout written before Save";
    ASSERT_NO_FATAL_FAILURE(SaveAndPlayOn(kMovedFire, home, false));
    mWindow.Show("match-layout-saved");
    EXPECT_EQ(LayoutFiles(mWindow.Root()).size(), 1u);
    EXPECT_FALSE(KillChainShown(mWindow.Read())) << "the kill-chain button stayed after the editor";

    // Leave, and host again: the new match's HUD is made from the saved layout.
    bool menu = false;
    for (int attempt = 0; attempt < 4 && !menu; ++attempt) {
        TapTheHud(sample::kHudPauseButton);
        menu = mWindow.WaitFor(10s, PauseMenuShown);
    }
    ASSERT_TRUE(menu) << "the pause button did not open the match's menu\n" << mWindow.ConsoleTail();
    mWindow.TapIn(kQuit);
    ASSERT_NO_FATAL_FAILURE(HostAMatch(kMovedFire, home, false));
    mWindow.Show("match-layout-next-match");
    EXPECT_EQ(mWindow.Stop(), 0);
}

// A saved layout damaged on the disk (cut short, or of another version) is refused with a logged
// reason and not read at all: the next start draws the fire button where the layout has it.
TEST_F(HudLayoutProgram, ADamagedLayoutFileLeavesTheFireButtonWhereTheLayoutHasIt)
{
    std::array<int, 2> const home = sample::kHudFireButton;
    ASSERT_NO_FATAL_FAILURE(PlayTheMission(home, kMovedFire, true));
    ASSERT_NO_FATAL_FAILURE(OpenTheEditor(home));
    ASSERT_NO_FATAL_FAILURE(DragTheFireButton());
    ASSERT_NO_FATAL_FAILURE(SaveAndPlayOn(kMovedFire, home, false));
    EXPECT_EQ(mWindow.Stop(), 0);
    std::vector<std::string> const files = LayoutFiles(mWindow.Root());
    ASSERT_EQ(files.size(), 1u);
    std::string const saved = ReadBytes(files[0]);
    ASSERT_GT(saved.size(), 20u);
    struct Case {
        char const* what;
        char const* shot;
        std::string bytes;
    } const cases[] = {
        {"cut short", "layout-cut-short", saved.substr(0, saved.size() - 6)},
        {"another version", "layout-another-version", std::string("\x09\0\0\0", 4) + saved.substr(4)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(files[0], c.bytes);
        ASSERT_NO_FATAL_FAILURE(PlayTheMission(home, kMovedFire, true));
        mWindow.Show(c.shot);
        // What the program wrote meanwhile.
        mWindow.Run(500ms);
        ASSERT_NE(mWindow.Program(), nullptr);
        EXPECT_NE(mWindow.Program()->Output().find("custom HUD file refused"), std::string::npos)
            << "the refusal is not logged\n" << mWindow.Program()->Output();
        EXPECT_EQ(mWindow.Stop(), 0);
    }
}

} // namespace
} // namespace vntest::hudlayout
