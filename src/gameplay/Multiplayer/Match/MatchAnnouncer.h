#pragma once
// What a match tells its players about its events: the announcer's sound of an objective or
// kill-streak event (for the side it favours or the other), the HUD text shown with it, the
// announcement of a match's start by game mode, and the error box's text of an error code.
// The gameplay state plays and shows them; -1 means nothing.
class MatchAnnouncer {
public:
    // hostAlone: the host plays alone (warm-up): nothing is announced. finished: the match is
    // over (a completed return is then not announced).
    static int EventSound(int event, bool own, bool hostAlone, bool finished);
    static int EventText(int event, bool own);
    // team: the local player's; vip: he is his team's VIP.
    static int StartSound(int gameMode, int team, bool vip, bool hostAlone);
    static int ErrorText(int code);
    // Armory and respawn times count in frames of 1/30 s.
    static int MsToFrames(int ms) { return ms * 30 / 1000; }
};
