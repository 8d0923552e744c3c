#include "vntools/SampleOnline.h"
#include "vntools/SampleStore.h"

#include "swfwriter/As2Assembler.h"

#include <array>
#include <fstream>
#include <utility>

namespace vntools::sample {

namespace {

using A = swfwriter::As2Assembler;

// A line of text across the panel whose top is y.
MenuField Line(std::string name, int y, std::string text = {})
{
    return {std::move(name), kOnlineLineX0, y, kOnlineLineX1 - kOnlineLineX0, std::move(text)};
}

// A field inside a button's rectangle, its text in the middle.
MenuField InButton(std::string name, int const (&r)[4])
{
    return {name, r[0], (r[1] + r[3]) / 2 - 20, r[2] - r[0]};
}

std::string Script(A const& a)
{
    swfwriter::Bytes const bytes = a.finish();
    return std::string(bytes.begin(), bytes.end());
}

// this.<path...>
void This(A& a, std::initializer_list<char const*> members = {})
{
    a.pushString("this").op(A::kGetVariable);
    for (char const* m : members)
        a.pushString(m).op(A::kGetMember);
}

// this.<name> = function () { body }
template <typename Body>
void Method(A& a, char const* name, Body body)
{
    This(a);
    a.pushString(name);
    a.defineFunction("", {});
    body();
    a.endFunction();
    a.op(A::kSetMember);
}

// fscommand(command, <the value on the stack>)
void CommandWithValue(A& a, char const* command, std::initializer_list<char const*> field)
{
    a.pushString(std::string("FSCommand:") + command);
    This(a, field);
    a.pushString("text").op(A::kGetMember);
    a.getUrl2(0);
}

// The stars of a text as long as this.<from>.text, into this.<to>.text.
void Stars(A& a, char const* from, char const* to, std::string const& id)
{
    a.pushString("s").pushString("").op(A::kDefineLocal);
    a.pushString("i");
    This(a, {from});
    a.pushString("text").op(A::kGetMember).op(A::kStringLength).op(A::kDefineLocal);
    a.label("loop" + id);
    a.pushString("i").op(A::kGetVariable).pushInt(1).op(A::kLess2).branchIfTrue("done" + id);
    a.pushString("s").pushString("s").op(A::kGetVariable).pushString("*").op(A::kAdd2).op(A::kSetVariable);
    a.pushString("i").pushString("i").op(A::kGetVariable).op(A::kDecrement).op(A::kSetVariable);
    a.jump("loop" + id);
    a.label("done" + id);
    This(a, {to});
    a.pushString("text").pushString("s").op(A::kGetVariable).op(A::kSetMember);
}

// Points the text-entry screen at a field and opens it.
void EditField(A& a, char const* field)
{
    a.pushString("_root").op(A::kGetVariable).pushString("keyboard").op(A::kGetMember);
    a.pushString("textControl").pushString(field).op(A::kSetMember);
    a.getUrl("FSCommand:PushMenu", "keyboard");
}

// Pushes `on` while Remember me is on, else `off` (labels named after `id`).
void PushByRememberChoice(A& a, char const* on, char const* off, std::string const& id)
{
    This(a, {"btn_rememberme"});
    a.pushString("_isChecked").op(A::kGetMember).pushString("true").op(A::kEquals2).branchIfTrue("rememberOn" + id);
    a.pushString(off).jump("remembered" + id);
    a.label("rememberOn" + id);
    a.pushString(on);
    a.label("remembered" + id);
}

// fscommand("MPVNLAutoLogin", this.btn_rememberme._isChecked)
void RememberChoice(A& a)
{
    a.pushString("FSCommand:MPVNLAutoLogin");
    This(a, {"btn_rememberme"});
    a.pushString("_isChecked").op(A::kGetMember);
    a.getUrl2(0);
}

MenuScreen Login()
{
    MenuScreen s{"menu_multiplayeronlinelogin", kMenuPanelColour, 200, 90, 760, 580, "Online", {}, {}};
    int const nameLabel[4] = {220, kLoginNameField[1], 380, kLoginNameField[3]};
    int const passwordLabel[4] = {220, kLoginPasswordField[1], 380, kLoginPasswordField[3]};
    MenuButton name = ButtonAt("btn_name", kLoginNameField, "");
    name.method = "editName";
    MenuButton password = ButtonAt("btn_password", kLoginPasswordField, "");
    password.method = "editPassword";
    // The choice to be remembered, the name and the password go to the game before the login.
    MenuButton login = ButtonAt("btn_login", kLoginButton, "Log in");
    login.method = "logIn";
    MenuButton remember = ButtonAt("btn_rememberme", kRememberMeButton, "Remember me");
    remember.method = "toggleRemember";
    remember.stateBox = true;
    s.buttons = {ButtonAt("lbl_name", nameLabel, "Name"), ButtonAt("lbl_password", passwordLabel, "Password"), name,
                 password, login, remember, BackAtCorner("MPVNLCancelLogin")};
    MenuField hidden = InButton("lbl_HiddenOnlinePassword", kLoginPasswordField);
    hidden.visible = false;
    s.fields = {InButton("lbl_VNLLoginName", kLoginNameField), hidden, InButton("lbl_passwordStars", kLoginPasswordField)};

    A a;
    // The game reports the login here.
    This(a, {"_parent"});
    a.pushString("connectionStatus").pushInt(0).op(A::kSetMember);
    Method(a, "editName", [&] { EditField(a, "lbl_VNLLoginName"); });
    Method(a, "editPassword", [&] { EditField(a, "lbl_HiddenOnlinePassword"); });
    // A string, which the game sets to its choice as the login opens.
    This(a, {"btn_rememberme"});
    a.pushString("_isChecked").pushString("false").op(A::kSetMember);
    Method(a, "toggleRemember", [&] {
        This(a, {"btn_rememberme"});
        a.pushString("_isChecked");
        PushByRememberChoice(a, "false", "true", "turned");
        a.op(A::kSetMember);
        RememberChoice(a);
    });
    Method(a, "logIn", [&] {
        RememberChoice(a);
        CommandWithValue(a, "MPVNLUsername", {"lbl_VNLLoginName"});
        CommandWithValue(a, "MPVNLPassword", {"lbl_HiddenOnlinePassword"});
        a.getUrl("FSCommand:MPVNLLogin", "");
    });
    Method(a, "onEnterFrame", [&] {
        Stars(a, "lbl_HiddenOnlinePassword", "lbl_passwordStars", "login");
        // The strip shows the choice.
        PushByRememberChoice(a, "on", "off", "shown");
        a.pushInt(1);
        This(a, {"btn_rememberme", "txtbox"});
        a.pushString("gotoAndStop").op(A::kCallMethod).op(A::kPop);
        // 1: logged in, the profile; 4: logged in on the way to more credits, the store.
        This(a, {"_parent"});
        a.pushString("connectionStatus").op(A::kGetMember).pushInt(4).op(A::kEquals2);
        a.branchIfTrue("store");
        This(a, {"_parent"});
        a.pushString("connectionStatus").op(A::kGetMember).pushInt(1).op(A::kEquals2).op(A::kNot);
        a.branchIfTrue("waiting");
        This(a, {"_parent"});
        a.pushString("connectionStatus").pushInt(0).op(A::kSetMember);
        a.getUrl("FSCommand:PushMenu", "menu_multiplayerUserProfile");
        a.jump("waiting");
        a.label("store");
        This(a, {"_parent"});
        a.pushString("connectionStatus").pushInt(0).op(A::kSetMember);
        a.getUrl("FSCommand:PushMenu", kStoreScreen);
        a.label("waiting");
    });
    s.script = Script(a);
    return s;
}

// The text-entry screen: what is typed shows (as stars for a password), Enter ends it.
MenuScreen Keyboard()
{
    MenuScreen s{"keyboard", kMenuPanelColour, 200, 90, 760, 580, "Type, then Enter", {}, {}};
    MenuField typed = Line("VN_TextoCampo", 300);
    typed.visible = false;
    s.fields = {typed, Line("lbl_typed", 300)};
    // The password's entry asks for the password keyboard, whose edit box shows stars.
    {
        A show;
        This(show);
        show.pushString("textControl").op(A::kGetMember);
        show.pushString("lbl_HiddenOnlinePassword").op(A::kEquals2).branchIfTrue("password");
        show.getUrl("FSCommand:showKeyboard", "plain");
        show.jump("shown");
        show.label("password");
        show.getUrl("FSCommand:showKeyboard", "password");
        show.label("shown");
        s.showScript = Script(show);
    }
    A a;
    // The rectangle of the typed text in the engine's edit box.
    int const box[4] = {kKeyboardTextBox[0], kKeyboardTextBox[1], kKeyboardTextBox[2] - kKeyboardTextBox[0],
                        kKeyboardTextBox[3] - kKeyboardTextBox[1]};
    char const* const members[4] = {"xPosition", "yPosition", "largeur", "hauteur"};
    for (int i = 0; i < 4; ++i) {
        This(a, {"_parent"});
        a.pushString(members[i]).pushInt(box[i]).op(A::kSetMember);
    }
    Method(a, "onEnterFrame", [&] {
        // A password is shown as stars.
        This(a, {"_parent"});
        a.pushString("textControl").op(A::kGetMember);
        a.pushString("lbl_HiddenOnlinePassword").op(A::kEquals2).branchIfTrue("hidden");
        This(a, {"lbl_typed"});
        a.pushString("text");
        This(a, {"VN_TextoCampo"});
        a.pushString("text").op(A::kGetMember).op(A::kSetMember);
        a.jump("end");
        a.label("hidden");
        Stars(a, "VN_TextoCampo", "lbl_typed", "keyboard");
        a.label("end");
    });
    s.script = Script(a);
    return s;
}

// lines = [new Array() x count] as locals named by `names`.
void NewArrays(A& a, std::vector<std::string> const& names)
{
    for (std::string const& n : names)
        a.pushString(n).pushInt(0).pushString("Array").op(A::kNewObject).op(A::kDefineLocal);
}

// native(<the locals named>), its result dropped.
void CallWithArrays(A& a, char const* native, std::vector<std::string> const& names)
{
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        a.pushString(*it).op(A::kGetVariable);
    a.pushInt(static_cast<int>(names.size())).pushString(native).op(A::kCallFunction).op(A::kPop);
}

// this.lbl_row<i>.text = the rows' texts of row i joined by blanks (each after the first led by
// its prefix, when given), or "" when the first array has no row i.
void FillRows(A& a, std::vector<std::string> const& arrays, std::string const& id,
              std::vector<std::string> const& prefixes = {})
{
    for (int i = 0; i < kListRows; ++i) {
        std::string const field = "lbl_row" + std::to_string(i);
        std::string const empty = id + "empty" + std::to_string(i), done = id + "done" + std::to_string(i);
        This(a, {field.c_str()});
        a.pushString("text");
        a.pushString(arrays[0]).op(A::kGetVariable).pushInt(i).op(A::kGetMember).pushUndefined().op(A::kEquals2);
        a.branchIfTrue(empty);
        a.pushString("");
        for (std::size_t k = 0; k < arrays.size(); ++k) {
            if (k > 0 && k - 1 < prefixes.size() && !prefixes[k - 1].empty())
                a.pushString(prefixes[k - 1]).op(A::kAdd2);
            a.pushString(arrays[k]).op(A::kGetVariable).pushInt(i).op(A::kGetMember).op(A::kAdd2);
            if (k + 1 < arrays.size())
                a.pushString(k == 0 ? "  " : "   ").op(A::kAdd2);
        }
        a.jump(done);
        a.label(empty).pushString("");
        a.label(done).op(A::kSetMember);
    }
}

std::vector<MenuField> Rows()
{
    std::vector<MenuField> rows;
    for (int i = 0; i < kListRows; ++i)
        rows.push_back(Line("lbl_row" + std::to_string(i), kListRowY0 + i * kListRowStep));
    return rows;
}

// ranks[i] = ranks[i] + " V" + (icons[i] - 90) for each row whose rank icon from the game is a
// veteran's (above 90): a veteran's rank carries the veteran's mark and his veteran level.
void MarkVeterans(A& a, char const* ranks, char const* icons)
{
    for (int i = 0; i < kListRows; ++i) {
        std::string const plain = std::string("notVeteran") + std::to_string(i);
        a.pushString(icons).op(A::kGetVariable).pushInt(i).op(A::kGetMember);
        a.pushInt(90).op(A::kGreater).op(A::kNot).branchIfTrue(plain);
        a.pushString(ranks).op(A::kGetVariable).pushInt(i);
        a.pushString(ranks).op(A::kGetVariable).pushInt(i).op(A::kGetMember).pushString(" V").op(A::kAdd2);
        a.pushString(icons).op(A::kGetVariable).pushInt(i).op(A::kGetMember);
        a.pushInt(90).op(A::kSubtract).op(A::kAdd2).op(A::kSetMember);
        a.label(plain);
    }
}

// The leaderboard: each entry's position, name, rank, kills, deaths and experience; the player's
// own place on its line; "Top" and "Around me" ask the game for the first page or the entries
// around the player.
MenuScreen Leaderboard()
{
    MenuScreen s{"menu_multiplayerleaderboard", kMenuPanelColour, 200, 90, 760, 580, "Leaderboard", {}, {}};
    s.fields = Rows();
    s.fields.push_back(Line(kLeaderboardOwnLine, kLeaderboardOwnY));
    MenuButton top = ButtonAt("btn_top", kLeaderboardTopButton, "Top");
    top.method = "askTop";
    MenuButton around = ButtonAt("btn_around", kLeaderboardAroundButton, "Around me");
    around.method = "askAround";
    s.buttons = {top, around, BackAtCorner()};
    std::vector<std::string> const arrays = {"positions", "ranks", "icons", "names", "matches", "kills", "headshots",
                                             "deaths", "points", "ratios", "extras", "countries"};
    A a;
    for (auto const& [method, aroundPlayer] : {std::pair{"askTop", false}, std::pair{"askAround", true}})
        Method(a, method, [&, aroundPlayer = aroundPlayer] {
            a.pushBool(aroundPlayer).pushInt(1).pushString("NativeRequestLeaderboard").op(A::kCallFunction).op(A::kPop);
        });
    // Every frame: the entries as the last reply gave them.
    Method(a, "onEnterFrame", [&] {
        NewArrays(a, arrays);
        for (auto it = arrays.rbegin(); it != arrays.rend(); ++it)
            a.pushString(*it).op(A::kGetVariable);
        a.pushInt(static_cast<int>(arrays.size())).pushString("NativeFillLeaderboard").op(A::kCallFunction);
        a.storeRegister(0).op(A::kPop);
        MarkVeterans(a, "ranks", "icons");
        FillRows(a, {"positions", "names", "ranks", "kills", "deaths", "points"}, "board", {"", "Rank ", "K ", "D ", "XP "});
        This(a, {kLeaderboardOwnLine});
        a.pushString("text");
        a.pushRegister(0).pushInt(0).op(A::kLess2).branchIfTrue("notListed");
        a.pushString(kLeaderboardOwnText).pushString("positions").op(A::kGetVariable).pushRegister(0).op(A::kGetMember);
        a.op(A::kAdd2).jump("own");
        a.label("notListed").pushString("");
        a.label("own").op(A::kSetMember);
    });
    s.script = Script(a);
    return s;
}

// The friends: each one's name and state, a row's tap chooses that friend; "Join" joins the
// chosen friend's room ("NativeJoinFriend"), "Invite" sends the friend an invitation and opens
// a room for the match ("NativeInviteFriend"), each then showing the waiting screen; a name
// typed and "Add" asks that player.
MenuScreen Friends()
{
    MenuScreen s{"menu_multiplayerfriends", kMenuPanelColour, 200, 90, 760, 580, "Friends", {}, {}};
    s.fields = Rows();
    for (int i = 0; i < kListRows; ++i)
        s.fields.push_back(MenuField{"lbl_avatar" + std::to_string(i), kFriendAvatarX0, kListRowY0 + i * kListRowStep,
                                     kFriendAvatarWidth});
    // The clip the game tells of each friend's picture as it comes ("avatarFriendLoaded").
    s.fields.push_back(MenuField{"lbl_avatarnote", kFriendAvatarX0, kListRowY0, 1, "", false, {kFriendAvatarClip}});
    MenuButton name = ButtonAt("btn_friendname", kFriendNameField, "");
    name.method = "editName";
    MenuButton add = ButtonAt("btn_addfriend", kAddFriendButton, "Add");
    add.method = "addFriend";
    A a;
    for (int i = 0; i < kListRows; ++i) {
        int const y = kListRowY0 + i * kListRowStep;
        int const r[4] = {kOnlineLineX0, y - 4, kOnlineLineX1, y + kOnlineLineHeight};
        MenuButton row = ButtonAt("btn_friend" + std::to_string(i), r, "");
        row.method = "pick" + std::to_string(i);
        s.buttons.push_back(row);
        std::string const method = row.method;
        Method(a, method.c_str(), [&] {
            This(a);
            a.pushString("picked");
            This(a, {"names"});
            a.pushInt(i).op(A::kGetMember).op(A::kSetMember);
            This(a, {kFriendPickedLine});
            a.pushString("text").pushString(kFriendPickedText);
            This(a, {"picked"});
            a.op(A::kAdd2).op(A::kSetMember);
        });
    }
    MenuButton join = ButtonAt("btn_joinfriend", kJoinFriendButton, "Join");
    join.method = "joinFriend";
    MenuButton invite = ButtonAt("btn_invitefriend", kInviteFriendButton, "Invite");
    invite.method = "inviteFriend";
    for (MenuButton const& b : {name, add, join, invite})
        s.buttons.push_back(b);
    s.buttons.push_back(BackAtCorner());
    s.fields.push_back(InButton("lbl_friendname", kFriendNameField));
    s.fields.push_back(Line(kFriendPickedLine, kFriendPickedY));
    std::vector<std::string> const arrays = {"names", "states", "inGame", "ranks", "icons"};
    Method(a, "editName", [&] { EditField(a, "lbl_friendname"); });
    This(a, {kFriendAvatarClip});
    a.pushString("avatarFriendLoaded");
    a.defineFunction("", {"name"});
    a.pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember);
    a.pushString("avatarsDrawn").pushBool(false).op(A::kSetMember);
    a.endFunction();
    a.op(A::kSetMember);
    Method(a, "addFriend", [&] {
        This(a, {"lbl_friendname"});
        a.pushString("text").op(A::kGetMember).pushInt(1).pushString("NativeAddFriend").op(A::kCallFunction).op(A::kPop);
    });
    // With a friend chosen: the native, then the waiting screen watching the lobby.
    auto withPicked = [&](char const* native, std::string const& id, bool stopList) {
        This(a, {"picked"});
        a.pushUndefined().op(A::kEquals2).branchIfTrue("none" + id);
        // A page the lobby gave and nobody read holds back the friend's search.
        if (stopList)
            a.pushInt(0).pushString("NativeStopRefreshingRoomOnline").op(A::kCallFunction).op(A::kPop);
        This(a, {"picked"});
        a.pushInt(1).pushString(native).op(A::kCallFunction).op(A::kPop);
        a.pushString("_root").op(A::kGetVariable).pushString(kOnlineWaitingVariable).pushInt(1).op(A::kSetMember);
        a.getUrl("FSCommand:PushMenu", "menu_multiplayerwaiting");
        a.label("none" + id);
    };
    Method(a, "joinFriend", [&] { withPicked("NativeJoinFriend", "join", true); });
    Method(a, "inviteFriend", [&] { withPicked("NativeInviteFriend", "invite", false); });
    Method(a, "onEnterFrame", [&] {
        NewArrays(a, arrays);
        CallWithArrays(a, "NativeGetFriendsList", arrays);
        FillRows(a, {"names", "states"}, "friends");
        // The friends' avatars: asked for whenever the list's length changes, each drawn at
        // its row from the texture of its name (nothing until it has come).
        This(a, {"avatarsAsked"});
        a.pushString("names").op(A::kGetVariable).pushString("length").op(A::kGetMember).op(A::kEquals2);
        a.branchIfTrue("avatarsAsked");
        This(a);
        a.pushString("avatarsAsked").pushString("names").op(A::kGetVariable).pushString("length").op(A::kGetMember);
        a.op(A::kSetMember);
        a.pushString("names").op(A::kGetVariable).pushString("length").op(A::kGetMember);
        a.pushString("names").op(A::kGetVariable);
        a.pushInt(2).pushString("DownloadAvatarsForFriends").op(A::kCallFunction).op(A::kPop);
        a.label("avatarsAsked");
        // A picture that came since the rows were written: each row written anew (a field
        // lays out its text again only when the text changes).
        This(a, {"avatarsDrawn"});
        a.branchIfTrue("avatarsDrawn");
        for (int i = 0; i < kListRows; ++i) {
            This(a, {("lbl_avatar" + std::to_string(i)).c_str()});
            a.pushString("htmlText").pushString("").op(A::kSetMember);
        }
        This(a);
        a.pushString("avatarsDrawn").pushBool(true).op(A::kSetMember);
        a.label("avatarsDrawn");
        for (int i = 0; i < kListRows; ++i) {
            std::string const none = "noAvatar" + std::to_string(i), set = "setAvatar" + std::to_string(i);
            This(a, {("lbl_avatar" + std::to_string(i)).c_str()});
            a.pushString("htmlText");
            a.pushString("names").op(A::kGetVariable).pushInt(i).op(A::kGetMember).pushUndefined().op(A::kEquals2);
            a.branchIfTrue(none);
            a.pushString("<img src='avatar_friend_");
            a.pushString("names").op(A::kGetVariable).pushInt(i).op(A::kGetMember).op(A::kAdd2);
            std::string const size = std::to_string(kFriendAvatarSize);
            a.pushString(".tga' width='" + size + "' height='" + size + "'>").op(A::kAdd2);
            a.jump(set);
            a.label(none).pushString("");
            a.label(set).op(A::kSetMember);
        }
        This(a);
        a.pushString("names").pushString("names").op(A::kGetVariable).op(A::kSetMember);
        for (int i = 0; i < kListRows; ++i) {
            This(a, {("btn_friend" + std::to_string(i)).c_str()});
            a.pushString("_visible");
            a.pushString("names").op(A::kGetVariable).pushInt(i).op(A::kGetMember).pushUndefined().op(A::kEquals2).op(A::kNot);
            a.op(A::kSetMember);
        }
    });
    s.script = Script(a);
    // Each time it shows: no choice of an earlier visit.
    A show;
    This(show, {"content"});
    show.pushString("picked").pushUndefined().op(A::kSetMember);
    This(show, {"content", kFriendPickedLine});
    show.pushString("text").pushString("").op(A::kSetMember);
    s.showScript = Script(show);
    return s;
}

// Row i of the rooms' list (stage pixels: left, top, right, bottom of its button).
std::array<int, 4> RoomRow(int i)
{
    int const x0 = kRoomColumnX0[i / kRoomRowsPerColumn];
    int const y = kListRowY0 + (i % kRoomRowsPerColumn) * kListRowStep;
    return {x0, y - 4, x0 + kRoomColumnWidth, y + kOnlineLineHeight};
}

// How often the rooms screen asks for the lobby's page (ms of the clock).
constexpr int kRoomListMs = 1000;

// The rooms screen's next frame lists the page: its last listing long ago.
void ListAtOnce(A& a, char const* screen = nullptr)
{
    if (screen)
        This(a, {screen});
    else
        This(a);
    a.pushString("listedAt").pushInt(-kRoomListMs).op(A::kSetMember);
}

// The online rooms: a row per room of the lobby's page (its name, mode and players), refreshed
// every second of the clock (not of frames: a loaded machine draws few); a row's button chooses
// that room and shows its detail; "Join", "Find", "More" and "Host"; "Back" stops the refresh.
MenuScreen Rooms()
{
    MenuScreen s{kRoomsScreen, kMenuPanelColour, kRoomsPanel[0], kRoomsPanel[1], kRoomsPanel[2], kRoomsPanel[3], "Rooms", {}, {}};
    for (int i = 0; i < kRoomRows; ++i) {
        std::array<int, 4> const r = RoomRow(i);
        s.fields.push_back({"lbl_row" + std::to_string(i), r[0], r[1] + 4, r[2] - r[0]});
    }
    s.fields.push_back({kRoomDetailLine, kRoomDetailX0, kRoomDetailY, kRoomDetailX1 - kRoomDetailX0});
    s.fields.push_back(InButton("lbl_roomname", kRoomNameField));
    A a;
    ListAtOnce(a);
    This(a);
    a.pushString("page").pushInt(0).op(A::kSetMember);
    for (int i = 0; i < kRoomRows; ++i) {
        std::array<int, 4> const rr = RoomRow(i);
        int const r[4] = {rr[0], rr[1], rr[2], rr[3]};
        MenuButton row = ButtonAt("btn_room" + std::to_string(i), r, "");
        row.method = "detail" + std::to_string(i);
        s.buttons.push_back(row);
        std::string const method = row.method;
        Method(a, method.c_str(), [&] {
            This(a);
            a.pushString("selected");
            This(a, {"keys"});
            a.pushInt(i).op(A::kGetMember).op(A::kSetMember);
            This(a, {kRoomDetailLine});
            a.pushString("text");
            a.pushString("vnlive");
            This(a, {"selected"});
            a.pushInt(2).pushString("NativeGetRoomDetail").op(A::kCallFunction).storeRegister(0).op(A::kPop);
            a.pushRegister(0).pushString("hostName").op(A::kGetMember);
            a.pushString("   ").op(A::kAdd2).pushRegister(0).pushString("mode").op(A::kGetMember).op(A::kAdd2);
            a.pushString("   ").op(A::kAdd2).pushRegister(0).pushString("numPlayers").op(A::kGetMember).op(A::kAdd2);
            a.pushString("/").op(A::kAdd2).pushRegister(0).pushString("maxPlayers").op(A::kGetMember).op(A::kAdd2);
            a.op(A::kSetMember);
        });
    }
    auto stopListing = [&] {
        This(a);
        a.pushString("listing").pushBool(false).op(A::kSetMember);
    };
    MenuButton name = ButtonAt("btn_roomname", kRoomNameField, "");
    name.method = "editRoomName";
    Method(a, "editRoomName", [&] { EditField(a, "lbl_roomname"); });
    // The waiting screen first: the game plays its joining frame on it.
    MenuButton find = ButtonAt("btn_find", kFindRoomButton, "Find", "PushMenu", "menu_multiplayerwaiting");
    find.rootValues = {{kOnlineWaitingVariable, 1}};
    find.method = "findRoom";
    Method(a, "findRoom", [&] {
        stopListing();
        // The list stops first: a page the lobby gave and nobody read yet holds back the search.
        a.pushInt(0).pushString("NativeStopRefreshingRoomOnline").op(A::kCallFunction).op(A::kPop);
        This(a, {"lbl_roomname"});
        a.pushString("text").op(A::kGetMember).pushInt(1).pushString("NativeJoinRoomByName").op(A::kCallFunction).op(A::kPop);
    });
    // Join: the chosen room (none chosen: nothing happens); the game shows the waiting screen.
    MenuButton join = ButtonAt("btn_joinroom", kJoinRoomButton, "Join");
    join.rootValues = {{kOnlineWaitingVariable, 1}};
    join.method = "joinRoom";
    Method(a, "joinRoom", [&] {
        This(a, {"selected"});
        a.pushUndefined().op(A::kEquals2).branchIfTrue("nojoin");
        stopListing();
        a.pushString("vnlive");
        This(a, {"selected"});
        a.pushInt(2).pushString("NativeJoinRoom").op(A::kCallFunction).op(A::kPop);
        a.label("nojoin");
    });
    // More: the game's next page (online the lobby moves its own offset), listed at once.
    MenuButton more = ButtonAt("btn_more", kMoreRoomsButton, "More");
    more.method = "moreRooms";
    Method(a, "moreRooms", [&] {
        This(a);
        a.pushString("page");
        a.pushString("vnlive");
        This(a, {"page"});
        a.pushInt(2).pushString("NativeGetMoreRooms").op(A::kCallFunction).op(A::kSetMember);
        ListAtOnce(a);
    });
    // Host: the player's own room with the saved match settings and the sample's short
    // match's limits (saved with them, as the local Host does), then the waiting screen, on
    // which the game plays its joining frame.
    MenuButton host = ButtonAt("btn_hostroom", kHostRoomButton, "Host", "MPSaveSettings");
    host.firstCommand = "MPLoadSettings";
    host.rootValues = {{kOnlineWaitingVariable, 1}, {"_scoreLimit", kMatchScoreLimit}, {"_timeLimit", kMatchTimeLimit}};
    host.method = "hostRoom";
    Method(a, "hostRoom", [&] {
        a.getUrl("FSCommand:PushMenu", "menu_multiplayerwaiting");
        stopListing();
        a.getUrl("FSCommand:MPVNLHost", "");
    });
    MenuButton quick = ButtonAt("btn_quickmatch", kQuickMatchButton, "Quick match", "PushMenu", "menu_multiplayerwaiting");
    quick.rootValues = {{kOnlineWaitingVariable, 1}};
    quick.method = "quickMatch";
    Method(a, "quickMatch", [&] {
        stopListing();
        a.getUrl("FSCommand:MPQuickMatch", "");
    });
    for (MenuButton const& b : {name, find, join, more, host, quick})
        s.buttons.push_back(b);
    MenuButton back = BackAtCorner();
    back.firstCommand.clear();
    back.method = "stopRooms";
    s.buttons.push_back(back);
    Method(a, "stopRooms", [&] {
        stopListing();
        a.pushInt(0).pushString("NativeStopRefreshingRoomOnline").op(A::kCallFunction).op(A::kPop);
    });
    // While the screen is up, each second (and at once): the lobby's page (which the game asks
    // the lobby for anew); rows without a room are empty and hidden.
    Method(a, "onEnterFrame", [&] {
        This(a, {"listing"});
        a.op(A::kNot).branchIfTrue("wait");
        a.op(A::kGetTime);
        This(a, {"listedAt"});
        a.op(A::kSubtract).pushInt(kRoomListMs).op(A::kLess2).branchIfTrue("wait");
        This(a);
        a.pushString("listedAt").op(A::kGetTime).op(A::kSetMember);
        NewArrays(a, {"modes", "players", "capacities", "maps", "keys"});
        a.pushBool(false).pushString("vnlive").pushString("");
        This(a, {"page"});
        for (char const* n : {"keys", "maps", "capacities", "players", "modes"})
            a.pushString(n).op(A::kGetVariable);
        a.pushInt(9).pushString("NativeGetRoomList").op(A::kCallFunction).op(A::kPop);
        This(a);
        a.pushString("keys").pushString("keys").op(A::kGetVariable).op(A::kSetMember);
        for (int i = 0; i < kRoomRows; ++i) {
            std::string const n = std::to_string(i);
            This(a, {("lbl_row" + n).c_str()});
            a.pushString("text");
            a.pushString("keys").op(A::kGetVariable).pushInt(i).op(A::kGetMember).pushUndefined().op(A::kEquals2);
            a.branchIfTrue("noroom" + n);
            a.pushString("keys").op(A::kGetVariable).pushInt(i).op(A::kGetMember);
            a.pushString("  Mode ").op(A::kAdd2);
            a.pushString("modes").op(A::kGetVariable).pushInt(i).op(A::kGetMember).op(A::kAdd2);
            a.pushString("  ").op(A::kAdd2);
            a.pushString("players").op(A::kGetVariable).pushInt(i).op(A::kGetMember).op(A::kAdd2);
            a.pushString("/").op(A::kAdd2);
            a.pushString("capacities").op(A::kGetVariable).pushInt(i).op(A::kGetMember).op(A::kAdd2);
            a.jump("row" + n);
            a.label("noroom" + n).pushString("");
            a.label("row" + n).op(A::kSetMember);
            This(a, {("btn_room" + n).c_str()});
            a.pushString("_visible");
            a.pushString("keys").op(A::kGetVariable).pushInt(i).op(A::kGetMember).pushUndefined().op(A::kEquals2).op(A::kNot);
            a.op(A::kSetMember);
        }
        a.label("wait");
    });
    s.script = Script(a);
    // Each time it shows: no detail or choice of an earlier visit, the list asked for at once.
    A show;
    This(show, {"content", kRoomDetailLine});
    show.pushString("text").pushString("").op(A::kSetMember);
    This(show, {"content"});
    show.pushString("selected").pushUndefined().op(A::kSetMember);
    ListAtOnce(show, "content");
    This(show, {"content"});
    show.pushString("listing").pushBool(true).op(A::kSetMember);
    s.showScript = Script(show);
    return s;
}

// The own avatar's field and the clip the game tells of its picture.
void OwnAvatarFields(MenuScreen& s)
{
    s.fields.push_back(MenuField{"lbl_ownavatar", kOwnAvatarX0, kProfileLineY[0], kFriendAvatarWidth});
    s.fields.push_back(MenuField{"lbl_ownavatarnote", kOwnAvatarX0, kProfileLineY[0], 1, "", false, {kOwnAvatarClip}});
}

// "avatarTopHubLoaded": the picture is there, the field is to be written anew.
void OwnAvatarLoaded(A& a)
{
    This(a, {kOwnAvatarClip});
    a.pushString("avatarTopHubLoaded");
    a.defineFunction("", {"name"});
    a.pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember);
    a.pushString("ownAvatarDrawn").pushBool(false).op(A::kSetMember);
    a.endFunction();
    a.op(A::kSetMember);
}

// In the frame's script, with the hub infos in "o": the field draws the texture of the player's
// name (emptied first when a picture came: a field lays out again only when its text changes).
void DrawOwnAvatar(A& a)
{
    This(a, {"ownAvatarDrawn"});
    a.branchIfTrue("ownAvatarDrawn");
    This(a, {"lbl_ownavatar"});
    a.pushString("htmlText").pushString("").op(A::kSetMember);
    This(a);
    a.pushString("ownAvatarDrawn").pushBool(true).op(A::kSetMember);
    a.label("ownAvatarDrawn");
    This(a, {"lbl_ownavatar"});
    a.pushString("htmlText").pushString("<img src='avatar_mc_");
    a.pushString("o").op(A::kGetVariable).pushString("PlayerName").op(A::kGetMember).op(A::kAdd2);
    std::string const size = std::to_string(kFriendAvatarSize);
    a.pushString(".tga' width='" + size + "' height='" + size + "'>").op(A::kAdd2);
    a.op(A::kSetMember);
}

MenuButton LogoutButton()
{
    MenuButton b = ButtonAt("btn_logout", kLogoutButton, "Log out", "PopMenu");
    b.firstCommand = "MPVNLLogout";
    return b;
}

MenuScreen Profile()
{
    MenuScreen s{"menu_multiplayerUserProfile", kMenuPanelColour, 200, 90, 760, 580, "Profile", {}, {}};
    s.fields = {Line("lbl_player", kProfileLineY[0]), Line("lbl_rank", kProfileLineY[1]),
                Line("lbl_counts", kProfileLineY[2]), Line("lbl_news", kProfileLineY[3])};
    OwnAvatarFields(s);
    MenuButton board = ButtonAt("btn_leaderboard", kLeaderboardButton, "Leaderboard", "PushMenu", "menu_multiplayerleaderboard");
    board.method = "askLeaderboard";
    s.buttons = {ButtonAt("btn_friends", kFriendsButton, "Friends", "PushMenu", "menu_multiplayerfriends"), board,
                 ButtonAt("btn_rooms", kRoomsButton, "Rooms", "PushMenu", kRoomsScreen), LogoutButton(), BackAtCorner()};
    A a;
    // The first page of the leaderboard, which its screen shows as it arrives.
    Method(a, "askLeaderboard", [&] {
        a.pushBool(false).pushInt(1).pushString("NativeRequestLeaderboard").op(A::kCallFunction).op(A::kPop);
    });
    // Every frame, from the game's hub infos: what arrives later (messages, news) shows too.
    Method(a, "onEnterFrame", [&] {
        a.pushString("lines").pushInt(0).pushString("Array").op(A::kNewObject).op(A::kDefineLocal);
        a.pushString("o").pushString("lines").op(A::kGetVariable).pushInt(1).pushString("NativeSetMultiplayerHubInfos");
        a.op(A::kCallFunction).op(A::kDefineLocal);
        auto member = [&](char const* name) { a.pushString("o").op(A::kGetVariable).pushString(name).op(A::kGetMember); };
        This(a, {"lbl_player"});
        a.pushString("text");
        member("PlayerName");
        a.op(A::kSetMember);
        This(a, {"lbl_rank"});
        a.pushString("text").pushString("Rank ");
        member("RankNumber");
        a.op(A::kAdd2).pushString("    Credits ").op(A::kAdd2);
        member("NbCreditsOnline");
        a.op(A::kAdd2).op(A::kSetMember);
        This(a, {"lbl_counts"});
        a.pushString("text").pushString("Players online ");
        member("NbPlayers");
        a.op(A::kAdd2).pushString("    Messages ").op(A::kAdd2);
        member("NbMails");
        a.op(A::kAdd2).op(A::kSetMember);
        This(a, {"lbl_news"});
        a.pushString("text").pushString("lines").op(A::kGetVariable).pushInt(0).op(A::kGetMember).op(A::kSetMember);
        DrawOwnAvatar(a);
    });
    OwnAvatarLoaded(a);
    s.script = Script(a);
    return s;
}

// A message box of the multiplayer menus: what the game writes into it, and "OK", which tells
// the game the box is gone and returns to the screen under it.
MenuScreen MessageBox(std::string name, std::string title)
{
    MenuScreen s{std::move(name), kMenuPanelColour, kBoxPanel[0], kBoxPanel[1], kBoxPanel[2], kBoxPanel[3],
                 std::move(title), {}, {}};
    int const width = kBoxPanel[2] - kBoxPanel[0] - 40;
    MenuField message{"tf", kBoxPanel[0] + 20, kBoxMessageY, width};
    message.clips = {"lbl_message"};
    MenuField code{"errorCode_lbl", kBoxPanel[0] + 20, kBoxCodeY, width};
    code.clips = {"bg", "general_Error_Code"};
    s.fields = {message, code};
    MenuButton ok = ButtonAt("btn_ok", kBoxOkButton, "OK", "PopMenu");
    ok.firstCommand = "MPVNLHideError";
    s.buttons = {ok};
    return s;
}

} // namespace

MenuScreen MatchErrorBox()
{
    MenuScreen s{"menu_messageBox", kMenuPanelColour, kBoxPanel[0], kBoxPanel[1], kBoxPanel[2], kBoxPanel[3],
                 "Match ended", {}, {}};
    int const width = kBoxPanel[2] - kBoxPanel[0] - 40;
    MenuField message{"lbl", kBoxPanel[0] + 20, kBoxMessageY, width};
    message.clips = {"lbl_message"};
    MenuField code{"errorCode_lbl", kBoxPanel[0] + 20, kBoxCodeY, width};
    code.clips = {"general_Error_Code"};
    s.fields = {message, code};
    s.buttons = {ButtonAt("btn_ok", kBoxOkButton, "OK", "QuitToMenu")};
    return s;
}

std::vector<gamedata::Table> OnlineTextTables(std::string const& language)
{
    struct Row {
        int index;
        char const* en;
        char const* fr;
        char const* de;
    };
    static Row const kRows[] = {
        {0x69, "Something went wrong.", "Une erreur est survenue.", "Ein Fehler ist aufgetreten."},
        {0x72, "The network connection was lost.", "La connexion au r\xc3\xa9seau a \xc3\xa9t\xc3\xa9 perdue.",
         "Die Netzwerkverbindung ist abgebrochen."},
        {0x7F, kLostLobbyText, "Le salon a \xc3\xa9t\xc3\xa9 ferm\xc3\xa9.", "Die Lobby wurde geschlossen."},
        {0xA1, "The online service cannot be reached. Try again later.",
         "Le service en ligne est injoignable. R\xc3\xa9" "essayez plus tard.",
         "Der Online-Dienst ist nicht erreichbar. Versucht es sp\xc3\xa4ter."},
        {0xA2, "The player name or password is wrong.", "Le nom ou le mot de passe est faux.",
         "Name oder Passwort ist falsch."},
        {0xA3, "Enter your password to log in.", "Entrez votre mot de passe.", "Gebt Euer Passwort ein."},
        {0xA4, kEmptyNameText, "Entrez votre nom de joueur.", "Gebt Euren Spielernamen ein."},
        {0xA5, "You were disconnected.", "Vous avez \xc3\xa9t\xc3\xa9 d\xc3\xa9" "connect\xc3\xa9.",
         "Die Verbindung wurde getrennt."},
        {0xA7, "This version of the game is too old to play online.", "Cette version du jeu est trop ancienne.",
         "Diese Spielversion ist zu alt."},
        {0xA8, "The room is no longer open.", "Le salon n'est plus ouvert.", "Der Raum ist nicht mehr offen."},
        {0xAC, "The host closed the room.", "L'h\xc3\xb4te a ferm\xc3\xa9 le salon.", "Der Gastgeber hat den Raum geschlossen."},
        {0xAD, "No match was found.", "Aucune partie trouv\xc3\xa9" "e.", "Kein Spiel gefunden."},
        {0xAE, "The match could not be joined.", "Impossible de rejoindre la partie.", "Beitritt nicht m\xc3\xb6glich."},
        {0xAF, "Your session has ended.", "Votre session a pris fin.", "Eure Sitzung ist beendet."},
        {0xB0, "The connection to the host was lost.", "La connexion \xc3\xa0 l'h\xc3\xb4te a \xc3\xa9t\xc3\xa9 perdue.",
         "Die Verbindung zum Gastgeber ist abgebrochen."},
        {0xB2, "The request failed.", "La requ\xc3\xaate a \xc3\xa9" "chou\xc3\xa9" "e.", "Die Anfrage ist fehlgeschlagen."},
        {0x264, "The match was stopped.", "La partie a \xc3\xa9t\xc3\xa9 arr\xc3\xaat\xc3\xa9" "e.", "Das Spiel wurde beendet."},
        {0x265, "You left the match.", "Vous avez quitt\xc3\xa9 la partie.", "Ihr habt das Spiel verlassen."},
    };
    // Ids go by index: the texts the sample has no use for stay empty.
    gamedata::Table online{"online", {}};
    for (int i = 0; i <= 0x265; ++i)
        online.texts.push_back({std::string("t").append(std::to_string(i)), ""});
    for (Row const& row : kRows)
        online.texts[static_cast<std::size_t>(row.index)].text = language == "fr" ? row.fr : language == "de" ? row.de : row.en;
    return {gamedata::Table{"unused3", {}}, gamedata::Table{"unused4", {}}, online};
}

void AddOnlineEntry(MenuScreen& start)
{
    MenuButton online = ButtonAt("btn_online", kOnlineButton, "Online", "MPVNLP2P");
    // The remembered login into the login's fields before it shows (not as it shows: the
    // keyboard's return shows it again).
    online.firstCommand = "MPVNLSetUsernameField";
    online.method = "fillPassword";
    start.buttons.insert(start.buttons.begin() + 1, online);
    A a;
    // Remember me's strip from the game's choice, which also forgets a password not to be kept.
    Method(a, "fillPassword", [&] {
        a.getUrl("FSCommand:MPVNLSetAutoLogin", "");
        a.getUrl("FSCommand:MPVNLSetPasswordField", "");
    });
    start.script = Script(a);
}

std::string AvatarImage(std::array<std::uint8_t, 3> const& colour)
{
    std::string tga(18, '\0');
    tga[2] = 2; // true colour
    tga[12] = static_cast<char>(kFriendAvatarSize);
    tga[14] = static_cast<char>(kFriendAvatarSize);
    tga[16] = 24;
    tga[17] = 0x20; // first row at the top
    for (int i = 0; i < kFriendAvatarSize * kFriendAvatarSize; ++i) {
        tga.push_back(static_cast<char>(colour[2]));
        tga.push_back(static_cast<char>(colour[1]));
        tga.push_back(static_cast<char>(colour[0]));
    }
    return tga;
}

std::vector<MenuScreen> OnlineMenuScreens()
{
    return {Login(),
            Profile(),
            Friends(),
            Leaderboard(),
            Rooms(),
            Keyboard(),
            MessageBox("menu_multiplayererrormessagebox", "Online"),
            MessageBox("menu_multiplayermessagebox", "Notice")};
}

bool WriteOnlineConfig(std::string const& folder, std::string* error)
{
    std::string const path = folder + "/oconf.bar";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The game's id at the service, and the one parameter the lobby's rooms carry (the match
    // settings' text).
    out << "VGI: 1\nGAME_PARAM_COUNT: 1\nGAME_PARAM_TYPE: 1\n";
    if (out.flush())
        return true;
    if (error)
        *error = "cannot write " + path;
    return false;
}

} // namespace vntools::sample
