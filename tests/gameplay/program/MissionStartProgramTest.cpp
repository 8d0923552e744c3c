// The mission's start as a player sees it in the program's window: while "Three Rooms" loads,
// the briefing picture shows left and right of the loading panel; after Start the intro panel
// comes up over the level with its lines, and goes after its time, not to come back. The picture
// and the soldiers' model come from the data set's archives.
#include "support/ProgramWindow.h"

#include "vntools/GameData.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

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

// The files a data set keeps in its archives, left out of the program's data folder: the
// briefing picture (a texture) in "data/DATA_2", the soldier's and the rifle's models in
// "data/DATA_4". Empty when every one is packed; else what is wrong.
std::string LooseArchivedFiles(std::string const& dataFolder)
{
    namespace fs = std::filesystem;
    std::string wrong;
    for (char const* archive : {"data/DATA_2", "data/DATA_4"})
        if (!fs::exists(fs::path(dataFolder) / archive))
            wrong += std::string(" no ") + archive;
    sample::SampleData const data = sample::MakeSampleData();
    int packed = 0;
    for (auto const& f : data.files) {
        std::string const& dvd = f.resource.dvdName;
        if (!dvd.ends_with(".tga") && !dvd.ends_with("/soldier.lsdb") && !dvd.ends_with("/rifle.lsdb"))
            continue;
        ++packed;
        for (std::string const& name : {vntools::gamedata::StoredName(dvd, f.storage), dvd})
            if (fs::exists(fs::path(dataFolder) / name))
                wrong += " loose " + name;
    }
    if (packed < 3)
        wrong += " only " + std::to_string(packed) + " archived files in the sample";
    return wrong;
}

// Soldiers in view: pixels of their colour.
int SoldierPixels(WindowPicture const& s)
{
    int n = 0;
    for (int y = 0; y < WindowPicture::kHeight; y += 2)
        for (int x = 0; x < WindowPicture::kWidth; x += 2)
            n += CloseColour(s.At(x, y), sample::kSoldierColour, 10) ? 1 : 0;
    return n;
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
    // The picture is read from the texture archive: the data folder holds no copy of it.
    EXPECT_EQ(LooseArchivedFiles(window.Root() + "/app/native/data"), "");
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
    // The soldiers through the doorways, their model read from the model archive.
    EXPECT_GT(SoldierPixels(window.Read()), 100) << "no soldier in view";
    for (int i = 0; i < 6; ++i) {
        window.Run(250ms);
        EXPECT_FALSE(IntroPanelAnywhere(window.Read())) << "the intro came back";
    }
    EXPECT_EQ(window.Stop(), 0);
}

} // namespace
} // namespace vntest::missionstart
