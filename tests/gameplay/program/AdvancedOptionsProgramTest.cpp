// The options' Advanced screen in the program, as a player uses it: each switch's button turns
// its mark over (the aim assist's, objective marker's, grenade aim's and blood's their own strip
// too), the next start shows every switch as it was left (the kill sounds' mute starts
// off on every run), and the radar and the objective's marker turned off there are gone from the
// mission's HUD, which a fresh player's shows.
#include "gameplay/program/ProgramMenus.h"
#include "gameplay/program/ProgramUse.h"
#include "support/ProgramWindow.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vntest::advancedoptionsprogram {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;
using namespace programmenus;

int const kStart[4] = {330, 440, 630, 520};

std::vector<sample::MenuScreen> const& MainScreens()
{
    static std::vector<sample::MenuScreen> const screens = sample::MainMenuScreens();
    return screens;
}

sample::MenuScreen const& Options()
{
    return Screen(MainScreens(), "menu_Options");
}

bool Has(WindowPicture const& s, sample::MenuButton const& b)
{
    int const r[4] = {b.x0, b.y0, b.x1, b.y1};
    return s.HasButton(r);
}

bool OptionsShown(WindowPicture const& s)
{
    for (char const* name : {"btn_english", "btn_french", "btn_german", "btn_easy", "btn_advanced"})
        if (!Has(s, Button(Options(), name)))
            return false;
    return true;
}

// A switch's mark: "on", "off", or "?" when neither colour stands at its middle.
std::string MarkOf(WindowPicture const& s, char const* mark)
{
    sample::MenuToggle const& t = sample::AdvancedMark(MainScreens(), mark);
    auto const p = s.At(WindowPicture::X((t.x0 + t.x1) / 2), WindowPicture::Y((t.y0 + t.y1) / 2));
    if (CloseColour(p, sample::kMenuToggleOnColour, 20))
        return "on";
    if (CloseColour(p, sample::kMenuToggleOffColour, 20))
        return "off";
    return "?";
}

// A switch's strip along its button's bottom edge, as MarkOf; "-" for a switch whose button
// has none.
std::string StripOf(WindowPicture const& s, sample::AdvancedSwitch const& w)
{
    if (!w.stateCommand)
        return "-";
    sample::MenuButton const& b = sample::AdvancedButton(MainScreens(), w.button);
    int const y = b.y1 - sample::kMenuStateBottom - sample::kMenuStateHeight / 2;
    auto const p = s.At(WindowPicture::X((b.x0 + b.x1) / 2), WindowPicture::Y(y));
    if (CloseColour(p, sample::kMenuToggleOnColour, 20))
        return "on";
    if (CloseColour(p, sample::kMenuToggleOffColour, 20))
        return "off";
    return "?";
}

// Every switch's button and a mark beside it, and none of the options' difficulty buttons
// (whose row falls between two of the screen's).
bool AdvancedShown(WindowPicture const& s)
{
    for (sample::AdvancedSwitch const& w : sample::AdvancedSwitches())
        if (!Has(s, sample::AdvancedButton(MainScreens(), w.button)) || MarkOf(s, w.mark) == "?")
            return false;
    return !Has(s, Button(Options(), "btn_easy"));
}

std::string Joined(std::vector<std::string> const& marks)
{
    std::string all;
    for (std::string const& m : marks)
        all += (all.empty() ? "" : " ") + m;
    return all;
}

// The marks in the screen's order, as "on off ...".
std::string Marks(WindowPicture const& s)
{
    std::vector<std::string> marks;
    for (sample::AdvancedSwitch const& w : sample::AdvancedSwitches())
        marks.push_back(MarkOf(s, w.mark));
    return Joined(marks);
}

// The buttons' strips in the screen's order, as "on - off ...".
std::string Strips(WindowPicture const& s)
{
    std::vector<std::string> strips;
    for (sample::AdvancedSwitch const& w : sample::AdvancedSwitches())
        strips.push_back(StripOf(s, w));
    return Joined(strips);
}

// The strips a button with one shows for those marks: each its switch's mark.
std::string StripsFor(std::vector<std::string> const& marks)
{
    std::vector<std::string> strips;
    for (std::size_t i = 0; i < marks.size(); ++i)
        strips.push_back(sample::AdvancedSwitches()[i].stateCommand ? marks[i] : "-");
    return Joined(strips);
}

std::vector<std::string> Split(std::string const& joined)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = joined.find(' ', from)) != std::string::npos; from = at + 1)
        parts.push_back(joined.substr(from, at - from));
    parts.push_back(joined.substr(from));
    return parts;
}

// The pixels of the radar's own colour in its square.
int RadarPixels(WindowPicture const& s)
{
    using programuse::Hud;
    int const x0 = Hud(sample::kHudRadar[0]), y0 = Hud(sample::kHudRadar[1]);
    int const x1 = Hud(sample::kHudRadar[0] + sample::kHudRadarSize), y1 = Hud(sample::kHudRadar[1] + sample::kHudRadarSize);
    return programuse::PixelsNear(s, sample::kHudRadarColour, 10, x0, y0, x1, y1);
}
int RadarArea()
{
    int const side = programuse::Hud(sample::kHudRadarSize);
    return side * side;
}

// The objective's marker, a square over the guard or held at the window's edge towards him.
int MarkerArea()
{
    int const side = programuse::Hud(sample::kHudObjectiveMarkerSize);
    return side * side;
}

class AdvancedOptionsProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!mWindow.Available())
            GTEST_SKIP() << mWindow.WhyNot();
        StartAtTheMainMenu();
    }
    void TearDown() override { mWindow.Stop(); }

    void StartAtTheMainMenu()
    {
        ASSERT_TRUE(mWindow.Open(VN_PROGRAM, {{"LANG", "en_GB.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}))
            << mWindow.WhyNot();
        ASSERT_TRUE(mWindow.ReachMainMenu()) << mWindow.WhyNot();
    }

    void Restart()
    {
        EXPECT_EQ(mWindow.Stop(), 0);
        ASSERT_NO_FATAL_FAILURE(StartAtTheMainMenu());
    }

    // From the main menu through Options to Advanced, its marks as `marks` says, on a later
    // frame too.
    void OpenAdvanced(std::string const& marks, char const* when)
    {
        ASSERT_TRUE(mWindow.TapInUntil(kOptionsButton, MainMenuShown, OptionsShown, 120s, 45s))
            << "Options did not show\n" << mWindow.ConsoleTail();
        sample::MenuButton const& open = Button(Options(), "btn_advanced");
        ASSERT_TRUE(mWindow.TapUntil((open.x0 + open.x1) / 2, (open.y0 + open.y1) / 2, OptionsShown, AdvancedShown, 120s, 45s))
            << "Advanced did not show its switches\n" << mWindow.ConsoleTail();
        std::string const strips = StripsFor(Split(marks));
        auto const marked = [&](WindowPicture const& s) { return AdvancedShown(s) && Marks(s) == marks && Strips(s) == strips; };
        bool const ok = mWindow.WaitFor(30s, marked);
        mWindow.Run(300ms);
        WindowPicture const s = mWindow.Read();
        if (!ok || !marked(s))
            mWindow.Keep(s, std::string("advanced-") + when);
        ASSERT_TRUE(ok) << when << ": the marks show \"" << Marks(s) << "\", not \"" << marks << "\"\n" << mWindow.ConsoleTail();
        EXPECT_EQ(Marks(s), marks) << when << ", a later frame";
        EXPECT_EQ(Strips(s), strips) << when << ", the buttons' strips";
        sample::MenuScreen const& advanced = Screen(MainScreens(), sample::kAdvancedScreen);
        EXPECT_EQ(Misaligned(s, advanced), "") << when;
        std::vector<Labelled> labels;
        for (sample::MenuButton const& b : advanced.buttons)
            labels.push_back({&b, b.textId});
        EXPECT_EQ(Misread(s, labels, "en"), "") << when;
    }

    // On Advanced, a tap on the switch's button: its mark turns over, the other marks staying.
    void Turn(std::size_t index, std::vector<std::string>& marks)
    {
        sample::AdvancedSwitch const& w = sample::AdvancedSwitches()[index];
        sample::MenuButton const& b = sample::AdvancedButton(MainScreens(), w.button);
        std::vector<std::string> turned = marks;
        turned[index] = turned[index] == "on" ? "off" : "on";
        auto const shows = [](std::vector<std::string> const& m) {
            return [m](WindowPicture const& s) { return AdvancedShown(s) && Marks(s) == Joined(m) && Strips(s) == StripsFor(m); };
        };
        bool const ok = mWindow.TapUntil((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, shows(marks), shows(turned), 60s, 20s);
        WindowPicture const s = mWindow.Read();
        if (!ok)
            mWindow.Keep(s, std::string("advanced-") + w.button);
        ASSERT_TRUE(ok) << w.button << " did not turn its mark: the marks show \"" << Marks(s) << "\", not \"" << Joined(turned)
                        << "\"; the strips \"" << Strips(s) << "\", not \"" << StripsFor(turned) << "\"\n" << mWindow.ConsoleTail();
        marks = turned;
    }

    void BackTo(std::function<bool(WindowPicture const&)> const& from, std::function<bool(WindowPicture const&)> const& to)
    {
        int const x = static_cast<int>(std::lround(((DrawnAt(sample::BackAtCorner()).first + DrawnAt(sample::BackAtCorner()).second) / 2 -
                                                    WindowPicture::X(0)) / kScale));
        int const y = (sample::kBackButtonY0 + sample::kBackButtonY1) / 2;
        ASSERT_TRUE(mWindow.TapUntil(x, y, from, to, 120s, 45s)) << "Back did not lead on\n" << mWindow.ConsoleTail();
    }

    // From the main menu, the mission started, its HUD up.
    void PlayTheMission()
    {
        ASSERT_TRUE(mWindow.ChooseTheMission()) << mWindow.WhyNot() << "\n" << mWindow.ConsoleTail();
        mWindow.TapIn(kStart);
        ASSERT_TRUE(mWindow.WaitFor(60s, programuse::FireButtonCentreShown)) << "the HUD did not show after the intro\n"
                                                                             << mWindow.ConsoleTail();
        mWindow.Run(500ms);
    }

    // Over a few seconds of play, the most and the fewest of the radar's pixels and of the
    // objective marker's the pictures of the HUD show, and how many pictures showed the HUD.
    struct HudSeen {
        int radarMost = 0, radarFewest = 0, markerMost = 0, markerFewest = 0, pictures = 0;
    };
    HudSeen Seen()
    {
        HudSeen r{0, RadarArea(), 0, WindowPicture::kWidth * WindowPicture::kHeight, 0};
        for (int i = 0; i < 20; ++i) {
            WindowPicture const s = mWindow.Read();
            if (programuse::FireButtonCentreShown(s)) {
                int const n = RadarPixels(s);
                r.radarMost = std::max(r.radarMost, n);
                r.radarFewest = std::min(r.radarFewest, n);
                ++r.pictures;
                int const m = programuse::PixelsNear(s, sample::kHudObjectiveMarkerColour, 12, 0, 0, WindowPicture::kWidth, WindowPicture::kHeight);
                r.markerMost = std::max(r.markerMost, m);
                r.markerFewest = std::min(r.markerFewest, m);
            }
            mWindow.Run(150ms);
        }
        return r;
    }

    ProgramWindow mWindow;
};

// A fresh player's marks: every switch on but the kill sounds' mute. Each button turns its mark
// over (and its strip, where it has one); the next start shows them all as left, but the mute, which every run starts without;
// in the mission the radar and the objective's marker, turned off, are nowhere on the HUD.
TEST_F(AdvancedOptionsProgram, EverySwitchTurnedIsMarkedKeptAtTheNextStartAndTheRadarAndMarkerOffLeaveTheHud)
{
    std::vector<std::string> marks = {"on", "on", "on", "on", "on", "off", "on", "on", "on"};
    ASSERT_EQ(marks.size(), sample::AdvancedSwitches().size());
    ASSERT_NO_FATAL_FAILURE(OpenAdvanced(Joined(marks), "at the first start"));
    for (std::size_t i = 0; i < marks.size(); ++i)
        ASSERT_NO_FATAL_FAILURE(Turn(i, marks));
    mWindow.Show("advanced-turned");
    ASSERT_NO_FATAL_FAILURE(Restart());
    ASSERT_NO_FATAL_FAILURE(OpenAdvanced("off off off off off off off off off", "at the next start"));
    mWindow.Show("advanced-restarted");
    ASSERT_NO_FATAL_FAILURE(BackTo(AdvancedShown, OptionsShown));
    ASSERT_NO_FATAL_FAILURE(BackTo(OptionsShown, MainMenuShown));
    ASSERT_NO_FATAL_FAILURE(PlayTheMission());
    HudSeen const seen = Seen();
    ASSERT_GT(seen.pictures, 5) << "the HUD went";
    EXPECT_LT(seen.markerMost * 4, MarkerArea()) << "the objective's marker's colour over " << seen.markerMost << " pixels";
    if (seen.radarMost * 10 > RadarArea() || seen.markerMost * 4 > MarkerArea())
        mWindow.Keep(mWindow.Read(), "advanced-mission-off");
    EXPECT_LT(seen.radarMost * 10, RadarArea()) << "the radar's colour over " << seen.radarMost << " of its " << RadarArea() << " pixels";
}

// A fresh player's mission shows the radar over most of its square and the objective's marker
// on every picture of the HUD: what the test above finds gone.
TEST_F(AdvancedOptionsProgram, AFreshPlayersMissionShowsTheRadarAndTheObjectiveMarker)
{
    ASSERT_NO_FATAL_FAILURE(PlayTheMission());
    HudSeen const seen = Seen();
    ASSERT_GT(seen.pictures, 5) << "the HUD went";
    EXPECT_GT(seen.markerFewest * 2, MarkerArea()) << "the objective's marker over only " << seen.markerFewest << " pixels";
    if (seen.radarFewest * 2 < RadarArea() || seen.markerFewest * 2 < MarkerArea())
        mWindow.Keep(mWindow.Read(), "advanced-mission-on");
    EXPECT_GT(seen.radarFewest * 2, RadarArea()) << "the radar's colour over only " << seen.radarFewest << " of its " << RadarArea() << " pixels";
}

// Every label of the screen, in each of the sample's languages, drawn within its button with a
// margin at each end: a text as wide as the button would run into the next column's.
TEST(AdvancedOptionsLabels, EveryLabelFitsItsButtonInEachLanguage)
{
    constexpr double kMargin = 8;
    for (char const* language : {"en", "fr", "de"})
        for (sample::MenuButton const& b : Screen(MainScreens(), sample::kAdvancedScreen).buttons) {
            std::string const text = MenuText(language, b.textId);
            EXPECT_LE(LabelWidth(text) + 2 * kMargin, b.x1 - b.x0) << language << " " << b.name << " \"" << text << "\"";
        }
}

} // namespace
} // namespace vntest::advancedoptionsprogram
