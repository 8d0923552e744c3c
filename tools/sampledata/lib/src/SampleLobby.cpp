#include "vntools/SampleLobby.h"

#include "swfwriter/As2Assembler.h"

#include <string>

namespace vntools::sample {

namespace {

using A = swfwriter::As2Assembler;

std::string LobbyScript(A& a)
{
    swfwriter::Bytes const b = a.finish();
    return {b.begin(), b.end()};
}

// Pushes "<clip>.<line>" and "text", ready for the value and SetMember.
void LobbyLine(A& a, char const* clip, char const* line)
{
    a.pushString(clip).op(A::kGetVariable);
    if (std::string(clip) == "this")
        a.pushString("content").op(A::kGetMember);
    a.pushString(line).op(A::kGetMember).pushString("text");
}

void LobbyMember(A& a, char const* object, char const* member)
{
    a.pushString(object).op(A::kGetVariable).pushString(member).op(A::kGetMember);
}

// Each show: the mode on one line, the limits on the next. The sample's tables name no maps.
std::string LobbyDetailsScript()
{
    A a;
    a.pushString("details").pushInt(0).pushString("NativeGetMatchLobbyDetails").op(A::kCallFunction).op(A::kDefineLocal);
    LobbyLine(a, "this", kLobbyDetailsLine);
    LobbyMember(a, "details", "Mode");
    a.op(A::kSetMember);
    LobbyLine(a, "this", kLobbyLimitsLine);
    a.pushString(kLobbyGoalCaption);
    LobbyMember(a, "details", "Goal");
    a.op(A::kAdd2).pushString(kLobbyTimeCaption).op(A::kAdd2);
    LobbyMember(a, "details", "Time");
    a.op(A::kAdd2).op(A::kSetMember);
    return LobbyScript(a);
}

// The content's handlers: every frame the seconds left of the wait (none once it is over, or
// in a match without a time limit); and Start, refused when no new match may start.
std::string LobbyContentScript()
{
    A a;
    a.pushString("this").op(A::kGetVariable).pushString("onEnterFrame");
    a.defineFunction("", {});
    a.pushString("left").pushInt(0).pushString("NativeGetCountDownValue").op(A::kCallFunction).op(A::kDefineLocal);
    a.pushString("t").pushString("").op(A::kDefineLocal);
    LobbyMember(a, "left", "Value");
    LobbyMember(a, "left", "Percent");
    a.op(A::kAdd2).pushInt(0).op(A::kGreater).op(A::kNot).branchIfTrue("write");
    // Whole seconds, the one running counted.
    a.pushString("s");
    LobbyMember(a, "left", "Value");
    a.op(A::kDefineLocal);
    LobbyMember(a, "left", "Percent");
    a.pushInt(0).op(A::kGreater).op(A::kNot).branchIfTrue("whole");
    a.pushString("s").pushString("s").op(A::kGetVariable).pushInt(1).op(A::kAdd2).op(A::kSetVariable);
    a.label("whole");
    a.pushString("t").pushString(kLobbyCountDownCaption).pushString("s").op(A::kGetVariable).op(A::kAdd2).op(A::kSetVariable);
    a.label("write");
    a.pushString("this").op(A::kGetVariable).pushString(kLobbyCountDownLine).op(A::kGetMember).pushString("text");
    a.pushString("t").op(A::kGetVariable).op(A::kSetMember);
    a.endFunction();
    a.op(A::kSetMember);

    a.pushString("this").op(A::kGetVariable).pushString("startNow");
    a.defineFunction("", {});
    a.pushInt(0).pushString("NativeCanHostStartNewMatch").op(A::kCallFunction).op(A::kNot).branchIfTrue("refused");
    a.pushInt(0).pushString("NativeStartNow").op(A::kCallFunction).op(A::kPop);
    a.label("refused");
    a.endFunction();
    a.op(A::kSetMember);
    return LobbyScript(a);
}

// A script run after the one there: the first's end action goes.
void LobbyAppend(std::string& script, std::string const& more)
{
    if (!script.empty() && script.back() == '\0')
        script.pop_back();
    script += more;
}

// The lobby's question of whether the player may change sides, left in register 1.
void AskCanChangeTeam(A& a)
{
    for (int i = 0; i < 4; ++i)
        a.pushInt(0).pushString("Array").op(A::kNewObject);
    a.pushInt(4).pushString("NativeGetMatchLobbyPlayers").op(A::kCallFunction);
    a.pushString("CanChangTeam").op(A::kGetMember).storeRegister(1).op(A::kPop);
}

// Each show: the team change is offered only when the game allows it.
std::string TeamChangeShowScript()
{
    A a;
    AskCanChangeTeam(a);
    a.pushString("this").op(A::kGetVariable).pushString("content").op(A::kGetMember);
    a.pushString(kLobbyChangeTeamButton).op(A::kGetMember).pushString("_visible").pushRegister(1).op(A::kSetMember);
    return LobbyScript(a);
}

// The offer follows the sides every frame (a joined player learns his side after the lobby
// shows), the lobby's own frame handler run first; the button's method asks again at the tap.
std::string TeamChangeContentScript()
{
    A a;
    a.pushString("this").op(A::kGetVariable).pushString("lobbyFrame");
    a.pushString("this").op(A::kGetVariable).pushString("onEnterFrame").op(A::kGetMember).op(A::kSetMember);
    a.pushString("this").op(A::kGetVariable).pushString("onEnterFrame");
    a.defineFunction("", {});
    a.pushInt(0).pushString("this").op(A::kGetVariable).pushString("lobbyFrame").op(A::kCallMethod).op(A::kPop);
    AskCanChangeTeam(a);
    a.pushString("this").op(A::kGetVariable).pushString(kLobbyChangeTeamButton).op(A::kGetMember);
    a.pushString("_visible").pushRegister(1).op(A::kSetMember);
    a.endFunction();
    a.op(A::kSetMember);
    a.pushString("this").op(A::kGetVariable).pushString("changeTeam");
    a.defineFunction("", {});
    AskCanChangeTeam(a);
    a.pushRegister(1).op(A::kNot).branchIfTrue("refused");
    a.pushInt(0).pushString("NativeChangeTeam").op(A::kCallFunction).op(A::kPop);
    a.label("refused");
    a.endFunction();
    a.op(A::kSetMember);
    return LobbyScript(a);
}

} // namespace

void AddLobbyTeamChange(MenuScreen& lobby)
{
    MenuButton b;
    b.name = kLobbyChangeTeamButton;
    b.x0 = kLobbyChangeTeamBox[0];
    b.y0 = kLobbyChangeTeamBox[1];
    b.x1 = kLobbyChangeTeamBox[2];
    b.y1 = kLobbyChangeTeamBox[3];
    b.label = kLobbyChangeTeamLabel;
    b.method = "changeTeam";
    lobby.buttons.push_back(b);
    LobbyAppend(lobby.showScript, TeamChangeShowScript());
    LobbyAppend(lobby.script, TeamChangeContentScript());
}

void AddLobbyDetails(MenuScreen& lobby)
{
    lobby.fields.push_back(MenuField{kLobbyDetailsLine, kLobbyLinesX0, kLobbyDetailsY0, kLobbyLinesWidth});
    lobby.fields.push_back(MenuField{kLobbyLimitsLine, kLobbyLinesX0, kLobbyLimitsY0, kLobbyLinesWidth});
    lobby.fields.push_back(MenuField{kLobbyCountDownLine, kLobbyLinesX0, kLobbyCountDownY0, kLobbyLinesWidth});
    LobbyAppend(lobby.showScript, LobbyDetailsScript());
    LobbyAppend(lobby.script, LobbyContentScript());
    for (MenuButton& b : lobby.buttons)
        if (b.name == "btn_start") {
            b.command.clear();
            b.method = "startNow";
        }
}

} // namespace vntools::sample
