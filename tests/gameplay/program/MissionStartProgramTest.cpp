// The mission's start as a player sees it in the program's window: while "Three Rooms" loads,
// the briefing picture shows left and right of the loading panel; after Start the intro panel
// comes up over the level with its lines, and goes after its time, not to come back.
#include "support/ProgramWindow.h"

#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vntest::missionstart {
namespace {

namespace sample = vntools::sample;
using namespace std::chrono_literals;

int const kStart[4] = {330, 440, 630, 520};

// The picture's two halves beside the panel, at the panel's middle height.
bool BriefingShown(WindowPicture const& s)
{
    int const y = WindowPicture::Y((sample::kLoadingPanel[1] + sample::kLoadingPanel[3]) / 2);
    return CloseColour(s.At(WindowPicture::X(sample::kLoadingPanel[0] / 2), y), sample::kBriefingLeftColour, 12) &&
           CloseColour(s.At(WindowPicture::X((sample::kLoadingPanel[2] + sample::kMenuStageWidth) / 2), y),
                       sample::kBriefingRightColour, 12);
}

// The intro's panel near its four corners, and its lines' text inside.
bool IntroShown(WindowPicture const& s)
{
    int const(&p)[4] = sample::kIntroPanel;
    for (int x : {p[0] + 6, p[2] - 6})
        for (int y : {p[1] + 6, p[3] - 6})
            if (!CloseColour(s.At(WindowPicture::X(x), WindowPicture::Y(y)), sample::kMenuPanelColour, 6))
                return false;
    return s.HasText(p[0] + 20, p[1] + 16, p[2] - 20, p[1] + 60);
}

// Most of the panel's corners (the loading panel has text there too, in another colour).
bool IntroPanelAnywhere(WindowPicture const& s)
{
    int const(&p)[4] = sample::kIntroPanel;
    int n = 0;
    for (int x : {p[0] + 6, p[2] - 6})
        for (int y : {p[1] + 6, p[3] - 6})
            n += CloseColour(s.At(WindowPicture::X(x), WindowPicture::Y(y)), sample::kMenuPanelColour, 6) ? 1 : 0;
    return n >= 3;
}

TEST(MissionStartProgram, TheBriefingPictureShowsWhileLoadingAndTheIntroShowsForItsTimeAfterStart)
{
    ProgramWindow window;
    if (!window.Available())
        GTEST_SKIP() << window.WhyNot();
    ASSERT_TRUE(window.Open(VN_PROGRAM, {})) << window.WhyNot();
    ASSERT_TRUE(window.ReachMainMenu()) << window.WhyNot();
    window.TapIn(kPlayButton);
    window.Run(1500ms);
    window.TapIn(kPlayButton);
    // Loading, then loaded: the picture stays around the panel until Start.
    ASSERT_TRUE(window.WaitFor(60s, BriefingShown)) << "the briefing picture did not show\n" << window.ConsoleTail();
    window.Show("briefing-loading");
    ASSERT_TRUE(window.WaitFor(60s, [](WindowPicture const& s) { return s.HasButton(kStart); }))
        << "the mission did not load\n" << window.ConsoleTail();
    EXPECT_TRUE(BriefingShown(window.Read())) << "the picture went before Start";
    EXPECT_FALSE(IntroPanelAnywhere(window.Read())) << "the intro came before Start";
    window.TapIn(kStart);
    auto const started = std::chrono::steady_clock::now();
    ASSERT_TRUE(window.WaitFor(20s, IntroShown)) << "the intro did not show\n" << window.ConsoleTail();
    window.Show("mission-intro");
    EXPECT_FALSE(BriefingShown(window.Read())) << "the picture stayed over the level";
    EXPECT_FALSE(window.Read().HasButton(kStart));
    // Its second of game time: the program's frames may be slow, so game time lags real time.
    ASSERT_TRUE(window.WaitFor(30s, [](WindowPicture const& s) { return !IntroPanelAnywhere(s); }))
        << "the intro did not go\n" << window.ConsoleTail();
    EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms);
    window.Show("mission-play");
    for (int i = 0; i < 6; ++i) {
        window.Run(250ms);
        EXPECT_FALSE(IntroPanelAnywhere(window.Read())) << "the intro came back";
    }
    EXPECT_EQ(window.Stop(), 0);
}

} // namespace
} // namespace vntest::missionstart
