// The sample's textures lie in the first texture archive, not in the data folder: the program
// reads the mission's briefing background from there while the loading screen shows.
#include "gameplay/sample/SampleMesaRun.h"

#include "App/LoadingState.h"
#include "vntools/GameData.h"
#include "vntools/SampleMission.h"

#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace gd = vntools::gamedata;
namespace sample = vntools::sample;

TEST(SampleTextureArchiveMesa, TheBriefingBackgroundIsReadFromTheTextureArchive)
{
    std::string const dvd = std::string("data/") + sample::kBriefingFile;
    struct Seen {
        std::string why;
        bool archive = false, loose = true, hashed = true;
        int width = -1, height = -1;
    } seen;
    bool const ready = sampletest::RunSampleProgram(
        false, &sampletest::CaptureMesaFrame,
        [&](sampletest::SampleGame& game) {
            ::Gameplay* gameplay = game.Game();
            if (!gameplay || !game.RunUntil(sampletest::SampleGame::kMenu, 4)) {
                seen.why = "no menu";
                return;
            }
            gameplay->SetWorldToLoadWithChapterSection(0, 0, false);
            if (!game.RunUntil(sampletest::SampleGame::kLoading, 4)) {
                seen.why = "no loading";
                return;
            }
            auto& loading = static_cast<LoadingState&>(*game.GetAutomat()->GetState(sampletest::SampleGame::kLoading));
            for (int i = 0; i < 60 && !loading.IsLoaded(); ++i)
                game.Frame();
            game.Frame();
            if (!gameplay->IsLoadingScreenVisible()) {
                seen.why = "the loading screen is not up";
                return;
            }
            // The background the loading screen drew, as the texture manager keeps it.
            lumora::video::CTextureManager* textures = game.GetDriver()->getTextureManager();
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
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    ASSERT_EQ(seen.why, "");
    EXPECT_TRUE(seen.archive);
    EXPECT_FALSE(seen.loose);
    EXPECT_FALSE(seen.hashed) << "the texture is not in the data folder";
    EXPECT_EQ(seen.width, sample::kBriefingWidth);
    EXPECT_EQ(seen.height, sample::kBriefingHeight);
}

} // namespace
