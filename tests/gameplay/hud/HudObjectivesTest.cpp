// The mission's checklist in the in-game menu: each objective's label appears (unticked) when the
// objective becomes current and is ticked by the one it hands over to, drawn on Mesa; a
// checkpoint rebuilds the list from the objectives done; a new objective plays its sound.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/characters/CharacterFixture.h"
#include "gameplay/menus/MenuTestSupport.h"
#include "Level/ObjectiveEngine.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "World/LevelData/LevelDataReader.h"
#include "vntools/ObjectivesFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace gd = vntools::gamedata;

constexpr int kMissionMovie = 11221;
constexpr hudtest::MenuMesa::Rgb kMenu{20, 20, 60};
constexpr hudtest::MenuMesa::Rgb kOpen{90, 90, 90};
constexpr hudtest::MenuMesa::Rgb kDone{0, 200, 0};

// A leaf whose description is its checklist label and which ticks the label of the one before.
gd::ObjectiveNode Step(int description, int completes, int sound = -1)
{
    gd::ObjectiveNode n;
    n.completionType = 1;
    n.targetName = "nowhere";
    n.descriptionTextId = description;
    n.missionObjectiveId = completes;
    n.soundId = sound;
    return n;
}

class HudObjectivesTest : public CharacterWorld {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hudtest::LoadStrings(strings, {"", "Reach the gate", "Disarm the bomb", "Escape"}));
        menutest::Screen menu{"menu_IGM", {kMenu[0], kMenu[1], kMenu[2], 255}};
        for (int n = 1; n <= 3; ++n) {
            menutest::Screen::Widget label{"labels" + std::to_string(n), "Obj", {"incomplete", "complete"}};
            label.frameColours = {{90, 90, 90, 255}, {0, 200, 0, 255}};
            label.x0 = 100;
            label.x1 = 300;
            label.y0 = 80 * n;
            label.y1 = 80 * n + 60;
            label.field = "lblObjective";
            menu.widgets.push_back(label);
        }
        env.paths[kMissionMovie] = dir.Write("igm.swf", menutest::Text(menutest::ScreensMovie({menu})));

        gd::ObjectiveNode list;
        list.kind = 1;
        list.subObjectives = {Step(1, 0, 77), Step(2, 1), Step(3, 2)};
        std::string const bytes = gd::ObjectivesFile(list);
        LevelDataReader in(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<int>(bytes.size()));
        ASSERT_TRUE(objectives.LoadObjectives(in, "mission"));
        SoundManager::s_instance = &sounds;
    }
    void TearDown() override
    {
        SoundManager::s_instance = nullptr;
        hud.SetMenuManager(nullptr);
        manager.reset();
    }
    void Load()
    {
        manager = std::make_unique<MenuManager>(&env);
        hud.SetMenuManager(manager.get());
        hud.QuickLoadBeforeWorld(false);
        manager->Update(42);
        hud.SetObjectiveEngine(&objectives);
        hud.SetMissionObjectives({1, 2, 3});
    }
    // The in-game menu opened over the game.
    void OpenMenu()
    {
        MenuBase* igm = manager->GetMenuByName("menu_IGM", MenuManager::kAllMovies);
        ASSERT_NE(igm, nullptr);
        manager->PopAllMenu(MenuManager::kAllMovies);
        manager->PushMenu(igm, MenuManager::kAllMovies);
        for (int i = 0; i < 4; ++i)
            manager->Update(42);
    }
    // The label's colour on the window (the 960 x 640 stage letterboxed into 1024 x 600).
    hudtest::MenuMesa::Rgb Label(hudtest::MenuMesa& mesa, int n)
    {
        double const scale = 600.0 / 640.0;
        int const x = static_cast<int>(62 + 200 * scale);
        int const y = static_cast<int>((80 * n + 30) * scale);
        return mesa.At(*manager, x, y);
    }
    vecta::CharacterHandle Clip(std::string const& path)
    {
        vecta::RuzoDA* movie = manager->GetRoot(kMissionMovie);
        return movie->find(("menu_IGM." + path).c_str(), movie->getRootHandle());
    }

    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> manager;
    StringMgr strings;
    hudtest::RecordedSounds sounds;
    ObjectiveEngine objectives{world};
    Hud hud{hudtest::ReferenceScreen()};
};

} // namespace

TEST_F(HudObjectivesTest, TheChecklistGrowsAndTicksAsTheMissionGoesOnOnMesa)
{
    hudtest::MenuMesa mesa;
    if (!mesa.Start(env))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    Load();
    OpenMenu();
    auto near = hudtest::MenuMesa::Near;
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(near(Label(mesa, n), kMenu)) << "label " << n << " waits for its objective";
    EXPECT_NE(std::string(Clip("labels2.lblObjective").getText().c_str()).find("Disarm the bomb"), std::string::npos);

    hud.SwitchObjective(objectives.GetObjective(0));
    EXPECT_TRUE(near(Label(mesa, 1), kOpen));
    EXPECT_TRUE(near(Label(mesa, 2), kMenu));
    hud.SwitchObjective(objectives.GetObjective(1));
    EXPECT_TRUE(near(Label(mesa, 1), kDone)) << "the gate is reached";
    EXPECT_TRUE(near(Label(mesa, 2), kOpen));
    EXPECT_TRUE(near(Label(mesa, 3), kMenu));
    EXPECT_EQ(hud.GetCurrentObjective(), objectives.GetObjective(1));

    // Back at the checkpoint of the first objective: the list is rebuilt for it alone.
    hud.InitMissionObjectiveDisplay(1);
    EXPECT_TRUE(near(Label(mesa, 1), kOpen));
    EXPECT_TRUE(near(Label(mesa, 2), kMenu));
    hud.InitMissionObjectiveDisplay(3);
    EXPECT_TRUE(near(Label(mesa, 1), kDone));
    EXPECT_TRUE(near(Label(mesa, 2), kDone));
    EXPECT_TRUE(near(Label(mesa, 3), kOpen));

    hud.ClearMissionObjectiveDisplay();
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(near(Label(mesa, n), kMenu)) << n;
}

TEST_F(HudObjectivesTest, ANewObjectivePlaysItsSoundAndAListLongerThanTheMenuIsCut)
{
    Load();
    hud.SwitchObjective(objectives.GetObjective(0));
    hud.SwitchObjective(objectives.GetObjective(1));
    EXPECT_EQ(sounds.played, std::vector<int>{77}) << "only the objective with a sound";

    // Five ids, three labels: the labels the menu lacks are skipped, also as the last match.
    hud.SetMissionObjectives({3, 2, 1, 3, 1});
    EXPECT_FALSE(Clip("labels2").isVisible());
    hud.SwitchObjective(objectives.GetObjective(1));
    EXPECT_TRUE(Clip("labels2").isVisible());
    EXPECT_EQ(Clip("labels3.Obj").getCurrentFrame(), 0) << "its tick belongs to the fifth label";
    hud.SwitchObjective(objectives.GetObjective(2));
    EXPECT_FALSE(Clip("labels1").isVisible()) << "the last label with its description is the fourth";
    EXPECT_EQ(Clip("labels2.Obj").getCurrentFrame(), 1) << "ticked";

    // Without the in-game movie the ids are still kept.
    Hud bare{hudtest::ReferenceScreen()};
    bare.SetMissionObjectives({4, 5});
    EXPECT_EQ(bare.GetChecklist().GetIds(), (std::vector<int>{4, 5}));
    bare.InitMissionObjectiveDisplay(2);
    bare.ClearMissionObjectiveDisplay();
}
