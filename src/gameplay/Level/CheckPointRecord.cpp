/*
 * Turns a CheckPointRecord into little-endian bytes and back. Write puts out the header, the
 * fields common to both kinds of record and, unless it is a level start, the in-level tail; Read
 * must take the same fields in the same order, since nothing in the bytes names them. Both public
 * readers fill a local record and hand it over once their checks pass, so refused input leaves the
 * caller's record as it was. A change of layout belongs in Write, Read and kVersion together.
 */
#include "Level/CheckPointRecord.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"

namespace {

void WriteHeader(DataStream& s, CheckPointRecord const& r)
{
    s.WriteInt(r.version);
    s.WriteInt(r.chapter);
    s.WriteInt(r.section);
    s.WriteInt(r.difficulty);
    s.WriteInt(r.matchCredits);
    s.WriteInt(r.checkPointIndex);
}

// Members call this as ::ReadHeader, because inside them the plain name finds the static member.
// It checks nothing itself: a short stream shows in Failed(), which the callers test.
void ReadHeader(DataStream& s, CheckPointRecord& r)
{
    r.version = s.ReadInt();
    r.chapter = s.ReadInt();
    r.section = s.ReadInt();
    r.difficulty = s.ReadInt();
    r.matchCredits = s.ReadInt();
    r.checkPointIndex = s.ReadInt();
}

} // namespace

std::string CheckPointRecord::Write() const
{
    BufferStream buffer(2, 0, nullptr);
    DataStream s(buffer, DataStream::kLittleEndian);
    WriteHeader(s, *this);
    s.WriteInt(unlockedWeaponCount);
    s.WriteInt(currentWeapon);
    s.WriteInt(grenades[0]);
    s.WriteInt(grenades[1]);
    // The weapon list is the one part stored with its length. Read accepts at most kMaxWeapons, so
    // a longer list would make a record that cannot be loaded.
    s.WriteInt(static_cast<std::int32_t>(weapons.size()));
    for (Weapon const& w : weapons) {
        s.WriteInt(w.ammo);
        s.WriteInt(w.unlocked);
    }
    for (std::int32_t r : reserveAmmo)
        s.WriteInt(r);
    s.WriteBoolean(meleeAllowed);
    for (std::int32_t v : stats)
        s.WriteInt(v);
    s.WriteFloat(playTime);
    for (bool f : statFlags)
        s.WriteBoolean(f);
    s.WriteInt(musicId);
    s.WriteInt(musicState);
    if (!IsLevelStart()) {
        for (std::int32_t v : position)
            s.WriteInt(v);
        for (std::int32_t v : rotation)
            s.WriteInt(v);
        for (std::int32_t v : lookLimits)
            s.WriteInt(v);
        s.WriteInt(objectiveId);
        s.WriteInt(allyHP);
        s.WriteInt(allyMaxHP);
        for (std::int32_t v : hudElementStates)
            s.WriteInt(v);
    }
    buffer.Seek(0, 0);
    // The size is passed explicitly because the bytes can hold zeros, where a plain C string would
    // end.
    return std::string(reinterpret_cast<char const*>(buffer.GetPtr()), static_cast<std::size_t>(buffer.Size()));
}

bool CheckPointRecord::ReadHeader(std::string const& bytes, CheckPointRecord& out)
{
    // Six ints of four bytes make 24. Shorter input gives a shorter copy, which the stream reports
    // as failed; anything after the header is ignored.
    std::string copy = bytes.substr(0, 24);
    BufferStream buffer(1, static_cast<int>(copy.size()), copy.data());
    DataStream s(buffer, DataStream::kLittleEndian);
    CheckPointRecord r;
    ::ReadHeader(s, r);
    if (s.Failed() || r.version != kVersion)
        return false;
    out = r;
    return true;
}

bool CheckPointRecord::Read(std::string const& bytes, CheckPointRecord& out, std::string& why)
{
    // Far more than the longest record: a larger file is not a checkpoint.
    if (bytes.size() > 4096) {
        why = "larger than any checkpoint";
        return false;
    }
    std::string copy = bytes;
    BufferStream buffer(1, static_cast<int>(copy.size()), copy.data());
    DataStream s(buffer, DataStream::kLittleEndian);
    CheckPointRecord r;
    ::ReadHeader(s, r);
    if (s.Failed()) {
        why = "too short for its header";
        return false;
    }
    if (r.version != kVersion) {
        why = "version " + std::to_string(r.version) + ", not " + std::to_string(kVersion);
        return false;
    }
    r.unlockedWeaponCount = s.ReadInt();
    r.currentWeapon = s.ReadInt();
    r.grenades[0] = s.ReadInt();
    r.grenades[1] = s.ReadInt();
    std::int32_t const count = s.ReadInt();
    // Tested before the resize below, so a damaged count cannot ask for a huge list. A stream that
    // ends before the count is refused here too.
    if (s.Failed() || count < 0 || count > kMaxWeapons) {
        why = "weapon count " + std::to_string(count) + " out of range";
        return false;
    }
    // With a count of 3, unlockedWeaponCount may be 0 to 3 and currentWeapon -1 to 2.
    if (r.unlockedWeaponCount < 0 || r.unlockedWeaponCount > count || r.currentWeapon < -1 || r.currentWeapon >= count) {
        why = "unlocked weapons or current weapon outside the weapon list";
        return false;
    }
    r.weapons.resize(static_cast<std::size_t>(count));
    for (Weapon& w : r.weapons) {
        w.ammo = s.ReadInt();
        w.unlocked = s.ReadInt();
    }
    for (std::int32_t& v : r.reserveAmmo)
        v = s.ReadInt();
    r.meleeAllowed = s.ReadBoolean();
    for (std::int32_t& v : r.stats)
        v = s.ReadInt();
    r.playTime = s.ReadFloat();
    for (bool& f : r.statFlags)
        f = s.ReadBoolean();
    r.musicId = s.ReadInt();
    r.musicState = s.ReadInt();
    // The index from the header decides whether the tail is expected, by the same test as in
    // Write.
    if (!r.IsLevelStart()) {
        for (std::int32_t& v : r.position)
            v = s.ReadInt();
        for (std::int32_t& v : r.rotation)
            v = s.ReadInt();
        for (std::int32_t& v : r.lookLimits)
            v = s.ReadInt();
        r.objectiveId = s.ReadInt();
        r.allyHP = s.ReadInt();
        r.allyMaxHP = s.ReadInt();
        for (std::int32_t& v : r.hudElementStates)
            v = s.ReadInt();
    }
    // One test covers the reads since the weapon count, relying on the stream to remember a
    // failure.
    if (s.Failed()) {
        why = "truncated";
        return false;
    }
    if (s.Remaining() != 0) {
        why = "longer than its record";
        return false;
    }
    out = std::move(r);
    return true;
}
