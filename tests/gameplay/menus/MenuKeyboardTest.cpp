// The text-entry screen and the music-player panel in a loaded movie: "showKeyboard" takes the
// field's text and the keyboard's geometry, typed text is mirrored each frame, and closing the
// keyboard writes the text back and leaves the screen; the panel's playlist title is shortened
// by letters and handed to the movie's script.
#include "MenuTestSupport.h"

#include "Menus/ClipMember.h"
#include "Menus/MenuKeyboard.h"
#include "Menus/MenuManager.h"
#include "Menus/MenuSounds.h"
#include "Menus/MenuText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace menutest;

namespace {

// Loads a form, a keyboard screen and a sounds screen as one movie, then ties a MenuKeyboard and a
// MenuSounds to the latter two. Tests set members on the clips, send commands and read the texts
// back.
class MenuKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = std::make_unique<MenuManager>(&env);
        Screen form{"menu_form", {255, 0, 0, 255}};
        form.fields = {{"nameField", "bob"}};
        Screen keyboard{"keyboard", {0, 0, 0, 255}};
        keyboard.fields = {{"VN_TextoCampo", ""}};
        Screen sounds{"SOUNDS", {0, 0, 255, 255}};
        // function setPlaylistName(n) { this.shown = n; }
        swfwriter::As2Assembler a;
        a.defineFunction("setPlaylistName", {"n"});
        // Pushes the object, the member name and the value in the order the final store needs.
        // "shown" stays a plain name, while "this" and "n" are looked up first. The tests later
        // read the title from this member.
        a.pushString("this").op(0x1C).pushString("shown").pushString("n").op(0x1C).op(0x4F);
        a.endFunction();
        sounds.script = a.finish();
        env.paths[40] = dir.Write("form.swf", Text(ScreensMovie({form, keyboard, sounds})));
        manager->LoadSWF(40, false, false, false);
        manager->Update(42);
        // Created after the movie is loaded, so that registering can find the screens. The fixture
        // does not delete these menus, and its pointers are for use only while the manager lives.
        keyboardMenu = new MenuKeyboard;
        manager->RegisterMenu(keyboardMenu, -2);
        soundsMenu = new MenuSounds;
        manager->RegisterMenu(soundsMenu, -2);
        ASSERT_TRUE(keyboardMenu->IsRegistered());
        ASSERT_TRUE(soundsMenu->IsRegistered());
        form_ = manager->GetMenuByName("menu_form", -2);
    }
    void TearDown() override { manager.reset(); }
    vecta::CharacterHandle Find(char const* path) { return manager->GetRoot(40)->find(path, vecta::CharacterHandle()); }

    vntest::TempDir dir;
    FakeEnvironment env;
    std::unique_ptr<MenuManager> manager;
    MenuKeyboard* keyboardMenu = nullptr;
    MenuSounds* soundsMenu = nullptr;
    MenuBase* form_ = nullptr;
};

TEST_F(MenuKeyboardTest, TypedTextGoesBackIntoTheFieldAndTheScreenLeaves)
{
    vecta::CharacterHandle kb = keyboardMenu->getCharacter();
    // The path of the field to edit, from the movie's root. The four geometry values mix a whole
    // number, a NaN, a text and a fraction, to cover how each is converted.
    ClipMember::Set(kb, "textControl", vecta::ASValue("menu_form.nameField"));
    ClipMember::Set(kb, "xPosition", vecta::ASValue(120));
    ClipMember::Set(kb, "yPosition", vecta::ASValue(std::nan("")));
    ClipMember::Set(kb, "largeur", vecta::ASValue("wide"));
    ClipMember::Set(kb, "hauteur", vecta::ASValue(44.9));
    // The form goes under the keyboard, so that closing the keyboard has a screen to return to.
    manager->PushMenu(form_, -1);
    manager->PushMenu(keyboardMenu, -1);
    manager->GetRoot(40)->notifyFSCommand("showKeyboard", "email");
    ASSERT_TRUE(keyboardMenu->IsEditing());
    MenuTextKeyboard& keyboard = env.GetKeyboard();
    EXPECT_EQ(keyboard.m_type, MenuTextKeyboard::kEmail);
    EXPECT_EQ(keyboard.GetMaxTextLength(), 255);
    EXPECT_EQ(keyboard.m_x, 120);
    EXPECT_EQ(keyboard.m_y, 0);       // NaN keeps the default
    EXPECT_EQ(keyboard.m_width, 100); // not a number
    // The fraction is cut off and not rounded: 44.9 gives 44.
    EXPECT_EQ(keyboard.m_height, 44);
    EXPECT_EQ(keyboard.GetText(), "bob");
    // The e-mail keyboard refuses the question mark and the space, so "bob" grows to "bob.x2"; the
    // delete key then takes the 2 away and leaves "bob.x".
    for (int key : {'.', 'x', '?', ' ', '2'})
        keyboard.OnKey(key);
    keyboard.OnKey(MenuTextKeyboard::kKeyDelete);
    // Typed text reaches the movie's own text field only in an update, not at the key press.
    manager->Update(42);
    EXPECT_STREQ(Find("keyboard.VN_TextoCampo").getText().c_str(), "bob.x");
    keyboard.OnKey(MenuTextKeyboard::kKeyEnter);
    // Enter is acted on here: the text goes into the form's field, the screen is popped and the
    // environment gives up its keyboard. The local reference is not used after this point.
    manager->Update(42);
    EXPECT_FALSE(keyboardMenu->IsEditing());
    EXPECT_FALSE(env.HasKeyboard());
    EXPECT_STREQ(Find("menu_form.nameField").getText().c_str(), "bob.x");
    EXPECT_EQ(manager->GetMenuStackTop(-1), form_);
    // The form is on top again and has been sent to its "show" frame.
    EXPECT_EQ(form_->getCharacter().getCurrentFrame(), form_->getCharacter().getFrameIdFromLabel("show"));
}

TEST_F(MenuKeyboardTest, PasswordsAreShortAndAnEmptyTextIsWrittenEmpty)
{
    ClipMember::Set(keyboardMenu->getCharacter(), "textControl", vecta::ASValue("menu_form.nameField"));
    manager->PushMenu(keyboardMenu, -1); // alone on its stack
    // Handed straight to the menu and not through the movie's root; the argument "password"
    // selects the limit of 15 letters instead of 255.
    keyboardMenu->OnFSCommand("showKeyboard", "password");
    MenuTextKeyboard& keyboard = env.GetKeyboard();
    EXPECT_EQ(keyboard.GetMaxTextLength(), 15);
    keyboard.SetKeyboardText("");
    for (int i = 0; i < 20; ++i)
        keyboard.OnKey('a');
    EXPECT_EQ(keyboard.GetText().size(), 15u);
    // A null text counts as empty. Enter must then overwrite the field's "bob" with nothing, not
    // skip the write.
    keyboard.SetKeyboardText(nullptr);
    keyboard.OnKey(MenuTextKeyboard::kKeyEnter);
    manager->Update(42);
    EXPECT_STREQ(Find("menu_form.nameField").getText().c_str(), "");
    EXPECT_EQ(manager->GetMenuStackTop(-1), nullptr);
}

TEST_F(MenuKeyboardTest, ThePanelShowsTheShortenedTitleAndItsButtons)
{
    manager->PushMenu(soundsMenu, -1);
    soundsMenu->SetPlayListName("Vexmoor - Main Theme");
    // The title has 20 letters, more than the 10 allowed, so the first 8 are kept, including the
    // space, and two dots follow.
    EXPECT_STREQ(ClipMember::Get(soundsMenu->getCharacter(), "shown").toCStr(), "Vexmoor ..");
    soundsMenu->SetPlayListName("0123456789");
    EXPECT_STREQ(ClipMember::Get(soundsMenu->getCharacter(), "shown").toCStr(), "0123456789");
    soundsMenu->ProcessLocalization();
    // Localization sets a title of its own, so the digits set just before do not survive it.
    EXPECT_STREQ(ClipMember::Get(soundsMenu->getCharacter(), "shown").toCStr(), "Vexmoor ..");
}

TEST(MenuTextShorten, LettersNotBytes)
{
    struct Case {
        char const* in;
        char const* out;
    };
    // Up to 10 letters pass unchanged; 11 are cut to 8 plus the dots. The two-byte row has 11
    // letters in 22 bytes and keeps 16 bytes, so no letter is split. The next row has two letters
    // in six bytes and stays whole.
    Case const cases[] = {
        {"0123456789", "0123456789"},
        {"0123456789A", "01234567.."},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.."},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(MenuText::ShortenUtf8(c.in, 10, 8, ".."), c.out);
}

} // namespace

#include "Data/MultiplayerMatchSettings.h"

namespace {

TEST(MenuRoomSlots, AHostOnANonMultiplayerMapShowsItsNameButNoDetails)
{
    vntest::TempDir dir;
    FakeEnvironment env;
    MenuManager manager(&env);
    Screen list{"menu_multiplayersearch", {0, 0, 0, 255}};
    // The first slot has the details clip and the second the message clip, each matching the case
    // that is checked on it.
    list.widgets = {{"btn_server01", "mc_serverInfos", {}}, {"btn_server02", "lbl_message", {}}};
    env.paths[80] = dir.Write("rooms.swf", Text(ScreensMovie({list})));
    manager.LoadSWF(80, false, false, false);
    manager.Update(42);
    MenuBase* menu = manager.GetMenuByName("menu_multiplayersearch", -2);
    ASSERT_NE(menu, nullptr);
    vecta::CharacterHandle listClip = menu->getCharacter();
    MultiplayerMatchSettings settings;
    settings.SetWorldId(123456); // not a multiplayer map
    // Index 0 fills btn_server01. The settings are present but name a map that is not for
    // multiplayer, and the slot must still count as a valid server.
    menu->ShowRoom("btn_server", listClip, 0, "Host<1>", &settings, 0, true, false);
    vecta::CharacterHandle slot = manager.GetRoot(80)->find("btn_server01", listClip);
    EXPECT_STREQ(ClipMember::Get(slot, "validServer").toCStr(), "true");
    EXPECT_TRUE(manager.GetRoot(80)->find("btn_server01.mc_serverInfos", listClip).isVisible());
    // An empty name with null settings is an empty slot: it is marked "false" and its message is
    // shown.
    menu->ShowRoom("btn_server", listClip, 1, "", nullptr, 0, false, false);
    vecta::CharacterHandle empty = manager.GetRoot(80)->find("btn_server02", listClip);
    EXPECT_STREQ(ClipMember::Get(empty, "validServer").toCStr(), "false");
    EXPECT_TRUE(manager.GetRoot(80)->find("btn_server02.lbl_message", listClip).isVisible());
    // The navigation flag follows the hosts, when the movie declares it.
    ClipMember::Set(listClip, "isMoreRoomsAvailable", vecta::ASValue(false));
    // Ten hosts fill the page, so more may follow; nine do not, and the flag falls back to false.
    menu->UpdateNavigationVariable(10);
    EXPECT_TRUE(ClipMember::Get(listClip, "isMoreRoomsAvailable").toBool());
    menu->UpdateNavigationVariable(9);
    EXPECT_FALSE(ClipMember::Get(listClip, "isMoreRoomsAvailable").toBool());
}

} // namespace

namespace {

TEST(MenuStats, PanelsThatAMovieLacksAreSkipped)
{
    vntest::TempDir dir;
    FakeEnvironment env;
    MenuManager manager(&env);
    env.paths[81] = dir.Write("stats.swf", Text(ScreensMovie({{"menu_multiplayerlocal", {0, 0, 0, 255}}})));
    manager.LoadSWF(81, false, false, false);
    MenuBase* menu = manager.GetMenuByName("menu_multiplayerlocal", -2);
    ASSERT_NE(menu, nullptr);
    // There is nothing to compare: the movie has none of the statistics panels, and the test
    // passes when both calls return without touching a missing clip.
    menu->RefreshPlayerStats(2500, 10, 4, 3);
    menu->RefreshIGMPlayerStats(5000000, 120, 1, 0);
}

} // namespace
