/*
 * Builds state machine files in a temporary game data folder, loads them by file id through the
 * automaton, and checks which record each state type gets. One sound file must load and enter its
 * first state; a file with an unknown type and a truncated one must make the load fail.
 */
#include "StateMachine/StateAutomat.h"
#include "App/Structs.h"
#include "App/iZul.h"

#include "gameplay/data/GameDataFolder.h"
#include "vntools/StateMachineFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace gd = vntools::gamedata;
namespace sm = gd::sm;

TEST(ApplicationStateRecords, EachTypeReadsItsRecordAndAnUnknownTypeRefusesTheMachine)
{
    gametest::GameDataFolder folder;
    gd::MachineState menu{3, -1, "menu", {{sm::Literal(1), 1}}, {4021, 4022}};
    std::vector<gd::MachineState> states = {menu};
    for (int type : {1, 2, 4, 5, 6, 7, 8})
        states.push_back({type, -1, "state", {{-1, 0}}, {}});
    std::string const good = gd::StateMachineFile(states);
    // Added after the good file is built, so the unknown type 9 follows eight valid states and
    // must still refuse the whole machine.
    states.push_back({9, -1, "", {}, {}});
    std::string const unknown = gd::StateMachineFile(states);
    // Cuts the good file two bytes short of the length of a file holding the menu alone.
    std::string const menuShort = good.substr(0, gd::StateMachineFile({menu}).size() - 2);
    ASSERT_TRUE(folder.WriteGameData({{{"data/sm/app.sm", "app_sm"}, good},
                                      {{"data/sm/unknown.sm", "unknown_sm"}, unknown},
                                      {{"data/sm/short.sm", "short_sm"}, menuShort}}));
    ASSERT_TRUE(FileManager::Init());
    iZul game;

    StateAutomat machine(game, nullptr);
    ASSERT_TRUE(machine.Load(FileManager::s_mgr->_GetId("app_sm")));
    auto const* flash = dynamic_cast<Structs::FlashMenu const*>(machine.GetState(0)->m_record);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->mainMenuMovieId, 4021);
    EXPECT_EQ(flash->multiplayerMovieId, 4022);
    EXPECT_EQ(flash->transitionCount, 1);
    // States keep file order with the menu first, so index 6 is type 7, not type 6.
    EXPECT_NE(dynamic_cast<Structs::BriefingState const*>(machine.GetState(6)->m_record), nullptr);
    int const types[] = {3, 1, 2, 4, 5, 6, 7, 8};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(machine.GetState(i)->m_record->type, types[i]) << i;
    machine.Enter();
    EXPECT_EQ(machine.GetCurrentStateType(), 3);

    for (char const* refused : {"unknown_sm", "short_sm"}) {
        StateAutomat other(game, nullptr);
        EXPECT_FALSE(other.Load(FileManager::s_mgr->_GetId(refused))) << refused;
    }
}

} // namespace
