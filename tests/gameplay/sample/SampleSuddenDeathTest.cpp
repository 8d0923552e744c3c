// Sudden death in a match the program hosts on the sample data: as the synchronizer tells of it,
// the HUD's message line at the top shows the sample's sudden-death objective from the real
// string tables, not the start-up entry that used to stand at its number (a language's name).
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMissionFixture.h"

#include "Data/StringMgr.h"
#include "Hud/Hud.h"
#include "Hud/Layout/HudClipVecta.h"
#include "InGame/Gameplay.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class SampleSuddenDeath : public sampletest::SampleMission {
protected:
    void TearDown() override
    {
        mLink.reset();
        SampleMission::TearDown();
    }
    std::unique_ptr<sampletest::LoopbackLink> mLink;
};

std::string SuddenDeathLine(Hud& hud)
{
    std::unique_ptr<HudClip> clip = hud.GetClipSource() ? hud.GetClipSource()->FindClip("MultiMessages.line") : nullptr;
    auto const* field = dynamic_cast<HudClipVecta const*>(clip.get());
    return field ? field->GetHandle().getText().c_str() : "(no line)";
}

TEST_F(SampleSuddenDeath, TheMessageLineShowsTheSuddenDeathObjectiveAndTheLanguageMenuKeepsItsTexts)
{
    mLink = std::make_unique<sampletest::LoopbackLink>(*mGame);
    std::string why;
    ASSERT_TRUE(sampletest::HostSampleMatchAndSpawn(*mGame, why, {}, 1)) << why;
    Gameplay* gameplay = mGame->Game();
    WorldSynchronizer* sync = gameplay->GetWorldSynchronizer();
    auto* hud = dynamic_cast<Hud*>(gameplay->GetHud());
    ASSERT_TRUE(sync && hud && sync->onSuddenDeath);
    for (int i = 0; i < 5; ++i)
        mGame->Frame();
    std::string const before = SuddenDeathLine(*hud);
    ASSERT_NE(before, "(no line)");
    EXPECT_EQ(before.find(vntools::sample::kSuddenDeathText), std::string::npos) << before;

    // What the synchronizer calls as a tie at time-out turns into sudden death.
    sync->onSuddenDeath();
    std::string shown;
    for (int i = 0; i < 60 && shown.find(vntools::sample::kSuddenDeathText) == std::string::npos; ++i) {
        mGame->Frame();
        shown = SuddenDeathLine(*hud);
    }
    EXPECT_NE(shown.find(vntools::sample::kSuddenDeathText), std::string::npos) << "the line shows: " << shown;
    EXPECT_EQ(shown.find("Deutsch"), std::string::npos) << shown;

    // The entry the objective took the place of is still found by its name.
    StringMgr const* strings = StringMgr::Get();
    ASSERT_NE(strings, nullptr);
    char const* german = strings->GetString("str_menu", "lang_de");
    ASSERT_NE(german, nullptr);
    EXPECT_NE(std::string(german).find("Deutsch"), std::string::npos) << german;
}

} // namespace
