/*
 * Writes saved games and trophy tables through Out, a small little-endian byte buffer.
 * SaveGameFile emits its fields in one fixed sequence with no tags between them, so the order of
 * the calls is the format. The version decides whether the fields guarded by full are present.
 */
#include "vntools/SaveGameFile.h"

namespace vntools::gamedata {

namespace {

class Out {
public:
    // Taking 64 bits lets signed, unsigned and size values share one method; the low 32 bits are
    // kept, so -1 becomes four 0xFF bytes.
    void I32(std::int64_t v)
    {
        auto const u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    }
    void Bool(bool v) { bytes.push_back(v ? 1 : 0); }
    // The length prefix has two bytes, so a text may hold at most 65535 bytes.
    void Text(std::string const& t)
    {
        bytes.push_back(static_cast<char>(t.size() & 0xFF));
        bytes.push_back(static_cast<char>((t.size() >> 8) & 0xFF));
        bytes += t;
    }
    std::string bytes;
};

} // namespace

std::string SaveGameFile(SaveGameValues const& v, std::int32_t version)
{
    bool const full = version != SavedGame::kOldVersion;
    Out o;
    o.I32(version);
    o.I32(v.language);
    o.Bool(v.dismemberment);
    o.Bool(v.radar);
    o.Bool(v.autoAim);
    o.Bool(v.autoAimGrenade);
    o.Bool(v.leftHanded);
    o.Bool(v.objectiveArrow);
    o.Bool(v.hitMark);
    o.Bool(v.invertedYAxis);
    o.I32(v.sfxVolume);
    o.I32(v.musicVolume);
    o.I32(v.cameraSpeed);
    if (full)
        o.I32(v.gyroCameraSpeed);
    o.Bool(v.hints);
    o.Bool(v.gyroAiming);
    o.Bool(v.askForReview);
    o.I32(v.controlScheme);
    o.I32(v.stealthMeleeKills);
    o.Bool(v.hardUnlocked);
    for (std::int32_t p : v.progress)
        o.I32(p);
    // Exactly kBestTimes entries are written: missing ones become 0 and surplus ones are dropped.
    for (std::size_t i = 0; i < std::size_t{SavedGame::kBestTimes}; ++i)
        o.I32(i < v.bestTimes.size() ? v.bestTimes[i] : 0);
    o.I32(v.lastNotifiedVersion);
    if (full) {
        o.I32(v.storeSeedA);
        o.I32(v.storeSeedB);
    }
    o.I32(v.preferredGameMode);
    o.Text(v.multiplayerName);
    o.I32(v.matchGameMode);
    o.I32(v.matchScoreLimit);
    o.I32(v.matchTimeLimit);
    o.Bool(v.matchAutoLock);
    o.Bool(true);
    o.Bool(v.matchPrivateHost);
    o.Bool(v.matchAutoBalance);
    o.Bool(v.matchMilitarySupport);
    o.I32(v.matchMaxPlayers);
    // Unlike Text, the profile has a four-byte length.
    o.I32(static_cast<std::int64_t>(v.profile.size()));
    o.bytes += v.profile;
    if (full)
        o.Bool(v.camRecenter);
    o.I32(v.trophyBits);
    o.Text(v.deviceText);
    // The trophy block comes last and is left out, count included, when there are no flags.
    if (full && !v.allTrophies.empty()) {
        o.I32(static_cast<std::int64_t>(v.allTrophies.size()));
        // Rounds up to whole bytes: 48 flags take 6, and flag 47 is bit 7 of byte 5.
        std::string bits((v.allTrophies.size() + 7) / 8, '\0');
        for (std::size_t i = 0; i < v.allTrophies.size(); ++i)
            if (v.allTrophies[i])
                bits[i / 8] = static_cast<char>(bits[i / 8] | (1 << (i % 8)));
        o.bytes += bits;
    }
    return o.bytes;
}

} // namespace vntools::gamedata

namespace vntools::gamedata {

std::string TrophyResource(std::vector<TrophyRecord> const& trophies)
{
    Out o;
    o.I32(static_cast<std::int64_t>(trophies.size()));
    for (TrophyRecord const& t : trophies)
        for (std::int32_t v : t.values)
            o.I32(v);
    return o.bytes;
}

} // namespace vntools::gamedata
