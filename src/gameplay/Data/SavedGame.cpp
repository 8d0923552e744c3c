/*
 * Turns the saved game's record into little-endian bytes and back. The fields carry no tags, so
 * Read and Write must go through them in the same order, and a field added to one needs its place
 * in the other and a thought for files already saved. Read fills a local record and hands it over
 * only when the last byte is accounted for. It answers Foreign for a file that is too large or of
 * an unknown version, and Damaged for one that breaks off or contradicts itself.
 */
#include "Data/SavedGame.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"

namespace {

// A 16-bit length and that many bytes; false when they run past the data.
bool ReadText(DataStream& s, std::string& text)
{
    // The length is held against the bytes left before the text is sized, so a false length is
    // refused rather than read past the end.
    int const length = s.ReadUnsignedShort();
    if (s.Failed() || length > s.Remaining())
        return false;
    text.assign(std::size_t(length), '\0');
    s.Read(text.data(), length);
    return !s.Failed();
}

void WriteText(DataStream& s, std::string const& text)
{
    // Cut to 65535 bytes, the most a 16-bit length can state, so the length and the bytes behind
    // it agree.
    std::size_t const length = text.size() < 0xFFFF ? text.size() : 0xFFFF;
    s.WriteShort(static_cast<int>(length));
    s.Write(text.data(), static_cast<int>(length));
}

// Saved bools are 0 or 1; any other byte is not a saved game of ours.
bool ReadBool(DataStream& s, bool& value, bool& ok)
{
    // ok gathers the result over many calls: once false it stays false, while each call still
    // takes its byte and keeps the later fields in step.
    int const b = s.ReadUnsignedByte();
    ok = ok && (b == 0 || b == 1);
    value = b == 1;
    return ok;
}

} // namespace

SavedGame::Result SavedGame::Read(std::string const& bytes, SavedGame& out, std::string& why)
{
    // Checked before the size is narrowed to int for the stream; exactly 1048576 bytes still
    // passes.
    if (static_cast<std::int64_t>(bytes.size()) > kMaxFileSize) {
        why = "larger than any saved game";
        return Result::Foreign;
    }
    std::string copy = bytes;
    BufferStream buffer(1, static_cast<int>(copy.size()), copy.data());
    DataStream s(buffer, DataStream::kLittleEndian);
    SavedGame g;
    g.version = s.ReadInt();
    if (s.Failed()) {
        why = "too short for a version";
        return Result::Damaged;
    }
    if (g.version != kVersion && g.version != kOldVersion) {
        why = "version " + std::to_string(g.version);
        return Result::Foreign;
    }
    // Fields that version 66 lacks keep the record's defaults: gyroscope speed 50, seeds 0, camera
    // recentring on.
    bool const full = g.version == kVersion;
    bool ok = true;
    g.language = s.ReadInt();
    ReadBool(s, g.dismemberment, ok);
    ReadBool(s, g.radar, ok);
    ReadBool(s, g.autoAim, ok);
    ReadBool(s, g.autoAimGrenade, ok);
    ReadBool(s, g.leftHanded, ok);
    ReadBool(s, g.objectiveArrow, ok);
    ReadBool(s, g.hitMark, ok);
    ReadBool(s, g.invertedYAxis, ok);
    g.sfxVolume = s.ReadInt();
    g.musicVolume = s.ReadInt();
    g.cameraSpeed = s.ReadInt();
    if (full)
        g.gyroCameraSpeed = s.ReadInt();
    ReadBool(s, g.hints, ok);
    ReadBool(s, g.gyroAiming, ok);
    ReadBool(s, g.askForReview, ok);
    g.controlScheme = s.ReadInt();
    g.stealthMeleeKills = s.ReadInt();
    ReadBool(s, g.hardUnlocked, ok);
    for (std::int32_t& p : g.progress)
        p = s.ReadInt();
    for (std::int32_t& t : g.bestTimes)
        t = s.ReadInt();
    g.lastNotifiedVersion = s.ReadInt();
    if (full) {
        // The seeds travel as signed numbers; the casts here and in Write keep their bit patterns.
        g.storeSeedA = static_cast<std::uint32_t>(s.ReadInt());
        g.storeSeedB = static_cast<std::uint32_t>(s.ReadInt());
    }
    g.preferredGameMode = s.ReadInt();
    // After a bad bool the text is not read and the following fields are out of step, which does
    // no harm because the check below then refuses the file.
    ok = ok && ReadText(s, g.multiplayerName);
    g.matchGameMode = s.ReadInt();
    g.matchScoreLimit = s.ReadInt();
    g.matchTimeLimit = s.ReadInt();
    ReadBool(s, g.matchAutoLock, ok);
    ReadBool(s, g.matchRegeneration, ok);
    ReadBool(s, g.matchPrivateHost, ok);
    ReadBool(s, g.matchAutoBalance, ok);
    ReadBool(s, g.matchMilitarySupport, ok);
    g.matchMaxPlayers = s.ReadInt();
    int const profileLength = s.ReadInt();
    // Must come before the assign: a negative count would turn into an enormous size.
    if (!ok || s.Failed() || profileLength < 0 || profileLength > s.Remaining()) {
        why = ok && !s.Failed() ? "the profile's byte count does not fit the file" : "cut short or holding impossible values";
        return Result::Damaged;
    }
    g.profile.assign(std::size_t(profileLength), '\0');
    s.Read(g.profile.data(), profileLength);
    if (full)
        ReadBool(s, g.camRecenter, ok);
    g.trophyBits = static_cast<std::uint32_t>(s.ReadInt());
    ok = ok && ReadText(s, g.deviceText);
    if (!ok || s.Failed()) {
        why = "cut short or holding impossible values";
        return Result::Damaged;
    }
    // A version-68 file that ends at the device text is complete and leaves allTrophies empty.
    if (full && s.Remaining() > 0) {
        int const count = s.ReadInt();
        // Exactly the bytes needed for count flags must be left: 10 trophies need (10 + 7) / 8 =
        // 2. The upper limit is tested first, so the addition cannot overflow.
        if (s.Failed() || count < 0 || count > kMaxTrophies || (count + 7) / 8 != s.Remaining()) {
            why = "the trophy flags do not fit the file";
            return Result::Damaged;
        }
        g.allTrophies.resize(std::size_t(count));
        for (int i = 0; i < count; i += 8) {
            int const bits = s.ReadUnsignedByte();
            // The lowest bit comes first, so trophy 9 is bit 1 of the second byte. The bound on i
            // + b skips the unused bits of the last byte.
            for (int b = 0; b < 8 && i + b < count; ++b)
                g.allTrophies[std::size_t(i + b)] = (bits >> b) & 1;
        }
    }
    // This also catches a version-66 file with anything behind its device text, as the trophy
    // block is not read for it.
    if (s.Remaining() != 0) {
        why = "bytes after the last field";
        return Result::Damaged;
    }
    // The only change to out, which keeps the version found in the file, 66 included.
    out = std::move(g);
    return Result::Read;
}

std::string SavedGame::Write() const
{
    BufferStream buffer(2, 0, nullptr);
    DataStream s(buffer, DataStream::kLittleEndian);
    // Written as kVersion whatever the version field says, so a record read from a version-66 file
    // is saved in the full layout.
    s.WriteInt(kVersion);
    s.WriteInt(language);
    for (bool b : {dismemberment, radar, autoAim, autoAimGrenade, leftHanded, objectiveArrow, hitMark, invertedYAxis})
        s.WriteBoolean(b);
    s.WriteInt(sfxVolume);
    s.WriteInt(musicVolume);
    s.WriteInt(cameraSpeed);
    s.WriteInt(gyroCameraSpeed);
    s.WriteBoolean(hints);
    s.WriteBoolean(gyroAiming);
    s.WriteBoolean(askForReview);
    s.WriteInt(controlScheme);
    s.WriteInt(stealthMeleeKills);
    s.WriteBoolean(hardUnlocked);
    for (std::int32_t p : progress)
        s.WriteInt(p);
    for (std::int32_t t : bestTimes)
        s.WriteInt(t);
    s.WriteInt(lastNotifiedVersion);
    s.WriteInt(static_cast<int>(storeSeedA));
    s.WriteInt(static_cast<int>(storeSeedB));
    s.WriteInt(preferredGameMode);
    WriteText(s, multiplayerName);
    s.WriteInt(matchGameMode);
    s.WriteInt(matchScoreLimit);
    s.WriteInt(matchTimeLimit);
    s.WriteBoolean(matchAutoLock);
    // The regeneration switch is always saved on.
    s.WriteBoolean(true);
    s.WriteBoolean(matchPrivateHost);
    s.WriteBoolean(matchAutoBalance);
    s.WriteBoolean(matchMilitarySupport);
    s.WriteInt(matchMaxPlayers);
    s.WriteInt(static_cast<int>(profile.size()));
    s.Write(profile.data(), static_cast<int>(profile.size()));
    s.WriteBoolean(camRecenter);
    s.WriteInt(static_cast<int>(trophyBits));
    WriteText(s, deviceText);
    // Without flags not even a count is written, and the file ends at the device text, which Read
    // accepts.
    if (!allTrophies.empty()) {
        int const count = static_cast<int>(allTrophies.size());
        s.WriteInt(count);
        // Packs as Read unpacks: 10 trophies with 0 and 9 unlocked give the bytes 1 and 2, the
        // unused high bits staying 0.
        for (int i = 0; i < count; i += 8) {
            int bits = 0;
            for (int b = 0; b < 8 && i + b < count; ++b)
                bits |= allTrophies[std::size_t(i + b)] ? 1 << b : 0;
            s.WriteByte(bits);
        }
    }
    buffer.Seek(0, 0);
    return std::string(reinterpret_cast<char const*>(buffer.GetPtr()), std::size_t(buffer.Size()));
}
