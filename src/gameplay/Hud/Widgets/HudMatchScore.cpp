/*
 * Maps raw match state to the numbers and names the match overlay expects. The functions are
 * independent and keep no state, so they can be called in any order. Where a value has nothing to
 * show, the result is -1 or null rather than a clamped number.
 */
#include "Hud/Widgets/HudMatchScore.h"

namespace HudMatchScore {

bool SecondBarFirst(int mode, bool localPlayerLeads, int playerTeam)
{
    switch (mode) {
    case kDeathMatch:
    case kKingOfTheHill: return !localPlayerLeads;
    case kTeamDeathMatch:
    case kCaptureTheFlag:
    case kConquest: return playerTeam != 0;
    default: return false;
    }
}

int ConquestZoneState(bool contested, int owner, int team0Inside, int team1Inside)
{
    if (contested)
        return 4;
    // With both teams inside an unowned, uncontested zone, team 0 takes precedence.
    if (owner == -1)
        return team0Inside > 0 ? 5 : team1Inside > 0 ? 6 : 1;
    return owner == 0 ? 2 : 3;
}

int SabotageDevicePercent(int index, int count, int current, float health, float maxHealth)
{
    if (index >= count || current < 0)
        return -1;
    if (index < current)
        return 0;
    if (index > current)
        return 100;
    // The zero check avoids a division by zero. Health 0.5 of 200 truncates to 0 and is raised to
    // 1, so 0 means no health left.
    int const percent = maxHealth > 0.0f ? static_cast<int>(health * 100.0f / maxHealth) : 0;
    return percent == 0 && health > 0.0f ? 1 : percent;
}

int BombTimerValue(bool firstBarRunning, bool matchFinished, float firstBarPercent)
{
    return !firstBarRunning || matchFinished ? -1 : static_cast<int>(firstBarPercent);
}

int ActionBarValue(int mode, bool running, bool localPlayerActs, int localTeam, float percent)
{
    bool const shown = running && ((mode == kBombDefuse && localPlayerActs) || (mode == kBombDefuseB && localTeam == 0));
    return shown ? static_cast<int>(percent) : -1;
}

char const* ModeName(int mode, bool hostAlone)
{
    // Indexed by mode, so the order must follow the enum; modes 6 and 8 share a name. The bound
    // below must grow with the table.
    static constexpr char const* kNames[] = {"deathMatch", "teamDeathMatch", "ctf",  "kingOfTheHill", "conquest",
                                             "sabotage",   "bombDefuse",     "vip", "bombDefuse"};
    if (hostAlone)
        return "warmUp";
    return mode >= 0 && mode <= 8 ? kNames[mode] : nullptr;
}

Marker ConquestMarker(int zone, bool contested, int owner, int playerTeam)
{
    Marker m{131227, 10};
    if (contested)
        m = {131229, owner == 0 ? 11 : owner == 1 ? 12 : 13};
    else if (owner == 0)
        m = {playerTeam != 0 ? 131227 : 131228, 8};
    else if (owner == 1)
        m = {playerTeam == 1 ? 131228 : 131227, 9};
    m.type += 6 * zone;
    return m;
}

} // namespace HudMatchScore
