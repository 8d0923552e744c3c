#include "Multiplayer/Match/MatchSettingsExchange.h"

#include "Core/Sys.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Multiplayer/Net/Comms.h"

#include <vector>

namespace {

constexpr unsigned kSettingsSize = 12;
// Message 23: a whole settings message, then a whole match-state message.
constexpr unsigned kNextMatchSettingsEnd = 1 + 1 + kSettingsSize;
constexpr unsigned char kNextMatch = 23;

struct Held {
    std::vector<unsigned char> bytes;
    unsigned char sender;
};

} // namespace

void MatchSettingsExchange::Reset()
{
    m_matchId = -1;
    m_revision = 0;
    m_requested = false;
}

bool MatchSettingsExchange::Apply(unsigned char const* bytes, unsigned len)
{
    int matchId = 0, revision = 0;
    MultiplayerMatchSettings s = m_settings;
    if (len < kSettingsSize || !WorldSynchronizer::DecodeSettings(bytes, matchId, revision, s)) {
        ++m_malformed;
        sys::println("MatchSettingsExchange: settings cut short or naming no map, ignored");
        return false;
    }
    m_settings = s;
    m_matchId = matchId < 0 ? 0 : matchId;
    m_revision = revision;
    return true;
}

bool MatchSettingsExchange::Update(Comms* link)
{
    // A client is connected once the host has given it its id: a request sent before then
    // would be lost, and it is asked only once. Asking for the id is what sends the connect
    // request: a client joined from the menus asks nowhere else.
    if (!link || (!link->m_host && (!link->m_connected || link->GetConnectionId() == -1))) {
        Reset();
        return false;
    }
    bool const server = link->m_host;
    // The server's settings are the match's own.
    if (server && m_matchId < 0)
        m_matchId = 0;
    if (m_matchId < 0 && !m_requested) {
        unsigned char const request[2] = {WorldSynchronizer::MSG_REQUEST_SETTINGS, 1};
        link->PutCustomMessageInQueue(request, sizeof request, 0, true);
        m_requested = true;
    }

    std::vector<Held> keep;
    auto const putBack = [&keep](unsigned char const* p, unsigned n, unsigned char sender) {
        keep.push_back({std::vector<unsigned char>(p, p + n), sender});
    };
    std::uint32_t const end = link->QueueWriteIndex();
    while (link->QueueReadIndex() != end) {
        unsigned len = 0;
        unsigned char sender = 0;
        unsigned char* msg = link->GetCustomMessageInQueue(len, sender);
        if (!msg || len == 0)
            continue;
        switch (msg[0]) {
        case WorldSynchronizer::MSG_REQUEST_SETTINGS:
            if (server) {
                std::vector<unsigned char> out(1 + kSettingsSize);
                out[0] = WorldSynchronizer::MSG_SYNC_SETTINGS;
                WorldSynchronizer::EncodeSettings(m_matchId, m_revision, m_settings, out.data() + 1);
                link->PutCustomMessageInQueue(out.data(), static_cast<unsigned>(out.size()), sender, true);
            }
            break;
        case WorldSynchronizer::MSG_SYNC_SETTINGS:
            // Only the host's settings count: a server never takes a client's.
            if (server)
                break;
            if (m_matchId < 0)
                Apply(msg + 1, len - 1);
            else
                putBack(msg, len, sender);
            break;
        case WorldSynchronizer::MSG_SYNC_PLAYER_INFO:
        case WorldSynchronizer::MSG_REQUEST_RESPAWN:
            if (server)
                putBack(msg, len, sender);
            break;
        // The host's weapon numbers answer the client's first player information, which may
        // reach the host while the client still waits here: they are its level's to apply.
        case WorldSynchronizer::MSG_WEAPON_SETTINGS:
            if (!server)
                putBack(msg, len, sender);
            break;
        case WorldSynchronizer::MSG_SYNC_MATCH_STATE:
        case WorldSynchronizer::MSG_RESPAWN:
        case WorldSynchronizer::MSG_REQUEST_STOP_MATCH:
            putBack(msg, len, sender);
            break;
        case kNextMatch:
            if (server)
                break;
            if (m_matchId < 0 && len >= kNextMatchSettingsEnd && msg[1] == WorldSynchronizer::MSG_SYNC_SETTINGS) {
                if (Apply(msg + 2, len - 2))
                    putBack(msg + kNextMatchSettingsEnd, len - kNextMatchSettingsEnd, sender);
            } else if (m_matchId >= 0) {
                putBack(msg, len, sender);
            } else {
                ++m_malformed;
            }
            break;
        default:
            break;
        }
    }
    for (Held& h : keep)
        if (!h.bytes.empty())
            link->RequeueCustomMessage(h.bytes.data(), static_cast<unsigned>(h.bytes.size()), h.sender);
    return m_matchId >= 0;
}
