// Menu screens in a loaded movie: localisation from the string tables with the language
// switched, glyph texts shown and the real texts given back, and the movies' commands against
// the game: navigation, language, difficulty and the campaign's start.
#include "MenuTestSupport.h"

#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "vntools/GameData.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

using namespace menutest;
namespace gd = vntools::gamedata;

namespace {

// Six tables; table 5 is "Menu", its string 232 ("PLAY") the play button's text.
std::string Tables(std::string const& play, std::string const& options, std::string const& quit)
{
    // Five filler tables come first so that "Menu" lands at index 5, the table number the tests'
    // numeric string ids carry.
    std::vector<gd::Table> tables;
    for (int t = 0; t < 5; ++t)
        tables.push_back({"table" + std::to_string(t), {{"s0", "x"}}});
    gd::Table menu{"Menu", {}};
    // 240 entries make 239 the last valid index, so the fixed positions 232, 233 and 239 below
    // exist before they are overwritten.
    for (int i = 0; i < 240; ++i)
        menu.texts.push_back({"S" + std::to_string(i), "text" + std::to_string(i)});
    menu.texts[232] = {"PLAY", play};
    menu.texts[233] = {"TITLE_OPTIONS", options};
    menu.texts[239] = {"QUIT", quit};
    menu.texts[0] = {"", "empty key"};
    tables.push_back(menu);
    return gd::StringTables(tables);
}

// The game's environment as far as the menus' stack commands reach the running HUD.
class HudEnvironment : public FakeEnvironment {
public:
    // A running total over the whole test, since nothing resets it; expectations on it have to
    // count the updates of earlier commands too.
    int hudStatusBarUpdates = 0;
    void UpdateHudStatusBar() override { ++hudStatusBarUpdates; }
};

// Loads one movie with three screens under id 30 into a menu manager that sees the game only
// through the fake environment. Tests send the movie's commands through Command and then read the
// outcome from the settings, from the calls the environment recorded, or from the movie's own
// fields and screen stack.
class MenuScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment keeps raw pointers to the settings and the string tables, so both are in
        // place before the manager is built on it.
        settings = std::make_unique<GameSettings>(dir.Path() + "/");
        env.settings = settings.get();
        env.strings = &strings;
        Language(LANGUAGE_EN, Tables("Play", "Options", "Quit ?"));
        manager = std::make_unique<MenuManager>(&env);

        // Each field has its part: "title", "subtitle" and "nan" get string ids, "note" starts
        // without one, and "glyphs" and "more" hold real texts that a glyph text replaces for a
        // while. The lengths of those last two are counted in the glyph test.
        Screen main{"menu_main", {255, 0, 0, 255}};
        main.fields = {{"title", "placeholder"}, {"subtitle", "placeholder"}, {"note", "authored"},
                       {"nan", "authored"}, {"glyphs", "real text"}, {"more", "xy"}};
        main.widgets = {{"btn_rememberme", "tick", {}}};
        Screen options{"menu_options", {0, 255, 0, 255}};
        Screen background{"menu_Background", {0, 0, 255, 255}};
        // The movie is written to the temporary directory and its path registered under id 30, the
        // id that LoadSWF is given and that it returns on success.
        env.paths[30] = dir.Write("front.swf", Text(ScreensMovie({main, options, background})));
        ASSERT_EQ(manager->LoadSWF(30, false, false, false), 30);
        mainMenu = manager->GetMenuByName("menu_main", -2);
        optionsMenu = manager->GetMenuByName("menu_options", -2);
        // The tests call through mainMenu, and a fatal failure in SetUp keeps the test body from
        // running with a null pointer.
        ASSERT_NE(mainMenu, nullptr);
    }
    void TearDown() override
    {
        // The manager goes first, because it reaches the settings through the environment's raw
        // pointer.
        manager.reset();
        settings.reset();
    }
    // Loads a set of string tables into the string manager. This alone does not touch
    // settings->m_language, so a test that switches the language completely sets both.
    void Language(TypeLanguage language, std::string bytes)
    {
        // The stream reads straight from this function's own copy of the bytes, which lives until
        // LoadTables has returned.
        BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
        DataStream in(buffer, DataStream::kLittleEndian);
        ASSERT_TRUE(strings.LoadTables(language, in));
    }
    vecta::CharacterHandle Field(char const* name)
    {
        // The lookup starts at the movie's root and is repeated on each call, so no test holds a
        // handle across commands that may change the screen.
        return manager->GetRoot(30)->find(name, vecta::CharacterHandle());
    }
    // The text is copied into a string, so the result outlives the temporary that getText returns.
    std::string TextOf(char const* name) { return Field(name).getText().c_str(); }
    void Command(char const* command, char const* argument)
    {
        // Delivers the command the way the movie's script would. It is handled before the call
        // returns, which is why the tests can check the result on the next line.
        manager->GetRoot(30)->notifyFSCommand(command, argument);
    }

    // Declared first and so destroyed last: the movie file and the settings' directory outlast the
    // objects that use them.
    vntest::TempDir dir;
    HudEnvironment env;
    StringMgr strings;
    std::unique_ptr<GameSettings> settings;
    std::unique_ptr<MenuManager> manager;
    // Both screens belong to the manager and must not be used after it is reset.
    MenuBase* mainMenu = nullptr;
    MenuBase* optionsMenu = nullptr;
};

// The player keeps a field's HTML source as its text.
std::string Html(std::string const& text)
{
    // This is the wrapping for languages whose size is left alone, such as English and French;
    // Japanese and Chinese get '-2' instead of '-0'.
    return "<font size='-0'>" + text + "</font>";
}

// A field is localised by its "ID" member, which may be a number or a string's name. The member is
// read anew on each ProcessLocalization, so the same fields follow a later change of tables,
// language or id.
TEST_F(MenuScreenTest, TextsFollowTheLanguage)
{
    // The number packs both indices: 5 * 65536 + 232 = 327912.
    ClipMember::Set(Field("title"), "ID", vecta::ASValue(327912)); // table 5, string 232
    ClipMember::Set(Field("subtitle"), "ID", vecta::ASValue("TITLE_OPTIONS"));
    ClipMember::Set(Field("nan"), "ID", vecta::ASValue(std::nan("")));
    // Setting an "ID" only stores a member on the clip; the visible text changes in this pass.
    manager->ProcessLocalization();
    EXPECT_EQ(TextOf("title"), Html("Play"));
    EXPECT_EQ(TextOf("subtitle"), Html("Options"));
    EXPECT_EQ(TextOf("note"), "authored"); // no "ID": the authored text stays
    EXPECT_EQ(TextOf("nan"), Html("empty key")); // NaN is looked up as the empty name

    // The new tables replace the words and m_language selects the language's formatting, so both
    // are changed before the next pass.
    Language(LANGUAGE_FR, Tables("Jouer", "R\xC3\xA9glages", "Quitter ?"));
    settings->m_language = LANGUAGE_FR;
    // "note" kept its authored text in the first pass; an id given later is picked up by the next
    // one.
    ClipMember::Set(Field("note"), "ID", vecta::ASValue("QUIT"));
    manager->ProcessLocalization();
    EXPECT_EQ(TextOf("title"), Html("Jouer"));
    EXPECT_EQ(TextOf("subtitle"), Html("R\xC3\xA9glages"));
    // The table holds a plain space before the question mark. The localised text has the no-break
    // space U+00A0 there, in UTF-8 the bytes C2 A0, so the mark cannot wrap onto a line of its
    // own.
    EXPECT_EQ(TextOf("note"), Html("Quitter\xC2\xA0?"));
    // A name the table lacks keeps the text.
    ClipMember::Set(Field("subtitle"), "ID", vecta::ASValue("NO_SUCH_TEXT"));
    // The field keeps its last localised HTML, font tag included, and does not fall back to the
    // authored placeholder.
    manager->ProcessLocalization();
    EXPECT_EQ(TextOf("subtitle"), Html("R\xC3\xA9glages"));
    // Japanese and Chinese texts are drawn two sizes smaller.
    settings->m_language = LANGUAGE_JP;
    // No Japanese tables were loaded, so the word is still the French one and only the size in the
    // tag changes. The words come from the loaded tables, the size from m_language.
    manager->ProcessLocalization();
    EXPECT_EQ(TextOf("title"), "<font size='-2'>Jouer</font>");
}

// A field's "glyph" member gives a base name, to which the language and "_glyph" are added to find
// the resource: "hud_name" in English becomes "hud_name_en_glyph", here id 50, whose bytes become
// the field's text.
TEST_F(MenuScreenTest, GlyphTextsAreShownAndTheRealTextsGivenBack)
{
    env.ids["hud_name_en_glyph"] = 50;
    env.resources[50] = "ABCabc";
    env.ids["hud_name_fr_glyph"] = 51;
    env.resources[51] = "\xC3\xA9\xC3\xA8";
    ClipMember::Set(Field("glyphs"), "glyph", vecta::ASValue("hud_name"));
    ClipMember::Set(Field("more"), "glyph", vecta::ASValue("hud_name"));
    SavedTextBuffer buffer;
    // With true, each field that has a "glyph" member has its real text saved to the buffer and
    // the glyph text shown in its place. With false, the saved texts are put back.
    mainMenu->InitDynamicText(buffer, true);
    // "real text" takes 9 + 1 bytes and "xy" 2 + 1. The total of 13 also shows that fields without
    // a "glyph" member save nothing.
    EXPECT_EQ(buffer.m_next - buffer.m_buffer, 13); // "real text" and "xy" with terminators
    EXPECT_EQ(TextOf("glyphs"), "ABCabc");
    EXPECT_EQ(TextOf("title"), "placeholder");
    // Restoring reads from the front, so the buffer has to be rewound after the saving pass. Texts
    // are stored without field names, so they return to the right fields only if both passes visit
    // the fields in the same order.
    buffer.Rewind();
    mainMenu->InitDynamicText(buffer, false);
    EXPECT_EQ(TextOf("glyphs"), "real text");
    EXPECT_EQ(TextOf("more"), "xy");

    // settings->m_language is left alone here, yet the French resource is expected below: the
    // glyph language goes with the loaded string tables.
    Language(LANGUAGE_FR, Tables("Jouer", "Options", "Quitter"));
    // The format wraps the glyph text, so the two letters of resource 51 appear between brackets.
    // "title" needs no "glyph" member for this, as the base name is passed directly.
    mainMenu->CacheGlyphs(Field("title"), "hud_name", "[%s]");
    EXPECT_EQ(TextOf("title"), "[\xC3\xA9\xC3\xA8]");
    // The level name is cut at "_lvl" and the hint's name added: "jungle_lvl02" and "hint" give
    // "jungle_hint", and with French "jungle_hint_fr_glyph", id 52.
    env.levelName = "jungle_lvl02";
    env.ids["jungle_hint_fr_glyph"] = 52;
    env.resources[52] = "hint glyphs";
    // A null format shows the glyph text as it is.
    mainMenu->CacheLevelSpecificGlyphs(Field("note"), "hint", nullptr);
    EXPECT_EQ(TextOf("note"), "hint glyphs");
    // A glyph text the resources lack leaves the field alone.
    mainMenu->CacheGlyphs(Field("note"), "missing", nullptr);
    EXPECT_EQ(TextOf("note"), "hint glyphs");
    mainMenu->UnsetTexts();
    EXPECT_EQ(TextOf("title"), "");
    EXPECT_EQ(TextOf("glyphs"), "");
}

// Each check depends on the stack left by the commands before it, so the steps cannot be
// reordered. A name that matches no command is dropped without effect on the stack.
TEST_F(MenuScreenTest, NavigationCommandsFromTheTopScreen)
{
    // The first screen is pushed through the manager, so that there is a top screen to take the
    // commands that follow.
    manager->PushMenu(mainMenu, -1);
    Command("PushMenu", "menu_options");
    EXPECT_EQ(manager->GetMenuStackTop(-1), optionsMenu);
    Command("pushmenu", "menu_main"); // case counts
    Command("MPPushMenu", "menu_main"); // the multiplayer handler's
    EXPECT_EQ(manager->GetMenuStackTop(-1), optionsMenu);
    Command("PopAllAbove", "menu_nothing"); // no such state: nothing popped
    // The two screens are menu_main and menu_options; PopAllAbove looks for the named screen
    // before it pops anything.
    EXPECT_EQ(manager->GetRoot(30)->getStackSize(), 2);
    Command("PopMenu", "");
    EXPECT_EQ(manager->GetMenuStackTop(-1), mainMenu);
    Command("PushMenu", "menu_options");
    Command("PushMenu", "menu_Background");
    // Before this the stack is main, options, background. The two upper screens go and the named
    // one stays, so the depth falls from 3 to 1.
    Command("PopAllAbove", "menu_main");
    EXPECT_EQ(manager->GetRoot(30)->getStackSize(), 1);
    EXPECT_EQ(manager->GetMenuStackTop(-1), mainMenu);
    // Switching replaces the top screen: the depth stays 1, where a push would have made it 2.
    Command("SwitchMenu", "menu_options");
    EXPECT_EQ(manager->GetRoot(30)->getStackSize(), 1);
    EXPECT_EQ(manager->GetMenuStackTop(-1), optionsMenu);
    Command("PopAllMenu", "");
    EXPECT_EQ(manager->GetRoot(30)->getStackSize(), 0);
}

// A menu pushed by a movie's command keeps the platform's status bar away under it; the other
// stack commands leave the bar alone. While the online error box shows, a push is ignored
// whole: the box stays on top.
TEST_F(MenuScreenTest, APushedMenuKeepsTheStatusBarAwayUnlessTheOnlineErrorBoxShows)
{
    // Pushed by the manager and not by a command, so it does not count as a status bar update; the
    // first row below still expects a total of 1.
    manager->PushMenu(mainMenu, -1);
    // The rows run on one stack in sequence, each starting from what the previous one left. For
    // example, SwitchMenu replaces menu_main by menu_options, which is why the last row can push
    // menu_main and reach depth 2.
    struct Step {
        char const* command;
        char const* argument;
        bool errorBox;
        MenuBase* top;
        int depth;
        // The total so far, not the updates of this row: it rises only in the three rows where a
        // push goes through, to 1, 2 and 3.
        int updates;
    } const steps[] = {
        {"PushMenu", "menu_options", false, optionsMenu, 2, 1},
        {"PopMenu", "", false, mainMenu, 1, 1},
        {"PushMenu", "menu_options", true, mainMenu, 1, 1},
        {"PushMenu", "menu_Background", true, mainMenu, 1, 1},
        {"PushMenu", "menu_options", false, optionsMenu, 2, 2},
        {"PopAllAbove", "menu_main", false, mainMenu, 1, 2},
        {"SwitchMenu", "menu_options", false, optionsMenu, 1, 2},
        {"PushMenu", "menu_main", false, mainMenu, 2, 3},
    };
    for (Step const& step : steps) {
        // Names the row in a failure message, since all rows fail on the same lines.
        SCOPED_TRACE(std::string(step.command) + " " + step.argument + (step.errorBox ? " under the error box" : ""));
        // Set before the command, because the command looks at the error box when it arrives.
        env.onlineErrorShowing = step.errorBox;
        Command(step.command, step.argument);
        EXPECT_EQ(manager->GetMenuStackTop(-1), step.top);
        EXPECT_EQ(manager->GetRoot(30)->getStackSize(), step.depth);
        EXPECT_EQ(env.hudStatusBarUpdates, step.updates);
    }
}

// The commands take their values as text. A value that is not recognised leaves the setting as it
// was, though for the language the refresh still happens.
TEST_F(MenuScreenTest, LanguageDifficultyAndCampaignCommands)
{
    manager->PushMenu(mainMenu, -1);
    Command("ChangeLanguage", "Italian");
    Command("ChangeLanguage", "Spanish");
    Command("ChangeLanguage", "Klingon");
    EXPECT_EQ(env.languagesLoaded, (std::vector<int>{3, 4}));
    EXPECT_EQ(env.languageRefreshes, 3); // the unknown name still refreshes
    // The start value differs from the one expected later, so the two checks tell an ignored
    // "hard" (still 1) from an accepted "Extreme" (3). The names are matched with their case.
    settings->m_difficulty = 1;
    Command("SetDifficulty", "hard");
    EXPECT_EQ(settings->m_difficulty, 1);
    Command("SetDifficulty", "Extreme");
    EXPECT_EQ(settings->m_difficulty, 3);
    Command("Enable3D", "0");
    Command("Enable3D", "1");
    EXPECT_EQ(env.enable3D, (std::vector<bool>{false, true}));
    Command("ResetTouchScreen", "");
    Command("closeConnection", "");
    EXPECT_EQ(env.touchResets, 1);
    EXPECT_EQ(env.netEnds, 1);
    Command("PlaySound", "click");
    EXPECT_TRUE(env.worlds.empty());
    Command("GoToVNLive", "");
    EXPECT_EQ(env.soundStops, 1);

    // "LoadLevel": the level number of the button, counted from 1.
    MenuBase* background = manager->GetMenuByName("menu_Background", -2);
    // A second screen below the top one shows that LoadLevel clears the whole stack and not just
    // the screen that sent the command.
    manager->PushMenu(background, -1);
    manager->PushMenu(mainMenu, -1);
    // The digits after the letters are read as 12 and lowered by one, giving chapter 11. The
    // recorded entry is chapter, section and a flag.
    Command("LoadLevel", "btn_level12");
    EXPECT_EQ(env.worlds, (std::vector<std::string>{"11,0,0"}));
    EXPECT_EQ(manager->GetRoot(30)->getStackSize(), 0);
    // A screen that was under the top one is also sent into its hiding state when the stack is
    // emptied.
    EXPECT_EQ(background->getStatus(), vecta::RuzoDA::State::kHiding);
    // A new game; "Continue" picks up the saved chapter and section; anything else loads nothing.
    manager->PushMenu(mainMenu, -1);
    // Starting a game empties the stack, so menu_main is pushed again before each further
    // StartGame.
    Command("StartGame", "NewGame");
    manager->PushMenu(mainMenu, -1);
    // "Continue" takes both saved values and sets the flag, so 4 and 2 become "4,2,1"; a new game
    // and a chosen level leave the flag at 0.
    settings->m_savedLevel = 4;
    settings->m_savedCheckpoint = 2;
    Command("StartGame", "Continue");
    manager->PushMenu(mainMenu, -1);
    Command("StartGame", "");
    EXPECT_EQ(env.worlds, (std::vector<std::string>{"11,0,0", "0,0,0", "4,2,1"}));
    // The last StartGame loaded nothing, yet its menu has left the stack as well.
    EXPECT_EQ(manager->GetRoot(30)->getStackSize(), 0);
}

// Covers the rules a single screen keeps: pausing, which pointer events it accepts, which root
// members may be written from the game, and the requests left for the next update.
TEST_F(MenuScreenTest, ScreenStatesAndEvents)
{
    manager->PushMenu(mainMenu, -1);
    mainMenu->Pause();
    // Pausing does not nest: after two calls, the single Unpause below is enough to set the clip
    // playing again.
    mainMenu->Pause();
    mainMenu->Hide(); // ignored while paused
    EXPECT_EQ(mainMenu->getStatus(), vecta::RuzoDA::State::kShown);
    mainMenu->Unpause();
    EXPECT_TRUE(mainMenu->getCharacter().isPlaying());
    vecta::ZirazuZI::Event rollOver;
    rollOver.type = vecta::ZirazuZI::kRollOver;
    // Rolling over counts only while the pointer is pressed. Rolling out is accepted without a
    // press, so a button that was left can still return to its normal state.
    EXPECT_FALSE(mainMenu->CanHandleEvent(rollOver));
    rollOver.cursor.pressed = true;
    EXPECT_TRUE(mainMenu->CanHandleEvent(rollOver));
    vecta::ZirazuZI::Event rollOut;
    rollOut.type = vecta::ZirazuZI::kRollOut;
    EXPECT_TRUE(mainMenu->CanHandleEvent(rollOut));
    // Root members: a number is replaced, a string is not.
    ClipMember::Set(mainMenu->getCharacter(), "count", vecta::ASValue(3));
    ClipMember::Set(mainMenu->getCharacter(), "label", vecta::ASValue("three"));
    // Only a member that exists and holds a number is overwritten. The string keeps its type, and
    // a missing member is not created.
    mainMenu->SetIntVarInCurrMenu("count", 7);
    mainMenu->SetIntVarInCurrMenu("label", 7);
    mainMenu->SetIntVarInCurrMenu("missing", 7);
    EXPECT_EQ(ClipMember::Get(mainMenu->getCharacter(), "count").toNumber(), 7);
    EXPECT_TRUE(ClipMember::Get(mainMenu->getCharacter(), "label").isString());
    EXPECT_TRUE(ClipMember::Get(mainMenu->getCharacter(), "missing").isUndefined());
    // Deferred clean-up requests are served by the next update of the top screen.
    MenuBase::s_needOnlineDisconnect = true;
    MenuBase::s_needClearRoomData = true;
    manager->Update(16);
    EXPECT_FALSE(MenuBase::s_needOnlineDisconnect);
    EXPECT_FALSE(MenuBase::s_needClearRoomData);
}

} // namespace

namespace {

// Loads a single options screen under id 70 and pushes it. The tests go both ways: from the
// settings to the widgets with the display commands, and from the widgets or command arguments
// back to the settings.
class MenuOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<GameSettings>(dir.Path() + "/");
        env.settings = settings.get();
        manager = std::make_unique<MenuManager>(&env);
        Screen options{"menu_options", {0, 255, 0, 255}};
        // Each widget is given by its name, the name of the clip inside it and that clip's frame
        // labels. The state shown is the frame the inner clip stands on.
        options.widgets = {{"OnOffRadar", "onOff", {"Off", "On"}},
                           {"OnOffCrossair", "onOff", {"Off", "On"}},
                           {"OnOffHints", "onOff", {"Off", "On"}},
                           {"sliderMusic", "sliderBar", {}},
                           {"btn_blood", "txtbox", {"off", "on"}},
                           {"controlsSchemesMenu", "mc_content", {"Pos1", "Pos2", "Pos3"}}};
        env.paths[70] = dir.Write("options.swf", Text(ScreensMovie({options})));
        manager->LoadSWF(70, false, false, false);
        manager->Update(42);
        menu = manager->GetMenuByName("menu_options", -2);
        manager->PushMenu(menu, -1);
        // The movie's widgets declare their state members.
        for (char const* w : {"OnOffRadar", "OnOffCrossair"})
            ClipMember::Set(Find(w), "isOn", vecta::ASValue(false));
        // The display command writes only to a boolean "isOn", so this number has to survive it.
        ClipMember::Set(Find("OnOffHints"), "isOn", vecta::ASValue(3)); // not a boolean
        // The slider's position is a fraction from the movie's side, while the settings keep a
        // percentage: 0.5 here is a volume of 50.
        ClipMember::Set(Find("sliderMusic.sliderBar"), "ajustBarValue", vecta::ASValue(0.0));
        ClipMember::Set(Find("controlsSchemesMenu"), "currentPos", vecta::ASValue(0));
    }
    void TearDown() override
    {
        manager.reset();
        settings.reset();
    }
    vecta::CharacterHandle Find(char const* path) { return manager->GetRoot(70)->find(path, vecta::CharacterHandle()); }
    // Tells which labelled frame a clip stands on by asking for the frame of each known label in
    // turn. The spelling returned is the one in this list, so a clip labelled "On" reports "on";
    // "?" means that no known label matches.
    std::string Label(char const* path)
    {
        vecta::CharacterHandle c = Find(path);
        // Frame labels are found without regard to case.
        for (char const* l : {"on", "off", "Pos1", "Pos2", "Pos3"}) {
            if (c.getFrameIdFromLabel(l) == c.getCurrentFrame())
                return l;
        }
        return "?";
    }
    void Command(char const* command, char const* argument) { manager->GetRoot(70)->notifyFSCommand(command, argument); }

    vntest::TempDir dir;
    FakeEnvironment env;
    std::unique_ptr<GameSettings> settings;
    std::unique_ptr<MenuManager> manager;
    // Owned by the manager, like the screens of the other fixture.
    MenuBase* menu = nullptr;
};

TEST_F(MenuOptionsTest, TogglesAndTheWidgetsThatShowThem)
{
    // One setting is on and the other off, so the display command has to bring the two widgets to
    // different frames; showing the same state everywhere would fail.
    settings->m_radar = true;
    settings->m_hitMark = false;
    Command("SetAdvancedDisplay", "");
    EXPECT_TRUE(ClipMember::Get(Find("OnOffRadar"), "isOn").toBool());
    EXPECT_EQ(Label("OnOffRadar.onOff"), "on");
    EXPECT_EQ(Label("OnOffCrossair.onOff"), "off"); // the hit marker's widget
    EXPECT_EQ(ClipMember::Get(Find("OnOffHints"), "isOn").toNumber(), 3); // not a boolean: skipped
    Command("ToggleRadar", "");
    EXPECT_FALSE(settings->m_radar);
    // The start value is remembered and not assumed, so the checks hold for either default.
    bool const recenter = settings->m_camRecenter;
    Command("ToggleCamRecenter", ""); // only the misspelt name is a command
    EXPECT_EQ(settings->m_camRecenter, recenter);
    Command("ToogleCamRecenter", "");
    EXPECT_NE(settings->m_camRecenter, recenter);
    settings->m_dismemberment = true;
    // The argument names the widget, and the frame to show comes from the dismemberment setting.
    Command("SetBloodButton", "btn_blood");
    EXPECT_EQ(Label("btn_blood.txtbox"), "on");
    // The argument is split at '|' into the clip's path and the frame label. The setting is not
    // consulted, so the button can show "off" while dismemberment is on.
    Command("SetBtnImage", "btn_blood.txtbox|off");
    EXPECT_EQ(Label("btn_blood.txtbox"), "off");
    Command("SetBtnImage", "btn_blood.txtbox on"); // no '|': nothing
    EXPECT_EQ(Label("btn_blood.txtbox"), "off");
}

TEST_F(MenuOptionsTest, SlidersAndControlSchemes)
{
    ClipMember::Set(Find("sliderMusic.sliderBar"), "ajustBarValue", vecta::ASValue(0.5));
    Command("AdjustMusicVolume", "");
    EXPECT_EQ(settings->m_musicVolume, 50);
    // The slider is moved back to 0 first, so the 0.5 found after the display command can only
    // come from the stored volume of 50.
    ClipMember::Set(Find("sliderMusic.sliderBar"), "ajustBarValue", vecta::ASValue(0.0));
    Command("SetSoundsDisplay", "");
    EXPECT_NEAR(ClipMember::Get(Find("sliderMusic.sliderBar"), "ajustBarValue").toNumber(), 0.5, 1e-6);
    // The movie counts schemes from 1 and the settings from 0: "2" is stored as 1, and shown again
    // as position 2 on frame "Pos2".
    Command("SwitchControl", "2");
    EXPECT_EQ(settings->m_controlScheme, 1);
    Command("SetControlsDisplay", "");
    EXPECT_EQ(ClipMember::Get(Find("controlsSchemesMenu"), "currentPos").toNumber(), 2);
    EXPECT_EQ(Label("controlsSchemesMenu.mc_content"), "Pos2");
    // No gyroscope here: the gyroscope switch changes nothing.
    bool const aiming = settings->m_gyroAiming;
    // Asks for the opposite of the current value, so that a command that did take effect would be
    // noticed.
    Command("InitializeGyroscope", aiming ? "0" : "1");
    EXPECT_EQ(settings->m_gyroAiming, aiming);
    Command("StartGyroscopicCalibration", "");
    EXPECT_FALSE(ClipMember::Get(menu->getCharacter(), "isCalibrating").toBool());
    // An undefined member would also read as false, so the type is checked too: the command really
    // wrote a boolean.
    EXPECT_TRUE(ClipMember::Get(menu->getCharacter(), "isCalibrating").isBool());
}

} // namespace

#include "Data/MultiplayerMatchSettings.h"
#include "Menus/MenuMultiplayerCommands.h"

namespace {

// The form lives in the movie's global variables. Loading copies the match settings into them and
// saving copies them back; the lobby hears of a save only when this device hosts online and
// something changed.
TEST_F(MenuScreenTest, MatchSettingsFormLoadsAndSaves)
{
    manager->PushMenu(mainMenu, -1);
    MultiplayerMatchSettings& m = settings->GetMatchSettings();
    // With no world chosen, the form is expected to show the map index of world 4388 instead, and
    // the check after loading makes sure that this default is not written back.
    m.SetWorldId(-1);
    m.SetTimeLimit(10);
    Command("MPLoadSettings", "");
    vecta::ASValue level = manager->GetGlobalVariable("_multiplayerLevel", -1);
    EXPECT_EQ(level.toNumber(), MultiplayerMatchSettings::WorldIdToMapIndex(4388));
    EXPECT_TRUE(manager->GetGlobalVariable("_regeneration", -1).toBool());
    EXPECT_EQ(manager->GetGlobalVariable("_timeLimit", -1).toNumber(), 10);
    EXPECT_EQ(m.GetWorldId(), -1); // loading changes no setting

    // Saving takes the form back; a field keeps only its width.
    manager->SetGlobalVariable("_timeLimit", vecta::ASValue(40), -1);
    manager->SetGlobalVariable("_maxPlayer", vecta::ASValue(8.9), -1);
    Command("MPSaveSettings", "");
    // 40 is 32 + 8; the bits that do not fit the field are dropped and 8 remains. The player count
    // of 8.9 also gives 8, because its fraction is cut off.
    EXPECT_EQ(m.GetTimeLimit(), 8);
    EXPECT_EQ(m.GetMaxPlayers(), 8);
    EXPECT_TRUE(env.lobbyParameters.empty()); // not an online host
    env.onlineHost = true;
    // The form still holds the values saved a moment ago, so being the host is not enough to send
    // the lobby parameters.
    Command("MPSaveSettings", ""); // unchanged: nothing sent
    EXPECT_TRUE(env.lobbyParameters.empty());
    manager->SetGlobalVariable("_scoreLimit", vecta::ASValue(25), -1);
    Command("MPSaveSettings", "");
    EXPECT_EQ(env.lobbyParameters.size(), 1u);
}

TEST_F(MenuScreenTest, MultiplayerCommandsPageAndName)
{
    manager->PushMenu(mainMenu, -1);
    // The trailing space belongs to the command's name, and the lookup compares whole names, so
    // the name without it is not found.
    EXPECT_EQ(MenuMultiplayerCommands::IndexOf("MPVNLSetRoomNameField "), 37);
    EXPECT_EQ(MenuMultiplayerCommands::IndexOf("MPVNLSetRoomNameField"), -1);
    EXPECT_EQ(MenuMultiplayerCommands::Count(), 66);
    // Asking for more rooms steps the page and wraps to the first: 25 devices give 1, 2, 0, 1.
    env.devices = 25;
    std::vector<int> pages;
    for (int i = 0; i < 4; ++i) {
        Command("MPWFGetMoreRooms", "");
        pages.push_back(mainMenu->GetPageIndex());
    }
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 0, 1}));
    env.devices = 20;
    // A new search starts the list at its first page again; the page was 1 before this.
    Command("MPWFSearch", "");
    EXPECT_EQ(mainMenu->GetPageIndex(), 0);
    EXPECT_EQ(env.linkCalls, (std::vector<std::string>{"client -"}));
    pages.clear();
    // 20 devices still step through three pages, 1, 2, 0, just as 25 did.
    for (int i = 0; i < 3; ++i) {
        Command("MPBTGetMoreRooms", "");
        pages.push_back(mainMenu->GetPageIndex());
    }
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 0}));
    Command("MPSetMultiName", "Ann");
    EXPECT_STREQ(settings->m_multiplayerName, "Ann");
    Command("MPSetHasBluetooth", "");
    // The movie receives a string here, not a boolean, so its script must compare text.
    EXPECT_TRUE(ClipMember::Get(mainMenu->getCharacter(), "_allowBluetooth").isString());
    Command("mpSetMultiName", "Bob"); // case counts: the base commands ignore it
    EXPECT_STREQ(settings->m_multiplayerName, "Ann");
    Command("MPVNLSetPrivateGame", "");
    EXPECT_TRUE(settings->GetMatchSettings().GetPrivateHost());
    Command("MPVNLSetPublicGame", "");
    EXPECT_FALSE(settings->GetMatchSettings().GetPrivateHost());
}

} // namespace

#include "Menus/MenuCommands.h"

namespace {

TEST_F(MenuScreenTest, InGameCommandsAgainstTheLevelAndTheMatch)
{
    manager->PushMenu(mainMenu, -1);
    // Each of these commands makes one call on the game, and the recorded calls have to come in
    // the same order.
    for (char const* c : {"GoBackToGame", "SkipCutscene", "StartLevel", "RestartCheckPoint", "RestartLevel", "GoToNextLevel",
                          "QuitToMenu"})
        Command(c, "");
    EXPECT_EQ(env.gameCalls, (std::vector<std::string>{"resume", "skip", "start", "checkpoint", "restart",
                                                        "next level", "quit"}));
    // A local match: a client that quits before spawning goes back to the join list.
    env.gameCalls.clear();
    // Within a match, quitting also deals with the score and the connection before it leaves the
    // level. The return mode 3 results because this side is neither online, nor the server, nor
    // spawned.
    env.match = true;
    env.spawned = false;
    Command("QuitToMenu", "");
    EXPECT_EQ(env.gameCalls, (std::vector<std::string>{"score", "disconnect", "quit"}));
    EXPECT_EQ(env.netEnds, 1);
    EXPECT_EQ(env.returnMode, 3);
    // Online: the disconnect waits for the next menu update.
    env.gameCalls.clear();
    env.online = true;
    env.onlineManager = true;
    Command("QuitToMenu", "");
    EXPECT_EQ(env.gameCalls, (std::vector<std::string>{"score", "quit"}));
    // The quit itself only raises the shared flag, so no "disconnect" is recorded yet; the next
    // update serves the request and clears it.
    EXPECT_TRUE(MenuBase::s_needOnlineDisconnect);
    EXPECT_EQ(env.returnMode, 1);
    manager->Update(16);
    EXPECT_FALSE(MenuBase::s_needOnlineDisconnect);
    // The next match: the server starts it, the host asks for it, anyone else waits.
    env.gameCalls.clear();
    // Sent three times with rising roles. The first adds no call, the host's adds "request next",
    // and the last adds "next match" although the host flag is still set: being the server is
    // tested first.
    Command("GoToNextLevel", "");
    env.host = true;
    Command("GoToNextLevel", "");
    env.server = true;
    Command("GoToNextLevel", "");
    EXPECT_EQ(env.gameCalls, (std::vector<std::string>{"request next", "next match"}));
}

// Leaving an online match that still runs after its first kill leaves an abandoned match in the
// tracking log; a local match, a match out of time or one without a kill leaves nothing.
TEST_F(MenuScreenTest, QuittingAnOnlineMatchAfterItsFirstKillTracksItAsAbandoned)
{
    manager->PushMenu(mainMenu, -1);
    struct Case {
        bool online;
        int timeRemaining;
        bool firstKill;
        bool tracked;
    };
    // The time limit's edge lies between 0 and -1: a match with 0 left still counts as running,
    // one with -1 is over. The other rows each take away one condition.
    Case const cases[] = {
        {true, 30000, true, true}, {true, 0, true, true},    {true, -1, true, false},
        {true, 30000, false, false}, {false, 30000, true, false},
    };
    for (Case const& c : cases) {
        // The calls are cleared for each case, so a "track lost" from an earlier row cannot
        // satisfy a later one.
        env.gameCalls.clear();
        env.match = true;
        env.online = env.onlineManager = c.online;
        env.timeRemaining = c.timeRemaining;
        env.firstKill = c.firstKill;
        Command("QuitToMenu", "");
        bool const tracked = std::find(env.gameCalls.begin(), env.gameCalls.end(), "track lost") != env.gameCalls.end();
        EXPECT_EQ(tracked, c.tracked) << c.online << " " << c.timeRemaining << " " << c.firstKill;
        EXPECT_EQ(env.gameCalls.back(), "quit");
        // Quitting online leaves a disconnect request in a static flag; the update serves it
        // before the next case begins.
        manager->Update(16);
    }
}

TEST(MenuCommands, QuitReturnModes)
{
    struct Case {
        bool onlineManager, online, server, spawned;
        int current, mode;
    };
    // An online match with its manager returns in mode 1. Otherwise the server or a spawned player
    // returns in mode 2, and a client that never spawned in mode 3. A mode of 3 set earlier stays
    // even for a spawned player, while an earlier 1 is replaced.
    Case const cases[] = {
        {true, true, false, false, 0, 1},  {false, true, false, true, 0, 2}, {false, false, false, false, 0, 3},
        {false, false, true, false, 0, 2}, {false, false, false, true, 0, 2}, {false, false, false, true, 3, 3},
        {true, false, true, true, 1, 2},
    };
    for (Case const& c : cases)
        EXPECT_EQ(MenuCommands::QuitReturnMode(c.onlineManager, c.online, c.server, c.spawned, c.current), c.mode);
}

} // namespace

namespace {

TEST_F(MenuScreenTest, OnlineAccountAndLobbyListCommands)
{
    manager->PushMenu(mainMenu, -1);
    Command("MPVNLUsername", "ann");
    Command("MPVNLPassword", "secret");
    Command("MPVNLAutoLogin", "yes"); // only "true" keeps the password
    EXPECT_EQ(env.userName, "ann");
    EXPECT_FALSE(env.remember);
    // The check box keeps its state as a string. The command finds "true", turns it into "false"
    // and drops the stored password along with it.
    ClipMember::Set(Field("btn_rememberme"), "_isChecked", vecta::ASValue("true"));
    Command("MPVNLSetAutoLogin", "");
    EXPECT_EQ(env.password, ""); // not remembered: the password is forgotten
    EXPECT_STREQ(ClipMember::Get(Field("btn_rememberme"), "_isChecked").toCStr(), "false");
    // The argument "1" sets the list type and then starts the updates, recorded as "type 1" and
    // "on". The argument "x" sets no type and adds just "on".
    Command("MPVNLStartUpdatingRoomList", "1");
    Command("MPVNLStartUpdatingRoomList", "x");
    Command("MPVNLRefreshLobby", "");
    Command("MPVNLGetMoreRooms", "");
    Command("MPVNLStopUpdatingRoomList", "");
    Command("MPVNLHideError", "");
    // The preferred mode is copied into the match settings by the quick match, which also sets the
    // list type to 0 and starts the updates before it looks for a match.
    settings->m_preferredGameMode = 2;
    Command("MPQuickMatch", "");
    Command("MPVNLLogout", "");
    EXPECT_EQ(env.lobbyCalls, (std::vector<std::string>{"type 1", "on", "on", "refresh", "more", "off", "hide error",
                                                        "type 0", "on", "auto 1 2", "disconnect"}));
    EXPECT_EQ(settings->GetMatchSettings().GetGameMode(), 2);
    Command("MPCancelQuickMatch", "");
    EXPECT_EQ(env.autoMatchCancels, 1);
}

} // namespace

namespace {

// Table 5 with the invitation's body (0x68) and title (0x140).
std::string InviteTables(std::string const& body)
{
    std::vector<gd::Table> tables;
    for (int t = 0; t < 5; ++t)
        tables.push_back({"table" + std::to_string(t), {{"s0", "x"}}});
    gd::Table menu{"Menu", {}};
    // The bound is inclusive, because the title sits at index 0x140 and needs 321 entries.
    for (int i = 0; i <= 0x140; ++i)
        menu.texts.push_back({"S" + std::to_string(i), "text" + std::to_string(i)});
    menu.texts[0x68].text = body;
    menu.texts[0x140].text = "Invitation";
    tables.push_back(menu);
    return gd::StringTables(tables);
}

// Follows the online requests that carry text: an invitation built from the string tables, a
// password mail and a new room with its settings.
TEST_F(MenuScreenTest, InvitationsRoomsAndPasswordMails)
{
    // The body holds more conversions than there are names, to show that just the two %s are
    // filled, %% becomes a single percent sign and the rest is kept as text.
    Language(LANGUAGE_EN, InviteTables("%s asks you to join %s's room %d%n%%"));
    manager->PushMenu(mainMenu, -1);
    env.userName = "ann";
    // Without a recipient no message goes out.
    Command("MPVNLSendInvite", "");
    EXPECT_TRUE(env.messages.empty());
    Command("MPVNLSendInvite", "bob");
    // The table's text cannot make the formatter read more than the two names.
    EXPECT_EQ(env.messages, (std::vector<std::string>{"bob|8|Invitation|ann asks you to join ann's room %d%n%"}));
    Command("MPVNLRetrievePassword", "ann");
    settings->m_multiplayerModelId = 3;
    settings->GetMatchSettings().SetMaxPlayers(8);
    // While an online error is set, hosting creates nothing. Only the second attempt is recorded,
    // which leaves two calls together with the password mail.
    env.onlineError = true;
    Command("MPVNLHost", "");
    env.onlineError = false;
    Command("MPVNLHost", "");
    ASSERT_EQ(env.lobbyCalls.size(), 2u);
    EXPECT_EQ(env.lobbyCalls[0], "password mail ann");
    // rfind with position 0 tests for a prefix. The room carries the user's name and the player
    // limit of 8; the settings between the brackets are not pinned down.
    EXPECT_EQ(env.lobbyCalls[1].rfind("create ann 8 [", 0), 0u) << env.lobbyCalls[1];
    EXPECT_EQ(env.lobbyCalls[1].substr(env.lobbyCalls[1].size() - 3), " 30"); // model 3, lifetime XP 0
    // Starting over Bluetooth clears the menus and sends the start message to the other side.
    Command("MPBTStartGame", "");
    EXPECT_EQ(manager->GetRoot(30)->getStackSize(), 0);
    EXPECT_EQ(env.linkCalls, (std::vector<std::string>{"start message"}));
}

} // namespace
