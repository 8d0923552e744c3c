// The front end's menus over generated main and multiplayer movies: the first screens by how
// the player arrives, movie switches at the next update, language flags, the screen ratio, the
// Wi-Fi watch, the error box, and placeholder replacement in texts.
#include "MenuTestSupport.h"

#include "Menus/ClipMember.h"
#include "Menus/FrontEndMenus.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuErrorBox.h"
#include "Menus/MenuManager.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/text/EditTextCharacter.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphTextureCache.h"
#include "vntools/GameData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace menutest;
namespace gd = vntools::gamedata;

namespace {

// Keys into env.paths, and the ids that FrontEndMenus loads its two movies under. They must
// differ, because the tests ask GetMenuInfo(id) which of the two movies is loaded.
constexpr int kMain = 60;
constexpr int kMulti = 61;

// Makes one plain red screen per name and keeps the order of the names. SetUp relies on that order
// when it picks a screen by its index.
std::vector<Screen> Screens(std::vector<char const*> names)
{
    std::vector<Screen> out;
    for (char const* n : names)
        out.emplace_back(n, swfwriter::RGBA{255, 0, 0, 255});
    return out;
}

// Runs a FrontEndMenus on a real MenuManager, with a fake environment in place of the device. The
// tests set fields of env, drive front, then read the result from the manager's stack or from what
// env recorded.
class FrontEndMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<GameSettings>(dir.Path() + "/");
        // env keeps a bare pointer; the fixture's unique_ptr owns the settings, so they have to
        // outlive what reads them through env.
        env.settings = settings.get();
        env.strings = &strings;
        std::vector<Screen> main = Screens({"menu_Background", "menu_Logo", "menu_languageInit", "menu_StartMenu",
                                            "menu_credit", "SOUNDS", "keyboard"});
        // Index 3 is menu_StartMenu in the list above; inserting a name before it would put the
        // fields on another screen. Both texts hold a placeholder, so the replacement test can
        // show that one changes and the other does not.
        main[3].fields = {{"greeting", "Hello %s, %d"}, {"plain", "Keep %s"}};
        env.paths[kMain] = dir.Write("main.swf", Text(ScreensMovie(main)));
        env.paths[kMulti] = dir.Write(
            "multi.swf", Text(ScreensMovie(Screens({"menu_multiBg", "menu_multiplayerstart", "menu_multiplayeronlinelogin",
                                                    "menu_multiplayerlocal", "menu_multiplayerJoin",
                                                    "menu_multiplayererrormessagebox", "keyboard"}))));
        manager = std::make_unique<MenuManager>(&env);
        // The menus are given only the two movie ids, not the manager. The manager is therefore
        // built first, and TearDown takes the two down in the opposite order.
        front = std::make_unique<FrontEndMenus>(kMain, kMulti);
    }
    void TearDown() override
    {
        front.reset();
        manager.reset();
        settings.reset();
        // This is a global, not fixture state. The Korean test sets it, and a test that stops
        // early would otherwise leave text effects off for the tests that follow.
        vecta::g_disableEffectsOnText = false;
    }
    // Loads a one-entry string table for the language and then makes it the current setting. A
    // failed ASSERT_TRUE leaves only this helper, before m_language is changed, and the calling
    // test goes on. Menus that are already shown learn of the change through OnLanguageChanged,
    // which this does not call.
    void Language(TypeLanguage language)
    {
        std::string bytes = gd::StringTables({{"Menu", {{"A", "a"}}}});
        BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
        DataStream in(buffer, DataStream::kLittleEndian);
        ASSERT_TRUE(strings.LoadTables(language, in));
        settings->m_language = language;
    }
    // Name of the menu on top, or an empty string when the stack is empty, so that a failed
    // comparison prints a name instead of dereferencing null.
    std::string Top() const
    {
        MenuBase* top = manager->GetMenuStackTop(-1);
        return top ? top->getName().c_str() : "";
    }
    // There is no null check on the root, so a movie has to be loaded before this is called.
    int StackSize() const { return manager->GetRoot(-1)->getStackSize(); }
    bool Variable(char const* name) const { return manager->GetGlobalVariable(name, -1).toBool(); }

    vntest::TempDir dir;
    FakeEnvironment env;
    StringMgr strings;
    std::unique_ptr<GameSettings> settings;
    std::unique_ptr<MenuManager> manager;
    std::unique_ptr<FrontEndMenus> front;
};

TEST_F(FrontEndMenusTest, TheFirstStartShowsTheLogoAndTheLanguageChoice)
{
    // The first FocusGain of a FrontEndMenus loads the main movie and stacks two menus, with the
    // language choice on top. A later one on the same object goes to the start menu instead, as
    // the second half shows.
    front->FocusGain();
    EXPECT_TRUE(front->HasFocus());
    EXPECT_NE(manager->GetMenuInfo(kMain), nullptr);
    EXPECT_EQ(StackSize(), 2);
    EXPECT_EQ(Top(), "menu_languageInit");
    EXPECT_FALSE(Variable("isStandardRatio")); // 1024 x 600
    EXPECT_NE(manager->GetMenuByName("SOUNDS", -2), nullptr);
    EXPECT_NE(manager->GetMenuByName("keyboard", -2), nullptr);
    EXPECT_FALSE(front->HavePopped());
    // Losing the focus unloads the movie and marks the menus as popped; the same object can take
    // the focus again afterwards.
    front->FocusLost();
    EXPECT_EQ(manager->GetMenuInfo(kMain), nullptr);
    EXPECT_TRUE(front->HavePopped());

    // Back from a game: the start menu over the background.
    env.viewportWidth = 1024;
    env.viewportHeight = 768;
    // The ratio flag is worked out again at this focus: 1024 / 768 is 1.33, where the earlier 1024
    // / 600 was 1.71.
    front->FocusGain();
    EXPECT_EQ(StackSize(), 1);
    EXPECT_EQ(Top(), "menu_StartMenu");
    // The stack holds just the start menu, so the background is visible without being a stack
    // entry.
    EXPECT_TRUE(manager->GetMenuByName("menu_Background", -2)->IsVisible());
    EXPECT_TRUE(Variable("isStandardRatio"));
}

TEST_F(FrontEndMenusTest, BackFromAMatchTheStacksLeadToWhereThePlayerWas)
{
    // The return mode picks the screens that FocusGain stacks. Mode 3 ends one screen deeper than
    // mode 2, which stops at menu_multiplayerlocal with three entries.
    env.returnMode = 3;
    front->FocusGain();
    EXPECT_NE(manager->GetMenuInfo(kMulti), nullptr);
    EXPECT_EQ(manager->GetMenuInfo(kMain), nullptr);
    EXPECT_EQ(StackSize(), 4);
    EXPECT_EQ(Top(), "menu_multiplayerJoin");
    EXPECT_TRUE(manager->IsMenuInStack(manager->GetMenuByName("menu_multiplayerlocal", -2), -1));
    // Mode 3 is used up by the focus itself, unlike mode 1 below, which stays set until the login
    // command resets it.
    EXPECT_EQ(env.returnMode, 0);
    EXPECT_STREQ(manager->GetGlobalVariable("_typeConnection", -1).toCStr(), "local");
    // The arrival screens are chosen in FocusGain, so the focus has to be lost and gained again
    // for the next mode to count.
    front->FocusLost();

    env.returnMode = 1;
    front->FocusGain();
    EXPECT_EQ(StackSize(), 3);
    EXPECT_EQ(Top(), "menu_multiplayeronlinelogin");
    EXPECT_EQ(env.returnMode, 1); // the movie reads it
}

TEST_F(FrontEndMenusTest, AMovieSwitchHappensAtTheNextUpdate)
{
    Language(LANGUAGE_FR);
    front->FocusGain();
    front->GoToMPMenu();
    // GoToMPMenu only notes the request. The main movie must still be loaded here and goes away
    // inside the next Update.
    EXPECT_NE(manager->GetMenuInfo(kMain), nullptr);
    front->Update(16);
    EXPECT_EQ(manager->GetMenuInfo(kMain), nullptr);
    EXPECT_NE(manager->GetMenuInfo(kMulti), nullptr);
    EXPECT_EQ(front->GetShownMovie(), FrontEndMenus::kMultiplayerMovie);
    EXPECT_EQ(Top(), "menu_multiplayerstart");
    // A lower bound, since the test only needs the music to have been started and not how often.
    EXPECT_GE(env.musicStarts, 1);
    front->GoToMainMenu();
    front->Update(16);
    EXPECT_EQ(Top(), "menu_StartMenu"); // not the first focus any more
}

TEST_F(FrontEndMenusTest, OnTheWayToBuyCreditsTheSwitchLandsOnTheOnlineLoginAndAnyOtherSwitchDropsIt)
{
    front->FocusGain();
    // Set by hand here, so the test covers what the switch does with the flag apart from
    // GoToOnlineStore, which sets it itself.
    env.gotoOnlineStore = true;
    front->GoToMPMenu();
    front->Update(16);
    EXPECT_EQ(Top(), "menu_multiplayeronlinelogin");
    EXPECT_EQ(StackSize(), 3) << "the movie's bottom screen, the start screen, the login";
    // The start screen stays in the stack under the login but is hidden, so it does not show
    // through.
    EXPECT_FALSE(manager->GetMenuByName("menu_multiplayerstart", -2)->IsVisible());
    EXPECT_STREQ(manager->GetGlobalVariable("_typeConnection", -1).toCStr(), "online");
    EXPECT_STREQ(manager->GetGlobalVariable("_typeCommunication", -1).toCStr(), "vnlive");
    EXPECT_TRUE(env.gotoOnlineStore) << "the login's completion uses it up";
    // Back to the main menu: the way is dropped.
    front->GoToMainMenu();
    front->Update(16);
    EXPECT_FALSE(env.gotoOnlineStore);
    // The same switch as before now ends on the start screen, which shows that the flag chose the
    // login and not the earlier visit.
    front->GoToMPMenu();
    front->Update(16);
    EXPECT_EQ(Top(), "menu_multiplayerstart");
}

TEST_F(FrontEndMenusTest, TheGyroscopeReferenceIsTakenOncePerFocus)
{
    front->FocusGain();
    // The gyroscope is absent by default in the fake environment, so the update must neither count
    // a reference nor raise the movie's flag.
    front->Update(16);
    EXPECT_EQ(env.gyroReferences, 0) << "no gyroscope, no reference";
    EXPECT_FALSE(Variable("isGyroAvailable"));
    front->FocusLost();

    env.gyroscope = true;
    // Availability is passed to the movie at focus, which is why the variable is already true
    // before the first Update.
    front->FocusGain();
    EXPECT_TRUE(Variable("isGyroAvailable"));
    front->Update(16);
    // The second update finds the reference already taken, so the count stays at 1. Losing and
    // regaining the focus allows one more, which gives 2.
    front->Update(16);
    EXPECT_EQ(env.gyroReferences, 1);
    front->FocusLost();
    front->FocusGain();
    front->Update(16);
    EXPECT_EQ(env.gyroReferences, 2);
}

TEST_F(FrontEndMenusTest, BuyingFundsOnlineLeadsThroughTheOnlineLogin)
{
    // From the main menu: the switch to the multiplayer menus completes the way.
    front->FocusGain();
    // From the main movie this sets the flag and asks for the switch. Nothing is shown until the
    // Update below has loaded the multiplayer movie.
    front->GoToOnlineStore();
    EXPECT_TRUE(env.gotoOnlineStore);
    front->Update(16);
    EXPECT_EQ(front->GetShownMovie(), FrontEndMenus::kMultiplayerMovie);
    EXPECT_EQ(Top(), "menu_multiplayeronlinelogin");
    EXPECT_EQ(StackSize(), 3);
    EXPECT_STREQ(manager->GetGlobalVariable("_typeConnection", -1).toCStr(), "online");
    EXPECT_STREQ(manager->GetGlobalVariable("_typeCommunication", -1).toCStr(), "vnlive");
    EXPECT_FALSE(manager->GetMenuByName("menu_multiplayerstart", -2)->IsVisible());
    EXPECT_TRUE(env.gotoOnlineStore) << "the login's completion clears it";

    // Switching elsewhere clears it.
    front->GoToMainMenu();
    front->Update(16);
    EXPECT_FALSE(env.gotoOnlineStore);

    // Already in the multiplayer menus, deeper in: back to the start screen, then the login.
    front->GoToMPMenu();
    front->Update(16);
    // Two pushes over the start screen make a stack of three, so there is something to unwind.
    manager->PushMenu(manager->GetMenuByName("menu_multiplayerlocal", -2), -2);
    manager->PushMenu(manager->GetMenuByName("menu_multiplayerJoin", -2), -2);
    EXPECT_EQ(StackSize(), 3);
    // No Update follows: within the multiplayer movie the stack is rebuilt during the call itself.
    front->GoToOnlineStore();
    EXPECT_EQ(Top(), "menu_multiplayeronlinelogin");
    // The depth is three before and after, so this alone would not show the unwinding. The check
    // that menu_multiplayerJoin has left the stack does.
    EXPECT_EQ(StackSize(), 3);
    EXPECT_FALSE(manager->IsMenuInStack(manager->GetMenuByName("menu_multiplayerJoin", -2), -1));

    // Online already: nothing moves.
    front->GoToMainMenu();
    front->Update(16);
    // The detour through the main menu dropped the flag left by the previous GoToOnlineStore. With
    // it still set, this switch would land on the login and not on the start screen.
    front->GoToMPMenu();
    front->Update(16);
    env.online = true;
    front->GoToOnlineStore();
    EXPECT_EQ(Top(), "menu_multiplayerstart");
    EXPECT_EQ(StackSize(), 1);
}

TEST_F(FrontEndMenusTest, KoreanSwitchesTextEffectsOffAndSetsTheMovieFlag)
{
    // The language is set before the focus, so FocusGain alone has to set both the movie's
    // variable and the global text switch.
    Language(LANGUAGE_KO);
    front->FocusGain();
    EXPECT_TRUE(Variable("isKorean"));
    EXPECT_TRUE(vecta::g_disableEffectsOnText);
    Language(LANGUAGE_FR);
    // Language() only changes the tables and the setting. This call is what carries the change
    // into the loaded movie, and it has to turn text effects on again as well as off.
    front->OnLanguageChanged();
    EXPECT_FALSE(Variable("isKorean"));
    EXPECT_FALSE(vecta::g_disableEffectsOnText);
}

// A new language over the main movie empties the glyph textures for the new texts; over the
// multiplayer movie they stay.
TEST_F(FrontEndMenusTest, ANewLanguageOverTheMainMovieEmptiesTheGlyphTextures)
{
    // Reads the reset counter of the glyph texture, looking up provider and cache anew at each
    // call. All bits set stands for "no cache", so that a missing cache can be told from a real
    // stamp.
    auto stamp = [] {
        vecta::GlyphProvider* glyphs = vecta::getGlyphProvider(vecta::getDefaultContext());
        vecta::TextureCache* cache = glyphs ? glyphs->getTextureCache() : nullptr;
        return cache ? cache->resetStamp : ~std::uint64_t{0};
    };
    Language(LANGUAGE_FR);
    front->FocusGain();
    std::uint64_t const before = stamp();
    // Rules out the "no cache" value. Two missing caches would compare equal, and the check over
    // the multiplayer movie would then pass without testing anything.
    ASSERT_NE(before, ~std::uint64_t{0}) << "the player runs with a glyph texture";
    // The setting is still French, so the notification itself empties the textures; no different
    // language is needed.
    front->OnLanguageChanged();
    EXPECT_NE(stamp(), before) << "emptied over the main movie";

    front->GoToMPMenu();
    front->Update(16);
    ASSERT_EQ(front->GetShownMovie(), FrontEndMenus::kMultiplayerMovie);
    // Taken after the switch, so that whatever loading the second movie did to the textures is not
    // counted against OnLanguageChanged.
    std::uint64_t const multiplayer = stamp();
    front->OnLanguageChanged();
    EXPECT_EQ(stamp(), multiplayer) << "kept over the multiplayer movie";
}

TEST_F(FrontEndMenusTest, WifiLossInTheMultiplayerMenusShowsTheErrorBox)
{
    env.returnMode = 2;
    front->FocusGain();
    EXPECT_EQ(Top(), "menu_multiplayerlocal");
    front->Update(16); // Wi-Fi on: nothing
    EXPECT_EQ(Top(), "menu_multiplayerlocal");
    env.wifi = false;
    // The check runs on a timer fed by the update times: 16 ms more is not enough, while the step
    // of 5000 ms below is.
    front->Update(16); // the timer is not due yet
    EXPECT_EQ(Top(), "menu_multiplayerlocal");
    front->Update(5000);
    EXPECT_EQ(Top(), "menu_multiplayererrormessagebox");
    // Showing the box also asks for a disconnect through this static flag, stops the sounds and
    // clears the stored error code. The flag is served by the following Update.
    EXPECT_TRUE(MenuBase::s_needOnlineDisconnect);
    EXPECT_EQ(env.soundStops, 1);
    EXPECT_EQ(env.errorCodeClears, 1);
    front->Update(16); // the disconnect request is served; the box is on top
    EXPECT_FALSE(MenuBase::s_needOnlineDisconnect);
    front->Update(6000); // the box already on top is not pushed again
    // Three entries from arriving with mode 2 plus one error box. The 6000 ms step makes the timer
    // due again, so a second box would have made it five.
    EXPECT_EQ(StackSize(), 4);
}

TEST_F(FrontEndMenusTest, PlaceholdersAreReplacedInFieldsWithAnID)
{
    env.autoStart = false;
    // The first focus ends on the language choice. Losing and regaining it brings up
    // menu_StartMenu, whose fields are needed here.
    front->FocusGain();
    front->FocusLost();
    front->FocusGain();
    MenuBase* start = manager->GetMenuByName("menu_StartMenu", -2);
    vecta::CharacterHandle greeting = manager->GetRoot(-1)->find("greeting", vecta::CharacterHandle());
    // The ID member is what makes a field take part. "plain" gets none and keeps its %s, although
    // the same token is replaced in "greeting".
    ClipMember::Set(greeting, "ID", vecta::ASValue(1));
    char const* tokens[] = {"%s", "%d"};
    char const* values[] = {"Ann", "7"};
    // Tokens and values pair up by index, and the last argument is the number of pairs: %s becomes
    // Ann and %d becomes 7. The result tells whether something was replaced.
    EXPECT_TRUE(FrontEndMenus::FindAndReplaceText(start, tokens, values, 2));
    EXPECT_STREQ(greeting.getText().c_str(), "Hello Ann, 7");
    EXPECT_STREQ(manager->GetRoot(-1)->find("plain", vecta::CharacterHandle()).getText().c_str(), "Keep %s");
    // "greeting" has no tokens left and "plain" does not take part, so the second run reports no
    // change.
    EXPECT_FALSE(FrontEndMenus::FindAndReplaceText(start, tokens, values, 2));
}

// Pins the message and the follow-up for each listed error code. Several codes share a message:
// 504 and 16398 both give 0x500A8, while -2 and -985 both give 0x500A1.
TEST(MenuErrorBox, CodeTable)
{
    struct Case {
        int code;
        int message;
        MenuErrorBox::FollowUp followUp;
    };
    Case const cases[] = {
        {0, 0x50069, MenuErrorBox::kNone},          {52, 0x500B2, MenuErrorBox::kNone},
        {504, 0x500A8, MenuErrorBox::kClearRoom},   {16398, 0x500A8, MenuErrorBox::kClearRoom},
        {16399, 0x500AC, MenuErrorBox::kClearRoom}, {63, 0x500AD, MenuErrorBox::kClearRoom},
        {-996, 0x500AE, MenuErrorBox::kClearRoom},  {46, 0x500A4, MenuErrorBox::kDisconnect},
        {47, 0x500A3, MenuErrorBox::kDisconnect},   {-997, 0x500A7, MenuErrorBox::kDisconnect},
        {16464, 0x5007F, MenuErrorBox::kDisconnect}, {-9999, 0x500A5, MenuErrorBox::kDisconnect},
        {-2, 0x500A1, MenuErrorBox::kDisconnect},   {-985, 0x500A1, MenuErrorBox::kDisconnect},
    };
    for (Case const& c : cases) {
        MenuErrorBox::Entry const e = MenuErrorBox::Lookup(c.code);
        // The code is streamed into the failure text, because the line number is the same for the
        // whole table.
        EXPECT_EQ(e.messageId, c.message) << c.code;
        EXPECT_EQ(e.followUp, c.followUp) << c.code;
    }
}

} // namespace

namespace {

TEST_F(FrontEndMenusTest, TheLoginCommandChecksTheAccountAndTheService)
{
    env.returnMode = 2;
    front->FocusGain(); // the multiplayer movie, with its error box
    MenuBase* box = manager->GetMenuByName("menu_multiplayererrormessagebox", -2);
    ASSERT_NE(box, nullptr);
    // Sends the command through the movie's root, as the login button's script would, and returns
    // the menu that was on top beforehand so the caller can check that it comes back.
    auto login = [&] {
        MenuBase* top = manager->GetMenuStackTop(-1);
        manager->GetRoot(-1)->notifyFSCommand("MPVNLLogin", "");
        return top;
    };
    struct Case {
        char const* user;
        char const* password;
        MenuEnvironment::LoginStart start;
        bool version;
        bool boxShown;
        int sent;
    };
    // The numbers beside the rows are error codes from the table tested above. A retry is the
    // silent case: no box and no login sent. Only the last row, with account, service and version
    // all in order, sends one.
    Case const cases[] = {
        {"", "pw", MenuEnvironment::kLoginReady, true, true, 0},        // 46
        {"ann", "", MenuEnvironment::kLoginReady, true, true, 0},       // 47
        {"ann", "pw", MenuEnvironment::kLoginUnavailable, true, true, 0}, // -985
        {"ann", "pw", MenuEnvironment::kLoginRetry, true, false, 0},
        {"ann", "pw", MenuEnvironment::kLoginReady, false, true, 0},    // -997
        {"ann", "pw", MenuEnvironment::kLoginReady, true, false, 1},
    };
    for (Case const& c : cases) {
        env.userName = c.user;
        env.password = c.password;
        env.loginStart = c.start;
        env.versionUpToDate = c.version;
        // Cleared for each row, so the size is that row's count and the list after the loop holds
        // only the last row's login.
        env.logins.clear();
        MenuBase* before = login();
        EXPECT_EQ(manager->GetMenuStackTop(-1) == box, c.boxShown) << c.user << "/" << c.password;
        EXPECT_EQ(static_cast<int>(env.logins.size()), c.sent);
        // The box is taken off again so the next row starts from the same screen. The check after
        // it also covers the rows that showed no box.
        if (manager->GetMenuStackTop(-1) == box)
            manager->PopMenu(-1);
        EXPECT_EQ(manager->GetMenuStackTop(-1), before);
    }
    EXPECT_EQ(env.logins, (std::vector<std::string>{"ann:pw"}));
    // Back from an online match the last login's account is used; the mode is then reset.
    env.returnMode = 1;
    // userName and password still hold "ann" and "pw" from the last row, so "bob:pw2" can only
    // come from the pending account.
    env.pendingUser = "bob";
    env.pendingPassword = "pw2";
    env.logins.clear();
    login();
    EXPECT_EQ(env.logins, (std::vector<std::string>{"bob:pw2"}));
    EXPECT_EQ(env.returnMode, 0);
    // Without Wi-Fi the login screen is left.
    manager->PushMenu(manager->GetMenuByName("menu_multiplayeronlinelogin", -2), -1);
    // Measured after the push, so leaving the login screen shows as exactly one entry less.
    int const size = manager->GetRoot(-1)->getStackSize();
    env.wifi = false;
    login();
    EXPECT_EQ(manager->GetRoot(-1)->getStackSize(), size - 1);
}

} // namespace

namespace {

// Drives the multiplayer commands on a small generated movie with a MenuManager alone, without
// FrontEndMenus. The movie has a search screen with ten host slots and a waiting screen; the fake
// environment records the calls to the link and the lobby.
class LocalHostsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<GameSettings>(dir.Path() + "/");
        env.settings = settings.get();
        manager = std::make_unique<MenuManager>(&env);
        Screen search{"menu_multiplayersearch", {0, 0, 0, 255}};
        for (int i = 1; i <= 10; ++i) {
            char name[16];
            // The slot names count from 01 and are padded to two digits. The join and page
            // commands find their slots by these names.
            std::snprintf(name, sizeof name, "btn_server%02d", i);
            search.widgets.push_back({name, "mc_serverInfos", {}});
        }
        std::vector<Screen> screens{search, {"menu_multiplayerwaiting", {0, 255, 0, 255}}};
        env.paths[90] = dir.Write("hosts.swf", Text(ScreensMovie(screens)));
        manager->LoadSWF(90, false, false, false);
        manager->Update(42);
        menu = manager->GetMenuByName("menu_multiplayersearch", -2);
        manager->PushMenu(menu, -1);
        // A static that outlives the manager; without the reset a join in one test would set the
        // starting state of the next.
        MenuBase::s_subMenuState = 0;
    }
    void TearDown() override
    {
        manager.reset();
        settings.reset();
    }
    void Command(char const* command, char const* argument) { manager->GetRoot(90)->notifyFSCommand(command, argument); }
    // Fills the host list with host0, host1 and so on, with default match settings, and keeps the
    // device count equal to its length.
    void Hosts(int count)
    {
        env.hosts.clear();
        for (int i = 0; i < count; ++i)
            env.hosts.emplace_back("host" + std::to_string(i), MultiplayerMatchSettings());
        env.devices = count;
    }
    // "validServer" of the ten slots, and the slots' labels are not there: the names shown.
    std::string Valid() const
    {
        std::string out;
        for (int i = 1; i <= 10; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "btn_server%02d", i);
            vecta::ASValue v = ClipMember::Get(manager->GetRoot(90)->find(name, vecta::CharacterHandle()), "validServer");
            // Only the string "true" counts. A boolean true or a missing slot gives 0, as the
            // movie is handed text here.
            out += v.isString() && std::string(v.toCStr()) == "true" ? "1" : "0";
        }
        return out;
    }

    vntest::TempDir dir;
    FakeEnvironment env;
    std::unique_ptr<GameSettings> settings;
    std::unique_ptr<MenuManager> manager;
    MenuBase* menu = nullptr;
};

TEST_F(LocalHostsTest, JoinMapsTheSlotToTheLinksDevice)
{
    struct Case {
        bool testServer;
        char const* button;
        std::vector<std::string> calls;
    };
    // Buttons count from 1 and devices from 0, so slot 3 is device 2. With the test server on, it
    // takes the first slot and the hosts move down by one: slot 3 is then device 1, and slot 1
    // sets the client address before connecting. A name without a number does nothing.
    std::vector<Case> const cases = {
        {false, "btn_server03", {"move 2", "connect 0"}},
        {true, "btn_server03", {"move 1", "connect 0"}},
        {true, "btn_server01", {"client 127.0.0.1", "move 0", "connect 0"}},
        {false, "btn_serverX", {}},
    };
    for (Case const& c : cases) {
        Hosts(4);
        settings->m_alpha01Server = c.testServer;
        env.linkCalls.clear();
        // A join that succeeds pushes the waiting screen, so each row starts again from the search
        // screen alone.
        manager->PopAllMenu(-1);
        manager->PushMenu(menu, -1);
        Command("MPWFJoin", c.button);
        EXPECT_EQ(env.linkCalls, c.calls) << c.button;
    }
    EXPECT_EQ(manager->GetMenuStackTop(-1), menu); // the last join was refused
    Command("MPWFJoin", "btn_server02");
    EXPECT_STREQ(manager->GetMenuStackTop(-1)->getName().c_str(), "menu_multiplayerwaiting");
    EXPECT_EQ(MenuBase::s_subMenuState, 1);
    // Not joined: the waiting screen fails once.
    env.link = true;
    // The join above left the state at 1; with a link but no connection, the waiting command moves
    // it to 4.
    manager->GetRoot(90)->notifyFSCommand("MPWFClientWaiting", "");
    EXPECT_EQ(MenuBase::s_subMenuState, 4);
}

TEST_F(LocalHostsTest, TheHostSearchIsPacedAndPrunedEveryTwentyBroadcasts)
{
    env.link = true;
    Command("MPWFSearch", "");
    int discovers = 0;
    int prunes = 0;
    // One call per 100 ms frame for 10 s: a broadcast every third call (more than 250 ms).
    for (int frame = 0; frame < 100; ++frame) {
        env.now = 1000 + static_cast<unsigned>(frame) * 100;
        // Emptied for each frame, so a call is counted once in the totals.
        env.linkCalls.clear();
        Command("MPWFFindServer", "");
        for (std::string const& c : env.linkCalls) {
            discovers += c == "discover";
            prunes += c == "prune";
        }
    }
    // A gap of 200 ms is too short and one of 300 ms is enough, so frames 0, 3, 6 up to 99
    // broadcast, which makes 34. The twentieth brings the one prune; the next would need forty.
    EXPECT_EQ(discovers, 34);
    EXPECT_EQ(prunes, 1);
    // After another 1000 ms a broadcast would be due, so the empty list is owed to the connection
    // and not to the pacing.
    env.connected = true;
    env.linkCalls.clear();
    env.now += 1000;
    Command("MPWFFindServer", "");
    EXPECT_TRUE(env.linkCalls.empty());
}

TEST_F(LocalHostsTest, PagesOfTheHostList)
{
    Hosts(3);
    Command("MPWFUpdateCurrentPage", "menu_multiplayersearch");
    EXPECT_EQ(Valid(), "1110000000");
    // The test server first, then hosts 0 to 8; host 9 waits for the next page.
    settings->m_alpha01Server = true;
    Hosts(12);
    Command("MPWFUpdateCurrentPage", "menu_multiplayersearch");
    EXPECT_EQ(Valid(), "1111111111");
    // Page 3 of 25 hosts does not exist: back to the first page.
    settings->m_alpha01Server = false;
    Hosts(25);
    menu->SetPageIndex(3);
    Command("MPWFUpdateCurrentPage", "menu_multiplayersearch");
    // 25 hosts at ten a page fill pages 0 to 2, so index 3 would start at host 30 and is set back
    // to 0.
    EXPECT_EQ(menu->GetPageIndex(), 0);
    menu->SetPageIndex(2);
    Command("MPWFUpdateCurrentPage", "menu_multiplayersearch");
    // Page 2 starts at host 20, which leaves hosts 20 to 24 for the first five slots.
    EXPECT_EQ(Valid(), "1111100000");
    // An empty device slot takes no list slot.
    env.hosts[21].first.clear();
    Command("MPWFUpdateCurrentPage", "menu_multiplayersearch");
    // Host 21 now has no name. Hosts 22 to 24 move up to close the gap, so the four ones stay
    // together at the front.
    EXPECT_EQ(Valid(), "1111000000");
}

} // namespace

namespace {

TEST_F(LocalHostsTest, OnlineRoomsJoinByTheirSlotAndACreationTimesOut)
{
    Command("MPVNLJoin", "btn_room03");
    settings->m_alpha01Server = true;
    Command("MPVNLJoin", "btn_room01");
    Command("MPVNLJoin", "btn_room");
    // Three commands but two joins: btn_room carries no slot number and is ignored. Slots count
    // from 1 and rooms from 0, so 03 joins room 2.
    EXPECT_EQ(env.lobbyCalls, (std::vector<std::string>{"join 2", "join 0"}));
    EXPECT_EQ(env.linkCalls, (std::vector<std::string>{"client 127.0.0.1"}));
    // The test server's address is a setting.
    settings->m_testServerAddress = "127.0.0.2";
    Command("MPVNLJoin", "btn_room01");
    EXPECT_EQ(env.linkCalls.back(), "client 127.0.0.2");
    env.waitingForLobby = true;
    env.lobbyRequestAt = 1000;
    env.now = 26000; // exactly 25 s: not yet
    Command("MPVNLCheckForError", "");
    EXPECT_TRUE(env.onlineErrors.empty());
    // The wait is now over 25 s, yet no second error may be raised while one is on screen. Once
    // that is gone, the same time gives -2.
    env.onlineErrorShowing = true;
    env.now = 26001;
    Command("MPVNLCheckForError", "");
    EXPECT_TRUE(env.onlineErrors.empty());
    env.onlineErrorShowing = false;
    Command("MPVNLCheckForError", "");
    EXPECT_EQ(env.onlineErrors, (std::vector<int>{-2}));
    // Screens the device cannot offer are not pushed.
    Command("MPBluetooth", "");
    EXPECT_EQ(manager->GetMenuStackTop(-1), menu);
    env.wifi = false;
    Command("MPLocalWiFi", "");
    EXPECT_EQ(manager->GetMenuStackTop(-1), menu);
    env.wifi = true;
    Command("MPLocalWiFi", ""); // the movie lacks the screen: a null push is ignored
    EXPECT_EQ(manager->GetMenuStackTop(-1), menu);
}

} // namespace

namespace {

TEST_F(FrontEndMenusTest, MatchAndRoomCommands)
{
    env.returnMode = 1; // the online login over the multiplayer start screen
    front->FocusGain();
    ASSERT_EQ(Top(), "menu_multiplayeronlinelogin");
    auto command = [&](char const* c, char const* a) { manager->GetRoot(-1)->notifyFSCommand(c, a); };
    // Each command ends in one call on the game. Both weapon commands open the same armory, so it
    // is recorded twice.
    for (char const* c : {"MPOpenWeaponsSelector", "MPShowWeaponSelector", "MPEditSettings", "MPCommitSuicide", "MPStopMatch",
                          "MPVNLCancelAutoJoin"})
        command(c, "");
    EXPECT_EQ(env.gameCalls, (std::vector<std::string>{"armory", "armory", "edit settings", "suicide", "stop match",
                                                        "stop auto start"}));
    command("MPVNLStartGame", "");
    command("MPVNLRoomName", "friends");
    EXPECT_EQ(env.roomName, "friends");
    // A login cancelled before the lobby connection only stops the login.
    command("MPVNLCancelLogin", "");
    // Setting the room name makes no lobby call, which is why only two entries are here.
    EXPECT_EQ(env.lobbyCalls, (std::vector<std::string>{"start game", "cancel login"}));
    // With the lobby connected it disconnects and goes back to the login screen.
    manager->PushMenu(manager->GetMenuByName("menu_multiplayerlocal", -2), -1);
    env.lobbyConnected = true;
    command("MPVNLCancelLogin", "");
    EXPECT_EQ(env.lobbyCalls.back(), "disconnect");
    EXPECT_EQ(Top(), "menu_multiplayeronlinelogin");
}

} // namespace
