// The match's message overlay of the in-game movie ("MultiMessages"): hidden until the first
// message, which brings it up on screen (read back from Mesa) with the line written through the
// movie's own method; a line the movie frees lets the next message of its queue follow; each
// shown message plays its sound and sound event; a new host and the perk privilege are
// announced; an objective announced
// while a menu is up waits for the stack to empty and then plays the game-mode clip.
#include "HudMesaSupport.h"
#include "HudTestSupport.h"

#include "gameplay/menus/MenuTestSupport.h"
#include "Hud/Overlays/MenuMultiMessage.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuManager.h"
#include "Sound/SoundManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMatchMovie = 11220;

// this.<member> = <parameter> for each pair.
void Store(swfwriter::As2Assembler& a, std::vector<std::pair<std::string, std::string>> const& members)
{
    for (auto const& [member, parameter] : members)
        a.pushString("this").op(0x1C).pushString(member).pushString(parameter).op(0x1C).op(0x4F);
}

struct Sounds : SoundManager {
    std::vector<int> played, events;
    int PlayEx(int id, vector3d const*, bool, float, float, int, bool, void*, int, float, float) override
    {
        played.push_back(id);
        return 1;
    }
    bool PlayCustomEvent(int id, vector3d const*, bool) override
    {
        events.push_back(id);
        return true;
    }
};

class HudMessageOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menutest::Screen messages{"MultiMessages", {0, 90, 200, 255}};
        messages.widgets = {{"ShowGameMode", "mark", {}}};
        swfwriter::As2Assembler a;
        a.defineFunction("showKilledLabel", {"k", "i", "v"});
        Store(a, {{"killer", "k"}, {"icon", "i"}, {"victim", "v"}});
        a.endFunction();
        a.defineFunction("rewardsEventMsg", {"t", "i", "a", "b", "c"});
        Store(a, {{"rewardType", "t"}, {"reward", "a"}});
        a.endFunction();
        a.defineFunction("showNewHostEventMsg", {"n"});
        Store(a, {{"host", "n"}});
        a.endFunction();
        a.defineFunction("showPerkPrevilege", {"p"});
        Store(a, {{"perk", "p"}});
        a.endFunction();
        a.defineFunction("StartGameObjective", {"s"});
        Store(a, {{"objective", "s"}});
        a.endFunction();
        messages.script = a.finish();
        env.paths[kMatchMovie] =
            dir.Write("mp.swf", menutest::Text(menutest::ScreensMovie({{"menu_IGM", {40, 40, 40, 255}}, messages})));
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
        hud.QuickLoadBeforeWorld(true);
        manager->Update(42);
    }
    std::string Member(char const* name)
    {
        vecta::String buffer;
        return ClipMember::Get(hud.GetMultiMessage()->getCharacter(), name).toString(buffer).c_str();
    }

    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> manager;
    Sounds sounds;
    Hud hud{hudtest::ReferenceScreen()};
};

} // namespace

TEST_F(HudMessageOverlayTest, TheFirstMessageBringsTheOverlayOnScreenOnMesa)
{
    hudtest::MenuMesa mesa;
    if (!mesa.Start(env))
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    Load();
    MenuMultiMessage* overlay = hud.GetMultiMessage();
    ASSERT_NE(overlay, nullptr);
    manager->PopAllMenu(kMatchMovie);
    auto centre = [&] { return mesa.At(*manager, hudtest::MenuMesa::kW / 2, hudtest::MenuMesa::kH / 2); };
    auto near = hudtest::MenuMesa::Near;
    hud.Update(33);
    EXPECT_TRUE(near(centre(), {0, 0, 0})) << "no message yet, no overlay";

    InGameMessage kill = InGameMessage::Kill("Viper", "#FF0000", "Ghost", "#00FF00", 26, 0);
    kill.sound = 640;
    kill.customEvent = 6185;
    hud.GetMessages().AddMessage(kill, 0, false);
    hud.Update(33);
    EXPECT_TRUE(near(centre(), {0, 90, 200})) << "the overlay is up";
    EXPECT_EQ(Member("killer"), "<font color='#FF0000'>Viper</font>");
    EXPECT_EQ(Member("icon"), "26");
    EXPECT_EQ(Member("victim"), "<font color='#00FF00'>Ghost</font>");
    EXPECT_EQ(sounds.played, std::vector<int>{640});
    EXPECT_EQ(sounds.events, std::vector<int>{6185});
}

TEST_F(HudMessageOverlayTest, ALineTheMovieFreesLetsTheNextMessageFollow)
{
    Load();
    ASSERT_NE(hud.GetMultiMessage(), nullptr);
    InGameMessage first, second;
    first.type = second.type = InGameMessage::kExperience;
    first.parts[0] = "+50";
    second.parts[0] = "+100";
    hud.GetMessages().AddMessage(first, 2, false);
    hud.GetMessages().AddMessage(second, 2, false);
    hud.Update(33);
    EXPECT_EQ(Member("reward"), "+50");
    hud.Update(33);
    EXPECT_EQ(Member("reward"), "+50") << "the line is still in use";
    // The movie's natives: the line is free and the queue ready.
    hud.SetIGMMessageAvailable(2);
    hud.SetIGMMessageReady(2);
    hud.Update(33);
    EXPECT_EQ(Member("reward"), "+100");
    EXPECT_EQ(Member("rewardType"), "0");
    EXPECT_TRUE(sounds.played.empty()) << "messages without sounds play none";
    // Out-of-range queues from the movie change nothing.
    hud.SetIGMMessageAvailable(7);
    hud.SetIGMMessageReady(-1);
}

TEST_F(HudMessageOverlayTest, ANewHostAndTheMatchObjectiveAreAnnounced)
{
    Load();
    MenuMultiMessage* overlay = hud.GetMultiMessage();
    ASSERT_NE(overlay, nullptr);
    hud.ShowMPHostChanged("Viper hosts");
    EXPECT_EQ(Member("host"), "Viper hosts");
    hud.SetPerkPrivilegeIconVisible(true);
    EXPECT_EQ(Member("perk"), "true");
    hud.SetPerkPrivilegeIconVisible(false);
    EXPECT_EQ(Member("perk"), "false");
    EXPECT_TRUE(overlay->IsVisible());

    // With the in-game menu up, the objective waits; the game-mode clip plays once it goes.
    vecta::CharacterHandle mode = manager->GetRoot(kMatchMovie)->find("ShowGameMode", overlay->getCharacter());
    ASSERT_TRUE(mode.isValid());
    mode.setVisible(false);
    manager->SetTopMenu(kMatchMovie);
    manager->PushMenu(manager->GetMenuByName("menu_IGM", kMatchMovie), kMatchMovie);
    overlay->ShowMPStartGameObjective("Capture the flag", *manager);
    EXPECT_TRUE(overlay->IsGameModePending());
    EXPECT_EQ(Member("objective"), "undefined");
    hud.Update(33);
    EXPECT_FALSE(mode.isVisible());
    manager->PopAllMenu(kMatchMovie);
    hud.Update(33);
    EXPECT_FALSE(overlay->IsGameModePending());
    EXPECT_TRUE(mode.isVisible());
    // With no menu up it is shown at once.
    overlay->ShowMPStartGameObjective("Hold the hill", *manager);
    EXPECT_EQ(Member("objective"), "Hold the hill");
    // Clearing the match's messages forgets a waiting objective.
    manager->PushMenu(manager->GetMenuByName("menu_IGM", kMatchMovie), kMatchMovie);
    overlay->ShowMPStartGameObjective("Later", *manager);
    hud.ClearMessages();
    EXPECT_FALSE(overlay->IsGameModePending());
}
