#pragma once
// The match HUD's numbers, apart from the overlay that shows them: which side's bar comes first,
// the states of the conquest zones, the sabotage devices' percentages, the bomb timer's value,
// the names of the game modes as the overlay knows them, and the markers' texts and types.
#include <vector>

namespace HudMatchScore {

enum Mode { kDeathMatch = 0, kTeamDeathMatch = 1, kCaptureTheFlag = 2, kKingOfTheHill = 3, kConquest = 4,
            kSabotage = 5, kBombDefuse = 6, kVip = 7, kBombDefuseB = 8 };

// The second bar first: in modes 0 and 3 when the local player does not lead; in 1, 2 and 4
// when the player is not on team 0.
bool SecondBarFirst(int mode, bool localPlayerLeads, int playerTeam);

// A conquest zone: 4 contested; unowned: 5 with team 0 inside, else 6 with team 1 inside, else
// 1; 2 owned by team 0, 3 by team 1.
int ConquestZoneState(bool contested, int owner, int team0Inside, int team1Inside);

// Device i of count: -1 beyond the devices or without a current one; 0 before the current, 100
// after it; the current its health in percent, 1 while it still has health but shows 0.
int SabotageDevicePercent(int index, int count, int current, float health, float maxHealth);

// The bomb timer: -1 while the first bar stands still or the match is over, else its percent.
int BombTimerValue(bool firstBarRunning, bool matchFinished, float firstBarPercent);

// The action bar (planting or defusing) while it runs: in the bomb mode on the device of the
// player who plants or defuses, in the timed-defuse mode on every defender's (team 0); its
// percent, or -1 where it is hidden.
int ActionBarValue(int mode, bool running, bool localPlayerActs, int localTeam, float percent);

// "warmUp" when the host is alone, else the mode's name; null beyond mode 8.
char const* ModeName(int mode, bool hostAlone);

// A conquest zone's marker: text id and type (already moved by 6 per zone index).
struct Marker {
    int textId;
    int type;
};
Marker ConquestMarker(int zone, bool contested, int owner, int playerTeam);

} // namespace HudMatchScore
