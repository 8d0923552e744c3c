// The match HUD's texts read by number from the sample's first string table. Sudden death in a
// match the program hosts: as the synchronizer tells of it, the HUD's message line at the top
// shows the sample's sudden-death objective, not the start-up entry that used to stand at its
// number (a language's name). The tables the program loaded hold each such text at its number,
// and the menus' entries they displaced under their names.
#include "gameplay/sample/SampleMatchHost.h"
#include "gameplay/sample/SampleMissionFixture.h"

#include "Data/StringMgr.h"
#include "Hud/Hud.h"
#include "Hud/Layout/HudClipVecta.h"
#include "InGame/Gameplay.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "vntools/GameData.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace gd = vntools::gamedata;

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

// Every text the match HUD reads by number from the first table is the match's own in the
// tables the program loaded, and each start-up entry it displaced keeps its text under its name.
TEST_F(SampleSuddenDeath, TheMatchTextsOfTheFirstTableStandAtTheirNumbersAndTheMenusKeepTheirs)
{
    ASSERT_TRUE(mGame->RunUntil(sampletest::SampleGame::kMenu, 4));
    StringMgr const* strings = StringMgr::Get();
    ASSERT_NE(strings, nullptr);
    std::vector<gd::Table> const startup = gd::DefaultStringTables("en");
    ASSERT_FALSE(startup.empty());
    for (vntools::sample::FirstTableText const& t : vntools::sample::kMatchFirstTableTexts) {
        char const* text = strings->GetString(t.index);
        EXPECT_STREQ(text ? text : "(none)", t.en) << "text id " << t.index;
        if (static_cast<std::size_t>(t.index) >= startup.front().texts.size())
            continue;
        gd::Text const& was = startup.front().texts[static_cast<std::size_t>(t.index)];
        char const* kept = strings->GetString(0, was.name.c_str());
        EXPECT_STREQ(kept ? kept : "(none)", was.text.c_str()) << "entry " << was.name;
    }
    // The other start-up entries keep their numbers.
    for (std::size_t i = 0; i < startup.front().texts.size(); ++i) {
        bool taken = false;
        for (vntools::sample::FirstTableText const& t : vntools::sample::kMatchFirstTableTexts)
            taken |= static_cast<std::size_t>(t.index) == i;
        char const* text = strings->GetString(static_cast<int>(i));
        if (!taken) {
            EXPECT_STREQ(text ? text : "(none)", startup.front().texts[i].text.c_str()) << "text id " << i;
        }
    }
}

} // namespace
