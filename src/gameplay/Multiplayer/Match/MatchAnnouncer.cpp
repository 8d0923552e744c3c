/*
 * Maps match events, match starts and error codes to sound and text ids; it plays and shows
 * nothing itself and keeps no state. Events are looked up in two constant tables through one
 * shared search, while starts and errors go through switches. For sounds and event texts -1 means
 * there is none, but an error code always yields a text.
 */
#include "Multiplayer/Match/MatchAnnouncer.h"

#include "Core/MatchErrors.h"
#include "Data/MultiplayerMatchSettings.h"
#include "online/OnlineCodes.h"

namespace {

// One row per event, with an id for each side. A -1 silences one side alone: event 5 gives 5778
// for own and nothing for other.
struct EventEntry {
    int event;
    int own, other;
};

constexpr EventEntry kSounds[] = {
    {0, 5679, 5723}, {1, 5756, 5712}, {4, 5701, 5745}, {5, 5778, -1},   {6, 5767, 5767},   {7, 6273, 6262},
    {8, 5690, 5734}, {9, 6284, 6284}, {12, 5899, -1},  {15, 5800, 5855}, {16, 5789, -1},  {18, 5811, 5844},
    {20, 6163, 6119}, {21, 6031, 6064}, {22, 6174, 6130}, {23, 6141, 6097}, {24, 6042, 6075}, {25, 6152, 6108},
};

// The two tables don't cover the same events: 12 has a sound but no text, and 17 a text but no
// sound.
constexpr EventEntry kTexts[] = {
    {0, 131160, 131156}, {1, 131158, 131162}, {4, 131159, 131163}, {5, 131174, 131174}, {6, 131175, 131175},
    {7, 131213, 131215}, {8, 131161, 131157}, {9, 131214, 131214}, {15, 131170, 131170}, {16, 131171, 131171},
    {17, 131173, 131173}, {18, 131172, 131172}, {20, 131867, 131867}, {21, 131868, 131868}, {22, 131869, 131869},
    {23, 131870, 131870}, {24, 131872, 131872}, {25, 131873, 131873},
};

// N is deduced from the table, so adding a row needs no count changed. An event without a row
// gives -1, just like a silenced side.
template <unsigned N>
int Lookup(EventEntry const (&table)[N], int event, bool own)
{
    for (EventEntry const& e : table)
        if (e.event == event)
            return own ? e.own : e.other;
    return -1;
}

} // namespace

int MatchAnnouncer::EventSound(int event, bool own, bool hostAlone, bool finished)
{
    // Event 4 loses its sound once the match is finished; EventText has no such check and still
    // returns its text.
    if (hostAlone || (event == 4 && finished))
        return -1;
    return Lookup(kSounds, event, own);
}

int MatchAnnouncer::EventText(int event, bool own)
{
    return Lookup(kTexts, event, own);
}

int MatchAnnouncer::StartSound(int gameMode, int team, bool vip, bool hostAlone)
{
    if (hostAlone)
        return -1;
    switch (gameMode) {
    case MultiplayerMatchSettings::GAME_MODE_DEATHMATCH:
        return 6383;
    case MultiplayerMatchSettings::GAME_MODE_TEAM_DEATHMATCH:
        return 6394;
    case MultiplayerMatchSettings::GAME_MODE_CTF:
        return 5525;
    case MultiplayerMatchSettings::GAME_MODE_KOTH:
        return 5492;
    case MultiplayerMatchSettings::GAME_MODE_CONQUEST:
        return 5602;
    case MultiplayerMatchSettings::GAME_MODE_SABOTAGE:
        return team != 0 ? 5943 : 5888;
    case MultiplayerMatchSettings::GAME_MODE_BOMB:
        return team != 0 ? 5822 : 5833;
    case MultiplayerMatchSettings::GAME_MODE_VIP:
        return vip ? 6372 : 6328;
    case MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE:
        // Team 0 gets 5833 here as in the bomb mode; only the other side's sound differs.
        return team != 0 ? 5866 : 5833;
    default:
        return -1;
    }
}

int MatchAnnouncer::ErrorText(int code)
{
    switch (code) {
    case online::OnlineError::LOBBY_GONE:
        return 327807;
    case MatchError::HOST_LEFT:
        return 327856;
    case MatchError::WEAPON_SETTINGS_MISMATCH:
        return 328292;
    case MatchError::POSTED:
        return 328293;
    case online::OnlineError::PART_NOT_SENDABLE:
    case online::OnlineError::SERVICE_NETWORK_OTHER:
        return 327794;
    default:
        // Service network codes without a case of their own share the text of the two cases above;
        // every other code gets the general 327841.
        return online::OnlineError::IsServiceNetwork(code) ? 327794 : 327841;
    }
}
