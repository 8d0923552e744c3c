// The sample's textures lie in the first texture archive, not in the data folder: the program
// reads the mission's briefing background from there while the loading screen shows, and draws
// it, on Mesa, around the loading panel in every frame of the load and once it is loaded.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "App/LoadingState.h"
#include "vntools/GameData.h"
#include "vntools/SampleMenus.h"
#include "vntools/SampleMission.h"

#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace gd = vntools::gamedata;
namespace sample = vntools::sample;

// The play callback gathers what the running game shows and the folder callback what lies on disk.
// Both write into `seen`, and the checks come only after the program has returned.
TEST(SampleTextureArchiveMesa, TheBriefingBackgroundIsReadFromTheTextureArchive)
{
    // One name serves three lookups: the texture manager's key, the path of a loose file and the
    // source of the hashed stored name.
    std::string const dvd = std::string("data/") + sample::kBriefingFile;
    struct Seen {
        std::string why;
        // Each flag starts as the opposite of what is expected, and the sizes at -1, so a callback
        // that never ran or a texture not found fails the checks instead of passing them.
        bool archive = false, loose = true, hashed = true;
        int width = -1, height = -1;
    } seen;
    bool const ready = sampletest::RunSampleProgram(
        false, &sampletest::CaptureMesaFrame,
        [&](sampletest::SampleGame& game) {
            ::Gameplay* gameplay = game.Game();
            if (!gameplay || !game.RunUntil(sampletest::SampleGame::kMenu, 4)) {
                seen.why = "no menu";
                // This leaves only the callback; the reason kept in `why` fails the test once the
                // program has returned.
                return;
            }
            gameplay->SetWorldToLoadWithChapterSection(0, 0, false);
            if (!game.RunUntil(sampletest::SampleGame::kLoading, 4)) {
                seen.why = "no loading";
                return;
            }
            auto& loading = static_cast<LoadingState&>(*game.GetAutomat()->GetState(sampletest::SampleGame::kLoading));
            // The cap of 60 frames keeps a load that never finishes from hanging the test.
            for (int i = 0; i < 60 && !loading.IsLoaded(); ++i)
                game.Frame();
            game.Frame();
            if (!gameplay->IsLoadingScreenVisible()) {
                seen.why = "the loading screen is not up";
                return;
            }
            // The background the loading screen drew, as the texture manager keeps it.
            lumora::video::CTextureManager* textures = game.GetDriver()->getTextureManager();
            // The pointer holds a reference while the size is read. With no manager or no texture
            // it is null and the sizes stay at -1.
            boost::intrusive_ptr<lumora::video::ITexture> const image =
                textures ? textures->getTexture(dvd.c_str(), nullptr) : nullptr;
            if (image) {
                seen.width = static_cast<int>(image->getSize().Width);
                seen.height = static_cast<int>(image->getSize().Height);
            }
        },
        [&](std::string const& folder) {
            seen.archive = std::filesystem::exists(folder + "/data/DATA_2");
            seen.loose = std::filesystem::exists(folder + "/" + dvd);
            seen.hashed = std::filesystem::exists(folder + "/" + gd::StoredName(dvd, gd::Storage::SoftHashed));
        });
    // The skip has to come before the checks: `why` is also empty when nothing was played.
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_EQ(seen.why, "");
    EXPECT_TRUE(seen.archive);
    EXPECT_FALSE(seen.loose);
    EXPECT_FALSE(seen.hashed) << "the texture is not in the data folder";
    EXPECT_EQ(seen.width, sample::kBriefingWidth);
    EXPECT_EQ(seen.height, sample::kBriefingHeight);
}

TEST(SampleTextureArchiveMesa, TheBriefingBackgroundShowsAroundTheLoadingPanelWhileTheLevelLoads)
{
    // Left and right of the panel, where the picture's two halves show; the panel's middle.
    int const y = (sample::kLoadingPanel[1] + sample::kLoadingPanel[3]) / 2;
    // Halfway between the stage's left edge and the panel's: a panel starting at 200 would be
    // probed at 100.
    sampletest::ScreenPoint const left = sampletest::StageOnScreen(sample::kLoadingPanel[0] / 2.0f, static_cast<float>(y));
    // Likewise halfway between the panel's right edge and the stage's.
    sampletest::ScreenPoint const right =
        sampletest::StageOnScreen((sample::kLoadingPanel[2] + sample::kMenuStageWidth) / 2.0f, static_cast<float>(y));
    // Centred across the panel but 70 units below its top edge, not on the row `y` of the other
    // two points.
    sampletest::ScreenPoint const panel = sampletest::StageOnScreen((sample::kLoadingPanel[0] + sample::kLoadingPanel[2]) / 2.0f,
                                                                    static_cast<float>(sample::kLoadingPanel[1] + 70));
    struct Frame {
        sampletest::Pixel left, right, panel;
    };
    // Kept outside the callback, since the colours are compared after the program has ended.
    std::vector<Frame> frames;
    std::string why;
    bool loaded = false;
    bool const ready = sampletest::RunSampleProgram(false, &sampletest::CaptureMesaFrame, [&](sampletest::SampleGame& game) {
        ::Gameplay* gameplay = game.Game();
        if (!gameplay || !game.RunUntil(sampletest::SampleGame::kMenu, 4)) {
            why = "no menu";
            return;
        }
        gameplay->SetWorldToLoadWithChapterSection(0, 0, false);
        if (!game.RunUntil(sampletest::SampleGame::kLoading, 4)) {
            why = "no loading";
            return;
        }
        auto& loading = static_cast<LoadingState&>(*game.GetAutomat()->GetState(sampletest::SampleGame::kLoading));
        // To be called after `Frame()`, as it samples the picture last captured.
        auto look = [&] {
            frames.push_back({sampletest::MesaPixel(left.x, left.y), sampletest::MesaPixel(right.x, right.y),
                              sampletest::MesaPixel(panel.x, panel.y)});
        };
        // Looking after every frame also records the one in which the load finishes.
        for (int i = 0; i < 60 && !loading.IsLoaded(); ++i) {
            game.Frame();
            look();
        }
        // Taken before the extra frames, so a load that only ends during them still counts as not
        // loaded within the cap.
        loaded = loading.IsLoaded();
        // Loaded, the level waits for the player's Start under the same screen.
        for (int i = 0; i < 3; ++i) {
            game.Frame();
            look();
        }
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_EQ(why, "");
    ASSERT_TRUE(loaded);
    // Three of the frames come from the wait after the load, so at least six in all means three or
    // more were seen while loading.
    ASSERT_GT(frames.size(), 5u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Frame const& f = frames[i];
        // These checks do not stop the loop, so every frame with a wrong colour is reported with
        // its index.
        EXPECT_TRUE(sampletest::NearColour(f.left, sample::kBriefingLeftColour, 10))
            << "frame " << i << ": " << sampletest::PixelText(f.left);
        EXPECT_TRUE(sampletest::NearColour(f.right, sample::kBriefingRightColour, 10))
            << "frame " << i << ": " << sampletest::PixelText(f.right);
        // The menu's background colour here shows that the panel is drawn over the picture and not
        // hidden by it.
        EXPECT_TRUE(sampletest::NearColour(f.panel, sample::kMenuBackgroundColour, 10))
            << "frame " << i << ": the panel over it, " << sampletest::PixelText(f.panel);
    }
}

} // namespace
