#pragma once
// The menus under test: an environment that answers from tables the test fills and records
// what the commands ask of the game, and generated menu movies. A movie's screens are clips
// named "menu_..." whose timelines stop at "show" and "hide" (and optionally "focus_out"),
// each screen a full-stage rectangle of its own colour; a button's release sends an fscommand.
#include "Menus/MenuEnvironment.h"

#include "Data/MultiplayerMatchSettings.h"

#include "support/TempDir.h"
#include "swfwriter/As2Assembler.h"
#include "swfwriter/ShapeWriter.h"
#include "swfwriter/SwfWriter.h"
#include "swfwriter/TextTags.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace menutest {

// Everything is public and starts at a neutral default, so a test sets only what its case depends
// on. Related calls share one log, which lets a test check their order as well as their presence.
class FakeEnvironment : public MenuEnvironment {
public:
    // GetResourcePath returns a pointer into the stored string, so an entry must not be changed or
    // erased while a caller still holds its path. Adding other ids does not disturb it.
    std::map<int, std::string> paths;
    std::map<std::string, int> ids;
    std::map<int, std::string> resources; // bytes by id
    // Copied out whole on each GetTouches and not consumed by it, so a touch stays down until the
    // test changes or clears the list.
    std::vector<MenuTouch> touches;
    // This pointer and the two below are borrowed: the test owns the objects and must keep them
    // alive for as long as the menus may ask for them.
    lumora::video::IVideoDriver* driver = nullptr;
    StringMgr* strings = nullptr;
    GameSettings* settings = nullptr;
    int viewportWidth = 1024;
    int viewportHeight = 600;
    char const* levelName = nullptr;

    std::vector<int> languagesLoaded;
    int languageRefreshes = 0;
    std::vector<std::string> worlds; // "chapter,section,continue"
    int netEnds = 0;
    int touchResets = 0;
    // Keeps each value passed, in order, so repeated requests for the same state can be told from
    // a single one.
    std::vector<bool> enable3D;

    char const* GetResourcePath(int id) override
    {
        auto it = paths.find(id);
        return it == paths.end() ? nullptr : it->second.c_str();
    }
    int GetResourceId(char const* name) override
    {
        // A null name is looked up as the empty string, because a std::string must not be built
        // from null. A name missing from the table gives -1.
        auto it = ids.find(name ? name : "");
        return it == ids.end() ? -1 : it->second;
    }
    // On an unknown id the caller's buffer is left as it was. A known id replaces the whole
    // buffer, and an empty entry still counts as success with no bytes.
    bool ReadResource(int id, std::vector<char>& bytes) override
    {
        auto it = resources.find(id);
        if (it == resources.end())
            return false;
        bytes.assign(it->second.begin(), it->second.end());
        return true;
    }
    lumora::video::IVideoDriver* GetVideoDriver() override { return driver; }
    int GetViewportWidth() override { return viewportWidth; }
    int GetViewportHeight() override { return viewportHeight; }
    void GetTouches(std::vector<MenuTouch>& out) override { out = touches; }
    void ResetTouchScreen() override { ++touchResets; }
    StringMgr* GetStrings() override { return strings; }
    GameSettings* GetSettings() override { return settings; }
    // Reports success for whatever language is asked and loads no text. A test that needs
    // translated strings fills the StringMgr itself.
    bool LoadLanguage(int language) override
    {
        languagesLoaded.push_back(language);
        return true;
    }
    void OnLanguageChanged() override { ++languageRefreshes; }
    void SetWorldToLoad(int chapter, int section, bool cont) override
    {
        // Chapter 0, section 1 with cont set is recorded as "0,1,1".
        worlds.push_back(std::to_string(chapter) + "," + std::to_string(section) + "," + (cont ? "1" : "0"));
    }
    void EndNetCommunication() override { ++netEnds; }
    void Set3DEnabled(bool on) override { enable3D.push_back(on); }
    char const* GetCurrentLevelName() override { return levelName; }

    // The setter writes the field the getter reads, so a mode set by one menu is seen by the next.
    // The online store flag below works the same way.
    int returnMode = 0;
    bool autoStart = false;
    bool wifi = true;
    int musicStarts = 0;
    int GetMultiplayerReturnMode() override { return returnMode; }
    void SetMultiplayerReturnMode(int mode) override { returnMode = mode; }
    bool IsAutoStartGame() override { return autoStart; }
    bool IsWifiEnabled() override { return wifi; }
    void PlayMenuMusic() override { ++musicStarts; }
    bool gyroscope = false;
    int gyroReferences = 0;
    bool gotoOnlineStore = false;
    bool HasGyroscope() override { return gyroscope; }
    void TakeGyroscopeReference() override { ++gyroReferences; }
    bool IsGotoOnlineStore() override { return gotoOnlineStore; }
    void SetGotoOnlineStore(bool on) override { gotoOnlineStore = on; }
    // The level and the match, as the in-game menus see them.
    std::vector<std::string> gameCalls;
    // These flags are independent and none is derived from another: setting online does not set
    // onlineManager or match. A test has to set the whole combination its case needs.
    bool match = false;
    bool online = false;
    bool onlineManager = false;
    bool server = false;
    bool host = false;
    // Starts true, unlike the flags around it, so a test of the time before the player appears
    // must clear it.
    bool spawned = true;
    void ResumeGame() override { gameCalls.push_back("resume"); }
    void SkipCutscene() override { gameCalls.push_back("skip"); }
    void StartLevel() override { gameCalls.push_back("start"); }
    void RestartCheckPoint() override { gameCalls.push_back("checkpoint"); }
    void RestartLevel() override { gameCalls.push_back("restart"); }
    void GoToNextLevel() override { gameCalls.push_back("next level"); }
    void QuitToMenu() override { gameCalls.push_back("quit"); }
    bool HasMatch() override { return match; }
    bool IsOnline() override { return online; }
    bool HasOnlineManager() override { return onlineManager; }
    bool IsMatchServer() override { return server; }
    bool IsMatchHost() override { return host; }
    bool HasLocalPlayerSpawned() override { return spawned; }
    bool firstKill = false;
    int timeRemaining = -1;
    bool IsFirstKillOccured() override { return firstKill; }
    int GetMatchTimeRemaining() override { return timeRemaining; }
    // Goes to the same log as the level commands, so a test can check that the result was tracked
    // before or after a quit or a next match.
    void TrackMatchEnd(bool won) override { gameCalls.push_back(won ? "track won" : "track lost"); }
    void SendOnlineScore() override { gameCalls.push_back("score"); }
    void SendDisconnect() override { gameCalls.push_back("disconnect"); }
    void StartNextMatch() override { gameCalls.push_back("next match"); }
    void RequestNextMatch() override { gameCalls.push_back("request next"); }
    // The online account and lobby list.
    std::string userName, password;
    bool remember = false;
    // DisconnectOnline writes "disconnect" here, while SendDisconnect writes the same word to
    // gameCalls. The list tells which of the two was called.
    std::vector<std::string> lobbyCalls;
    std::string GetOnlineUserName() override { return userName; }
    // The text is copied, so the caller's buffer may go away afterwards, but it must not be null.
    void SetOnlineUserName(char const* n) override { userName = n; }
    std::string GetOnlinePassword() override { return password; }
    void SetOnlinePassword(char const* p) override { password = p; }
    bool IsRememberMe() override { return remember; }
    void SetRememberMe(bool on) override { remember = on; }
    void HideOnlineError() override { lobbyCalls.push_back("hide error"); }
    void LobbySetRequestType(int t) override { lobbyCalls.push_back("type " + std::to_string(t)); }
    void LobbyActivate(bool on) override { lobbyCalls.push_back(on ? "on" : "off"); }
    void LobbyRefresh() override { lobbyCalls.push_back("refresh"); }
    void LobbyGetMoreRooms() override { lobbyCalls.push_back("more"); }
    void LobbyAutoMatch(int rank, int mode) override
    {
        lobbyCalls.push_back("auto " + std::to_string(rank) + " " + std::to_string(mode));
    }
    void DisconnectOnline() override { lobbyCalls.push_back("disconnect"); }
    // Held apart from userName and password: saving an account through the setters does not change
    // what GetPendingOnlineAccount returns.
    std::string pendingUser, pendingPassword;
    // StartOnlineLogin only returns this value and logs nothing. A login shows up in the logins
    // list when SendOnlineLogin is called, as "user:password".
    LoginStart loginStart = kLoginReady;
    bool versionUpToDate = true;
    std::vector<std::string> logins;
    void GetPendingOnlineAccount(std::string& u, std::string& p) override
    {
        u = pendingUser;
        p = pendingPassword;
    }
    LoginStart StartOnlineLogin() override { return loginStart; }
    bool IsOnlineVersionUpToDate() override { return versionUpToDate; }
    void SendOnlineLogin(char const* u, char const* p) override { logins.push_back(std::string(u) + ":" + p); }
    // The count GetLinkDeviceCount reports. It does not follow the size of hosts, so a test that
    // fills the slots sets this as well.
    int devices = 0;
    // The local link: its calls, its state and its device slots (an empty name is an empty
    // slot); the clock that paces the host search.
    std::vector<std::string> linkCalls;
    // Starting communication or connecting to a slot only logs the call. The test flips these
    // flags itself to play the stages of a connection.
    bool link = false, connecting = false, connected = false;
    // Time stands still until the test moves it, which makes timeouts and search intervals
    // repeatable.
    unsigned now = 0;
    std::vector<std::pair<std::string, MultiplayerMatchSettings>> hosts;
    bool HasLink() override { return link; }
    void StartNetCommunication(bool asHost, char const* address) override
    {
        // A null address is written as "-", giving "client -" or "host -", so it differs from an
        // empty address, which leaves nothing after the space.
        linkCalls.push_back(std::string(asHost ? "host " : "client ") + (address ? address : "-"));
    }
    bool IsLinkConnecting() override { return connecting; }
    bool IsLinkConnected() override { return connected; }
    void LinkDiscoverServers() override { linkCalls.push_back("discover"); }
    void LinkUpdateServerDiscoveredList() override { linkCalls.push_back("prune"); }
    void LinkMoveDeviceToSlotZero(int index) override
    {
        linkCalls.push_back("move " + std::to_string(index));
        // The call is logged even when the index is out of range, but then the slots stay put. It
        // is a swap and not a rotation: with hosts A, B, C, moving index 2 gives C, B, A. Index 0
        // needs no move.
        if (index > 0 && index < static_cast<int>(hosts.size()))
            std::swap(hosts[0], hosts[static_cast<std::size_t>(index)]);
    }
    void LinkConnect(int slot) override { linkCalls.push_back("connect " + std::to_string(slot)); }
    bool GetLinkDevice(int slot, std::string& name, MultiplayerMatchSettings& s) override
    {
        // The negative test comes first because the slot is cast to an unsigned index afterwards.
        // When this fails, name and settings keep the caller's values.
        if (slot < 0 || slot >= static_cast<int>(hosts.size()) || hosts[static_cast<std::size_t>(slot)].first.empty())
            return false;
        name = hosts[static_cast<std::size_t>(slot)].first;
        s = hosts[static_cast<std::size_t>(slot)].second;
        return true;
    }
    unsigned NowMs() override { return now; }
    bool waitingForLobby = false;
    unsigned lobbyRequestAt = 0;
    bool onlineErrorShowing = false;
    std::vector<int> onlineErrors;
    void LobbyJoin(int index) override { lobbyCalls.push_back("join " + std::to_string(index)); }
    // The request time is written whether or not a lobby is awaited, so the caller has to go by
    // the returned flag.
    bool IsWaitingForLobby(unsigned& at) override
    {
        at = lobbyRequestAt;
        return waitingForLobby;
    }
    bool IsOnlineErrorShowing() override { return onlineErrorShowing; }
    bool lobbyConnected = false;
    std::string roomName;
    // The three figures are fixed and are written even without a match. Only the return value, the
    // same flag HasMatch reports, says whether they count.
    bool GetMatchStats(int& xp, int& kills, int& deaths) override
    {
        xp = 120;
        kills = 3;
        deaths = 1;
        return match;
    }
    void ShowArmory() override { gameCalls.push_back("armory"); }
    void EditMatchSettings() override { gameCalls.push_back("edit settings"); }
    void CommitSuicide() override { gameCalls.push_back("suicide"); }
    void StopMatch() override { gameCalls.push_back("stop match"); }
    void SendLobbyStartGame() override { lobbyCalls.push_back("start game"); }
    std::string GetRoomName() override { return roomName; }
    void SetRoomName(char const* name) override { roomName = name; }
    void StopAutoStartGame() override { gameCalls.push_back("stop auto start"); }
    bool IsLobbyConnected() override { return lobbyConnected; }
    void CancelLogin() override { lobbyCalls.push_back("cancel login"); }
    // Separate from onlineErrorShowing and from the onlineErrors log. ShowOnlineError only appends
    // its code and HideOnlineError only logs, so neither changes what the two queries answer.
    bool onlineError = false;
    std::vector<std::string> messages;
    void RetrievePassword(char const* user) override { lobbyCalls.push_back(std::string("password mail ") + user); }
    void SendOnlineMessage(char const* to, int type, char const* title, char const* body) override
    {
        // The parts are joined by bars without escaping, for example "bob|2|Hi|Text", so a test's
        // own texts should contain no bar if the parts are to be told apart.
        messages.push_back(std::string(to) + "|" + std::to_string(type) + "|" + title + "|" + body);
    }
    bool HasOnlineError() override { return onlineError; }
    void CreateLobby(char const* name, int maxPlayers, char const* settingsText, char const* player) override
    {
        // The settings text stands in brackets, since it may hold spaces of its own: "create Room
        // 8 [settings] player".
        lobbyCalls.push_back(std::string("create ") + name + " " + std::to_string(maxPlayers) + " [" + settingsText +
                             "] " + player);
    }
    void SendLinkStartMessage() override { linkCalls.push_back("start message"); }
    void ShowOnlineError(int code) override { onlineErrors.push_back(code); }
    bool onlineHost = false;
    std::vector<std::string> lobbyParameters;
    int GetLinkDeviceCount() override { return devices; }
    bool IsOnlineMatchHost() override { return onlineHost; }
    void SendLobbyGameParameter(char const* text) override { lobbyParameters.push_back(text); }
    int soundStops = 0;
    int autoMatchCancels = 0;
    int errorCodeClears = 0;
    void StopAllSounds() override { ++soundStops; }
    void CancelAutoMatch() override { ++autoMatchCancels; }
    void ClearOnlineErrorCode() override { ++errorCodeClears; }
};

using swfwriter::Bytes;
using swfwriter::concat;

// A plain description that ScreensMovie reads once. The name and colour are required; the button,
// fields, script and widgets are left out of the movie while they are empty.
struct Screen {
    Screen(std::string n, swfwriter::RGBA c, bool withFocusOut = false)
        : name(std::move(n)), colour(c), focusOut(withFocusOut)
    {
    }
    std::string name;
    swfwriter::RGBA colour;
    bool focusOut = false;
    // A button in the screen: its name, pixel rectangle, colour and the fscommand of its release.
    std::string button;
    // Stage pixels, left and top then right and bottom. They matter only when button has a name,
    // and a named button needs a real rectangle to have an area that can be tapped.
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    swfwriter::RGBA buttonColour{0, 0, 255, 255};
    // The bare command name: ScreensMovie puts the "FSCommand:" prefix before it.
    std::string command, argument;
    // HTML text fields of the screen: instance name and authored text.
    std::vector<std::pair<std::string, std::string>> fields;
    // Actions of the screen's first frame (an assembled DoAction body), before its stop.
    Bytes script;
    // Nested clips of the screen: a clip with a named child whose frames carry the labels
    // (each frame stops), as the options widgets have them.
    struct Widget {
        Widget(std::string n, std::string c, std::vector<std::string> l)
            : name(std::move(n)), child(std::move(c)), labels(std::move(l))
        {
        }
        std::string name;
        std::string child;
        // One frame per label, in this order. Without labels the child still gets a single stopped
        // frame.
        std::vector<std::string> labels;
        // Optional: the child's frames draw a rectangle of their colour (in the labels'
        // order), and the clip holds a text field of this name.
        std::vector<swfwriter::RGBA> frameColours;
        // One rectangle shared by the frames that have a colour, in pixels. Without frameColours
        // it is not used.
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::string field;
    };
    std::vector<Widget> widgets;
};

// Appends the zero byte that ends an action list, so callers pass only the actions. Screen::script
// and the button's assembled code go to doAction directly and must already be complete.
inline Bytes Actions(std::vector<Bytes> records)
{
    records.push_back(Bytes{0});
    return swfwriter::doAction(concat(records));
}

inline Bytes RectShape(int id, int x0, int y0, int x1, int y1, swfwriter::RGBA colour)
{
    swfwriter::ShapeBuilder b(32);
    int f = b.addFill(swfwriter::solidFill(colour));
    b.setStyles(f, -1, -1);
    // Shapes are measured in twips, 20 to a pixel, so 960 x 640 becomes 19200 x 12800.
    b.rectangle(x0 * 20, y0 * 20, x1 * 20, y1 * 20);
    // The bounds pair the two x values and then the two y values, unlike the corner order of the
    // rectangle call above. Mixing them up would give the shape wrong bounds.
    return b.tag(static_cast<std::uint16_t>(id), {x0 * 20, x1 * 20, y0 * 20, y1 * 20});
}

// A depth holds one character at a time within a clip, so each caller hands out its own depths.
// The name is what paths and scripts find the instance by; shapes are placed without one.
inline swfwriter::PlaceObject2 Place(int depth, int id, std::string const& name = {})
{
    swfwriter::PlaceObject2 p;
    p.depth = static_cast<std::uint16_t>(depth);
    p.characterId = id;
    p.name = name;
    return p;
}

// The alpha of the screen's content at one frame of its timeline (8.8 multiplier).
inline Bytes ContentAlpha(int alpha)
{
    // 256 is full alpha, 128 half and 64 a quarter. The 1 is the depth of the screen's rectangle,
    // so a button at depth 2 and the fields and widgets above it do not fade along.
    return swfwriter::moveAlpha(1, alpha);
}

// A screen clip's timeline: 0 idle; "show" at half alpha, then full and stop; "hide" at half
// alpha, then stop; "focus_out" (optional) stops at once. Its content is the rectangle shape
// (and the button) placed at frame 0.
inline Bytes ScreenTimeline(Bytes const& placeContent, bool focusOut)
{
    Bytes stop = Actions({swfwriter::actionStop()});
    // A label belongs to the frame closed by the next showFrame. Playing "show" therefore enters
    // frame 1, runs on to frame 2 and stops there; without that stop it would run straight into
    // "hide". The content is placed once, in frame 0, and stays on the display list through the
    // later frames, where only its alpha changes. Hiding ends at a quarter alpha, not at zero.
    Bytes body = concat({placeContent, stop, swfwriter::showFrame(),                                        // 0
                         swfwriter::frameLabel("show"), ContentAlpha(128), swfwriter::showFrame(),            // 1
                         ContentAlpha(256), stop, swfwriter::showFrame(),                                     // 2
                         swfwriter::frameLabel("hide"), ContentAlpha(128), swfwriter::showFrame(),            // 3
                         ContentAlpha(64), stop, swfwriter::showFrame()});                                    // 4
    // Added behind the "hide" frames, so the other frame numbers are the same with and without it.
    // It sets no alpha of its own.
    if (focusOut)
        body = concat({body, swfwriter::frameLabel("focus_out"), stop, swfwriter::showFrame()});          // 5
    return concat({body, swfwriter::endTag()});
}

// Must match the number of showFrame tags ScreenTimeline writes, because it is the frame count
// declared for the clip. Adding a frame there means changing this too.
inline int ScreenFrames(bool focusOut)
{
    return focusOut ? 6 : 5;
}

// A 960 x 640 movie of the screens, each a full-stage rectangle, over an optional full-stage
// background clip "BG" of its own colour.
inline Bytes ScreensMovie(std::vector<Screen> const& screens, swfwriter::RGBA const* background = nullptr)
{
    // Holds definitions as they are made, while places collects the root's placements to go after
    // them, since a character has to be defined before it is placed.
    std::vector<Bytes> tags;
    // A single counter serves shapes, clips and text fields, so no two characters share an id.
    // With a background, its shape and clip take 1 and 2, and a plain first screen takes 3 for its
    // shape and 4 for its clip.
    int id = 1;
    // Root depths rise in list order, so a later screen covers an earlier one and the background,
    // when given, lies beneath them all.
    int depth = 1;
    std::vector<Bytes> places;
    if (background) {
        int const shapeId = id++;
        int const clipId = id++;
        tags.push_back(RectShape(shapeId, 0, 0, 960, 640, *background));
        tags.push_back(swfwriter::defineSprite(static_cast<std::uint16_t>(clipId), 1,
                                               concat({swfwriter::placeObject2(Place(1, shapeId)), swfwriter::showFrame(),
                                                       swfwriter::endTag()})));
        places.push_back(swfwriter::placeObject2(Place(depth++, clipId, "BG")));
    }
    for (Screen const& s : screens) {
        int const shapeId = id++;
        tags.push_back(RectShape(shapeId, 0, 0, 960, 640, s.colour));
        // Grows with each part added below and becomes the first frame of the screen's clip.
        Bytes content = swfwriter::placeObject2(Place(1, shapeId));
        // The button is an ordinary clip with a release handler, not a Flash button character, so
        // it can be found by its instance name like other clips.
        if (!s.button.empty()) {
            int const buttonShape = id++;
            int const buttonClip = id++;
            tags.push_back(RectShape(buttonShape, s.bx0, s.by0, s.bx1, s.by1, s.buttonColour));
            swfwriter::As2Assembler a;
            // The function is defined as the button's frame runs, on the button clip itself, which
            // makes it that clip's handler. The getUrl lies inside the function body, so the
            // command is sent on release and not on load.
            a.defineFunction("onRelease", {});
            a.getUrl("FSCommand:" + s.command, s.argument);
            a.endFunction();
            a.op(0x07); // stop
            Bytes buttonBody = concat({swfwriter::placeObject2(Place(1, buttonShape)), swfwriter::doAction(a.finish()),
                                       swfwriter::showFrame(), swfwriter::endTag()});
            tags.push_back(swfwriter::defineSprite(static_cast<std::uint16_t>(buttonClip), 1, buttonBody));
            content = concat({content, swfwriter::placeObject2(Place(2, buttonClip, s.button))});
        }
        // Fields take depths from 3 and widgets from 20, so a screen has room for 17 fields before
        // the two ranges would meet.
        int fieldDepth = 3;
        for (auto const& [fieldName, fieldText] : s.fields) {
            swfwriter::EditText e;
            e.id = static_cast<std::uint16_t>(id++);
            // Each field is 400 x 40 pixels. Place gives no position, so tests with several fields
            // should tell them apart by name, not by where they are drawn.
            e.bounds = {0, 400 * 20, 0, 40 * 20};
            e.html = true;
            e.hasText = true;
            e.text = fieldText;
            tags.push_back(swfwriter::defineEditText(e));
            content = concat({content, swfwriter::placeObject2(Place(fieldDepth++, e.id, fieldName))});
        }
        int widgetDepth = 20;
        // Builds two nested clips: the outer one carries the widget's name and holds the child
        // whose frames are the states. A state is changed by sending the child to a label.
        for (Screen::Widget const& w : s.widgets) {
            Bytes stop = Actions({swfwriter::actionStop()});
            std::vector<Bytes> frames;
            for (std::size_t k = 0; k < w.labels.size(); ++k) {
                Bytes picture;
                // There may be fewer colours than labels. A frame without a colour removes nothing
                // and so keeps showing the last rectangle drawn; colours beyond the labels are
                // ignored.
                if (k < w.frameColours.size()) {
                    int const shapeId = id++;
                    tags.push_back(RectShape(shapeId, w.x0, w.y0, w.x1, w.y1, w.frameColours[k]));
                    // From the second frame on, the previous rectangle must leave depth 1 before
                    // the new one can be placed there. The first frame has nothing to remove.
                    picture = concat({k > 0 ? swfwriter::removeObject2(1) : Bytes{}, swfwriter::placeObject2(Place(1, shapeId))});
                }
                frames.push_back(concat({picture, swfwriter::frameLabel(w.labels[k]), stop, swfwriter::showFrame()}));
            }
            if (frames.empty())
                frames.push_back(concat({stop, swfwriter::showFrame()}));
            frames.push_back(swfwriter::endTag());
            int const childId = id++;
            int const outerId = id++;
            // Counted from the labels, because frames now also holds the end tag and, for an
            // unlabelled widget, the stand-alone stopped frame.
            int const frameCount = w.labels.empty() ? 1 : static_cast<int>(w.labels.size());
            tags.push_back(swfwriter::defineSprite(static_cast<std::uint16_t>(childId),
                                                   static_cast<std::uint16_t>(frameCount), concat(frames)));
            Bytes outer = swfwriter::placeObject2(Place(1, childId, w.child));
            if (!w.field.empty()) {
                swfwriter::EditText e;
                // This id is higher than the outer clip's, but the field's tag is still written
                // before that clip. The order of the tags is what matters, not the order of the
                // numbers.
                e.id = static_cast<std::uint16_t>(id++);
                e.bounds = {0, 400 * 20, 0, 40 * 20};
                e.hasText = true;
                tags.push_back(swfwriter::defineEditText(e));
                outer = concat({outer, swfwriter::placeObject2(Place(2, e.id, w.field))});
            }
            tags.push_back(swfwriter::defineSprite(static_cast<std::uint16_t>(outerId), 1,
                                                   concat({outer, swfwriter::showFrame(), swfwriter::endTag()})));
            content = concat({content, swfwriter::placeObject2(Place(widgetDepth++, outerId, w.name))});
        }
        // Placed after the screen's instances and before the stop that ScreenTimeline adds, so the
        // script can reach the button, fields and widgets by name.
        if (!s.script.empty())
            content = concat({content, swfwriter::doAction(s.script)});
        // The clip is defined last, after its shapes, button, fields and widgets, since its first
        // frame places them.
        int const clipId = id++;
        tags.push_back(swfwriter::defineSprite(static_cast<std::uint16_t>(clipId),
                                               static_cast<std::uint16_t>(ScreenFrames(s.focusOut)),
                                               ScreenTimeline(content, s.focusOut)));
        places.push_back(swfwriter::placeObject2(Place(depth++, clipId, s.name)));
    }
    // The root has one frame holding all the screens at once. Which of them is seen is up to the
    // clips' own timelines and the menus that drive them.
    for (Bytes const& p : places)
        tags.push_back(p);
    tags.push_back(swfwriter::showFrame());
    tags.push_back(swfwriter::endTag());
    swfwriter::MovieHeader h;
    // Left, right, top, bottom in twips, the same order as the shape bounds.
    h.frame = {0, 960 * 20, 0, 640 * 20};
    return swfwriter::movie(h, concat(tags), false);
}

inline std::string Text(Bytes const& bytes)
{
    // Copied by range, because a movie contains zero bytes and building the string from a plain
    // character pointer would cut it at the first one.
    return std::string(bytes.begin(), bytes.end());
}

} // namespace menutest
