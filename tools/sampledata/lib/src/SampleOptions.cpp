/*
 * Builds the "Advanced" options screen from one table of switches, along with the button that
 * opens it. Each row becomes a button in a two-column grid and a mark beside it, and rows with a
 * state command also feed the script run when the screen shows. The lookups at the end find those
 * buttons and marks again in a finished list of screens, and abort the process when one is
 * missing.
 */
#include "vntools/SampleOptions.h"

#include "swfwriter/As2Assembler.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace vntools::sample {

namespace advanced {

constexpr int kTop = 160, kStep = 76, kHeight = 56, kRows = 5;
constexpr int kColumns[2] = {160, 490};
constexpr int kButtonWidth = 260, kMarkGap = 12, kMarkSide = 40;

} // namespace advanced

// A switch's place in this table sets its place in the grid, five to a column. Rows that leave out
// the last string get no state box.
std::vector<AdvancedSwitch> const& AdvancedSwitches()
{
    static std::vector<AdvancedSwitch> const switches = {
        {"btn_aim_assist", "Aim assist", "aim_assist", "OnOffAimAssist", "ToggleAutoAim", "SetAutoAimButton"},
        {"btn_objective_marker", "Objective marker", "objective_marker", "OnOffObjArrow", "ToggleObjectiveArrow", "SetObjectiveArrowButton"},
        {"btn_hit_mark", "Hit mark", "hit_mark", "OnOffCrossair", "ToggleHitMark"},
        {"btn_grenade_aim", "Grenade aim", "grenade_aim", "OnOffAutoGrenade", "ToggleAutoAimGrenade", "SetAutoAimGrenadeButton"},
        {"btn_blood", "Blood", "blood", "OnOffBlood", "ToggleBlood", "SetBloodButton"},
        {"btn_mute_kill_sounds", "Mute kill sounds", "mute_kill_sounds", "OnOffMuteKillSounds", "ToggleMuteKillSignAudio"},
        {"btn_radar", "Radar", "radar", "OnOffRadar", "ToggleRadar"},
        {"btn_hints", "Hints", "hints", "OnOffHints", "ToggleHints"},
        // The game knows this toggle by this spelling only.
        {"btn_camera_recenter", "Camera recenter", "camera_recenter", "OnOffResetCamera", "ToogleCamRecenter"},
    };
    return switches;
}

MenuScreen AdvancedScreen()
{
    using namespace advanced;
    MenuScreen s{kAdvancedScreen, kMenuPanelColour, kAdvancedPanel[0], kAdvancedPanel[1], kAdvancedPanel[2], kAdvancedPanel[3],
                 "Advanced", {}, {}};
    s.titleId = "advanced";
    std::vector<AdvancedSwitch> const& switches = AdvancedSwitches();
    swfwriter::As2Assembler state;
    for (std::size_t i = 0; i < switches.size(); ++i) {
        AdvancedSwitch const& w = switches[i];
        // Fills the first column downwards, then the second: switch 6 lands at x 490, y 160 + 1 *
        // 76 = 236. The grid holds ten switches; an eleventh would index past kColumns.
        int const x = kColumns[i / kRows];
        int const y = kTop + static_cast<int>(i % kRows) * kStep;
        int const r[4] = {x, y, x + kButtonWidth, y + kHeight};
        // The turn first, then the marks again from the settings.
        MenuButton b = ButtonAt(w.button, r, w.label, "SetAdvancedDisplay");
        b.firstCommand = w.command;
        b.textId = w.key;
        // The same state command is used twice: after each press, and in the show script, so the
        // box is also asked for when the screen opens.
        if (w.stateCommand) {
            b.stateBox = true;
            b.thenCommands.push_back({w.stateCommand, AdvancedButtonPath(w)});
            state.getUrl(std::string("FSCommand:") + w.stateCommand, AdvancedButtonPath(w));
        }
        s.buttons.push_back(b);
        // Centres the mark on the button's height: (56 - 40) / 2 puts it 8 below the button's top.
        // In the first column it spans x 432 to 472, clear of the second column at 490.
        int const markY = y + (kHeight - kMarkSide) / 2;
        int const markX = x + kButtonWidth + kMarkGap;
        s.toggles.push_back({w.mark, markX, markY, markX + kMarkSide, markY + kMarkSide});
    }
    s.showCommand = "SetAdvancedDisplay";
    swfwriter::Bytes const strips = state.finish();
    s.showScript.assign(strips.begin(), strips.end());
    s.buttons.push_back(BackAtCorner());
    return s;
}

std::string AdvancedButtonPath(AdvancedSwitch const& w)
{
    return std::string(kAdvancedScreen) + "." + w.button;
}

// Needs a screen that already has its last button, since the insertion point is one before the
// end; an empty list has no such place.
void AddAdvancedEntry(MenuScreen& options)
{
    MenuButton b = ButtonAt("btn_advanced", kAdvancedEntry, "Advanced", "PushMenu", kAdvancedScreen);
    b.textId = "advanced";
    // Before "Back", which stays the screen's last button.
    options.buttons.insert(options.buttons.end() - 1, b);
}

namespace {

// The reference points into `screens`, so it lasts only as long as that vector is left unchanged.
MenuScreen const& Advanced(std::vector<MenuScreen> const& screens)
{
    MenuScreen const* s = FindScreen(screens, kAdvancedScreen);
    if (!s)
        std::abort();
    return *s;
}

} // namespace

MenuButton const& AdvancedButton(std::vector<MenuScreen> const& screens, char const* button)
{
    MenuButton const* b = FindButton(Advanced(screens), button);
    if (!b)
        std::abort();
    return *b;
}

MenuToggle const& AdvancedMark(std::vector<MenuScreen> const& screens, char const* mark)
{
    for (MenuToggle const& t : Advanced(screens).toggles)
        if (t.name == mark)
            return t;
    std::abort();
}

} // namespace vntools::sample
