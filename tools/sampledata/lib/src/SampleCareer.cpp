/*
 * Builds the career and armory menus, each as a laid out screen plus ActionScript bytecode
 * assembled on a stack machine. A screen can carry three scripts: one that hangs methods on its
 * content clip, one that defines the functions the game calls back, and one that runs whenever the
 * screen shows. Natives fill arrays passed to them, and the scripts copy those into text fields.
 * The armory, perk and attachment panels are popups of one store screen that hide and refresh one
 * another. The last part writes the names and formats these screens need into the game's text
 * table.
 */
#include "vntools/SampleCareer.h"

#include "swfwriter/As2Assembler.h"

#include <utility>

namespace vntools::sample {

// Named apart: the writer's sources share unity batches.
namespace career {

using A = swfwriter::As2Assembler;

// Copies the finished script by iterator range, which keeps the zero bytes that bytecode contains;
// a string built from a plain character pointer would stop at the first one.
std::string Bytes(A const& a)
{
    swfwriter::Bytes const b = a.finish();
    return {b.begin(), b.end()};
}

// this.content.<field>
void Field(A& a, std::string const& field)
{
    // For scripts that run one level above the content clip, which are the show scripts and the
    // functions the game calls back. The member is left on the stack, ready to serve as the object
    // of the member read or write that follows.
    a.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember);
    a.pushString(field).op(A::kGetMember);
}

// this.<field> (in a content clip's own method)
void OwnField(A& a, std::string const& field)
{
    // Inside a method of the clip, "this" is already the content, so going through Field would
    // look for a second "content" within it and find nothing.
    a.pushString("this").op(A::kGetVariable).pushString(field).op(A::kGetMember);
}

// var <name> = new Array();
void NewArray(A& a, char const* name)
{
    // The variable's name is pushed first and waits under the new array, because the define takes
    // the value from the top and the name from beneath it. The 0 is the constructor's argument
    // count.
    a.pushString(name).pushInt(0).pushString("Array").op(A::kNewObject).op(A::kDefineLocal);
}

// <array>[i], on the stack
void Element(A& a, char const* array, int i)
{
    // An index past the end of the array leaves undefined on the stack, not an error, so a caller
    // with more rows than entries must check the length or accept that.
    a.pushString(array).op(A::kGetVariable).pushInt(i).op(A::kGetMember);
}

std::string Numbered(char const* name, int i)
{
    return name + std::to_string(i);
}

// Row i of a list of the "ids" array: its button and state label shown only while the list
// has that many entries (else a jump to "skip<i>", which the caller places), the button
// labelled with the entry's name from the detail native; leaves the state label and "text"
// on the stack for the caller's state text.
void ListRow(A& a, int i, char const* button, char const* state, char const* detailNative, bool nativeInVariable = false)
{
    std::string const n = std::to_string(i);
    // Sets a clip's visibility to i < ids.length. With three entries, row 2 shows (2 < 3) and row
    // 3 is hidden (3 < 3 fails). It is written on every refresh, so a row hidden for a short list
    // comes back for a longer one.
    auto shown = [&a, i](std::string const& name) {
        OwnField(a, name);
        a.pushString("_visible").pushInt(i).pushString("ids").op(A::kGetVariable).pushString("length").op(A::kGetMember);
        a.op(A::kLess2).op(A::kSetMember);
    };
    shown(Numbered(button, i));
    shown(Numbered(state, i));
    // The same test again as a branch: past the list there is no id to ask the detail native
    // about. The jump is taken with nothing of this row on the stack, which is how the caller's
    // code also has to leave it at the "skip" label.
    a.pushInt(i).pushString("ids").op(A::kGetVariable).pushString("length").op(A::kGetMember).op(A::kLess2);
    a.op(A::kNot).branchIfTrue("skip" + n);
    OwnField(a, Numbered(button, i));
    a.pushString("label").op(A::kGetMember).pushString("text");
    Element(a, "ids", i);
    // One argument, the id pushed just before. The function's name goes on top of the count.
    a.pushInt(1).pushString(detailNative);
    // With the flag set, detailNative is the name of a script variable that holds the native's
    // name, so one generated row can serve weapons and grenades alike. The extra read turns the
    // variable into that name.
    if (nativeInVariable)
        a.op(A::kGetVariable);
    a.op(A::kCallFunction);
    a.pushString("name").op(A::kGetMember).op(A::kSetMember);
    // These two stay on the stack as object and member name. The caller has to push exactly one
    // value on each path, do the member write and then place the "skip" label.
    OwnField(a, Numbered(state, i));
    a.pushString("text");
}

// First row's top and distance between rows, in the screen's own units. The row functions compute
// top + row * step, so the third history row starts at 170 + 2 * 64 = 298.
constexpr int kHistoryTop = 170;
constexpr int kHistoryStep = 64;
constexpr int kChallengeTop = 190;
constexpr int kChallengeStep = 56;
constexpr int kTierTop = 420;
constexpr int kTierStep = 30;
constexpr int kArmoryTop = 200;
constexpr int kArmoryStep = 56;

// The captions sit 30 above the first row, and the rows touch: a cell is as high as the step.
constexpr int kScoreboardTop = 220;
constexpr int kScoreboardStep = 28;
constexpr int kScoreboardCaptionY = 190;
// Left and right of each column: each caption fits on one line.
constexpr int kScoreboardX[kScoreboardColumns][2] = {{140, 220}, {225, 425}, {430, 530}, {535, 645}, {650, 735}, {740, 830}};

// The list starts just under the slot lines, which begin at 180 and are 30 high: with two slots
// they end at 240.
constexpr int kAttachTop = 244;
constexpr int kAttachStep = 33;
constexpr int kPerkTop = 190;
constexpr int kPerkStep = 40;

// Four rows of choices under the card, clear of the corner's "Back".
constexpr int kSignatureTop = 230;
constexpr int kSignatureStep = 75;

// The 14 statistics rows end at 156 + 14 * 26 = 520, just above the buttons that start at 528. One
// more row would run into them.
constexpr int kStatisticsTop = 156;
constexpr int kStatisticsStep = 26;
constexpr int kStatisticsValueX = 500;
constexpr int kStatisticsValueWidth = 240;

} // namespace career

// The transport buttons carry native commands and need no script. The two functions in the methods
// script are there for the game to call: one puts a song's name on the title line, the other keeps
// the on/off value it is given.
MenuScreen MusicScreen()
{
    using career::A;
    MenuScreen s{kMusicScreen, kMenuPanelColour, 280, 110, 680, 560, "Music", {}, {}};
    int const playSong[4] = {330, 300, 475, 360}, pauseSong[4] = {485, 300, 630, 360};
    int const prevList[4] = {330, 380, 475, 430}, nextList[4] = {485, 380, 630, 430};
    int const prevSong[4] = {330, 445, 475, 495}, nextSong[4] = {485, 445, 630, 495};
    // The marks are plain (no command): the game shows one of them as the music plays or pauses.
    s.buttons = {ButtonAt("btn_play", kMusicPlayMark, "Playing"),
                 ButtonAt("btn_pause", kMusicPauseMark, "Paused"),
                 ButtonAt("btn_playSong", playSong, "Play", "NativePlaySong"),
                 ButtonAt("btn_pauseSong", pauseSong, "Pause", "NativePauseSong"),
                 ButtonAt("btn_prevList", prevList, "Prev list", "NativeGoToPreviousPlayList"),
                 ButtonAt("btn_nextList", nextList, "Next list", "NativeGoToNextPlayList"),
                 ButtonAt("btn_prevSong", prevSong, "Prev song", "NativeGoToPreviousSong"),
                 ButtonAt("btn_nextSong", nextSong, "Next song", "NativeGoToNextSong"),
                 BackAtCorner()};
    s.fields = {MenuField{kMusicTitleLine, 300, 180, 360},
                MenuField{"playList", 300, kMusicListLineY, 170, "Tracks"},
                MenuField{"audioPlayer", 490, kMusicListLineY, 170, "Player"}};
    A a;
    // Parameters are read as variables by name, so the "name" pushed below must match the one
    // declared here.
    a.defineFunction(kMusicTitleMethod, {"name"});
    career::Field(a, kMusicTitleLine);
    a.pushString("text").pushString("name").op(A::kGetVariable).op(A::kSetMember);
    a.endFunction();
    a.defineFunction("setPlayerEnabled", {"on"});
    a.pushString("this").op(A::kGetVariable).pushString("playerEnabled").pushString("on").op(A::kGetVariable);
    a.op(A::kSetMember);
    a.endFunction();
    s.methods = career::Bytes(a);
    return s;
}

// The entry goes in before the last button, so the last one keeps its place at the end. The screen
// must already have at least one button, since the position is counted back from the end.
void AddMusicEntry(MenuScreen& options)
{
    int const r[4] = {400, 510, 560, 560};
    MenuButton music = ButtonAt("btn_music", r, "Music", "PushMenu", kMusicScreen);
    music.textId = "music";  // in the chosen language, as the rest of the options
    options.buttons.insert(options.buttons.end() - 1, music);
}

// The member string does double duty: it is the key read from the game's statistics object and the
// suffix of the two field names. "Kills" gives "cap_Kills" and "lbl_Kills" and reads stats.Kills.
// The table is built once and handed out by reference, so it stays valid for the whole run.
std::vector<StatisticsRow> const& StatisticsRows()
{
    static std::vector<StatisticsRow> const rows = {
        {"RankTitle", "Rank"},           {"NextRankTitle", "Next rank"}, {"XpToNextRank", "XP to next rank"},
        {"LifetimeXp", "Experience"},   {"Matches", "Matches"},         {"Wins", "Wins"},
        {"Loses", "Losses"},            {"Kills", "Kills"},             {"Deaths", "Deaths"},
        {"Assists", "Assists"},         {"Headshots", "Headshots"},     {"KDRatio", "Kills per death"},
        {"WLRatio", "Wins per loss"},   {"TimePlaying", "Time played"},
    };
    return rows;
}

// Left, top, right and bottom of a value. Row 13, the last, gives 500, 494, 740, 520.
std::array<int, 4> StatisticsValue(int row)
{
    int const y = career::kStatisticsTop + row * career::kStatisticsStep;
    return {career::kStatisticsValueX, y, career::kStatisticsValueX + career::kStatisticsValueWidth, y + career::kStatisticsStep};
}

// The same filling code is emitted twice, once for the show script and once for the "takeVeteran"
// method, with a different way to reach the fields each time. Both must name the fields exactly as
// the first loop creates them.
MenuScreen StatisticsScreen()
{
    using career::A;
    MenuScreen s{kStatisticsScreen, kMenuPanelColour, 200, 90, 760, 580, "Statistics", {}, {}};
    std::vector<StatisticsRow> const& rows = StatisticsRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::array<int, 4> const v = StatisticsValue(static_cast<int>(i));
        std::string const line = std::string("lbl_") + rows[i].member;
        s.fields.push_back({std::string("cap_") + rows[i].member, 220, v[1], 270, rows[i].caption});
        s.fields.push_back({line, v[0], v[1], v[2] - v[0]});
    }
    // The figures as the game holds them now, and "Veteran" while it may be taken; `field`
    // reaches a member of the content clip from where the script runs.
    auto fill = [&rows](A& a, void (*field)(A&, std::string const&)) {
        // The native is called with one argument and its result becomes the local "stats"; the
        // name is pushed before the call so that it lies under the result for the define.
        a.pushString("stats").pushString("").pushInt(1).pushString("NativeGetPlayerStatistics").op(A::kCallFunction);
        a.op(A::kDefineLocal);
        for (StatisticsRow const& row : rows) {
            field(a, std::string("lbl_") + row.member);
            a.pushString("text").pushString("stats").op(A::kGetVariable).pushString(row.member).op(A::kGetMember);
            a.op(A::kSetMember);
        }
        field(a, "btn_veteran");
        // The native's answer goes straight into the button's visibility, so the button follows it
        // each time the figures are filled.
        a.pushString("_visible").pushInt(0).pushString("NativeIsVeteranAvailable").op(A::kCallFunction).op(A::kSetMember);
    };
    // Each time it shows.
    A a;
    fill(a, career::Field);
    s.showScript = career::Bytes(a);
    // The content's "takeVeteran".
    A content;
    content.pushString("this").op(A::kGetVariable).pushString("takeVeteran");
    // A function defined with an empty name is left on the stack as a value. The object and member
    // name pushed before it then let the member write after the body hang it on the clip. The
    // other panels' methods are made the same way.
    content.defineFunction("", {});
    // The native's result is dropped, then the figures are read again, so the screen shows the
    // state after the choice without having to be reopened.
    content.pushInt(0).pushString("NativeAcceptVeteran").op(A::kCallFunction).op(A::kPop);
    fill(content, career::OwnField);
    content.endFunction();
    content.op(A::kSetMember);
    s.script = career::Bytes(content);
    int const history[4] = {220, 528, 470, 562}, challenges[4] = {490, 528, 740, 562};
    MenuButton veteran = ButtonAt("btn_veteran", kVeteranButton, "Veteran");
    veteran.method = "takeVeteran";
    s.buttons = {ButtonAt("btn_history", history, "History", "PushMenu", kHistoryScreen),
                 ButtonAt("btn_challenges", challenges, "Challenges", "PushMenu", kChallengesScreen), veteran,
                 BackAtCorner()};
    return s;
}

// The three column functions share one row formula and differ only in left and right, so a row's
// title, score and result line up. Row 1 starts at 170 + 64 = 234.
std::array<int, 4> HistoryTitle(int row)
{
    int const y = career::kHistoryTop + row * career::kHistoryStep;
    return {180, y, 500, y + 32};
}

std::array<int, 4> HistoryScore(int row)
{
    int const y = career::kHistoryTop + row * career::kHistoryStep;
    return {510, y, 670, y + 32};
}

std::array<int, 4> HistoryResult(int row)
{
    int const y = career::kHistoryTop + row * career::kHistoryStep;
    return {680, y, 780, y + 32};
}

// Works in two steps, because the history comes later than the request. The show script clears the
// screen and asks for the headers; the game then calls either the fill function, which reads them
// into the rows, or the failure function, which shows its message.
MenuScreen HistoryScreen()
{
    using career::A;
    MenuScreen s{kHistoryScreen, kMenuPanelColour, 160, 90, 800, 580, "Match history", {}, {}};
    // Ties a column's field prefix, the script array its texts come from and the function that
    // places it. The fill call below passes the arrays in this order, so the order of the table
    // matters.
    struct Column {
        char const* line;
        char const* array;
        std::array<int, 4> (*at)(int);
    };
    Column const columns[] = {{"lbl_title", "titles", HistoryTitle},
                              {"lbl_score", "scores", HistoryScore},
                              {"lbl_result", "results", HistoryResult}};
    for (int i = 0; i < kHistoryRows; ++i)
        for (Column const& c : columns) {
            std::array<int, 4> const r = c.at(i);
            s.fields.push_back({career::Numbered(c.line, i), r[0], r[1], r[2] - r[0]});
        }
    s.fields.push_back({"lbl_message", 180, 500, 600});
    // A row's button lies under its title; a tap asks for that match's details.
    A rows;
    // The tap also stores the row number in a root variable, and the scoreboard's show script
    // reads that same variable to know which match to draw. The method only asks for the details;
    // it doesn't open the scoreboard itself.
    for (int i = 0; i < kHistoryRows; ++i) {
        std::array<int, 4> const r = HistoryRowButton(i);
        MenuButton b;
        b.name = career::Numbered("btn_match", i);
        b.x0 = r[0];
        b.y0 = r[1];
        b.x1 = r[2];
        b.y1 = r[3];
        b.method = career::Numbered("details", i);
        b.rootValues = {{kHistoryMatchVariable, i}};
        s.buttons.push_back(b);
        rows.pushString("this").op(A::kGetVariable).pushString(b.method);
        rows.defineFunction("", {});
        // Arguments go down last one first, so the native receives the empty string and then the
        // row number.
        rows.pushInt(i).pushString("").pushInt(2).pushString("NativeGetMatchHistoryDetails").op(A::kCallFunction);
        rows.op(A::kPop);
        rows.endFunction();
        rows.op(A::kSetMember);
    }
    s.script = career::Bytes(rows);
    A a;
    // The game's answer to the request: a row per match it holds.
    a.defineFunction("callbackFillMatchHistoryHeaders", {});
    for (Column const& c : columns)
        career::NewArray(a, c.array);
    a.pushString("");
    // Pushed from the last column to the first, which puts "titles" on top: the native sees
    // titles, scores, results and then the empty string, four arguments in all.
    for (int k = 2; k >= 0; --k)
        a.pushString(columns[k].array).op(A::kGetVariable);
    a.pushInt(4).pushString("NativeFillMatchHistoryHeaders").op(A::kCallFunction).op(A::kPop);
    for (int i = 0; i < kHistoryRows; ++i)
        for (Column const& c : columns) {
            career::Field(a, career::Numbered(c.line, i));
            a.pushString("text");
            career::Element(a, c.array, i);
            a.op(A::kSetMember);
        }
    // The row's tap area follows its title: an empty title hides the button, so there is nothing
    // to tap under it.
    for (int i = 0; i < kHistoryRows; ++i) {
        career::Field(a, career::Numbered("btn_match", i));
        a.pushString("_visible");
        career::Element(a, "titles", i);
        a.pushString("").op(A::kEquals2).op(A::kNot).op(A::kSetMember);
    }
    a.endFunction();
    a.defineFunction("GetMatchHistoryFailed", {"message"});
    career::Field(a, "lbl_message");
    a.pushString("text").pushString("message").op(A::kGetVariable).op(A::kSetMember);
    a.endFunction();
    s.methods = career::Bytes(a);
    // Each time it shows: no word of an earlier failure, and the history asked for again.
    A show;
    career::Field(show, "lbl_message");
    show.pushString("text").pushString("").op(A::kSetMember);
    // The buttons stay hidden until the answer arrives; otherwise a row left from the last showing
    // could be tapped while the new list is still on its way.
    for (int i = 0; i < kHistoryRows; ++i) {
        career::Field(show, career::Numbered("btn_match", i));
        show.pushString("_visible").pushBool(false).op(A::kSetMember);
    }
    show.pushString("").pushInt(1).pushString("NativeGetMatchHistoryHeaders").op(A::kCallFunction).op(A::kPop);
    s.showScript = career::Bytes(show);
    s.buttons.push_back(BackAtCorner());
    return s;
}

// "Prev" takes the left place and "Next" the right, 10 apart. Row 1 starts at 230 + 75 = 305.
std::array<int, 4> SignatureStep(int row, bool next)
{
    int const y = career::kSignatureTop + row * career::kSignatureStep;
    return next ? std::array<int, 4>{340, y, 490, y + 50} : std::array<int, 4>{180, y, 330, y + 50};
}

// The text is 30 high, set 10 below the top of the 50 high step buttons, which centres it beside
// them.
std::array<int, 4> SignatureChoice(int row)
{
    int const y = career::kSignatureTop + row * career::kSignatureStep;
    return {500, y + 10, 790, y + 40};
}

// Takes titles 0 to 63. The ids carry the table's number in their upper 16 bits, so taking that
// part away leaves the position within the table.
int SignatureTitleIndex(int title)
{
    // The game's title ids, in its table's order (a few rows out of sequence).
    static int const kOutOfOrder[] = {131439, 131431, 131435, 131433, 131432, 131434, 131436, 131441,
                                      131438, 131430, 131440, 131437, 131442, 131444, 131443};
    // The first 49 titles follow one another: title 48 is 131429. The last 15 are looked up, so
    // title 49 is 131439 and title 50 is 131431. Together the array holds 131430 to 131444 once
    // each, so no two titles share an id. A title above 63 would read past its end.
    int const id = title < 49 ? 131381 + title : kOutOfOrder[title - 49];
    return id - (kCareerTable << 16);
}

// Sixteen words with a number behind them give a different name to each of the 64 titles: title 17
// is word 1 in round 2, "Ghost 2".
std::string SignatureTitle(int title)
{
    static char const* const kWords[16] = {"Hunter", "Ghost", "Viper",  "Raven", "Wolf",  "Falcon", "Shadow", "Cobra",
                                           "Hammer", "Storm", "Jackal", "Lynx",  "Comet", "Anvil",  "Spectre", "Hawk"};
    return std::string(kWords[title % 16]) + " " + std::to_string(title / 16 + 1);
}

// The four kinds of choice work alike, so a table describes them and loops generate their fields,
// buttons and methods. The content clip's "refresh" draws everything from the game's state; the
// steps set a choice through a native and then call it, and the show script calls it too.
MenuScreen SignatureScreen()
{
    using career::A;
    MenuScreen s{kSignatureScreen, kMenuPanelColour, 160, 90, 800, 580, "Kill signature", {}, {}};
    s.fields.push_back({kSignatureTitleLine, kSignatureTitleBox[0], kSignatureTitleBox[1], kSignatureTitleBox[2] - kSignatureTitleBox[0]});
    s.fields.push_back({kSignatureCardLine, 180, 186, 600});
    struct Kind {
        char const* list;
        char const* set;
        char const* caption;
        int rows;
        // The arrays the list fills, in its arguments' order; the row's text is taken from
        // textArray, or is the caption and the row's number when there is none.
        std::vector<char const*> arrays;
        char const* textArray;
    };
    // The arrays must stand in the order the kind's native takes them, since the call is built
    // from this list. The picture list takes two arrays and the sound list four. The number is the
    // length of the list, which the stepping wraps around.
    Kind const kinds[kSignatureKinds] = {
        {"NativeGetKillSignatureStrings", "NativeSetKillSignatureString", "Title", 64, {"texts", "states", "promos"}, "texts"},
        {"NativeGetKillSignatureBackgrounds", "NativeSetKillSignatureBackground", "Background ", 10, {"texts", "states", "promos"}, nullptr},
        {"NativeGetKillSignaturePicture", "NativeSetKillSignaturePicture", "Picture ", 64, {"states", "promos"}, nullptr},
        {"NativeGetKillSignatureSounds", "NativeSetKillSignatureSound", "Sound ", 11, {"names", "states", "ids", "promos"}, "names"},
    };
    // p = the kind's list into new arrays (the local "p" holds the current choice).
    auto list = [](A& a, Kind const& k) {
        for (char const* n : k.arrays)
            career::NewArray(a, n);
        // The variable's name goes under the arguments, so that when the native returns the
        // current choice the define can store it as "p". The arrays are pushed in reverse, which
        // makes the first in the table the first argument.
        a.pushString("p");
        for (auto it = k.arrays.rbegin(); it != k.arrays.rend(); ++it)
            a.pushString(*it).op(A::kGetVariable);
        a.pushInt(static_cast<int>(k.arrays.size())).pushString(k.list).op(A::kCallFunction).op(A::kDefineLocal);
    };
    A content;
    for (int r = 0; r < kSignatureKinds; ++r) {
        Kind const& k = kinds[r];
        std::array<int, 4> const c = SignatureChoice(r);
        s.fields.push_back({kSignatureChoiceLines[r], c[0], c[1], c[2] - c[0]});
        for (bool next : {false, true}) {
            std::array<int, 4> const b = SignatureStep(r, next);
            std::string const method = std::string(next ? "next" : "prev") + std::to_string(r);
            MenuButton step = ButtonAt(std::string("btn_") + method, {b[0], b[1], b[2], b[3]}, next ? "Next" : "Prev");
            step.method = method;
            s.buttons.push_back(step);
            // The previous or next row the player owns (state 0), around the list at most once.
            content.pushString("this").op(A::kGetVariable).pushString(method);
            content.defineFunction("", {});
            list(content, k);
            // Counts the steps taken, so that the search ends even when no row of the list is
            // owned.
            content.pushString("tries").pushInt(0).op(A::kDefineLocal);
            // The method's name is part of the label, as in "next2again", so that labels stay
            // apart within the one script that holds all these methods.
            content.label(method + "again");
            // The list's length is added before the step so that the sum can't go below zero,
            // where the remainder would be negative too. With 10 rows, going back from 0 gives (0
            // + 9) % 10 = 9, and going on from 9 gives (9 + 11) % 10 = 0.
            content.pushString("p").pushString("p").op(A::kGetVariable).pushInt(k.rows + (next ? 1 : -1)).op(A::kAdd2);
            content.pushInt(k.rows).op(A::kModulo).op(A::kSetVariable);
            content.pushString("tries").pushString("tries").op(A::kGetVariable).op(A::kIncrement).op(A::kSetVariable);
            content.pushString("states").op(A::kGetVariable).pushString("p").op(A::kGetVariable).op(A::kGetMember);
            content.pushInt(0).op(A::kEquals2).branchIfTrue(method + "found");
            // After as many steps as there are rows, p is back where it began, so falling through
            // here sets the choice that was already in force.
            content.pushString("tries").op(A::kGetVariable).pushInt(k.rows).op(A::kLess2).branchIfTrue(method + "again");
            content.label(method + "found");
            content.pushString("p").op(A::kGetVariable).pushInt(1).pushString(k.set).op(A::kCallFunction).op(A::kPop);
            // A method call takes, from the top, the method's name, the object and the argument
            // count, so the 0 goes down first.
            content.pushInt(0).pushString("this").op(A::kGetVariable).pushString("refresh").op(A::kCallMethod).op(A::kPop);
            content.endFunction();
            content.op(A::kSetMember);
        }
    }
    // The card and the choices as the game holds them.
    A& a = content;
    a.pushString("this").op(A::kGetVariable).pushString("refresh");
    a.defineFunction("", {});
    // Called without arguments for the object it returns: the title and the background, picture
    // and rank numbers that make up the card's two lines are read from it.
    a.pushString("card").pushInt(0).pushString("NativeSetOverallKillSignature").op(A::kCallFunction).op(A::kDefineLocal);
    career::OwnField(a, kSignatureTitleLine);
    a.pushString("text").pushString("card").op(A::kGetVariable).pushString("KillTitle").op(A::kGetMember).op(A::kSetMember);
    career::OwnField(a, kSignatureCardLine);
    a.pushString("text").pushString("Background ").pushString("card").op(A::kGetVariable).pushString("BgIndex").op(A::kGetMember);
    a.op(A::kAdd2).pushString("   Picture ").op(A::kAdd2);
    a.pushString("card").op(A::kGetVariable).pushString("AvatarIndex").op(A::kGetMember).op(A::kAdd2);
    a.pushString("   Rank ").op(A::kAdd2).pushString("card").op(A::kGetVariable).pushString("XPIndex").op(A::kGetMember);
    a.op(A::kAdd2).op(A::kSetMember);
    for (int r = 0; r < kSignatureKinds; ++r) {
        Kind const& k = kinds[r];
        std::string const n = std::to_string(r);
        // The arrays and "p" are defined anew for each kind under the same names, so a kind's row
        // must be written before the next list call replaces them.
        list(a, k);
        career::OwnField(a, kSignatureChoiceLines[r]);
        a.pushString("text");
        if (k.textArray) {
            a.pushString(k.textArray).op(A::kGetVariable).pushString("p").op(A::kGetVariable).op(A::kGetMember);
        } else {
            a.pushString(k.caption).pushString("p").op(A::kGetVariable).op(A::kAdd2);
        }
        // The field and "text" have been waiting on the stack since before the branch above. Both
        // ways on from here add one state text and meet at the "state" label, where it is joined
        // on and written; a path that pushed more or less would upset the write.
        a.pushString(", ").op(A::kAdd2);
        a.pushString("states").op(A::kGetVariable).pushString("p").op(A::kGetVariable).op(A::kGetMember);
        a.pushInt(0).op(A::kEquals2).branchIfTrue("owned" + n);
        a.pushString(kArmoryForSaleText).jump("state" + n);
        a.label("owned" + n).pushString(kArmoryOwnedText);
        a.label("state" + n).op(A::kAdd2).op(A::kSetMember);
    }
    a.endFunction();
    a.op(A::kSetMember);
    s.script = career::Bytes(content);
    // Runs above the content clip, so it fetches "content" first and calls its "refresh" with no
    // arguments.
    A show;
    show.pushInt(0).pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember);
    show.pushString("refresh").op(A::kCallMethod).op(A::kPop);
    s.showScript = career::Bytes(show);
    s.buttons.push_back(BackAtCorner());
    return s;
}

// Needs a screen that already has a button, as the entry is put in front of the last one.
void AddSignatureEntry(MenuScreen& start)
{
    start.buttons.insert(start.buttons.end() - 1,
                         ButtonAt("btn_signature", kSignatureEntry, "Kill signature", "PushMenu", kSignatureScreen));
}

// Slightly larger than the title it lies under: 6 further left, 4 higher and 4 lower. Row 0 gives
// 174, 166, 500, 206. The right edge stays the title's, clear of the score column.
std::array<int, 4> HistoryRowButton(int row)
{
    std::array<int, 4> const t = HistoryTitle(row);
    return {t[0] - 6, t[1] - 4, t[2], t[3] + 4};
}

// Row 0 of column 1 gives 225, 220, 425, 248. The column must be below kScoreboardColumns, as it
// indexes the edge table directly.
std::array<int, 4> ScoreboardCell(int row, int column)
{
    int const y = career::kScoreboardTop + row * career::kScoreboardStep;
    return {career::kScoreboardX[column][0], y, career::kScoreboardX[column][1], y + career::kScoreboardStep};
}

// Draws nothing of its own choice: the match number comes from the root variable that the history
// row's button set, so the screen counts on being reached after such a tap.
MenuScreen ScoreboardScreen()
{
    using career::A;
    MenuScreen s{kScoreboardScreen, kMenuPanelColour, 120, 90, 840, 580, "Scoreboard", {}, {}};
    int const* const t = kScoreboardTeamsLineBox;
    s.fields.push_back({kScoreboardTeamsLine, t[0], t[1], t[2] - t[0]});
    // Skips the first four characters of the column's field name and puts "cap_" in their place,
    // so a caption and its cells share the rest of the name. Column names must therefore be at
    // least four characters long.
    for (int c = 0; c < kScoreboardColumns; ++c)
        s.fields.push_back({std::string("cap_") + (kScoreboardColumnNames[c] + 4), career::kScoreboardX[c][0],
                            career::kScoreboardCaptionY, career::kScoreboardX[c][1] - career::kScoreboardX[c][0],
                            kScoreboardCaptions[c]});
    for (int i = 0; i < kScoreboardRows; ++i)
        for (int c = 0; c < kScoreboardColumns; ++c) {
            std::array<int, 4> const r = ScoreboardCell(i, c);
            s.fields.push_back({career::Numbered(kScoreboardColumnNames[c], i), r[0], r[1], r[2] - r[0]});
        }
    // Each time it shows: the match the history's row chose, as the game fills its board.
    char const* const arrays[kScoreboardColumns] = {"ranks", "names", "kills", "deaths", "xps", "points"};
    // One array per column, in column order, so the same index picks a column's field and its
    // data. "icons" and "friends" have no column of their own and are made separately below.
    A a;
    for (char const* n : arrays)
        career::NewArray(a, n);
    career::NewArray(a, "icons");
    career::NewArray(a, "friends");
    // Last argument first. Counting from the top of the stack, the native gets the match number,
    // the empty string, ranks, icons, names, kills, deaths, xps, points and friends, which makes
    // the ten given as the count.
    for (char const* n : {"friends", "points", "xps", "deaths", "kills", "names", "icons", "ranks"})
        a.pushString(n).op(A::kGetVariable);
    a.pushString("");
    a.pushString("_root").op(A::kGetVariable).pushString(kHistoryMatchVariable).op(A::kGetMember);
    // The result is kept in register 1 and then taken off the stack, because storing alone leaves
    // it there. The team scores are read from the register.
    a.pushInt(10).pushString("NativeGetScoreBoard").op(A::kCallFunction).storeRegister(1).op(A::kPop);
    // The teams' scores, none outside team modes (-1).
    career::Field(a, kScoreboardTeamsLine);
    a.pushString("text");
    // A negative first score stands for no teams and leads to an empty line. Otherwise the two are
    // joined, so 12 and 9 give "12 - 9". Either way one string is on the stack when the two paths
    // meet.
    a.pushRegister(1).pushString("ScoreTeam1").op(A::kGetMember).pushInt(0).op(A::kLess2).branchIfTrue("noteams");
    a.pushRegister(1).pushString("ScoreTeam1").op(A::kGetMember).pushString(" - ").op(A::kAdd2);
    a.pushRegister(1).pushString("ScoreTeam2").op(A::kGetMember).op(A::kAdd2);
    a.jump("teams");
    a.label("noteams").pushString("");
    a.label("teams").op(A::kSetMember);
    // A row without a name (between the teams, or past the last player) stays empty.
    for (int i = 0; i < kScoreboardRows; ++i) {
        std::string const n = std::to_string(i);
        career::Element(a, "names", i);
        a.op(A::kNot).branchIfTrue("empty" + n);
        for (int c = 0; c < kScoreboardColumns; ++c) {
            career::Field(a, career::Numbered(kScoreboardColumnNames[c], i));
            a.pushString("text");
            career::Element(a, arrays[c], i);
            // A veteran's rank icon (above 90) marks his rank with "V" and his veteran level.
            if (c == 0) {
                // An icon of 93 adds " V3" to the rank: the level is 93 - 90 = 3, the first add
                // joins it to " V" and the second joins that to the rank already on the stack. At
                // 90 or below the branch leaves the rank as it is.
                career::Element(a, "icons", i);
                a.pushInt(90).op(A::kGreater).op(A::kNot).branchIfTrue("rank" + n);
                a.pushString(" V");
                career::Element(a, "icons", i);
                a.pushInt(90).op(A::kSubtract).op(A::kAdd2).op(A::kAdd2);
                a.label("rank" + n);
            }
            a.op(A::kSetMember);
        }
        a.jump("next" + n);
        a.label("empty" + n);
        // The fields keep their text between showings, so a shorter board has to blank the rows a
        // longer one filled before.
        for (int c = 0; c < kScoreboardColumns; ++c) {
            career::Field(a, career::Numbered(kScoreboardColumnNames[c], i));
            a.pushString("text").pushString("").op(A::kSetMember);
        }
        a.label("next" + n);
    }
    s.showScript = career::Bytes(a);
    s.buttons = {BackAtCorner()};
    return s;
}

// Height 46 in a step of 56 leaves a gap of 10 between buttons. Row 2 starts at 190 + 2 * 56 =
// 302.
std::array<int, 4> ChallengeButton(int row)
{
    int const y = career::kChallengeTop + row * career::kChallengeStep;
    return {180, y, 560, y + 46};
}

// The levels are placed without gaps, each 30 high: tier 2 covers 480 to 510.
std::array<int, 4> ChallengeTier(int tier)
{
    int const y = career::kTierTop + tier * career::kTierStep;
    return {180, y, 780, y + 30};
}

// The list is asked for as the screen shows and arrives through a callback, which also keeps the
// challenges' ids on the content clip. A row's button uses its id to fetch the levels into the
// shared lines below the list.
MenuScreen ChallengesScreen()
{
    using career::A;
    MenuScreen s{kChallengesScreen, kMenuPanelColour, 160, 90, 800, 580, "Challenges", {}, {}};
    s.fields.push_back({"lbl_summary", 180, 150, 600});
    A content;
    for (int i = 0; i < kChallengeRows; ++i) {
        std::array<int, 4> const r = ChallengeButton(i);
        MenuButton b;
        b.name = career::Numbered("btn_challenge", i);
        b.x0 = r[0];
        b.y0 = r[1];
        b.x1 = r[2];
        b.y1 = r[3];
        b.method = career::Numbered("detail", i);
        s.buttons.push_back(b);
        s.fields.push_back({career::Numbered("lbl_progress", i), 580, r[1] + 7, 200});
        // The row's levels: what each asks, its reward or progress, and how far it is.
        content.pushString("this").op(A::kGetVariable).pushString(b.method);
        content.defineFunction("", {});
        // Made anew on each tap, so no entry from a challenge tapped earlier is left in them.
        for (char const* n : {"conditions", "rewards", "percents", "reached"})
            career::NewArray(content, n);
        // The order of the names above in reverse. With the empty string and the id pushed last,
        // the call reads id, empty string, conditions, rewards, percents, reached.
        for (char const* n : {"reached", "percents", "rewards", "conditions"})
            content.pushString(n).op(A::kGetVariable);
        content.pushString("");
        // The ids were put on the clip by the callback further down, so a row has one to pass on
        // only after the game has answered.
        career::OwnField(content, "ids");
        content.pushInt(i).op(A::kGetMember);
        content.pushInt(6).pushString("NativeGetChallengeDetail").op(A::kCallFunction).op(A::kPop);
        // One line per level, built by joining from left to right: condition, three spaces,
        // reward, three spaces, then the percentage, for example a value of 40 ending the line as
        // "40%".
        for (int j = 0; j < kChallengeTiers; ++j) {
            career::OwnField(content, career::Numbered("lbl_tier", j));
            content.pushString("text");
            career::Element(content, "conditions", j);
            content.pushString("   ").op(A::kAdd2);
            career::Element(content, "rewards", j);
            content.op(A::kAdd2).pushString("   ").op(A::kAdd2);
            career::Element(content, "percents", j);
            content.op(A::kAdd2).pushString("%").op(A::kAdd2);
            content.op(A::kSetMember);
        }
        content.endFunction();
        content.op(A::kSetMember);
    }
    for (int j = 0; j < kChallengeTiers; ++j) {
        std::array<int, 4> const r = ChallengeTier(j);
        s.fields.push_back({career::Numbered("lbl_tier", j), r[0], r[1], r[2] - r[0]});
    }
    s.script = career::Bytes(content);
    A a;
    // The game's answer to the request: the category's challenges, their ids kept for the rows.
    a.defineFunction("callbackFillChallenges", {});
    for (char const* n : {"names", "progress", "ids"})
        career::NewArray(a, n);
    // On the stack from the top these become category, empty string, names, progress and ids, the
    // five arguments of the call.
    for (char const* n : {"ids", "progress", "names"})
        a.pushString(n).op(A::kGetVariable);
    a.pushString("").pushString(kChallengesCategory);
    a.pushInt(5).pushString("NativeFillChallenges").op(A::kCallFunction);
    // The native's result is kept in register 0 until the summary field and its "text" have been
    // pushed, since the write needs it above them.
    a.storeRegister(0).op(A::kPop);
    career::Field(a, "lbl_summary");
    a.pushString("text").pushRegister(0).op(A::kSetMember);
    // "ids" is a local of this callback and would be gone when it returns. Keeping it on the
    // content clip is what lets the row methods find it later.
    a.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember);
    a.pushString("ids").pushString("ids").op(A::kGetVariable).op(A::kSetMember);
    for (int i = 0; i < kChallengeRows; ++i) {
        career::Field(a, career::Numbered("btn_challenge", i));
        a.pushString("label").op(A::kGetMember).pushString("text");
        career::Element(a, "names", i);
        a.op(A::kSetMember);
        career::Field(a, career::Numbered("lbl_progress", i));
        a.pushString("text");
        career::Element(a, "progress", i);
        a.op(A::kSetMember);
    }
    a.endFunction();
    a.defineFunction("GetPlayerInfoFailed", {"message"});
    career::Field(a, "lbl_summary");
    a.pushString("text").pushString("message").op(A::kGetVariable).op(A::kSetMember);
    a.endFunction();
    s.methods = career::Bytes(a);
    A show;
    // The level lines belong to the row tapped last time, so they are emptied until a row is
    // tapped again.
    for (int j = 0; j < kChallengeTiers; ++j) {
        career::Field(show, career::Numbered("lbl_tier", j));
        show.pushString("text").pushString("").op(A::kSetMember);
    }
    show.pushString("").pushInt(1).pushString("NativeGetChallenges").op(A::kCallFunction).op(A::kPop);
    s.showScript = career::Bytes(show);
    s.buttons.push_back(BackAtCorner());
    return s;
}

std::array<int, 4> ArmoryRow(int row)
{
    int const y = career::kArmoryTop + row * career::kArmoryStep;
    return {220, y, 520, y + 46};
}

// 32 high and 7 below the row's top, which centres it against the 46 high button. It starts 20 to
// the right of it.
std::array<int, 4> ArmoryState(int row)
{
    int const y = career::kArmoryTop + row * career::kArmoryStep;
    return {540, y + 7, 740, y + 39};
}

// The panel keeps its state as members of its own clip: "kind" is the list shown, "ids" its
// entries and "equip" the name of the native that fits one. "refresh" sets the last two from the
// first, and the row methods use them, so "refresh" has to run before a row can be tapped. The
// store argument names the clips to hide while the panel is open.
MenuScreen ArmoryPanel(std::vector<std::string> const& store)
{
    using career::A;
    MenuScreen box{kArmoryPanel, kMenuPanelColour, 200, 90, 760, 580, "Armory", {}, {}};
    box.fields.push_back({kArmoryCurrentLine, 440, 150, 300});
    A a;
    // Set as the clip's script runs, before a method can ask for it; the panel therefore starts
    // with the primary weapons.
    a.pushString("this").op(A::kGetVariable).pushString("kind").pushInt(0).op(A::kSetMember);
    for (int i = 0; i < kArmoryRows; ++i) {
        std::array<int, 4> const r = ArmoryRow(i);
        MenuButton b;
        b.name = career::Numbered("btn_weapon", i);
        b.x0 = r[0];
        b.y0 = r[1];
        b.x1 = r[2];
        b.y1 = r[3];
        b.method = career::Numbered("equip", i);
        box.buttons.push_back(b);
        std::array<int, 4> const s = ArmoryState(i);
        box.fields.push_back({career::Numbered("lbl_state", i), s[0], s[1], s[2] - s[0]});
        // The row's weapon or grenade into the chosen preset, which the game keeps in the
        // profile.
        a.pushString("this").op(A::kGetVariable).pushString(b.method);
        a.defineFunction("", {});
        // The call ends up with the id first and -1 second. The function to call is taken from the
        // "equip" member, so the same row method fits a primary weapon, a secondary weapon or a
        // grenade.
        a.pushInt(-1);
        career::OwnField(a, "ids");
        a.pushInt(i).op(A::kGetMember);
        a.pushInt(2);
        career::OwnField(a, "equip");
        a.op(A::kCallFunction).op(A::kPop);
        // Drawn again after the change, so the line with the equipped item follows it.
        a.pushInt(0).pushString("this").op(A::kGetVariable).pushString("refresh").op(A::kCallMethod).op(A::kPop);
        a.endFunction();
        a.op(A::kSetMember);
    }
    // The presets: a step to the previous or next one the player has bought.
    box.fields.push_back({kArmoryPresetLine, kArmoryPresetLineBox[0], kArmoryPresetLineBox[1],
                          kArmoryPresetLineBox[2] - kArmoryPresetLineBox[0]});
    MenuButton prev = ButtonAt("btn_prevPreset", kArmoryPrevPreset, "Prev");
    prev.method = "prevPreset";
    MenuButton next = ButtonAt("btn_nextPreset", kArmoryNextPreset, "Next");
    next.method = "nextPreset";
    box.buttons.push_back(prev);
    box.buttons.push_back(next);
    // Both directions come from the same code with a step of -1 or 1. The method's name starts the
    // labels, so the two loops don't share any.
    for (auto const& [method, step] : {std::pair{"prevPreset", -1}, std::pair{"nextPreset", 1}}) {
        std::string const m = method;
        a.pushString("this").op(A::kGetVariable).pushString(m);
        a.defineFunction("", {});
        for (char const* n : {"names", "locked", "promos"})
            career::NewArray(a, n);
        // Reversed, so the native takes names, locked, promos. Only "locked" is used in the
        // search.
        a.pushString("promos").op(A::kGetVariable).pushString("locked").op(A::kGetVariable);
        a.pushString("names").op(A::kGetVariable).pushInt(3).pushString("NativeGetPresetList").op(A::kCallFunction).op(A::kPop);
        a.pushString("p").pushInt(0).pushString("NativeGetCurrentArmoryPreset").op(A::kCallFunction).op(A::kDefineLocal);
        a.pushString("tries").pushInt(0).op(A::kDefineLocal);
        // Around the six slots at most once, skipping those not bought.
        a.label(m + "again");
        // Adding 6 first keeps the sum from going negative: from slot 0 a step back is (0 + 5) % 6
        // = 5, and from slot 5 a step on is (5 + 7) % 6 = 0.
        a.pushString("p").pushString("p").op(A::kGetVariable).pushInt(6 + step).op(A::kAdd2).pushInt(6).op(A::kModulo);
        a.op(A::kSetVariable);
        a.pushString("tries").pushString("tries").op(A::kGetVariable).op(A::kIncrement).op(A::kSetVariable);
        a.pushString("locked").op(A::kGetVariable).pushString("p").op(A::kGetVariable).op(A::kGetMember);
        a.pushInt(0).op(A::kEquals2).branchIfTrue(m + "found");
        // Six tries lead back to the slot the search started from, so when no other preset is
        // bought the current one is simply set again.
        a.pushString("tries").op(A::kGetVariable).pushInt(6).op(A::kLess2).branchIfTrue(m + "again");
        a.label(m + "found");
        a.pushString("p").op(A::kGetVariable).pushInt(1).pushString("NativeSetPreset").op(A::kCallFunction).op(A::kPop);
        a.pushInt(0).pushString("this").op(A::kGetVariable).pushString("refresh").op(A::kCallMethod).op(A::kPop);
        a.endFunction();
        a.op(A::kSetMember);
    }
    // The kind's button, named by the kind, leads to the next: primary weapons, secondary
    // weapons, grenades, and round again.
    MenuButton kind = ButtonAt(kArmoryKindButtonName, kArmoryKindButton, kArmoryKindNames[0]);
    kind.method = "nextKind";
    box.buttons.push_back(kind);
    a.pushString("this").op(A::kGetVariable).pushString("nextKind");
    a.defineFunction("", {});
    a.pushString("this").op(A::kGetVariable).pushString("kind");
    career::OwnField(a, "kind");
    // Wraps round, which keeps "kind" between 0 and kArmoryKinds - 1. The chain of comparisons in
    // "refresh" relies on that range.
    a.pushInt(1).op(A::kAdd2).pushInt(kArmoryKinds).op(A::kModulo).op(A::kSetMember);
    a.pushInt(0).pushString("this").op(A::kGetVariable).pushString("refresh").op(A::kCallMethod).op(A::kPop);
    a.endFunction();
    a.op(A::kSetMember);
    // "Perks" and "Attachments": their panels in the armory's place.
    MenuButton perks = ButtonAt("btn_perks", kPerksButton, "Perks");
    perks.method = "openPerks";
    box.buttons.push_back(perks);
    MenuButton attachments = ButtonAt("btn_attachments", kAttachButton, "Attachments");
    attachments.method = "openAttachments";
    box.buttons.push_back(attachments);
    // The other panels are siblings of this one, so they are reached through the parent by name.
    // The armory hides itself, shows the panel and has it refresh. The store's own lines stay
    // hidden meanwhile, since only "close" here brings them back.
    for (auto const& [method, panel] : {std::pair{"openPerks", kPerkPanel}, std::pair{"openAttachments", kAttachPanel}}) {
        a.pushString("this").op(A::kGetVariable).pushString(method);
        a.defineFunction("", {});
        a.pushString("this").op(A::kGetVariable).pushString("_visible").pushBool(false).op(A::kSetMember);
        a.pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember).pushString(panel).op(A::kGetMember);
        a.pushString("_visible").pushBool(true).op(A::kSetMember);
        a.pushInt(0).pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember).pushString(panel);
        a.op(A::kGetMember).pushString("refresh").op(A::kCallMethod).op(A::kPop);
        a.endFunction();
        a.op(A::kSetMember);
    }
    MenuButton back;
    back.name = "btn_back";
    back.x0 = kBackButtonX0;
    back.y0 = kBackButtonY0;
    back.x1 = kBackButtonX1;
    back.y1 = kBackButtonY1;
    back.label = "Back";
    back.textId = "back";
    // The panel is a popup and not a screen of its own, so its back button calls the clip's
    // "close" in place of a menu command.
    back.method = "close";
    box.buttons.push_back(back);
    // The kind's weapons or grenades as the game lists them for the chosen preset, each named
    // by the game's detail, with what the player may do with it; rows past the list are
    // hidden; the preset's weapon or grenade of the kind on its line.
    a.pushString("this").op(A::kGetVariable).pushString("refresh");
    a.defineFunction("", {});
    for (char const* n : {"ids", "states", "prices", "ranks"})
        career::NewArray(a, n);
    career::OwnField(a, kArmoryKindButtonName);
    a.pushString("label").op(A::kGetMember).pushString("text");
    // The label and "text" already wait on the stack while this chain finds the caption. Each
    // caption block pushes one string and jumps to the shared write, so exactly one value is there
    // whichever kind is shown.
    for (int k = 0; k < kArmoryKinds; ++k) {
        career::OwnField(a, "kind");
        a.pushInt(k).op(A::kEquals2).branchIfTrue("caption" + std::to_string(k));
    }
    for (int k = 0; k < kArmoryKinds; ++k)
        a.label("caption" + std::to_string(k)).pushString(kArmoryKindNames[k]).jump("captioned");
    a.label("captioned").op(A::kSetMember);
    // Grenades have their own list and detail natives and their list call takes no kind, so they
    // branch off. Both ways must define "detail", "equip" and "current" and fill the same four
    // arrays before they meet at "listed".
    career::OwnField(a, "kind");
    a.pushInt(2).op(A::kEquals2).branchIfTrue("grenades");
    a.pushString("detail").pushString("NativeGetArmoryWeaponDetail").op(A::kDefineLocal);
    a.pushString("this").op(A::kGetVariable).pushString("equip");
    career::OwnField(a, "kind");
    a.pushInt(0).op(A::kEquals2).branchIfTrue("primary");
    a.pushString("NativeEquipSecondaryWeapon").jump("equipped");
    a.label("primary").pushString("NativeEquipPrimaryWeapon");
    a.label("equipped").op(A::kSetMember);
    // The name stays under the six arguments until the native returns the preset's present item.
    // In order the native receives ids, states, prices, ranks, kind and -1.
    a.pushString("current").pushInt(-1);
    career::OwnField(a, "kind");
    for (char const* n : {"ranks", "prices", "states", "ids"})
        a.pushString(n).op(A::kGetVariable);
    a.pushInt(6).pushString("NativeGetArmoryItemListWeapon").op(A::kCallFunction).op(A::kDefineLocal);
    a.jump("listed");
    a.label("grenades");
    a.pushString("detail").pushString("NativeGetArmoryGrenadeDetail").op(A::kDefineLocal);
    a.pushString("this").op(A::kGetVariable).pushString("equip").pushString("NativeEquipGrenade").op(A::kSetMember);
    a.pushString("current").pushInt(-1);
    for (char const* n : {"ranks", "prices", "states", "ids"})
        a.pushString(n).op(A::kGetVariable);
    // One argument fewer than for weapons: ids, states, prices, ranks and -1.
    a.pushInt(5).pushString("NativeGetArmoryItemListGrenade").op(A::kCallFunction).op(A::kDefineLocal);
    a.label("listed");
    // The local list is kept on the clip for the row methods, which run after this function has
    // ended and its locals are gone.
    a.pushString("this").op(A::kGetVariable).pushString("ids").pushString("ids").op(A::kGetVariable).op(A::kSetMember);
    for (int i = 0; i < kArmoryRows; ++i) {
        std::string const n = std::to_string(i);
        // Passes the variable "detail" and not a native's name, so the rows are named by whichever
        // native was chosen above.
        career::ListRow(a, i, "btn_weapon", "lbl_state", "detail", true);
        career::Element(a, "states", i);
        a.storeRegister(0).op(A::kPop);
        // State 0 reads as owned and 1 as for sale. For other states the entry of "ranks" is shown
        // as it stands. Each path leaves one value for the shared write at "done".
        a.pushRegister(0).pushInt(0).op(A::kEquals2).branchIfTrue("owned" + n);
        a.pushRegister(0).pushInt(1).op(A::kEquals2).branchIfTrue("sale" + n);
        career::Element(a, "ranks", i);
        a.jump("done" + n);
        a.label("owned" + n).pushString(kArmoryOwnedText).jump("done" + n);
        a.label("sale" + n).pushString(kArmoryForSaleText);
        a.label("done" + n).op(A::kSetMember);
        // Placed after the write, because a row past the list jumps here without the field and
        // "text" that the write would consume.
        a.label("skip" + n);
    }
    // The chosen preset's name.
    for (char const* n : {"names", "locked", "promos"})
        career::NewArray(a, n);
    a.pushString("promos").op(A::kGetVariable).pushString("locked").op(A::kGetVariable);
    a.pushString("names").op(A::kGetVariable).pushInt(3).pushString("NativeGetPresetList").op(A::kCallFunction).op(A::kPop);
    career::OwnField(a, kArmoryPresetLine);
    a.pushString("text").pushString("names").op(A::kGetVariable);
    // The current preset's number indexes the names just fetched; the object under it on the stack
    // is the array.
    a.pushInt(0).pushString("NativeGetCurrentArmoryPreset").op(A::kCallFunction).op(A::kGetMember).op(A::kSetMember);
    career::OwnField(a, kArmoryCurrentLine);
    a.pushString("text").pushString("current").op(A::kGetVariable);
    // The current item's name comes from the same native the rows used, so a grenade's id is not
    // looked up as a weapon.
    a.pushInt(1).pushString("detail").op(A::kGetVariable).op(A::kCallFunction);
    a.pushString("name").op(A::kGetMember).op(A::kSetMember);
    a.endFunction();
    a.op(A::kSetMember);
    // The store's own lines are drawn with the texts, over any panel: they go while the panel
    // is open.
    auto storeShown = [&a, &store](bool shown, bool fromPanel) {
        for (std::string const& name : store) {
            a.pushString("this").op(A::kGetVariable);
            if (fromPanel)
                a.pushString("_parent").op(A::kGetMember);
            a.pushString(name).op(A::kGetMember).pushString("_visible").pushBool(shown).op(A::kSetMember);
        }
    };
    // Runs as a method of the panel, so the store's clips are found through its parent, hence the
    // second argument here. The open method below runs on the store itself and needs no such step.
    a.pushString("this").op(A::kGetVariable).pushString("close");
    a.defineFunction("", {});
    a.pushString("this").op(A::kGetVariable).pushString("_visible").pushBool(false).op(A::kSetMember);
    storeShown(true, true);
    a.endFunction();
    a.op(A::kSetMember);
    // The store's "Armory" opens the panel over it.
    a.pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember).pushString("openArmory");
    a.defineFunction("", {});
    storeShown(false, false);
    // The store's lines are hidden, the panel is made visible, and then it is refreshed, so it
    // shows the present state each time it is opened and not that of the last visit.
    career::OwnField(a, kArmoryPanel);
    a.pushString("_visible").pushBool(true).op(A::kSetMember);
    a.pushInt(0);
    career::OwnField(a, kArmoryPanel);
    a.pushString("refresh").op(A::kCallMethod).op(A::kPop);
    a.endFunction();
    a.op(A::kSetMember);
    box.script = career::Bytes(a);
    return box;
}

// The three panels are added together because they find one another by name through their common
// parent: the armory opens the other two and their "Back" returns to it. The store needs at least
// one button beforehand.
void AddArmoryPanel(MenuScreen& store)
{
    MenuButton open;
    open.name = "btn_armory";
    open.x0 = kArmoryButton[0];
    open.y0 = kArmoryButton[1];
    open.x1 = kArmoryButton[2];
    open.y1 = kArmoryButton[3];
    open.label = "Armory";
    open.method = "openArmory";
    // Inserted before the names are gathered, so that the button which opens the panel is hidden
    // along with the rest. Clips added to the store after this call would not be in the list and
    // would stay visible over the panel.
    store.buttons.insert(store.buttons.end() - 1, open);
    std::vector<std::string> names = {store.titleClip};
    for (MenuButton const& b : store.buttons)
        names.push_back(b.name);
    for (MenuField const& f : store.fields)
        names.push_back(f.name);
    store.popups.push_back(ArmoryPanel(names));
    store.popups.push_back(PerkPanel());
    store.popups.push_back(AttachPanel());
}

namespace career {

// Back on a box: it hides the box and shows the armory again, listed afresh.
void BackToArmory(MenuScreen& box, A& a)
{
    // Adds both halves, the button on the box and its "close" method in the script being
    // assembled, so it has to be called before that script is finished. The box must be a sibling
    // of the armory panel.
    MenuButton back;
    back.name = "btn_back";
    back.x0 = kBackButtonX0;
    back.y0 = kBackButtonY0;
    back.x1 = kBackButtonX1;
    back.y1 = kBackButtonY1;
    back.label = "Back";
    back.textId = "back";
    back.method = "close";
    box.buttons.push_back(back);
    a.pushString("this").op(A::kGetVariable).pushString("close");
    a.defineFunction("", {});
    a.pushString("this").op(A::kGetVariable).pushString("_visible").pushBool(false).op(A::kSetMember);
    a.pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember).pushString(kArmoryPanel).op(A::kGetMember);
    a.pushString("_visible").pushBool(true).op(A::kSetMember);
    // The armory is drawn again on return, because a choice made in the box may have changed what
    // its rows and lines should say.
    a.pushInt(0).pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember).pushString(kArmoryPanel);
    a.op(A::kGetMember).pushString("refresh").op(A::kCallMethod).op(A::kPop);
    a.endFunction();
    a.op(A::kSetMember);
}

} // namespace career

// 29 high in a step of 33, which leaves 4 between rows. Row 2 starts at 244 + 66 = 310.
std::array<int, 4> AttachRow(int row)
{
    int const y = career::kAttachTop + row * career::kAttachStep;
    return {160, y, 440, y + 29};
}

std::array<int, 4> AttachState(int row)
{
    int const y = career::kAttachTop + row * career::kAttachStep;
    return {450, y, 800, y + 30};
}

// Two slots take 180 to 240. A third would reach 270 and lie over the first rows of the list,
// which begins at 244.
std::array<int, 4> AttachSlot(int slot)
{
    int const y = 180 + slot * 30;
    return {160, y, 800, y + 30};
}

// A row's method decides from what "refresh" last kept on the clip: the ids, states, choosable
// flags, fitted attachments and slots. It works out the new pair for the two slots, passes both to
// the game in one call and refreshes.
MenuScreen AttachPanel()
{
    using career::A;
    MenuScreen box{kAttachPanel, kMenuPanelColour, 140, 90, 820, 580, "Attachments", {}, {}};
    box.fields.push_back({kAttachWeaponLine, 160, 150, 280});
    box.fields.push_back({kAttachCountLine, 450, 150, 350});
    for (int k = 0; k < kAttachSlots; ++k) {
        std::array<int, 4> const r = AttachSlot(k);
        box.fields.push_back({career::Numbered("lbl_slot", k), r[0], r[1], r[2] - r[0]});
    }
    A a;
    for (int i = 0; i < kAttachRows; ++i) {
        std::array<int, 4> const r = AttachRow(i);
        MenuButton b = ButtonAt(career::Numbered("btn_attach", i), {r[0], r[1], r[2], r[3]}, "");
        b.method = career::Numbered("fit", i);
        box.buttons.push_back(b);
        std::array<int, 4> const st = AttachState(i);
        box.fields.push_back({career::Numbered("lbl_attachState", i), st[0], st[1], st[2] - st[0]});
        // The fitted one comes off; an owned one that may be fitted goes into the first slot
        // when it is empty, else into the second when that is bought and empty, else in place
        // of the first. One for sale is bought for the weapon first; a refused purchase fits
        // nothing.
        std::string const n = std::to_string(i);
        a.pushString("this").op(A::kGetVariable).pushString(b.method);
        a.defineFunction("", {});
        // The id and the two fitted attachments are copied into locals. The branches below change
        // only "first" or "second", and the single equip call at the end sends both, so the slot
        // that isn't touched is sent back as it was.
        a.pushString("id");
        career::OwnField(a, "ids");
        a.pushInt(i).op(A::kGetMember).op(A::kDefineLocal);
        a.pushString("first");
        career::OwnField(a, "fitted");
        a.pushString("attachment0").op(A::kGetMember).op(A::kDefineLocal);
        a.pushString("second");
        career::OwnField(a, "fitted");
        a.pushString("attachment1").op(A::kGetMember).op(A::kDefineLocal);
        // Tested before the choosable flag, so a fitted attachment can be taken off whatever that
        // flag says about it.
        a.pushString("id").op(A::kGetVariable).pushString("first").op(A::kGetVariable).op(A::kEquals2);
        a.branchIfTrue("off0" + n);
        a.pushString("id").op(A::kGetVariable).pushString("second").op(A::kGetVariable).op(A::kEquals2);
        a.branchIfTrue("off1" + n);
        // An attachment that may not be chosen goes straight to the end: nothing is bought,
        // equipped or redrawn.
        career::OwnField(a, "choosable");
        a.pushInt(i).op(A::kGetMember).op(A::kNot).branchIfTrue("done" + n);
        // Only state 1, for sale, goes through the purchase; the others go on to the slots.
        career::OwnField(a, "states");
        a.pushInt(i).op(A::kGetMember).pushInt(1).op(A::kEquals2).op(A::kNot).branchIfTrue("owned" + n);
        career::OwnField(a, "fitted");
        a.pushString("weapon").op(A::kGetMember);
        a.pushString("id").op(A::kGetVariable).pushString("Attachments");
        // An undefined result means the purchase was refused, and the method ends before a slot is
        // changed. The arguments in order are the item type, the id and the weapon.
        a.pushInt(3).pushString("NativeBuyItem").op(A::kCallFunction).pushUndefined().op(A::kEquals2).branchIfTrue("done" + n);
        a.label("owned" + n);
        // With first = 5, second = -1 and the second slot bought (0), id 9 passes all three tests
        // and becomes second, so the pair is 5 and 9. With second = 7 the last test sends it to
        // "intoFirst" and the pair is 9 and 7.
        a.pushString("first").op(A::kGetVariable).pushInt(0).op(A::kLess2).branchIfTrue("intoFirst" + n);
        career::OwnField(a, "slots");
        a.pushString("primaryAttachment1").op(A::kGetMember).pushInt(0).op(A::kEquals2).op(A::kNot);
        a.branchIfTrue("intoFirst" + n);
        a.pushString("second").op(A::kGetVariable).pushInt(0).op(A::kLess2).op(A::kNot).branchIfTrue("intoFirst" + n);
        a.pushString("second").pushString("id").op(A::kGetVariable).op(A::kSetVariable);
        a.jump("equip" + n);
        a.label("intoFirst" + n).pushString("first").pushString("id").op(A::kGetVariable).op(A::kSetVariable);
        a.jump("equip" + n);
        // -1 marks an empty slot, the same value the tests for a free slot look for with "less
        // than 0".
        a.label("off0" + n).pushString("first").pushInt(-1).op(A::kSetVariable).jump("equip" + n);
        a.label("off1" + n).pushString("second").pushInt(-1).op(A::kSetVariable);
        a.label("equip" + n);
        // From the top the native receives first, second, -1 and 0.
        a.pushInt(0).pushInt(-1).pushString("second").op(A::kGetVariable).pushString("first").op(A::kGetVariable);
        a.pushInt(4).pushString("NativeEquipAttachment").op(A::kCallFunction).op(A::kPop);
        a.pushInt(0).pushString("this").op(A::kGetVariable).pushString("refresh").op(A::kCallMethod).op(A::kPop);
        a.label("done" + n);
        a.endFunction();
        a.op(A::kSetMember);
    }
    career::BackToArmory(box, a);
    // The attachments that fit the preset's primary weapon, with what the player may do with each.
    a.pushString("this").op(A::kGetVariable).pushString("refresh");
    a.defineFunction("", {});
    for (char const* n : {"ids", "states", "prices", "promos", "choosable"})
        career::NewArray(a, n);
    // The name waits under six arguments and takes the native's result, an object with the weapon
    // and its attachments. In order they are ids, states, prices, -1, 0 and promos.
    a.pushString("fitted").pushString("promos").op(A::kGetVariable).pushInt(0).pushInt(-1);
    for (char const* n : {"prices", "states", "ids"})
        a.pushString(n).op(A::kGetVariable);
    a.pushInt(6).pushString("NativeGetArmoryItemListAttachmentCurrent").op(A::kCallFunction).op(A::kDefineLocal);
    // Has to follow the call above, because it passes on the weapon and attachments that call
    // returned. The native gets the array to fill, attachment 0, attachment 1 and the weapon.
    a.pushString("fitted").op(A::kGetVariable).pushString("weapon").op(A::kGetMember);
    a.pushString("fitted").op(A::kGetVariable).pushString("attachment1").op(A::kGetMember);
    a.pushString("fitted").op(A::kGetVariable).pushString("attachment0").op(A::kGetMember);
    a.pushString("choosable").op(A::kGetVariable);
    a.pushInt(4).pushString("NativeGetArmoryItemListAttachment").op(A::kCallFunction).op(A::kPop);
    // Keeps this list's results on the clip for the row methods, which would otherwise act on
    // values that no longer match the rows shown.
    for (char const* n : {"ids", "states", "fitted", "choosable"})
        a.pushString("this").op(A::kGetVariable).pushString(n).pushString(n).op(A::kGetVariable).op(A::kSetMember);
    // The weapon and how many attachments fit it.
    career::OwnField(a, kAttachWeaponLine);
    a.pushString("text").pushString("fitted").op(A::kGetVariable).pushString("weapon").op(A::kGetMember);
    a.pushInt(1).pushString("NativeGetArmoryWeaponDetail").op(A::kCallFunction).pushString("name").op(A::kGetMember);
    a.op(A::kSetMember);
    career::OwnField(a, kAttachCountLine);
    a.pushString("text").pushString("fitted").op(A::kGetVariable).pushString("weapon").op(A::kGetMember);
    a.pushInt(1).pushString("NativeAvailableAttachmentsCountForWeapon").op(A::kCallFunction);
    // The text is joined behind the count, so it must bring its own leading space if one is
    // wanted.
    a.pushString(kAttachCountText).op(A::kAdd2).op(A::kSetMember);
    // Each slot: "Slot n: " and its attachment, "None", or that the slot is not bought.
    a.pushString("slots").pushInt(0).pushString("NativeGetAttachmentSlots").op(A::kCallFunction).op(A::kDefineLocal);
    a.pushString("this").op(A::kGetVariable).pushString("slots").pushString("slots").op(A::kGetVariable).op(A::kSetMember);
    for (int k = 0; k < kAttachSlots; ++k) {
        std::string const n = std::to_string(k);
        career::OwnField(a, career::Numbered("lbl_slot", k));
        a.pushString("text").pushString("Slot " + std::to_string(k + 1) + ": ");
        // A value other than 0 means the slot isn't bought. For a bought one, a negative
        // attachment reads as none, and anything else is looked up for its name. The "Slot 1: "
        // pushed before stays beneath, and the three paths each add one string to it.
        a.pushString("slots").op(A::kGetVariable).pushString(career::Numbered("primaryAttachment", k)).op(A::kGetMember);
        a.pushInt(0).op(A::kEquals2).op(A::kNot).branchIfTrue("slotlocked" + n);
        a.pushString("fitted").op(A::kGetVariable).pushString(career::Numbered("attachment", k)).op(A::kGetMember);
        a.pushInt(0).op(A::kLess2).branchIfTrue("slotempty" + n);
        a.pushString("fitted").op(A::kGetVariable).pushString(career::Numbered("attachment", k)).op(A::kGetMember);
        a.pushInt(1).pushString("NativeGetArmoryAttachmentDetail").op(A::kCallFunction).pushString("name").op(A::kGetMember);
        a.jump("slotdone" + n);
        a.label("slotlocked" + n).pushString(kAttachNotBoughtText).jump("slotdone" + n);
        a.label("slotempty" + n).pushString(kPerkNoneText);
        a.label("slotdone" + n).op(A::kAdd2).op(A::kSetMember);
    }
    for (int i = 0; i < kAttachRows; ++i) {
        std::string const n = std::to_string(i);
        career::ListRow(a, i, "btn_attach", "lbl_attachState", "NativeGetArmoryAttachmentDetail");
        // Compared with both slots before the state is looked at, so a fitted attachment is called
        // fitted rather than merely owned.
        for (int k = 0; k < kAttachSlots; ++k) {
            career::Element(a, "ids", i);
            a.pushString("fitted").op(A::kGetVariable).pushString(career::Numbered("attachment", k)).op(A::kGetMember);
            a.op(A::kEquals2).branchIfTrue("fitted" + n);
        }
        career::Element(a, "states", i);
        a.storeRegister(0).op(A::kPop);
        // State 2 is locked and 1 is for sale. What remains is owned, and the choosable flag then
        // tells whether it can go on now or is marked as taken.
        a.pushRegister(0).pushInt(2).op(A::kEquals2).branchIfTrue("locked" + n);
        a.pushRegister(0).pushInt(1).op(A::kEquals2).branchIfTrue("sale" + n);
        career::Element(a, "choosable", i);
        a.op(A::kNot).branchIfTrue("taken" + n);
        a.pushString(kArmoryOwnedText).jump("done" + n);
        a.label("fitted" + n).pushString(kAttachFittedText).jump("done" + n);
        a.label("locked" + n).pushString(kAttachLockedText).jump("done" + n);
        a.label("sale" + n).pushString(kArmoryForSaleText).jump("done" + n);
        a.label("taken" + n).pushString(kAttachTakenText);
        a.label("done" + n).op(A::kSetMember);
        a.label("skip" + n);
    }
    a.endFunction();
    a.op(A::kSetMember);
    box.script = career::Bytes(a);
    return box;
}

// 34 high in a step of 40. Row 1 starts at 190 + 40 = 230; the state text beside it is inset by 2
// at top and bottom.
std::array<int, 4> PerkRow(int row)
{
    int const y = career::kPerkTop + row * career::kPerkStep;
    return {160, y, 440, y + 34};
}

std::array<int, 4> PerkState(int row)
{
    int const y = career::kPerkTop + row * career::kPerkStep;
    return {450, y + 2, 800, y + 32};
}

// Works like the armory panel, with "category" in place of "kind". Perk ids and states are kept on
// the clip by "refresh" and read by the row methods.
MenuScreen PerkPanel()
{
    using career::A;
    // Wider than the armory: a state such as "Unlocks at rank 25" stays on one line.
    MenuScreen box{kPerkPanel, kMenuPanelColour, 140, 90, 820, 580, "Perks", {}, {}};
    box.fields.push_back({kPerkCategoryLine, 160, 150, 280});
    box.fields.push_back({kPerkCurrentLine, 450, 150, 350});
    A a;
    a.pushString("this").op(A::kGetVariable).pushString("category").pushInt(0).op(A::kSetMember);
    for (int i = 0; i < kPerkRows; ++i) {
        std::array<int, 4> const r = PerkRow(i);
        MenuButton b = ButtonAt(career::Numbered("btn_perk", i), {r[0], r[1], r[2], r[3]}, "");
        b.method = career::Numbered("equip", i);
        box.buttons.push_back(b);
        std::array<int, 4> const st = PerkState(i);
        box.fields.push_back({career::Numbered("lbl_perkState", i), st[0], st[1], st[2] - st[0]});
        // The row's perk into the chosen preset, which the game keeps in the profile; a perk
        // for sale is bought first.
        a.pushString("this").op(A::kGetVariable).pushString(b.method);
        a.defineFunction("", {});
        career::OwnField(a, "states");
        // Anything but state 1 skips the purchase. After a purchase the code runs on into the
        // equip call, so one tap both buys the perk and puts it into the preset.
        a.pushInt(i).op(A::kGetMember).pushInt(1).op(A::kEquals2).op(A::kNot).branchIfTrue("held" + std::to_string(i));
        a.pushInt(-1);
        career::OwnField(a, "ids");
        a.pushInt(i).op(A::kGetMember);
        a.pushString("Perks");
        a.pushInt(3).pushString("NativeBuyItem").op(A::kCallFunction).op(A::kPop);
        a.label("held" + std::to_string(i));
        a.pushInt(-1);
        career::OwnField(a, "ids");
        a.pushInt(i).op(A::kGetMember);
        a.pushInt(2).pushString("NativeEquipPerk").op(A::kCallFunction).op(A::kPop);
        a.pushInt(0).pushString("this").op(A::kGetVariable).pushString("refresh").op(A::kCallMethod).op(A::kPop);
        a.endFunction();
        a.op(A::kSetMember);
    }
    MenuButton other = ButtonAt("btn_category", kPerkCategoryButton, "Next category");
    other.method = "otherCategory";
    box.buttons.push_back(other);
    a.pushString("this").op(A::kGetVariable).pushString("otherCategory");
    a.defineFunction("", {});
    // 1 - category turns 0 into 1 and 1 into 0, which serves because there are just two
    // categories.
    a.pushString("this").op(A::kGetVariable).pushString("category").pushInt(1);
    career::OwnField(a, "category");
    a.op(A::kSubtract).op(A::kSetMember);
    a.pushInt(0).pushString("this").op(A::kGetVariable).pushString("refresh").op(A::kCallMethod).op(A::kPop);
    a.endFunction();
    a.op(A::kSetMember);
    career::BackToArmory(box, a);
    // The category's perks as the game lists them for the chosen preset; rows past the list
    // are hidden.
    a.pushString("this").op(A::kGetVariable).pushString("refresh");
    a.defineFunction("", {});
    for (char const* n : {"ids", "states", "prices", "ranks", "promos"})
        career::NewArray(a, n);
    // The result becomes "current", the preset's perk. From the top the arguments are ids, states,
    // prices, ranks, category, -1 and promos.
    a.pushString("current").pushString("promos").op(A::kGetVariable).pushInt(-1);
    career::OwnField(a, "category");
    for (char const* n : {"ranks", "prices", "states", "ids"})
        a.pushString(n).op(A::kGetVariable);
    a.pushInt(7).pushString("NativeGetArmoryItemListPerk").op(A::kCallFunction).op(A::kDefineLocal);
    a.pushString("this").op(A::kGetVariable).pushString("ids").pushString("ids").op(A::kGetVariable).op(A::kSetMember);
    // The states are kept as well as the ids, since the row method needs them to tell a perk for
    // sale from one already held.
    a.pushString("this").op(A::kGetVariable).pushString("states").pushString("states").op(A::kGetVariable).op(A::kSetMember);
    for (int i = 0; i < kPerkRows; ++i) {
        std::string const n = std::to_string(i);
        career::ListRow(a, i, "btn_perk", "lbl_perkState", "NativeGetArmoryPerkDetail");
        career::Element(a, "states", i);
        a.storeRegister(0).op(A::kPop);
        // 0 is owned, 1 for sale and 3 an upgrade. A perk in another state shows its entry of
        // "ranks", such as the text naming the rank that unlocks it.
        a.pushRegister(0).pushInt(0).op(A::kEquals2).branchIfTrue("owned" + n);
        a.pushRegister(0).pushInt(1).op(A::kEquals2).branchIfTrue("sale" + n);
        a.pushRegister(0).pushInt(3).op(A::kEquals2).branchIfTrue("upgrade" + n);
        career::Element(a, "ranks", i);
        a.jump("done" + n);
        a.label("owned" + n).pushString(kArmoryOwnedText).jump("done" + n);
        a.label("sale" + n).pushString(kArmoryForSaleText).jump("done" + n);
        a.label("upgrade" + n).pushString(kPerkUpgradeText);
        a.label("done" + n).op(A::kSetMember);
        a.label("skip" + n);
    }
    // The category's name (from the first perk's detail) and the preset's perk of it.
    career::OwnField(a, kPerkCategoryLine);
    a.pushString("text");
    // Counts on the list having a first entry, since the name is read from that perk's detail.
    career::Element(a, "ids", 0);
    a.pushInt(1).pushString("NativeGetArmoryPerkDetail").op(A::kCallFunction);
    a.pushString("category").op(A::kGetMember).op(A::kSetMember);
    career::OwnField(a, kPerkCurrentLine);
    a.pushString("text");
    // A negative number means the preset has no perk of this category, so there is no detail to
    // ask for. Both paths leave one string for the write.
    a.pushString("current").op(A::kGetVariable).pushInt(0).op(A::kLess2).branchIfTrue("none");
    a.pushString("current").op(A::kGetVariable);
    a.pushInt(1).pushString("NativeGetArmoryPerkDetail").op(A::kCallFunction);
    a.pushString("name").op(A::kGetMember);
    a.jump("named");
    a.label("none").pushString(kPerkNoneText);
    a.label("named").op(A::kSetMember);
    a.endFunction();
    a.op(A::kSetMember);
    box.script = career::Bytes(a);
    return box;
}

// Ten titles with nine grades each cover ranks 1 to 90, so kRankCount must not exceed 90. Rank 25
// counts as 24 from zero: 24 / 9 = 2 gives "Corporal" and 24 % 9 = 6 gives "VII". A rank out of
// range gives an empty string, and a language other than "fr" or "de" gives English.
std::string RankTitle(int rank, std::string const& language)
{
    static char const* const kEnglish[10] = {"Recruit",    "Private", "Corporal", "Sergeant", "Staff sergeant",
                                             "Lieutenant", "Captain", "Major",    "Colonel",  "General"};
    static char const* const kFrench[10] = {"Recrue",     "Soldat",    "Caporal",   "Sergent", "Sergent-chef",
                                            "Lieutenant", "Capitaine", "Commandant", "Colonel", "G\xc3\xa9n\xc3\xa9ral"};
    static char const* const kGerman[10] = {"Rekrut",   "Gefreiter", "Korporal", "Feldwebel", "Oberfeldwebel",
                                            "Leutnant", "Hauptmann", "Major",    "Oberst",    "General"};
    static char const* const kGrades[9] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    if (rank < 1 || rank > kRankCount)
        return {};
    char const* const* titles = language == "fr" ? kFrench : language == "de" ? kGerman : kEnglish;
    return std::string(titles[(rank - 1) / 9]) + " " + kGrades[(rank - 1) % 9];
}

namespace {
// A filler entry's name. Built by appending: GCC 12 warns falsely (-Wrestrict) on "t" + a
// temporary string once inlined into the long function below.
std::string FillerName(std::size_t index)
{
    std::string name = "t";
    name += std::to_string(index);
    return name;
}
} // namespace

// A text's index is its position in the table, so before a write the table is filled up with empty
// entries until the index exists. Entries already present keep their name and only have their text
// replaced, and where two groups use the same index the later one wins.
void AddCareerTexts(gamedata::Table& table, std::string const& language)
{
    struct Row {
        int index;
        char const *en, *fr, *de;
    };
    // The accented letters are UTF-8 bytes written as hex escapes. Some strings are split after
    // such an escape because a following letter like "f" or "b" would be read as a further hex
    // digit: "D\xc3\xa9" "fis" must not be joined into one literal.
    Row const rows[] = {
        {kChallengesTitleIndex, "Challenges", "D\xc3\xa9" "fis", "Herausforderungen"},
        {kChallengesTitleIndex + 1, "%d/%d", "%d/%d", "%d/%d"},
        {kChallengesTitleIndex + 2, "%d XP", "%d XP", "%d EP"},
        {kChallengesTitleIndex + 3, "%s: %d of %d", "%s : %d sur %d", "%s: %d von %d"},
        {kChallengeNameIndex, kChallengeNames[0], "Victimes", "Absch\xc3\xbc" "sse"},
        {kChallengeNameIndex + 1, kChallengeNames[1], "Morts", "Tode"},
        {kChallengeNameIndex + 2, kChallengeNames[2], "Assistances", "Vorlagen"},
        {kChallengeNameIndex + 3, kChallengeNames[3], "Tirs \xc3\xa0 la t\xc3\xaate", "Kopfsch\xc3\xbc" "sse"},
        // The rank that unlocks a locked item.
        {kPresetNameIndex, "Preset %d", "Tenue %d", "Ausr\xc3\xbcstung %d"},
        {kUnlockRankIndex, "Unlocks at rank %d", "D\xc3\xa9" "bloqu\xc3\xa9 au rang %d", "Ab Rang %d"},
        // What the lifetime challenges' levels ask: kills, deaths, headshots, assists.
        {kKillEnemiesIndex, kKillEnemiesText, "Tuer %s ennemis", "%s Gegner t\xc3\xb6ten"},
        {376, "Die %s times", "Mourir %s fois", "%s Mal sterben"},
        {377, "Score %s headshots", "Marquer %s tirs \xc3\xa0 la t\xc3\xaate", "%s Kopfsch\xc3\xbc" "sse"},
        {378, "Score %s assists", "Marquer %s assistances", "%s Vorlagen"},
        // The mode alone: the maps' names share their ids with the mission's texts here.
        {kHistoryTitleIndex, "%s", "%s", "%s"},
        {kHistoryTitleIndex + 1, "%s - %s", "%s - %s", "%s - %s"},
        {kHistoryTitleIndex + 2, "%s: %s", "%s : %s", "%s: %s"},
        {kHistoryTitleIndex + 3, kHistoryWonText, "Gagn\xc3\xa9", "Gewonnen"},
        {kHistoryTitleIndex + 4, kHistoryLostText, "Perdu", "Verloren"},
        {kChallengeCompletedIndex, kChallengeCompletedText, "D\xc3\xa9" "fi r\xc3\xa9ussi :", "Herausforderung geschafft:"},
    };
    for (int t = 0; t < kSignatureTitles; ++t) {
        // Runs until the size is one more than the index. With 300 entries and index 309 it
        // appends "t300" to "t309", and the write below then lands on the last of them. The loops
        // that follow work the same way.
        while (table.texts.size() <= static_cast<std::size_t>(SignatureTitleIndex(t)))
            table.texts.push_back({FillerName(table.texts.size()), ""});
        table.texts[static_cast<std::size_t>(SignatureTitleIndex(t))].text = SignatureTitle(t);
    }
    while (table.texts.size() <= static_cast<std::size_t>(kSignatureFormatIndex))
        table.texts.push_back({FillerName(table.texts.size()), ""});
    table.texts[static_cast<std::size_t>(kSignatureFormatIndex)].text = "%s, %s";
    for (int g = 0; g < kGrenadeTypes; ++g) {
        // A negative index marks a grenade type without a text of its own. It has to be skipped
        // before the cast, which would turn it into a huge position.
        if (kGrenadeNameIndex[g] < 0)
            continue;
        while (table.texts.size() <= static_cast<std::size_t>(kGrenadeNameIndex[g]))
            table.texts.push_back({FillerName(table.texts.size()), ""});
        table.texts[static_cast<std::size_t>(kGrenadeNameIndex[g])].text = kGrenadeNames[g];
    }
    for (int k = 0; k < kSignatureSounds; ++k) {
        while (table.texts.size() <= static_cast<std::size_t>(kSignatureSoundNameIndex[k]))
            table.texts.push_back({FillerName(table.texts.size()), ""});
        table.texts[static_cast<std::size_t>(kSignatureSoundNameIndex[k])].text = kSignatureSoundNames[k];
    }
    for (int k = 0; k < kAttachmentCount; ++k) {
        while (table.texts.size() <= static_cast<std::size_t>(kAttachmentNameIndex[k]))
            table.texts.push_back({FillerName(table.texts.size()), ""});
        table.texts[static_cast<std::size_t>(kAttachmentNameIndex[k])].text = kAttachmentNames[k];
    }
    for (int p = 0; p < kPerkCount; ++p) {
        while (table.texts.size() <= static_cast<std::size_t>(kPerkNameIndex[p]))
            table.texts.push_back({FillerName(table.texts.size()), ""});
        table.texts[static_cast<std::size_t>(kPerkNameIndex[p])].text = kPerkNames[p];
    }
    for (int c = 0; c < 2; ++c) {
        while (table.texts.size() <= static_cast<std::size_t>(kPerkCategoryIndex + c))
            table.texts.push_back({FillerName(table.texts.size()), ""});
        table.texts[static_cast<std::size_t>(kPerkCategoryIndex + c)].text = kPerkCategoryNames[c];
    }
    for (int w = 0; w < kWeaponNameCount; ++w) {
        while (table.texts.size() <= static_cast<std::size_t>(kWeaponNameIndex[w]))
            table.texts.push_back({FillerName(table.texts.size()), ""});
        table.texts[static_cast<std::size_t>(kWeaponNameIndex[w])].text = kWeaponNames[w];
    }
    for (Row const& r : rows) {
        while (table.texts.size() <= static_cast<std::size_t>(r.index))
            table.texts.push_back({FillerName(table.texts.size()), ""});
        table.texts[static_cast<std::size_t>(r.index)].text = language == "fr" ? r.fr : language == "de" ? r.de : r.en;
    }
    // Compares with "less than" because the sum is already one past the last rank's index.
    while (table.texts.size() < static_cast<std::size_t>(kRankTitleIndex + kRankCount))
        table.texts.push_back({FillerName(table.texts.size()), ""});
    for (int rank = 1; rank <= kRankCount; ++rank)
        table.texts[static_cast<std::size_t>(kRankTitleIndex + rank - 1)].text = RankTitle(rank, language);
    // The rewards' names stay English; only the amount's unit changes.
    table.texts[static_cast<std::size_t>(kRewardAmountIndex)].text = language == "de" ? "%s%d EP" : kRewardAmountText;
    // These writes, and the amount's just above, don't grow the table, so their indices must
    // already lie within it by now.
    for (RewardText const& r : kRewardTexts)
        table.texts[static_cast<std::size_t>(r.index)].text = r.en;
}

// Adds the button, the player card and the two badges to the screen, then assigns its methods and
// show scripts. Those two are replaced and not extended, so a script the screen held before is
// lost. The card is filled by a callback, after the show script has asked for it.
void AddStatisticsEntry(MenuScreen& local)
{
    using career::A;
    int const r[4] = {330, 420, 630, 490};
    local.buttons.insert(local.buttons.end() - 1, ButtonAt("btn_statistics", r, "Statistics", "PushMenu", kStatisticsScreen));
    local.fields.push_back({kPlayerCardLine, kPlayerCard[0], kPlayerCard[1], kPlayerCard[2] - kPlayerCard[0]});
    // Both badges occupy the same rectangle and differ in name and colour, so only one of them may
    // be visible at a time; the callback sees to that.
    for (auto const& [name, colour] : {std::pair{kRankIconBadge, kRankIconColour}, std::pair{kVeteranIconBadge, kVeteranIconColour}}) {
        MenuScreen badge{name, colour, kRankIcon[0], kRankIcon[1], kRankIcon[2], kRankIcon[3], {}, {}, {}};
        badge.fields = {{"lbl_icon", kRankIcon[0], kRankIcon[1] + 2, kRankIcon[2] - kRankIcon[0]}};
        local.popups.push_back(badge);
    }
    // The player's card: asked for as the screen shows; the game's answer fills it.
    A a;
    a.defineFunction("SetPlayerInfo", {});
    career::NewArray(a, "graph");
    // The name "card" stays under the two arguments and takes the object the native returns. The
    // native receives the empty string first and the array second.
    a.pushString("card").pushString("graph").op(A::kGetVariable).pushString("").pushInt(2);
    a.pushString("NativeFillPlayerInfo").op(A::kCallFunction).op(A::kDefineLocal);
    career::Field(a, kPlayerCardLine);
    a.pushString("text");
    // Leaves one member of the card on the stack. The line is joined from left to right around
    // these calls: the rank's title, three spaces, the experience and " XP".
    auto member = [&a](char const* name) { a.pushString("card").op(A::kGetVariable).pushString(name).op(A::kGetMember); };
    member("RankTitle");
    a.pushString("   ").op(A::kAdd2);
    member("Exp");
    a.op(A::kAdd2).pushString(" XP").op(A::kAdd2);
    a.op(A::kSetMember);
    // The rank icon: a veteran's (above 90) on its own badge.
    a.pushString("icon");
    member("RankIcon");
    a.op(A::kDefineLocal);
    // Kept as a local so that the two visibility writes use one answer: one badge gets it and the
    // other its opposite.
    a.pushString("veteran").pushString("icon").op(A::kGetVariable).pushInt(90).op(A::kGreater).op(A::kDefineLocal);
    career::Field(a, kRankIconBadge);
    a.pushString("_visible").pushString("veteran").op(A::kGetVariable).op(A::kNot).op(A::kSetMember);
    career::Field(a, kVeteranIconBadge);
    a.pushString("_visible").pushString("veteran").op(A::kGetVariable).op(A::kSetMember);
    // Both labels are written whichever badge shows. An icon of 93 gives "V3" on the veteran
    // badge, from 93 - 90; for a rank of 90 or below that label's text is of no account, since its
    // badge is hidden.
    career::Field(a, kRankIconBadge);
    a.pushString("lbl_icon").op(A::kGetMember).pushString("text").pushString("icon").op(A::kGetVariable).op(A::kSetMember);
    career::Field(a, kVeteranIconBadge);
    a.pushString("lbl_icon").op(A::kGetMember).pushString("text").pushString("V");
    a.pushString("icon").op(A::kGetVariable).pushInt(90).op(A::kSubtract).op(A::kAdd2).op(A::kSetMember);
    a.endFunction();
    // The other possible answer to the request: the message takes the place of the card's text,
    // and the badges are left as they were.
    a.defineFunction("GetPlayerInfoFailed", {"message"});
    career::Field(a, kPlayerCardLine);
    a.pushString("text").pushString("message").op(A::kGetVariable).op(A::kSetMember);
    a.endFunction();
    local.methods = career::Bytes(a);
    A show;
    show.pushString("").pushInt(1).pushString("NativeGetPlayerInfo").op(A::kCallFunction).op(A::kPop);
    local.showScript = career::Bytes(show);
}

} // namespace vntools::sample
