#include "World/LevelData/LevelObjectRecords.h"

#include "Data/DataStream.h"
#include "Level/AmbientSound.h"
#include "World/LevelData/LevelDataReader.h"
#include "World/LevelData/RecordFields.h"
#include "World/Objects/GameObject.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace Structs {

namespace {

// The fields after the head, one letter per field in stream order: i int, f fixed, s string,
// A int[], F fixed[], L int[][].
constexpr char kCharacterLayout[] =
    "iiiiiiiiAiLiiiiiiiiFiiisiiiiiiiiiiiiiiiiiiiiiAisiAiiiiiiAiiiiiA"
    "iiiiiiiiiiiiiiiiiiiiiiiiiiisA";
constexpr char kWeaponLayout[] =
    "iiiiiiiAiiiiiiiisifiiiiiiiiiiiiiiFiiiiiiiiiiiiiiiiiAAAA"
    "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiis";
static_assert(sizeof kCharacterLayout - 1 == Character::kFields);
static_assert(sizeof kWeaponLayout - 1 == Weapon::kFields);

// For field n (from 1), the number of int fields from n on before the next field of another kind
// (0 when n is not an int): a run is read with one bounds check instead of one per field.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> IntRuns(char const (&layout)[N])
{
    std::array<std::uint8_t, N> runs{};
    int run = 0;
    for (std::size_t n = N - 1; n >= 1; --n) {
        run = layout[n - 1] == 'i' ? run + 1 : 0;
        runs[n] = static_cast<std::uint8_t>(run);
    }
    return runs;
}
constexpr auto kCharacterRuns = IntRuns(kCharacterLayout);
constexpr auto kWeaponRuns = IntRuns(kWeaponLayout);
static_assert(kCharacterRuns[1] == 8 && kCharacterRuns[9] == 0 && kCharacterRuns[10] == 1);
static_assert(kWeaponRuns[1] == 7 && kWeaponRuns[19] == 0 && kWeaponRuns[Weapon::kFields] == 0);

// A record's bytes in memory walked with the cursor in a register: the reader's own steps check
// the reader's state and the bytes left again for every field. The walk starts only where the
// least bytes the fields can take remain (every int, count and length 4 bytes, no text nor
// element): those it reads without a check, and only what a count or length adds beyond them
// is checked, against the slack past that least. A count or length the reader would refuse, or
// one that leaves less than the fields after it need, ends the walk (ok false); the reader's own
// steps then read the record instead, from the same place, with the same answers. The cursor
// never passes the bytes there are: it moves past a list or text only when the slack held it.
struct SizedWalk {
    unsigned char const* at;
    std::ptrdiff_t slack;
    bool ok = true;

    static std::int32_t Load(unsigned char const* b) { return LevelDataReader::LittleInt(b); }
    std::int32_t Int()
    {
        std::int32_t const v = Load(at);
        at += 4;
        return v;
    }
    void Ints(std::int32_t* out, int count)
    {
        // The file's order is the machine's: the run is copied as it stands, in moves of a
        // constant width (a record's runs are a few ints to a few dozen).
        if constexpr (std::endian::native == std::endian::little)
            LevelDataReader::CopyInts(out, at, count);
        else
            for (int i = 0; i < count; ++i)
                out[i] = Load(at + i * 4);
        at += count * 4;
    }
    // The elements' bytes past a count: each element's least (its first 4 bytes, when it is a
    // list or text) is taken from the slack here.
    bool Takes(std::int32_t count, int minBytes)
    {
        if (count < 0 || std::int64_t{count} * minBytes > slack) {
            ok = false;
            return false;
        }
        slack -= std::ptrdiff_t{count} * minBytes;
        return true;
    }
    int Count(int minBytes)
    {
        std::int32_t const count = Int();
        return Takes(count, minBytes) ? count : 0;
    }
    // Most of a record's texts are absent (a length of 0).
    [[gnu::always_inline]] void String(std::string& out)
    {
        std::int32_t const length = Int();
        if (length == 0) {
            out.clear();
            return;
        }
        Text(out, length);
    }
    [[gnu::noinline]] void Text(std::string& out, std::int32_t length)
    {
        out.clear();
        if (!Takes(length, 1))
            return;
        auto const* text = reinterpret_cast<char const*>(at);
        at += length;
        // The game keeps C strings: a stored zero ends the text there. Appended to the emptied
        // string: a fresh record's string takes a short text in place without the checks a
        // replacement makes.
        out.append(text, LevelDataReader::TextLength(text, static_cast<std::size_t>(length)));
    }
    // A counted list of 32-bit values, each made an element by `element`. Most are empty.
    template <class List, class Element>
    [[gnu::always_inline]] void Array(List& out, Element element)
    {
        std::int32_t const count = Int();
        if (count == 0) {
            out.clear();
            return;
        }
        Values(out, count, element);
    }
    template <class List, class Element>
    [[gnu::noinline]] void Values(List& out, std::int32_t count, Element element)
    {
        out.clear();
        if (!Takes(count, 4))
            return;
        // A list that can be sized without values (a record's) is not filled with zeros first.
        if constexpr (requires { out.Overwrite(std::size_t{}); }) {
            auto* const to = out.Overwrite(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                to[i] = element(Load(at + i * 4));
        } else {
            out.resize(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                out[static_cast<std::size_t>(i)] = element(Load(at + i * 4));
        }
        at += count * 4;
    }
    template <class List>
    void IntArray(List& out)
    {
        Array(out, [](std::int32_t v) { return v; });
    }
    template <class List>
    void FixedArray(List& out)
    {
        Array(out, [](std::int32_t v) { return LevelDataReader::FromFixed(v); });
    }
};

// Counts the least bytes a record's fields take (each int, count and length 4, every list and
// text empty), read through the same steps as the bytes are: no separate table to keep in step.
struct LeastBytes {
    std::ptrdiff_t bytes = 0;
    std::int32_t Int()
    {
        bytes += 4;
        return 0;
    }
    void Ints(std::int32_t* out, int count)
    {
        std::fill_n(out, count, 0);
        bytes += std::ptrdiff_t{count} * 4;
    }
    int Count(int)
    {
        bytes += 4;
        return 0;
    }
    void String(std::string& out)
    {
        out.clear();
        bytes += 4;
    }
    template <class List>
    void IntArray(List& out)
    {
        out.clear();
        bytes += 4;
    }
    template <class List>
    void FixedArray(List& out)
    {
        out.clear();
        bytes += 4;
    }
};

// read(walk) over the bytes in memory at the reader's cursor, when at least least of them
// remain (fewer cannot hold the fields: the reader's steps refuse them); false (some fields
// written, nothing consumed) where the reader's steps must read them.
template <class Read>
bool WalkInMemory(LevelDataReader& in, std::ptrdiff_t least, Read read)
{
    int left = 0;
    unsigned char const* const start = in.MemoryAt(left);
    if (!start || left < least)
        return false;
    SizedWalk w{start, left - least};
    read(w);
    if (!w.ok)
        return false;
    in.Skip(static_cast<int>(w.at - start));
    return true;
}

// The fields after the head, the same from the walk and from the reader.
template <class In>
void ReadOwn(TriggerZone& r, In& in)
{
    in.IntArray(r.unusedInts);
    in.IntArray(r.actionButtons);
    r.flat = in.Int();
    r.snapToTiles = in.Int();
    ReadStringArray(in, r.filters);
    in.Ints(r.unused, 2);
    std::int32_t v[6];
    in.Ints(v, 6);
    r.dynamic = v[0];
    r.needsFacing = v[1];
    r.propagate = v[2];
    r.triggerIndex = v[3];
    r.triggerEntering = v[4];
    r.allInside = v[5];
    ReadStringArray(in, r.triggers);
}

template <class In>
void ReadOwn(PickableObject& r, In& in)
{
    r.pickupValue = in.Int();
    in.IntArray(r.pickupLists[0]);
    in.IntArray(r.pickupLists[1]);
    r.pickupFlag = in.Int();
}

template <class In>
void ReadOwn(WeaponRackZone& r, In& in)
{
    r.rackValue = in.Int();
    for (auto& list : r.rackLists)
        in.IntArray(list);
}

template <class In>
void ReadOwn(CoverZone& r, In& in)
{
    std::int32_t v[5];
    in.Ints(v, 5);
    r.coverUnused = v[0];
    r.coverKind = v[1];
    r.sideMask = v[2];
    r.playerRestriction = v[3];
    r.triggerSwitched = v[4];
}

template <class In>
void ReadOwn(InteractionZone& r, In& in)
{
    std::int32_t v[2];
    in.Ints(v, 2);
    r.animFlag = v[0];
    r.zoneFlag = v[1];
    in.String(r.interactionAnim);
    in.String(r.interactionName);
    r.mustFace = in.Int();
}

template <class In>
void ReadOwn(SpawnPoint& r, In& in)
{
    r.overrideParam5 = in.Int();
    in.String(r.linkedObjectName);
    std::int32_t v[12];
    in.Ints(v, 6);
    r.attackOnSpawn = v[0];
    r.overrideParam36 = v[1];
    r.overrideParam43 = v[2];
    r.overrideParam44 = v[3];
    r.dropsGift = v[4];
    r.overrideParam45 = v[5];
    in.IntArray(r.grenades);
    r.overrideParam47 = in.Int();
    in.String(r.groupName);
    in.Ints(v, 12);
    r.overrideParam56 = v[0];
    r.maxConcurrent = v[1];
    r.maxObjects = v[2];
    r.totalLimit = v[3];
    r.spawnThreshold = v[4];
    r.requirePlayerFacing = v[5];
    r.spawnWeight = v[6];
    r.delayMax = v[7];
    r.delayMin = v[8];
    r.overrideParam82 = v[9];
    r.overrideParam83 = v[10];
    r.respawnCharacterFlags = v[11];
    in.String(r.spawnBaseAnim);
    r.respawnFlags = in.Int();
    in.IntArray(r.metatypes);
    in.Ints(v, 2);
    r.overrideParam87 = v[0];
    r.oneAtATime = v[1];
    in.String(r.spawnTargetName);
    r.unlockedWeapon = in.Int();
}


template <class In>
void ReadOwn(Character& r, In& in)
{
    for (int n = 1; n <= Character::kFields; ++n) {
        if (int const run = kCharacterRuns[static_cast<std::size_t>(n)]; run != 0) {
            in.Ints(&r.params[n], run);
            n += run - 1;
            continue;
        }
        r.params[n] = 0;
        switch (n) {
        case CharacterField::reserveAmmoByType: in.IntArray(r.slotValues); break;
        case CharacterField::weaponAttachments: ReadIntLists(in, r.weaponAttachments); break;
        case CharacterField::resistances: in.FixedArray(r.reals); break;
        case CharacterField::name: in.String(r.characterName); break;
        case CharacterField::grenadeStock: in.IntArray(r.kindValues); break;
        case CharacterField::linkedObjectName: in.String(r.text48); break;
        case CharacterField::healthByDifficulty: in.IntArray(r.healthByDifficulty); break;
        case CharacterField::ammoList1: in.IntArray(r.slotValues2); break;
        case CharacterField::ammoList2: in.IntArray(r.availableWeapons); break;
        case CharacterField::targetName: in.String(r.text91); break;
        case CharacterField::weapons: in.IntArray(r.weapons); break;
        default: break;
        }
    }
}

template <class In>
void ReadOwn(Weapon& r, In& in)
{
    for (int n = 1; n <= Weapon::kFields; ++n) {
        if (int const run = kWeaponRuns[static_cast<std::size_t>(n)]; run != 0) {
            in.Ints(&r.params[n], run);
            n += run - 1;
            continue;
        }
        r.params[n] = 0;
        switch (n) {
        case WeaponField::moveAccuracyPercent: in.IntArray(r.slotValues); break;
        case WeaponField::attachTargetName: in.String(r.linkedObjectPrefix); break;
        case WeaponField::backDamageScale:
            r.params[n] = in.Int();
            r.backDamageFactor = LevelDataReader::FromFixed(r.params[n]);
            break;
        case WeaponField::hitZoneDamageScale: in.FixedArray(r.reals); break;
        case WeaponField::coneTableCrouchHip:
        case WeaponField::coneTableCrouchIronSight:
        case WeaponField::coneTableStandHip:
        case WeaponField::coneTableStandIronSight:
            in.IntArray(r.storedStances[n - WeaponField::coneTableCrouchHip]);
            break;
        case WeaponField::name: in.String(r.animSuffix); break;
        default: break;
        }
    }
}

// The least bytes of a record's own fields (after its head), counted once.
template <class Record>
std::ptrdiff_t LeastOwnBytes()
{
    static std::ptrdiff_t const least = [] {
        Record r;
        LeastBytes count;
        ReadOwn(r, count);
        return count.bytes;
    }();
    return least;
}

// A record's own fields from memory when they are there, else through the reader's steps.
template <class Record>
void ReadOwnFields(Record& r, LevelDataReader& in)
{
    if (!WalkInMemory(in, LeastOwnBytes<Record>(), [&r](SizedWalk& w) { ReadOwn(r, w); }))
        ReadOwn(r, in);
}

// The head's fields, the same from the walk, the count of its least bytes and the reader.
template <class In>
void ReadHead(GameObjectBasic& r, In& in)
{
    r.type = in.Int();
    r.metatype = in.Int();
    in.String(r.name);
    in.String(r.animPrefix);
    in.String(r.attachNodeName);
    in.IntArray(r.stateMachineIds);
    r.scriptValue = in.Int();
    in.String(r.baseAnim);
    // Runs of ints with one bounds check each (in the reader).
    std::int32_t v[10];
    in.Ints(v, 3);
    r.damage = v[0];
    r.scriptArg = v[1];
    r.flags = v[2];
    in.FixedArray(r.lodDistances);
    in.Ints(v, 6);
    r.targetListWraps = v[0];
    r.sizeHeight = v[1];
    r.sizeDepth = v[2];
    r.sizeWidth = v[3];
    r.meshId = v[4];
    r.moduleMask = v[5];
    in.String(r.collisionMeshName);
    in.Ints(v, 10);
    r.localObstructor = v[0];
    r.posX = v[1];
    r.posY = v[2];
    r.posZ = v[3];
    r.rotX = v[4];
    r.rotY = v[5];
    r.rotZ = v[6];
    r.scaleX = v[7];
    r.scaleZ = v[8];
    r.scaleY = v[9];
    in.IntArray(r.stateMachineIdsMP);
    in.String(r.targetName);
    r.movementType = in.Int();
    r.publicValue = in.Int();
}

std::ptrdiff_t LeastHeadBytes()
{
    static std::ptrdiff_t const least = [] {
        GameObjectBasic r;
        LeastBytes count;
        ReadHead(r, count);
        return count.bytes;
    }();
    return least;
}

} // namespace

bool GameObjectBasic::Read(DataStream& stream)
{
    LevelDataReader in(stream);
    return Read(in);
}

bool GameObjectBasic::Read(LevelDataReader& in)
{
    ReadFrom(in);
    return !in.Failed();
}

void GameObjectBasic::ReadFrom(LevelDataReader& in)
{
    if (!WalkInMemory(in, LeastHeadBytes(), [this](SizedWalk& w) { ReadHead(*this, w); }))
        ReadHead(*this, in);
}

template <class Base, int N>
void IntTail<Base, N>::ReadFrom(LevelDataReader& in)
{
    Base::ReadFrom(in);
    in.Ints(values, N);
}

void TriggerZone::ReadFrom(LevelDataReader& in)
{
    GameObjectBasic::ReadFrom(in);
    ReadOwnFields(*this, in);
}

void PickableObject::ReadFrom(LevelDataReader& in)
{
    TriggerZone::ReadFrom(in);
    ReadOwnFields(*this, in);
}

void WeaponRackZone::ReadFrom(LevelDataReader& in)
{
    GameObjectBasic::ReadFrom(in);
    ReadOwnFields(*this, in);
}

void CoverZone::ReadFrom(LevelDataReader& in)
{
    GameObjectBasic::ReadFrom(in);
    ReadOwnFields(*this, in);
}

void InteractionZone::ReadFrom(LevelDataReader& in)
{
    CoverZone::ReadFrom(in);
    ReadOwnFields(*this, in);
}

void SpawnPoint::ReadFrom(LevelDataReader& in)
{
    GameObjectBasic::ReadFrom(in);
    ReadOwnFields(*this, in);
}

void Character::ReadFrom(LevelDataReader& in)
{
    GameObjectBasic::ReadFrom(in);
    ReadOwnFields(*this, in);
}

void Weapon::ReadFrom(LevelDataReader& in)
{
    GameObjectBasic::ReadFrom(in);
    ReadOwnFields(*this, in);
}

Ints const& Weapon::StanceTable(int s) const
{
    static constexpr int kStoredIndex[4] = {0, 2, 1, 3};
    return storedStances[kStoredIndex[s & 3]];
}

namespace {

// A record made by its constructor alone: a value-initialised one (make_unique) would first be
// zeroed whole, then given every default again.
template <class Record, class... Args>
std::unique_ptr<GameObjectBasic> Make(Args... args)
{
    if constexpr (sizeof...(Args) == 0)
        return std::unique_ptr<GameObjectBasic>(new Record);
    else
        return std::unique_ptr<GameObjectBasic>(new Record(args...));
}

// The record of the type code; with Args a ForRead, one whose read writes the fields left unset.
template <class... Args>
std::unique_ptr<GameObjectBasic> NewRecord(int type, Args... forRead)
{
    using Type = ::GameObject;
    switch (type) {
    case Type::kTypeObject: return Make<GameObjectBasic>();
    case Type::kTypeTriggerZone: return Make<TriggerZone>();
    case Type::kTypeWeaponRack:
    case Type::kTypeDroppedWeapon: return Make<WeaponRackZone>();
    case Type::kTypeGrenadeRack: return Make<GrenadeRackZone>();
    case Type::kTypeCoverZone: return Make<CoverZone>();
    case Type::kTypeSpawnPoint: return Make<SpawnPoint>();
    case Type::kTypeSpawnGroup: return Make<SpawnGroup>();
    case Type::kTypeCharacter: return Make<Character>(forRead...);
    case Type::kTypeVehicle: return Make<Vehicle>(forRead...);
    case Type::kTypeFPArms: return Make<FPArms>();
    case Type::kTypeWeapon: return Make<Weapon>(forRead...);
    case Type::kTypeTurret: return Make<Turret>(forRead...);
    case Type::kTypeGrenade: return Make<Grenade>();
    case Type::kTypeRocket: return Make<Rocket>();
    case Type::kTypeSpawnPointMP: return Make<SpawnPointMP>();
    case Type::kTypePickable: return Make<PickableObject>();
    case Type::kTypeInteractionZone:
    case Type::kTypeJumpDownZone: return Make<InteractionZone>();
    case ::AmbientSound::kType: return Make<AmbientSound>();
    case Type::kTypeWeaponAttachment: return Make<WeaponAttachment>();
    default: return nullptr;
    }
}

} // namespace

std::unique_ptr<GameObjectBasic> NewRecordOfType(int type)
{
    return NewRecord(type);
}

std::unique_ptr<GameObjectBasic> NewRecordToRead(int type)
{
    return NewRecord(type, ForRead{});
}

std::unique_ptr<GameObjectBasic> ReadLevelObjectRecord(DataStream& stream)
{
    LevelDataReader in(stream);
    return ReadLevelObjectRecord(in);
}

std::unique_ptr<GameObjectBasic> ReadLevelObjectRecord(LevelDataReader& in)
{
    std::unique_ptr<GameObjectBasic> record = NewRecordToRead(in.PeekInt());
    if (record && !record->Read(in))
        record.reset();
    return record;
}

} // namespace Structs
