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
// the reader's state again for every field (a store to the record may have changed it). Any
// bound or count the reader would refuse ends the walk (ok false) and the reader's own steps
// read the record instead, from the same place, with the same answers.
struct MemoryWalk {
    unsigned char const* at;
    unsigned char const* end;
    bool ok = true;

    static std::int32_t Load(unsigned char const* b) { return LevelDataReader::LittleInt(b); }
    std::int32_t Int()
    {
        if (end - at < 4) {
            ok = false;
            return 0;
        }
        std::int32_t const v = Load(at);
        at += 4;
        return v;
    }
    void Ints(std::int32_t* out, int count)
    {
        if (end - at < std::ptrdiff_t{count} * 4) {
            ok = false;
            return;
        }
        // The file's order is the machine's: the run is copied as it stands.
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(out, at, static_cast<std::size_t>(count) * 4);
        else
            for (int i = 0; i < count; ++i)
                out[i] = Load(at + i * 4);
        at += count * 4;
    }
    // The record's int fields, stored in a row; none written (false) when they do not all follow.
    template <std::size_t N>
    bool Fields(GameObjectBasic& r, std::int32_t GameObjectBasic::* const (&fields)[N])
    {
        std::int32_t v[N];
        Ints(v, static_cast<int>(N));
        if (!ok)
            return false;
        for (std::size_t i = 0; i < N; ++i)
            r.*fields[i] = v[i];
        return true;
    }
    // A count of elements of minBytes each that can all follow it.
    int Count(int minBytes)
    {
        std::int32_t const count = Int();
        if (count < 0 || std::int64_t{count} * minBytes > end - at) {
            ok = false;
            return 0;
        }
        return count;
    }
    // Most of a head's strings are absent (a length of 0): taken here, where the walk is.
    [[gnu::always_inline]] void String(std::string& out)
    {
        if (end - at >= 4 && Load(at) == 0) {
            at += 4;
            out.clear();
            return;
        }
        Text(out);
    }
    [[gnu::noinline]] void Text(std::string& out)
    {
        int const length = Count(1);
        if (length == 0) {
            out.clear();
            return;
        }
        auto const* text = reinterpret_cast<char const*>(at);
        at += length;
        // The game keeps C strings: a stored zero ends the text there.
        std::size_t const kept = LevelDataReader::TextLength(text, static_cast<std::size_t>(length));
        // Emptied and appended to: a fresh record's string takes a short text in place without
        // the checks a replacement makes.
        out.clear();
        out.append(text, kept);
    }
    // A counted list of 32-bit values, each made an element by `element`. Most are empty: taken
    // here, where the walk is.
    template <class List, class Element>
    [[gnu::always_inline]] void Array(List& out, Element element)
    {
        if (end - at >= 4 && Load(at) == 0) {
            at += 4;
            out.clear();
            return;
        }
        Values(out, element);
    }
    template <class List, class Element>
    [[gnu::noinline]] void Values(List& out, Element element)
    {
        int const count = Count(4);
        out.clear();
        if (count == 0)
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

// A record's own fields (after its head) read by read(walk) from the bytes in memory, with the
// cursor in a register; false (some fields written, nothing consumed) where the reader's steps
// must read them, from the same place, with the same answers.
template <class Read>
bool WalkInMemory(LevelDataReader& in, Read read)
{
    int left = 0;
    unsigned char const* const start = in.MemoryAt(left);
    if (!start)
        return false;
    MemoryWalk w{start, start + left};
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

// A record's own fields from memory when they are there, else through the reader's steps.
template <class Record>
void ReadOwnFields(Record& r, LevelDataReader& in)
{
    if (!WalkInMemory(in, [&r](MemoryWalk& w) { ReadOwn(r, w); }))
        ReadOwn(r, in);
}

// The head's fields from the walk; false (some fields written, the walk's bytes not consumed)
// where the reader's steps must read it.
bool ReadHeadInMemory(GameObjectBasic& r, LevelDataReader& in)
{
    int left = 0;
    unsigned char const* const start = in.MemoryAt(left);
    if (!start)
        return false;
    MemoryWalk w{start, start + left};
    r.type = w.Int();
    r.metatype = w.Int();
    w.String(r.name);
    w.String(r.animPrefix);
    w.String(r.attachNodeName);
    if (!w.ok)
        return false;
    w.IntArray(r.stateMachineIds);
    r.scriptValue = w.Int();
    w.String(r.baseAnim);
    using R = GameObjectBasic;
    if (!w.Fields(r, {&R::damage, &R::scriptArg, &R::flags}))
        return false;
    w.FixedArray(r.lodDistances);
    if (!w.Fields(r, {&R::targetListWraps, &R::sizeHeight, &R::sizeDepth, &R::sizeWidth, &R::meshId, &R::moduleMask}))
        return false;
    w.String(r.collisionMeshName);
    if (!w.Fields(r, {&R::localObstructor, &R::posX, &R::posY, &R::posZ, &R::rotX, &R::rotY, &R::rotZ, &R::scaleX,
                      &R::scaleZ, &R::scaleY}))
        return false;
    w.IntArray(r.stateMachineIdsMP);
    w.String(r.targetName);
    r.movementType = w.Int();
    r.publicValue = w.Int();
    if (!w.ok)
        return false;
    in.Skip(static_cast<int>(w.at - start));
    return true;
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
    if (ReadHeadInMemory(*this, in))
        return;
    type = in.Int();
    metatype = in.Int();
    in.String(name);
    in.String(animPrefix);
    in.String(attachNodeName);
    in.IntArray(stateMachineIds);
    scriptValue = in.Int();
    in.String(baseAnim);
    // Runs of ints with one bounds check each.
    std::int32_t v[10];
    in.Ints(v, 3);
    damage = v[0];
    scriptArg = v[1];
    flags = v[2];
    in.FixedArray(lodDistances);
    in.Ints(v, 6);
    targetListWraps = v[0];
    sizeHeight = v[1];
    sizeDepth = v[2];
    sizeWidth = v[3];
    meshId = v[4];
    moduleMask = v[5];
    in.String(collisionMeshName);
    in.Ints(v, 10);
    localObstructor = v[0];
    posX = v[1];
    posY = v[2];
    posZ = v[3];
    rotX = v[4];
    rotY = v[5];
    rotZ = v[6];
    scaleX = v[7];
    scaleZ = v[8];
    scaleY = v[9];
    in.IntArray(stateMachineIdsMP);
    in.String(targetName);
    movementType = in.Int();
    publicValue = in.Int();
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
