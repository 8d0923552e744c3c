// The sample's online screens in the menus, on Mesa: "Online" fills the login's fields from the
// remembered login, a field opens the text-entry screen whose typed text goes back into it (a
// password only ever drawn as stars), "Log in" hands the fields to the game and remembers the
// login, and the game's report of the login done leads to the profile. "Remember me" shows the
// game's choice, a login not to be remembered loses its password as the login opens, and a tap
// turns the choice over for the game.
#include "MenuMesaFixture.h"

#include "Menus/MenuBase.h"
#include "Menus/MenuKeyboard.h"
#include "Menus/MenuTextKeyboard.h"

#include "vntools/SampleMenus.h"
#include "vntools/SampleOnline.h"

#include "vecta/script/object/ASMethodMap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace onlinemenustest {
namespace {

using namespace menutest;
namespace sample = vntools::sample;

constexpr float kStageScale = 600.0f / 640.0f;
constexpr float kStageLeft = (1024.0f - 960.0f * kStageScale) / 2.0f;

class SampleOnlineMenusMesa : public MenuMesaFixture {
public:
    void SetUp() override
    {
        MenuMesaFixture::SetUp();
        if (IsSkipped())
            return;
        screens = sample::MultiplayerMenuScreens();
        env.paths[sample::kMultiplayerMovieId] = dir.Write("multiplayer.swf", sample::MenuMovie(screens));
        ASSERT_EQ(manager->LoadSWF(sample::kMultiplayerMovieId, true, true, true), sample::kMultiplayerMovieId);
        // The front end's text-entry screen, as it makes it.
        auto* keyboard = new MenuKeyboard;
        manager->RegisterMenu(keyboard, MenuManager::kAllMovies);
        ASSERT_TRUE(keyboard->IsRegistered());
        Frames(2);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            manager->Update(33);
            Frame();
        }
    }
    void TapAt(int const (&r)[4])
    {
        float const x = kStageLeft + static_cast<float>(r[0] + r[2]) / 2.0f * kStageScale;
        float const y = static_cast<float>(r[1] + r[3]) / 2.0f * kStageScale;
        Touch(x, y, true);
        Touch(x, y, false);
        env.touches.clear();
        Frames(4);
    }
    std::string Top() const
    {
        MenuBase* top = manager->GetMenuStackTop(-1);
        return top ? top->getName().c_str() : "";
    }
    vecta::CharacterHandle Find(char const* path) const
    {
        return manager->GetRoot(-1)->find(path, vecta::CharacterHandle());
    }
    std::string Text(char const* path) const { return Find(path).getText().c_str(); }
    // Remember me's state as the login's movie holds it.
    std::string Remember() const
    {
        vecta::ASValue const v = Find("btn_rememberme").getMember("_isChecked");
        return v.isString() ? v.toCStr() : "(not a string)";
    }
    // Keys typed on the text-entry screen, then Enter.
    void Type(std::string const& keys)
    {
        for (char c : keys)
            env.GetKeyboard().OnKey(c);
        Frames(2);
    }
    void Enter()
    {
        env.GetKeyboard().OnKey(MenuTextKeyboard::kKeyEnter);
        Frames(4);
    }

    std::vector<sample::MenuScreen> screens;
};

TEST_F(SampleOnlineMenusMesa, TheLoginsFieldsAreTypedHandedToTheGameAndLeadToTheProfile)
{
    env.userName = "kim";
    env.password = "kimpw";
    env.remember = true;
    manager->PushMenu(manager->GetMenuByName("menu_multiplayerstart", -2), -1);
    Frames(4);
    TapAt(sample::kOnlineButton);
    ASSERT_EQ(Top(), "menu_multiplayeronlinelogin");
    // The remembered login, the password hidden and shown as stars, Remember me on.
    EXPECT_EQ(Remember(), "true");
    EXPECT_EQ(Text("lbl_VNLLoginName"), "kim");
    EXPECT_EQ(Text("lbl_HiddenOnlinePassword"), "kimpw");
    EXPECT_FALSE(Find("lbl_HiddenOnlinePassword").isVisible());
    EXPECT_EQ(Text("lbl_passwordStars"), "*****");

    // The name's field: the entry starts from its text and writes the result back.
    TapAt(sample::kLoginNameField);
    ASSERT_EQ(Top(), "keyboard");
    EXPECT_TRUE(env.GetKeyboard().IsEditing());
    // A plain keyboard, its typed text asked for in the box under the screen's line.
    MenuTextKeyboard const& keyboard = env.GetKeyboard();
    EXPECT_EQ(keyboard.m_type, MenuTextKeyboard::kPlain);
    EXPECT_EQ(std::vector<int>({keyboard.m_x, keyboard.m_y, keyboard.m_x + keyboard.m_width, keyboard.m_y + keyboard.m_height}),
              std::vector<int>(std::begin(sample::kKeyboardTextBox), std::end(sample::kKeyboardTextBox)));
    Type("ey");
    EXPECT_EQ(Text("lbl_typed"), "kimey");
    Enter();
    ASSERT_EQ(Top(), "menu_multiplayeronlinelogin");
    EXPECT_NE(Text("lbl_VNLLoginName").find("kimey"), std::string::npos) << Text("lbl_VNLLoginName");

    // The password's: typed, it shows as stars only, on the entry screen and in the login.
    TapAt(sample::kLoginPasswordField);
    ASSERT_EQ(Top(), "keyboard");
    EXPECT_EQ(env.GetKeyboard().m_type, MenuTextKeyboard::kPassword);
    Type("x9");
    EXPECT_EQ(Text("lbl_typed"), "*******");
    EXPECT_FALSE(Find("VN_TextoCampo").isVisible());
    Enter();
    ASSERT_EQ(Top(), "menu_multiplayeronlinelogin");
    EXPECT_EQ(Text("lbl_passwordStars"), "*******");

    // Log in: the fields go to the game, which is asked to remember the login.
    TapAt(sample::kLoginButton);
    ASSERT_EQ(env.logins.size(), 1u);
    EXPECT_EQ(env.logins[0], "kimey:kimpwx9");
    EXPECT_TRUE(env.remember);
    EXPECT_EQ(Top(), "menu_multiplayeronlinelogin") << "the profile waits for the login";

    // The game reports the login done: the profile, and the report is taken.
    manager->GetMenuByName("menu_multiplayeronlinelogin", -2)->SetIntVarInCurrMenu("connectionStatus", 1);
    Frames(4);
    EXPECT_EQ(Top(), "menu_multiplayerUserProfile");
    vecta::ASValue const status = Find("menu_multiplayeronlinelogin").getMember("connectionStatus");
    EXPECT_EQ(status.toNumber(), 0.0);
}

// A name kept without its password's being remembered (the game's choice off): the login opens
// with the name, no password in the game or its field, and Remember me off; its taps turn the
// game's choice on and off, and the login hands the choice shown to the game.
TEST_F(SampleOnlineMenusMesa, RememberMeShowsTheGamesChoiceWhichItsTapTurnsOver)
{
    env.userName = "kim";
    env.password = "kimpw";
    env.remember = false;
    manager->PushMenu(manager->GetMenuByName("menu_multiplayerstart", -2), -1);
    Frames(4);
    TapAt(sample::kOnlineButton);
    ASSERT_EQ(Top(), "menu_multiplayeronlinelogin");
    EXPECT_EQ(Remember(), "false");
    EXPECT_EQ(Text("lbl_VNLLoginName"), "kim");
    EXPECT_EQ(env.password, "") << "a password not to be remembered is kept";
    EXPECT_EQ(Text("lbl_HiddenOnlinePassword"), "");
    EXPECT_EQ(Text("lbl_passwordStars"), "");
    for (bool const on : {true, false, true}) {
        TapAt(sample::kRememberMeButton);
        EXPECT_EQ(env.remember, on);
        EXPECT_EQ(Remember(), on ? "true" : "false");
        EXPECT_EQ(Top(), "menu_multiplayeronlinelogin");
    }
    // Turned off behind the movie's back: the login hands over the choice it shows.
    env.remember = false;
    TapAt(sample::kLoginButton);
    EXPECT_TRUE(env.remember);
}

// How often the rooms screen has asked the game for the lobby's page.
int gRoomListCalls = 0;
void CountRoomList(vecta::FunctionCall const&)
{
    ++gRoomListCalls;
}

// The rooms screen asks for the page as it shows, then each second of the clock however few
// frames were drawn in it (a loaded machine draws a few a second), and not every frame.
TEST_F(SampleOnlineMenusMesa, TheRoomsScreenAsksForTheLobbysPageEachSecondOfTheClock)
{
    vecta::registerNativeFunction("NativeGetRoomList", CountRoomList);
    gRoomListCalls = 0;
    auto const pushed = std::chrono::steady_clock::now();
    // At most one ask for each whole second since the first (a slow frame may take long).
    auto const mostCalls = [&] {
        auto const since = std::chrono::steady_clock::now() - pushed;
        return 1 + static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() / 1000);
    };
    manager->PushMenu(manager->GetMenuByName(sample::kRoomsScreen, -2), -1);
    Frames(2);
    ASSERT_EQ(Top(), sample::kRoomsScreen);
    EXPECT_GE(gRoomListCalls, 1) << "not asked as it showed";
    EXPECT_LE(gRoomListCalls, mostCalls()) << "asked again within a second";
    // Slow frames: four over 1.6 s and more.
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Frames(1);
    }
    EXPECT_GE(gRoomListCalls, 2) << "the page was not asked for again a second later";
    EXPECT_LE(gRoomListCalls, mostCalls()) << "asked again within a second";
}

} // namespace
} // namespace onlinemenustest
