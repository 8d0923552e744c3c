#pragma once
// The match settings as a device learns them while its level loads: the host's are its own, a
// client asks the host once and takes the first settings that arrive. Until the synchronizer
// exists, the match link's queue is drained here: what the synchronizer will need (match states,
// respawns, stop requests, a client's player info on the host) goes back into the queue, the
// rest is dropped.
#include "Data/MultiplayerMatchSettings.h"

class Comms;

class MatchSettingsExchange {
public:
    // One round of the exchange over the link; true once this device has settings (a match id
    // that is not negative). Without a link, or as a client not yet given its id, nothing is
    // known.
    bool Update(Comms* link);

    MultiplayerMatchSettings& Settings() { return m_settings; }
    int MatchId() const { return m_matchId; }
    bool HasSettings() const { return m_matchId >= 0; }
    // Messages cut short or naming none of the maps.
    unsigned MalformedCount() const { return m_malformed; }
    void Reset();

private:
    // False when the 12 bytes are cut short or name no map; nothing is then taken.
    bool Apply(unsigned char const* bytes, unsigned len);

    MultiplayerMatchSettings m_settings;
    int m_matchId = -1;
    int m_revision = 0;
    bool m_requested = false;
    unsigned m_malformed = 0;
};
