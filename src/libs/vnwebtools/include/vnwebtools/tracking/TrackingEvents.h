/*
 * Models usage events as one base class with a subclass per kind, so that a log can hold, save and
 * send them through base pointers. An event takes its type number from its constructor and its
 * values either from constructor arguments or, after default construction, from ReadFromStream. It
 * then leaves by two separate paths: WriteToStream for the queue file and ToPOSTString for the
 * request, where PostEntryCount says how far the index must advance. The clock and the version
 * text are shared by the whole process instead of being held per event.
 */
#pragma once
// Usage events queued by the tracking log. Each kind writes its own record in the queue file
// (little-endian) and appends its own fields to the form body of a send. Summaries and
// per-weapon counts write no record at all.
#include <cstdint>
#include <map>
#include <string>

#include "vnf/base/ByteReader.h"
#include "vnf/base/ByteWriter.h"

namespace tracking {

// These numbers precede the records in the queue file, so changing one makes records already saved
// under the old number unreadable as that kind.
enum EventType : int32_t {
    TYPE_LAUNCH = 8557,
    TYPE_RESUME = 8560,
    TYPE_MP_GAME_END = 8567,
    TYPE_BUY_ITEM = 8583,
    TYPE_BUY_IAP_PACK = 8587,
    TYPE_LAUNCH_PUSH = 10193,
    TYPE_KILL = 21273,
    TYPE_CHARACTER_DEATH = 22850,
    TYPE_KILL_COUNT_PER_WEAPON = 24637,
};

// Time stamps are seconds since 1970 from this clock; tests replace it.
using ClockFunc = uint32_t (*)();
ClockFunc SetClock(ClockFunc clock);
// Unsigned 32-bit seconds last until 2106; subtracting a later stamp from an earlier one wraps to
// a huge value instead of going negative.
uint32_t Now();

} // namespace tracking

class TrackingEventBase {
public:
    explicit TrackingEventBase(int32_t type);
    // Virtual because the log stores events as TrackingEventBase pointers; deleting a subclass
    // with a string or map through a non-virtual destructor would be undefined behaviour.
    virtual ~TrackingEventBase() = default;

    // Appends the event's fields at the given index.
    virtual void ToPOSTString(int index, std::string& body) const;
    // Any change to the fields or their order here must be matched in ReadFromStream of the same
    // class, which receives the file version to tell layouts apart.
    virtual void WriteToStream(vnf::ByteWriter& stream) const;
    // Reads the rest of the record after its type id; false when it is damaged.
    virtual bool ReadFromStream(vnf::ByteReader& stream, unsigned version);
    virtual std::string ToString() const { return "<invalid event>"; }
    // Number of indexes ToPOSTString uses, so the sender gives the next event a free one.
    virtual int PostEntryCount() const { return 1; }

    int32_t GetType() const { return m_type; }
    uint32_t GetTimestamp() const { return m_timestamp; }
    // Lets an event rebuilt later carry the time at which it happened instead of the time of its
    // construction.
    void SetTimestamp(uint32_t timestamp) { m_timestamp = timestamp; }

    // Application::GetVersion() of the game, sent with every event.
    static std::string s_version;

protected:
    std::string Head(char const* name) const;

    // Has no setter: subclasses fix it through the base constructor.
    int32_t m_type;
    uint32_t m_timestamp;
};

// This class and the next three hold no values of their own. They use the base's record and form
// fields unchanged, so only the type number and the text tell them apart.
class LaunchGameTrackingEvent : public TrackingEventBase {
public:
    LaunchGameTrackingEvent() : TrackingEventBase(tracking::TYPE_LAUNCH) {}
    std::string ToString() const override { return Head("Launch Game Event"); }
};

class ResumeGameTrackingEvent : public TrackingEventBase {
public:
    ResumeGameTrackingEvent() : TrackingEventBase(tracking::TYPE_RESUME) {}
    std::string ToString() const override { return Head("Resume Game Event"); }
};

class LaunchGamePushTrackingEvent : public TrackingEventBase {
public:
    LaunchGamePushTrackingEvent() : TrackingEventBase(tracking::TYPE_LAUNCH_PUSH) {}
    std::string ToString() const override { return Head("Launch Game Push Event"); }
};

class MainCharacterDeathTrackingEvent : public TrackingEventBase {
public:
    MainCharacterDeathTrackingEvent() : TrackingEventBase(tracking::TYPE_CHARACTER_DEATH) {}
    std::string ToString() const override { return Head("Character Death Event"); }
};

// Shares its type number with MPGameSummaryEvent, so GetType alone cannot tell the two apart. Only
// this one writes a record, so a saved record of that type is not a summary.
class MultiplayerGameEndTrackingEvent : public TrackingEventBase {
public:
    explicit MultiplayerGameEndTrackingEvent(bool isWinner = false)
        : TrackingEventBase(tracking::TYPE_MP_GAME_END), m_isWinner(isWinner) {}
    void ToPOSTString(int index, std::string& body) const override;
    void WriteToStream(vnf::ByteWriter& stream) const override;
    bool ReadFromStream(vnf::ByteReader& stream, unsigned version) override;
    std::string ToString() const override;

private:
    bool m_isWinner;
};

class KillAnEnnemyTrackingEvent : public TrackingEventBase {
public:
    // The defaults allow a blank event to be built first and filled by ReadFromStream afterwards.
    KillAnEnnemyTrackingEvent(bool headshot = false, int32_t weaponUsed = 0)
        : TrackingEventBase(tracking::TYPE_KILL), m_headshot(headshot), m_weaponUsed(weaponUsed) {}
    void ToPOSTString(int index, std::string& body) const override;
    void WriteToStream(vnf::ByteWriter& stream) const override;
    bool ReadFromStream(vnf::ByteReader& stream, unsigned version) override;
    std::string ToString() const override;

private:
    bool m_headshot;
    int32_t m_weaponUsed;
};

class BuyItemTrackingEvent : public TrackingEventBase {
public:
    BuyItemTrackingEvent(int32_t itemId = 0, int32_t credits = 0, bool online = false)
        : TrackingEventBase(tracking::TYPE_BUY_ITEM), m_itemId(itemId), m_credits(credits), m_online(online) {}
    void ToPOSTString(int index, std::string& body) const override;
    void WriteToStream(vnf::ByteWriter& stream) const override;
    bool ReadFromStream(vnf::ByteReader& stream, unsigned version) override;
    std::string ToString() const override;

private:
    int32_t m_itemId;
    int32_t m_credits;
    bool m_online;
};

class BuyIAPPackTrackingEvent : public TrackingEventBase {
public:
    BuyIAPPackTrackingEvent(int32_t credits = 0, bool online = false, char const* packageName = nullptr);
    void ToPOSTString(int index, std::string& body) const override;
    void WriteToStream(vnf::ByteWriter& stream) const override;
    bool ReadFromStream(vnf::ByteReader& stream, unsigned version) override;
    std::string ToString() const override;

private:
    int32_t m_credits;
    bool m_online;
    // Kept beside the string because an empty std::string cannot show whether a name was absent or
    // merely empty.
    bool m_hasName;
    std::string m_packageName;
};

// Takes its type from the caller, so one class can stand for several kinds. Its fields are the
// union of those in BuyItemTrackingEvent and BuyIAPPackTrackingEvent.
class NativeEntryTrackingEvent : public TrackingEventBase {
public:
    NativeEntryTrackingEvent(int32_t type, int32_t itemId, int32_t credits, bool online,
                             char const* packageName);
    void ToPOSTString(int index, std::string& body) const override;
    void WriteToStream(vnf::ByteWriter& stream) const override;
    // Reads a record of the earlier layout: size, 24-byte block, name.
    bool ReadFromStream(vnf::ByteReader& stream, unsigned version) override;
    std::string ToString() const override;

private:
    int32_t m_itemId;
    int32_t m_credits;
    bool m_online;
    bool m_hasName;
    std::string m_packageName;
};

class KillCountPerWeaponEvent : public TrackingEventBase {
public:
    KillCountPerWeaponEvent(int32_t weapon = 0, int32_t killCount = 0)
        : TrackingEventBase(tracking::TYPE_KILL_COUNT_PER_WEAPON), m_weapon(weapon), m_killCount(killCount) {}
    void ToPOSTString(int index, std::string& body) const override;
    void WriteToStream(vnf::ByteWriter&) const override {}
    // Reports success without consuming any bytes, which matches the empty WriteToStream; the
    // reader stays where it was.
    bool ReadFromStream(vnf::ByteReader&, unsigned) override { return true; }
    std::string ToString() const override;

private:
    int32_t m_weapon;
    int32_t m_killCount;
};

class MPGameSummaryEvent : public TrackingEventBase {
public:
    MPGameSummaryEvent() : TrackingEventBase(tracking::TYPE_MP_GAME_END) {}
    // Copies every count but takes a new time stamp.
    MPGameSummaryEvent(MPGameSummaryEvent const& other);
    // Without assignment, an existing summary cannot be overwritten with another one; it has to be
    // reused through Clear.
    MPGameSummaryEvent& operator=(MPGameSummaryEvent const&) = delete;

    void ToPOSTString(int index, std::string& body) const override;
    void WriteToStream(vnf::ByteWriter&) const override {}
    bool ReadFromStream(vnf::ByteReader&, unsigned) override { return true; }
    std::string ToString() const override;
    // One index for the summary itself and one for each distinct weapon. With kills by weapons 7,
    // 7 and 9 the map has two entries, so the result is 3, and a summary placed at index 5 leaves
    // 8 as the next free one. ToPOSTString must use exactly this many, or indexes of neighbouring
    // events would collide or leave gaps.
    int PostEntryCount() const override { return 1 + static_cast<int>(m_killsPerWeapon.size()); }

    void AddKill(int32_t weaponTrackingId, bool headshot);
    void AddDeath();
    void EndMatch(bool win);
    void Clear();

    int32_t GetKills() const { return m_kills; }
    int32_t GetDeaths() const { return m_deaths; }
    int32_t GetBestKillStreak() const { return m_bestKillStreak; }
    int32_t GetCurrentKillStreak() const { return m_currentKillStreak; }
    std::map<int32_t, int32_t> const& GetKillsPerWeapon() const { return m_killsPerWeapon; }

private:
    int32_t m_kills = 0;
    int32_t m_deaths = 0;
    int32_t m_headshots = 0;
    bool m_win = false;
    int32_t m_bestKillStreak = 0;
    int32_t m_currentKillStreak = 0;
    // Keyed by weapon id, so its size is the number of different weapons, not of kills, and
    // iteration runs in ascending id order.
    std::map<int32_t, int32_t> m_killsPerWeapon;
};
