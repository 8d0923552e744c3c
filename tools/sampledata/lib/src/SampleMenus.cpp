#include "vntools/SampleMenus.h"

#include "swfwriter/As2Assembler.h"
#include "swfwriter/ShapeWriter.h"
#include "swfwriter/SwfWriter.h"
#include "swfwriter/TextTags.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace vntools::sample {

namespace sw = swfwriter;

namespace {

constexpr std::uint16_t kFontId = 1;
constexpr int kTitleHeight = 36;
constexpr int kLabelHeight = 24;

MenuButton Button(std::string name, int x0, int y0, int x1, int y1, std::string label, std::string command,
                  std::string argument = {})
{
    return {std::move(name), x0, y0, x1, y1, std::move(label), std::move(command), std::move(argument), {}, {}, {}};
}

sw::RGBA Rgba(std::array<std::uint8_t, 3> const& c)
{
    return {c[0], c[1], c[2], 255};
}

sw::Bytes Rectangle(std::uint16_t id, int x0, int y0, int x1, int y1, sw::RGBA colour)
{
    sw::ShapeBuilder b(32);
    int const fill = b.addFill(sw::solidFill(colour));
    b.setStyles(fill, -1, -1);
    b.rectangle(x0 * 20, y0 * 20, x1 * 20, y1 * 20);
    return b.tag(id, {x0 * 20, x1 * 20, y0 * 20, y1 * 20});
}

sw::PlaceObject2 Place(int depth, int id, std::string const& name = {})
{
    sw::PlaceObject2 p;
    p.depth = static_cast<std::uint16_t>(depth);
    p.characterId = id;
    p.name = name;
    return p;
}

// A centred, white, read-only line in the sample's font, width pixels wide; placed with
// LabelAt.
sw::Bytes Label(std::uint16_t id, int width, int height, std::string const& text)
{
    sw::EditText e;
    e.id = id;
    e.bounds = {0, width * 20, 0, (height + 8) * 20};
    e.readOnly = true;
    e.noSelect = true;
    e.fontId = kFontId;
    e.height = static_cast<std::uint16_t>(height * 20);
    e.hasColor = true;
    e.color[0] = e.color[1] = e.color[2] = e.color[3] = 255;
    e.hasLayout = true;
    e.align = 2;
    // HTML, as the menus put localised texts in as HTML.
    e.html = true;
    e.hasText = true;
    e.text = text;
    return sw::defineEditText(e);
}

sw::PlaceObject2 LabelAt(int depth, std::uint16_t id, int x, int y, std::string const& name = {})
{
    sw::PlaceObject2 p = Place(depth, id, name);
    p.hasMatrix = true;
    p.matrix.translateX = x * 20;
    p.matrix.translateY = y * 20;
    return p;
}

// The frame action "<field>.ID = <key>;", which lets the menus localise the field.
void SetTextId(sw::As2Assembler& a, std::string const& field, std::string const& key)
{
    a.pushString(field);
    a.op(0x1C); // GetVariable
    a.pushString("ID");
    a.pushString(key);
    a.op(0x4F); // SetMember
}

sw::Bytes Stop()
{
    return sw::doAction(sw::concat({sw::actionStop(), sw::Bytes{0}}));
}

sw::Bytes ContentAlpha(int alpha)
{
    return sw::moveAlpha(1, alpha);
}

// The command a screen sends as it shows (no action without one).
sw::Bytes ShowAction(MenuScreen const& s)
{
    if (s.showCommand.empty())
        return {};
    sw::As2Assembler a;
    a.getUrl("FSCommand:" + s.showCommand, s.showArgument);
    return sw::doAction(a.finish());
}

// The screen's method that writes its arguments into its line (no action without one).
sw::Bytes LineMethod(MenuScreen const& s)
{
    if (s.lineMethod.empty())
        return {};
    constexpr std::uint8_t kGetVariable = 0x1C, kSetMember = 0x4F, kGetMember = 0x4E, kAdd2 = 0x47,
                           kEquals2 = 0x49, kDefineLocal = 0x3C, kSetVariable = 0x1D;
    std::vector<std::string> params;
    for (int i = 0; i < s.lineArguments; ++i)
        params.push_back("a" + std::to_string(i));
    int const pairs = s.lineArguments / 2;
    sw::As2Assembler a;
    a.defineFunction(s.lineMethod, params);
    a.pushString("t").pushString("").op(kDefineLocal);
    for (int i = 0; i < pairs; ++i) {
        std::string const first = params[static_cast<std::size_t>(i)];
        std::string const second = params[static_cast<std::size_t>(i + pairs)];
        std::string const skip = "skip" + std::to_string(i);
        a.pushString(first).op(kGetVariable).pushString("").op(kEquals2).branchIfTrue(skip);
        a.pushString("t").pushString("t").op(kGetVariable).pushString(first).op(kGetVariable).op(kAdd2);
        a.pushString(" ").op(kAdd2).pushString(second).op(kGetVariable).op(kAdd2).pushString("   ").op(kAdd2);
        a.op(kSetVariable);
        a.label(skip);
    }
    a.pushString("this").op(kGetVariable).pushString("content").op(kGetMember).pushString(s.lineName).op(kGetMember);
    a.pushString("text").pushString("t").op(kGetVariable).op(kSetMember);
    a.endFunction();
    return sw::doAction(a.finish());
}

class MovieBuilder {
public:
    std::uint16_t NextId() { return mNextId++; }
    void Add(sw::Bytes tag) { mTags.push_back(std::move(tag)); }

    // A clip of the button's rectangle and label whose release sends its command.
    std::uint16_t ButtonClip(MenuButton const& b)
    {
        std::uint16_t const shape = NextId();
        Add(Rectangle(shape, b.x0, b.y0, b.x1, b.y1, Rgba(kMenuButtonColour)));
        std::uint16_t const label = NextId();
        int const middle = (b.y0 + b.y1) / 2 - (kLabelHeight + 8) / 2;
        Add(Label(label, b.x1 - b.x0, kLabelHeight, b.label));
        sw::As2Assembler a;
        if (!b.textId.empty())
            SetTextId(a, "label", b.textId);
        a.defineFunction("onRelease", {});
        if (!b.firstCommand.empty())
            a.getUrl("FSCommand:" + b.firstCommand, b.firstArgument);
        if (b.command.rfind(kNativePrefix, 0) == 0) {
            a.callFunction(b.command, {});
            a.op(sw::As2Assembler::kPop);
        } else {
            a.getUrl("FSCommand:" + b.command, b.argument);
        }
        a.endFunction();
        a.op(0x07); // stop
        std::uint16_t const clip = NextId();
        Add(sw::defineSprite(clip, 1,
                             sw::concat({sw::placeObject2(Place(1, shape)),
                                         sw::placeObject2(LabelAt(2, label, b.x0, middle, "label")),
                                         sw::doAction(a.finish()), sw::showFrame(), sw::endTag()})));
        return clip;
    }

    // The screen's clip: its content in a clip of its own at depth 1, whose alpha the "show"
    // and "hide" animations change.
    std::uint16_t ScreenClip(MenuScreen const& s)
    {
        int const x1 = s.x1 > 0 ? s.x1 : kMenuStageWidth;
        int const y1 = s.x1 > 0 ? s.y1 : kMenuStageHeight;
        std::vector<sw::Bytes> content;
        int depth = 1;
        std::uint16_t const panel = NextId();
        Add(Rectangle(panel, s.x0, s.y0, x1, y1, Rgba(s.colour)));
        content.push_back(sw::placeObject2(Place(depth++, panel)));
        if (!s.title.empty()) {
            std::uint16_t const title = NextId();
            Add(Label(title, x1 - s.x0, kTitleHeight, s.title));
            content.push_back(sw::placeObject2(LabelAt(depth++, title, s.x0, s.y0 + 24, "title")));
        }
        if (!s.lineName.empty()) {
            std::uint16_t const line = NextId();
            Add(Label(line, x1 - s.x0, kLabelHeight, ""));
            content.push_back(sw::placeObject2(LabelAt(depth++, line, s.x0, s.y0 + 90, s.lineName)));
        }
        for (MenuButton const& b : s.buttons)
            content.push_back(sw::placeObject2(Place(depth++, ButtonClip(b), b.name)));
        if (!s.titleId.empty()) {
            sw::As2Assembler a;
            SetTextId(a, "title", s.titleId);
            content.push_back(sw::doAction(a.finish()));
        }
        content.push_back(sw::showFrame());
        content.push_back(sw::endTag());
        std::uint16_t const inner = NextId();
        Add(sw::defineSprite(inner, 1, sw::concat(content)));
        // 0 idle; "show" full, then stop; "hide" half, then gone and stop.
        sw::Bytes timeline = sw::concat({sw::placeObject2(Place(1, inner, "content")), LineMethod(s), Stop(), sw::showFrame(),
                                         sw::frameLabel("show"), ContentAlpha(256), ShowAction(s), sw::showFrame(), Stop(),
                                         sw::showFrame(), sw::frameLabel("hide"), ContentAlpha(128), sw::showFrame(),
                                         ContentAlpha(0), Stop(), sw::showFrame(), sw::endTag()});
        std::uint16_t const clip = NextId();
        Add(sw::defineSprite(clip, 5, timeline));
        return clip;
    }

    sw::Bytes Finish(std::vector<sw::Bytes> const& places)
    {
        std::vector<sw::Bytes> all = mTags;
        all.insert(all.end(), places.begin(), places.end());
        all.push_back(sw::showFrame());
        all.push_back(sw::endTag());
        sw::MovieHeader h;
        h.frame = {0, kMenuStageWidth * 20, 0, kMenuStageHeight * 20};
        h.frameRate = 30 << 8;
        return sw::movie(h, sw::concat(all), true);
    }

private:
    std::uint16_t mNextId = kFontId + 1;
    std::vector<sw::Bytes> mTags;
};

} // namespace

std::vector<MenuScreen> MainMenuScreens()
{
    MenuScreen background{"menu_Background", kMenuBackgroundColour, 0, 0, 0, 0, {}, {}, {}};
    MenuScreen logo{"menu_Logo", kMenuBackgroundColour, 0, 0, 0, 0, "VEXMOOR", {}, {}};
    logo.buttons = {Button("btn_start", 330, 420, 630, 500, "Tap to start", "SwitchMenu", "menu_StartMenu")};
    logo.titleId = "title";
    logo.buttons[0].firstCommand = "Enable3D";
    logo.buttons[0].firstArgument = "1";
    MenuScreen start{"menu_StartMenu", kMenuPanelColour, 280, 110, 680, 560, "Main menu", {}, {}};
    start.buttons = {Button("btn_campaign", 330, 220, 630, 290, "Play", "PushMenu", "menu_MissionSelect"),
                     Button("btn_options", 330, 320, 630, 390, "Options", "PushMenu", "menu_Options"),
                     Button("btn_multiplayer", 330, 420, 630, 490, "Multiplayer", "NativeGoToMultiplayer")};
    start.buttons[0].textId = "play";
    start.buttons[1].textId = "options";
    // Back from a level the main menu comes without the title screen: its 3-D scene with it.
    start.showCommand = "Enable3D";
    start.showArgument = "1";
    MenuScreen missions{"menu_MissionSelect", kMenuPanelColour, 280, 110, 680, 560, "Missions", {}, {}};
    missions.buttons = {Button("btn_mission1", 330, 220, 630, 290, "Three Rooms", "LoadLevel", "1"),
                        Button("btn_back", 330, 450, 630, 510, "Back", "PopMenu")};
    MenuScreen options{"menu_Options", kMenuPanelColour, 200, 90, 760, 580, "Options", {}, {}};
    options.buttons = {Button("btn_easy", 230, 190, 370, 250, "Easy", "SetDifficulty", "Easy"),
                       Button("btn_normal", 410, 190, 550, 250, "Normal", "SetDifficulty", "Normal"),
                       Button("btn_hard", 590, 190, 730, 250, "Hard", "SetDifficulty", "Hard"),
                       Button("btn_english", 230, 300, 370, 360, "English", "ChangeLanguage", "English"),
                       Button("btn_french", 410, 300, 550, 360, "Francais", "ChangeLanguage", "French"),
                       Button("btn_german", 590, 300, 730, 360, "Deutsch", "ChangeLanguage", "German"),
                       Button("btn_back", 330, 470, 630, 530, "Back", "PopMenu")};
    return {background, logo, start, missions, options};
}

std::vector<MenuScreen> MultiplayerMenuScreens()
{
    MenuScreen background{"menu_multiBg", kMenuBackgroundColour, 0, 0, 0, 0, {}, {}, {}};
    MenuScreen start{"menu_multiplayerstart", kMenuPanelColour, 280, 110, 680, 560, "Multiplayer", {}, {}};
    start.buttons = {Button("btn_local", 330, 220, 630, 290, "Local Wi-Fi", "MPLocalWiFi"),
                     Button("btn_back", 330, 450, 630, 510, "Back", "NativeGoToMainMenu")};
    // The settings screen's values, as its last save left them, for "Host" to save.
    start.buttons[0].firstCommand = "MPLoadSettings";
    MenuScreen local{"menu_multiplayerlocal", kMenuPanelColour, 280, 110, 680, 560, "Local Wi-Fi", {}, {}};
    local.buttons = {Button("btn_host", 330, 220, 630, 290, "Host", "MPWFHost"),
                     Button("btn_join", 330, 320, 630, 390, "Join", "PushMenu", "menu_multiplayerJoin"),
                     Button("btn_back", 330, 450, 630, 510, "Back", "PopMenu")};
    local.buttons[0].firstCommand = "MPSaveSettings";
    local.buttons[1].firstCommand = "MPWFSearch";
    MenuScreen join{"menu_multiplayerJoin", kMenuPanelColour, 280, 110, 680, 560, "Join", {}, {}};
    join.buttons = {Button("btn_server01", 330, 220, 630, 290, "First host", "MPWFJoin", "btn_server01"),
                    Button("btn_search", 330, 320, 630, 390, "Search again", "MPWFUpdateRooms"),
                    Button("btn_back", 330, 450, 630, 510, "Back", "PopMenu")};
    MenuScreen waiting{"menu_multiplayerwaiting", kMenuPanelColour, 280, 110, 680, 560, "Joining", {}, {}};
    waiting.buttons = {Button("btn_back", 330, 450, 630, 510, "Back", "PopMenu")};
    return {background, start, local, join, waiting};
}

std::vector<MenuScreen> InGameMatchScreens()
{
    // The lobby covers the stage: the level behind it is seen from where the players wait,
    // not yet spawned.
    MenuScreen lobby{"menu_matchLobby", kMenuPanelColour, 0, 0, 0, 0, "Match lobby", {}, {}};
    lobby.buttons = {Button("btn_start", 330, 300, 630, 370, "Start", "NativeStartNow"),
                     Button("btn_leave", 330, 420, 630, 490, "Leave", "NativeGoToMainMenu")};
    MenuScreen armory{"menu_weaponsSelector", kMenuPanelColour, 280, 110, 680, 560, "Armory", {}, {}};
    armory.buttons = {Button("btn_play", 330, 300, 630, 370, "Play", "NativeHideArmory")};
    MenuScreen stats{"menu_stats", kMenuPanelColour, 200, 90, 760, 580, "Results", {}, {}};
    stats.lineName = "lbl_top";
    stats.lineMethod = "setTopPlayers";
    stats.lineArguments = 6;
    stats.buttons = {Button("btn_leave", 330, 440, 630, 510, "Leave", "NativeGoToMainMenu")};
    return {lobby, armory, stats};
}

std::vector<MenuScreen> InGameScreens()
{
    MenuScreen loading{"menu_LOADING", kMenuBackgroundColour, 0, 0, 0, 0, "Three Rooms", {}, {}};
    loading.buttons = {Button("btn_start", 330, 440, 630, 520, "Start", "StartLevel")};
    loading.titleId = "loading";
    MenuScreen briefing{"menu_Briefing", kMenuPanelColour, 160, 120, 800, 520, "Eliminate soldier B", {}, {}};
    briefing.buttons = {Button("btn_start", 330, 400, 630, 470, "Start", "StartLevel")};
    MenuScreen pause{"menu_IGM", kMenuPanelColour, 280, 110, 680, 560, "Paused", {}, {}};
    pause.buttons = {Button("btn_resume", 330, 200, 630, 270, "Resume", "GoBackToGame"),
                     Button("btn_restart", 330, 300, 630, 370, "Restart", "RestartLevel"),
                     Button("btn_quit", 330, 400, 630, 470, "Quit", "QuitToMenu")};
    pause.buttons[2].textId = "quit";
    MenuScreen debriefing{"menu_DEBRIEFING", kMenuBackgroundColour, 0, 0, 0, 0, "Mission complete", {}, {}};
    debriefing.buttons = {Button("btn_continue", 330, 440, 630, 520, "Continue", "GoToNextLevel")};
    MenuScreen ending{"menu_Ending", kMenuBackgroundColour, 0, 0, 0, 0, "The end", {}, {}};
    ending.buttons = {Button("btn_continue", 330, 440, 630, 520, "Continue", "QuitToMenu")};
    return {loading, briefing, pause, debriefing, ending};
}

MenuScreen const* FindScreen(std::vector<MenuScreen> const& screens, std::string const& name)
{
    for (MenuScreen const& s : screens)
        if (s.name == name)
            return &s;
    return nullptr;
}

MenuButton const* FindButton(MenuScreen const& screen, std::string const& name)
{
    for (MenuButton const& b : screen.buttons)
        if (b.name == name)
            return &b;
    return nullptr;
}

std::string MenuMovie(std::vector<MenuScreen> const& screens)
{
    MovieBuilder movie;
    // Device text: the glyphs come from the font the game names "Sans".
    sw::FontDefinition font;
    font.id = kFontId;
    font.name = "Sans";
    movie.Add(sw::defineFont(font));
    std::vector<sw::Bytes> places;
    int depth = 1;
    for (MenuScreen const& s : screens)
        places.push_back(sw::placeObject2(Place(depth++, movie.ScreenClip(s), s.name)));
    sw::Bytes const bytes = movie.Finish(places);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<FixedIdFile> SampleMenuFiles()
{
    return {{kInGameMatchMovieId, "ingame_mp.swf", MenuMovie(InGameMatchScreens())},
            {kInGameMovieId, "ingame_sp.swf", MenuMovie(InGameScreens())},
            {kMainMenuMovieId, "mainmenu.swf", MenuMovie(MainMenuScreens())}};
}

std::string FixedIdFileName(char const* prefix, int firstId, FixedIdFile const& file)
{
    // "<prefix><index>_<name>" sorts right after the entry "<prefix><index - 1>.pad" and before
    // "<prefix><index + 1>.pad": it takes the place of the entry it replaces.
    char index[16];
    std::snprintf(index, sizeof index, "%05d", file.id - firstId);
    return std::string(prefix) + index + "_" + file.name;
}

std::string SampleFontBytes()
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

} // namespace vntools::sample
