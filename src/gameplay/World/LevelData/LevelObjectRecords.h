#pragma once
// The typed records of level objects and metatypes: a common head (GameObjectBasic) followed by
// the fields of the object's type. Each record reads itself from a little-endian stream
// positioned at its first int (the type code) and consumes the whole record; Read answers false
// when the record is damaged or short (the object is then not made).
//
// Positions are world units, rotations degrees, scales hundredths stored x, z, y; fixed values
// are 16.16 and kept as floats. Fields the game names get members; the fighting classes' other
// parameters are kept by field number as read.
#include "World/LevelData/RecordFields.h"
#include "World/LevelData/LoadArena.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

class DataStream;
class LevelDataReader;

namespace Structs {

// A record's int and fixed lists: a few values kept in the record, longer lists cut from the
// load's arena with it.
using Ints = level::InlineList<std::int32_t, 4>;
using Fixeds = level::InlineList<float, 4>;
// A record's lists of texts, cut from the load's arena with it.
using Texts = level::ArenaVector<std::string>;

struct GameObjectBasic {
    virtual ~GameObjectBasic() = default;
    // A level's records come and go together with its load.
    static void* operator new(std::size_t size) { return level::LoadArenaAllocate(size); }
    static void operator delete(void* block) noexcept { level::LoadArenaFree(block); }

    bool Read(DataStream& stream);
    bool Read(LevelDataReader& in);
    // The head, then (in subclasses) the type's own fields.
    virtual void ReadFrom(LevelDataReader& in);

    float ScaleX() const { return static_cast<float>(scaleX) / 100.0f; }
    float ScaleY() const { return static_cast<float>(scaleY) / 100.0f; }
    float ScaleZ() const { return static_cast<float>(scaleZ) / 100.0f; }

    std::int32_t type = 0;
    std::int32_t metatype = -1;
    std::string name;
    std::string animPrefix;
    std::string attachNodeName;
    Ints stateMachineIds;
    std::int32_t scriptValue = 0;
    std::string baseAnim;
    std::int32_t damage = 0;
    std::int32_t scriptArg = 0;
    std::int32_t flags = 0;
    Fixeds lodDistances;
    std::int32_t targetListWraps = 0;
    std::int32_t sizeHeight = -1, sizeDepth = -1, sizeWidth = -1;
    std::int32_t meshId = -1;
    std::int32_t moduleMask = 0;
    std::string collisionMeshName;
    std::int32_t localObstructor = 0;
    std::int32_t posX = 0, posY = 0, posZ = 0;
    std::int32_t rotX = 0, rotY = 0, rotZ = 0;
    std::int32_t scaleX = 100, scaleZ = 100, scaleY = 100;
    Ints stateMachineIdsMP;
    std::string targetName;
    std::int32_t movementType = 0;
    std::int32_t publicValue = 0;
};

// Asks for a record that is about to be read whole: fields the read writes in every case (even
// a failed one) are not given their defaults first.
struct ForRead {};

// A head followed by N ints of the type's own.
template <class Base, int N>
struct IntTail : Base {
    IntTail() = default;
    explicit IntTail(ForRead r) : Base(r) {}
    void ReadFrom(LevelDataReader& in) override;
    std::int32_t values[N] = {};
};

struct TriggerZone : GameObjectBasic {
    void ReadFrom(LevelDataReader& in) override;
    Ints unusedInts;
    Ints actionButtons;
    std::int32_t flat = 0;
    std::int32_t snapToTiles = 0;
    Texts filters;
    std::int32_t unused[2] = {};
    std::int32_t dynamic = 0;
    std::int32_t needsFacing = 0;
    std::int32_t propagate = 0;
    std::int32_t triggerIndex = -1;
    std::int32_t triggerEntering = 0;
    std::int32_t allInside = 0;
    Texts triggers;
};

struct PickableObject : TriggerZone {
    void ReadFrom(LevelDataReader& in) override;
    std::int32_t pickupValue = 0;
    Ints pickupLists[2];
    std::int32_t pickupFlag = 0;
};

struct WeaponRackZone : GameObjectBasic {
    void ReadFrom(LevelDataReader& in) override;
    std::int32_t rackValue = 0;
    Ints rackLists[3];
};

struct CoverZone : GameObjectBasic {
    void ReadFrom(LevelDataReader& in) override;
    std::int32_t coverUnused = 0;
    std::int32_t coverKind = 0;
    std::int32_t sideMask = 0;
    std::int32_t playerRestriction = 0;
    std::int32_t triggerSwitched = 0;
};

struct InteractionZone : CoverZone {
    void ReadFrom(LevelDataReader& in) override;
    std::int32_t animFlag = 0;
    std::int32_t zoneFlag = 0;
    std::string interactionAnim;
    std::string interactionName;
    std::int32_t mustFace = 0;
};

struct SpawnPoint : GameObjectBasic {
    void ReadFrom(LevelDataReader& in) override;
    std::int32_t overrideParam5 = -1;
    std::string linkedObjectName;
    std::int32_t attackOnSpawn = 0;
    std::int32_t overrideParam36 = -1, overrideParam43 = -1, overrideParam44 = -1;
    std::int32_t dropsGift = 0;
    std::int32_t overrideParam45 = -1;
    Ints grenades;
    std::int32_t overrideParam47 = -1;
    std::string groupName;
    std::int32_t overrideParam56 = -1;
    std::int32_t maxConcurrent = 0, maxObjects = 0, totalLimit = -1, spawnThreshold = 0;
    std::int32_t requirePlayerFacing = 0;
    std::int32_t spawnWeight = 0;
    std::int32_t delayMax = 0, delayMin = 0;
    std::int32_t overrideParam82 = -1, overrideParam83 = -1;
    std::int32_t respawnCharacterFlags = -1;
    std::string spawnBaseAnim;
    std::int32_t respawnFlags = -1;
    Ints metatypes;
    std::int32_t overrideParam87 = -1;
    std::int32_t oneAtATime = 0;
    std::string spawnTargetName;
    std::int32_t unlockedWeapon = -1;
};

struct SpawnGroup : IntTail<GameObjectBasic, 1> {
    std::int32_t GroupMaxConcurrent() const { return values[0]; }
};

struct Character : GameObjectBasic {
    static constexpr int kFields = 92;
    Character() { std::fill(std::begin(params), std::end(params), 0); }
    // The read writes every field (0 for those not ints).
    explicit Character(ForRead) { params[0] = 0; }
    void ReadFrom(LevelDataReader& in) override;

    // Field n of the record when it is an int (0 for the others).
    std::int32_t Param(int n) const { return params[n]; }
    std::int32_t ArmsMetatype() const { return params[CharacterField::ownObjectMetatype]; }
    std::int32_t AutoLockDistanceMax() const { return params[CharacterField::autoLockDistanceMax]; }
    std::int32_t AutoLockDistanceMin() const { return params[CharacterField::autoLockDistanceMin]; }
    std::int32_t AutoLockZoneScale() const { return params[CharacterField::autoLockZoneScale]; }
    std::int32_t CharacterFlags() const { return params[CharacterField::characterFlags]; }
    std::int32_t Faction() const { return params[CharacterField::faction]; }
    std::int32_t Health() const { return params[CharacterField::health]; }
    std::int32_t NameStringId() const { return params[CharacterField::nameStringId]; }

    std::int32_t params[kFields + 1];
    Ints slotValues; // 9
    level::ArenaVector<Ints> weaponAttachments; // 11
    Fixeds reals; // 20
    std::string characterName; // 24
    Ints kindValues; // 46
    std::string text48; // 48
    Ints healthByDifficulty; // 50
    Ints slotValues2; // 57
    Ints availableWeapons; // 63
    std::string text91; // 91
    Ints weapons; // 92
};

struct Weapon : GameObjectBasic {
    static constexpr int kFields = 88;
    Weapon() { std::fill(std::begin(params), std::end(params), 0); }
    // The read writes every field (0 for those not ints).
    explicit Weapon(ForRead) { params[0] = 0; }
    void ReadFrom(LevelDataReader& in) override;

    std::int32_t Param(int n) const { return params[n]; }
    std::int32_t HasSilencer() const { return params[WeaponField::silencer]; }
    std::int32_t WeaponClass() const { return params[WeaponField::weaponClass]; }
    // The stance table of stance s (0 to 3); the record stores stances 0, 2, 1, 3.
    Ints const& StanceTable(int s) const;

    std::int32_t params[kFields + 1];
    Ints slotValues; // 8
    std::string linkedObjectPrefix; // 17
    float backDamageFactor = 1.0f; // 19
    Fixeds reals; // 34
    Ints storedStances[4]; // 52-55, in stream order
    std::string animSuffix; // 88
};

struct Vehicle : IntTail<Character, 27> {
    using IntTail::IntTail;
};
struct Turret : IntTail<Weapon, 6> {
    using IntTail::IntTail;
};
struct GrenadeRackZone : IntTail<GameObjectBasic, 4> {};
struct FPArms : IntTail<GameObjectBasic, 6> {};
struct Grenade : IntTail<GameObjectBasic, 5> {};
struct Rocket : IntTail<GameObjectBasic, 2> {};
struct WeaponAttachment : IntTail<GameObjectBasic, 10> {};

struct SpawnPointMP : IntTail<GameObjectBasic, 3> {
    std::int32_t GameModeMask() const { return values[1]; }
    std::int32_t Team() const { return values[2]; }
};

struct AmbientSound : IntTail<GameObjectBasic, 7> {
    std::int32_t FullVolumeRadius() const { return values[0]; }
    std::int32_t ListenRadiusMin() const { return values[1]; }
    std::int32_t ListenRadiusMax() const { return values[2]; }
    std::int32_t AmbientPriority() const { return values[3]; }
    std::int32_t ReplayDelayMin() const { return values[4]; }
    std::int32_t ReplayDelayMax() const { return values[5]; }
    std::int32_t AmbientSoundId() const { return values[6]; }
};

// The record as a To (null when it is none), as dynamic_cast gives it. A record is nearly always
// of the layout To itself or of one of the Likely layouts below it (a zone's own): those are told
// by the address of their type's description at once, without the library's walk of the
// classes; any other goes through dynamic_cast. To is const for a const record.
template <class To, class... Likely, class From>
To* RecordAs(From* record)
{
    static_assert(std::is_polymorphic_v<From> && (std::is_base_of_v<To, Likely> && ...));
    if (record == nullptr)
        return nullptr;
    std::type_info const& kind = typeid(*record);
    if (&kind == &typeid(To) || ((&kind == &typeid(Likely)) || ...))
        return static_cast<To*>(record);
    return dynamic_cast<To*>(record);
}

// The empty record of the type code (its layout), or null for a code that makes no object
// (19 and unknown codes).
std::unique_ptr<GameObjectBasic> NewRecordOfType(int type);
// The same for a record read at once (Read): fields every read writes are left unset until then.
std::unique_ptr<GameObjectBasic> NewRecordToRead(int type);

// Peeks the type code at the stream's position and reads that type's record. Null when the
// code makes no object (nothing is consumed then) or the record is damaged.
std::unique_ptr<GameObjectBasic> ReadLevelObjectRecord(DataStream& stream);
std::unique_ptr<GameObjectBasic> ReadLevelObjectRecord(LevelDataReader& in);

} // namespace Structs
