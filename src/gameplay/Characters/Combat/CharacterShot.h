#pragma once
// One shot of a character: the player's pellets land where the HUD's roll puts them in the
// weapon's cone and hit the targets whose screen boxes hold them; anyone else hits its shoot
// target by chance. Hits are weighed by body part, distance, orientation and the pellet's
// remaining power, summed per target and dealt once per target. Every shooter's traced shots
// draw their trace and leave impacts where they meet the level and, missing the player they
// were aimed at, whizz past.
//
// The per-shot records have fixed capacities: rolls beyond 24 hits and targets beyond 6 are
// left out, and a weapon never has more than 16 pellets (its record is refused otherwise).
#include "Scene/Rooms/PhysicalMap.h"

#include <lumora/core/vector2d.h>
#include <lumora/core/vector3d.h>

#include <array>
#include <functional>

class Character;
class GameObject;
class Weapon;

class CharacterShot {
public:
    static constexpr int kMaxPellets = 16;
    static constexpr int kMaxHits = 24;
    static constexpr int kMaxTargets = 6;
    static constexpr float kRecoilPitchFloor = -0.34906587f;  // -20 degrees
    static constexpr float kFacingLimit = 0.08726646f;        // 5 degrees
    static constexpr int kAllyMissEvent = 6537;

    enum PelletResult { PELLET_NOTHING = 0, PELLET_HUMAN = 1, PELLET_HEAD = 2, PELLET_OTHER = 3 };
    enum BodyPart { PART_NONE = -1, PART_HEAD = 0, PART_CHEST = 1, PART_LEGS = 2 };

    struct Hit {
        GameObject* target = nullptr;
        int part = PART_NONE;
    };
    // The HUD's roll of the player's pellet: fills up to capacity hits, nearest target first,
    // and answers how many; point receives the pellet's place on the screen (viewport pixels;
    // left negative, the pellet's ray follows the trace instead of the view).
    using Roll = std::function<int(int pellet, Hit* hits, int capacity, lumora::core::vector2df& point)>;

    struct Damage {
        Character* target = nullptr;
        float damage = 0.0f;
        bool headShot = false;
    };
    struct Result {
        bool fired = false;
        int pellets = 0;
        std::array<int, kMaxPellets> codes{};
        std::array<Damage, kMaxTargets> damages{};
        int damageCount = 0;
        std::array<lumora::core::vector2df, kMaxPellets> points{};  // the player's pellets on the screen
        Character* lastHit = nullptr;  // the character the last pellet hit
        int kills = 0;
    };

    explicit CharacterShot(Character& shooter) : m_c(shooter) {}

    // A player's shot needs a weapon; without one nothing happens. soundId is the fire sound,
    // -1 for none; loop says it is a continuous fire loop.
    Result PerformAction_Shoot(Roll const& roll = nullptr, int soundId = -1, bool loop = false);
    // The non-player hit chance against the shoot target, rolled.
    bool IsTargetHit();
    // The hit chance without a weapon at that distance: the near chance up to the near
    // distance, the far one from the far distance on, in a line between them.
    float UnarmedHitChance(float distance) const;
    // Beyond this squared distance a busy target and a helped player are harder to hit.
    static constexpr float kFarSQ = 250000.0f;
    // A soldier's hit on a person counts with this chance (percent) per point of it seen.
    static constexpr int kChancePerSeenPoint = 50;
    // The camera's (yaw, pitch) correction this frame that brings the view back after recoil.
    lumora::core::vector2df GetRecoilAttenuation(int dtMs);
    // The bullet traces' scatter: drawn fresh at the start of a shoot action, then wandering by
    // a fifth of a roll within [-bound, bound].
    void NextTraceScatter(int bound, int spread);

    // The ricochet of the player's last shots on the level, when a hit of theirs is pending: the
    // sound of the surface met, at most one at a time.
    void PlayRicochet(bool needsAmmo);
    // The casings of the player's last shots falling at his feet, once a burst is over.
    void PlayShellcasings();
    static constexpr int kCasingsSound = 6841;
    static constexpr int kShotgunCasingsSound = 6842;

    // A platform a shot meets counts as metal and takes its own impact.
    static constexpr int kPlatformMaterial = 3;
    static constexpr int kPlatformImpact = 80;
    static constexpr float kPlatformHitMin = 0.001f;
    static constexpr int kBloodImpact = 74;
    static constexpr int kHeadBloodImpact = 75;
    static constexpr float kImpactReach = 800.0f;  // impacts farther from the character hit are left out
    // A hit character bleeds when its model is seen within this squared distance.
    static constexpr float kBloodDistanceSQ = 4000000.0f;
    // A missed shot flying past the player: one of two sounds, this and the next.
    static constexpr int kWhizzSound = 92;
    // A shooter without a weapon draws its traces from its model thus (width, ms).
    static constexpr int kUnarmedTraceWidth = 6;
    static constexpr int kUnarmedTraceLength = 600;

private:
    Weapon* CurrentWeapon() const;
    // The shot's bullet traces, when the weapon draws one this shot: from the muzzle toward the
    // character hit last, the view, the shoot target or ahead, scattered. Each of the player's
    // pellets casts its ray through its screen point, anyone else's along the trace; a ray
    // stops the trace at the level's geometry and leaves an impact there when the weapon wants
    // one.
    void PlayTraces(Result const& result);
    // The impact a pellet of that result code leaves where its ray met a room, or the platform
    // given (which it then follows).
    void SpawnHitImpact(int code, int material, Character const* lastHit, PhysicalMap::CollisionResult const& hit,
                        GameObject* platform = nullptr);
    // The ray against the model of the platform the shooter rides (the object it follows): the
    // platform when met, hit then a metal surface of the shooter's room.
    GameObject* PlatformHit(lumora::core::vector3df const& start, lumora::core::vector3df const& ray,
                            PhysicalMap::CollisionResult& hit) const;
    // The character the shot hit last starts bleeding, on the head for a head shot.
    void Bleed(Result const& result);
    // Enemies that can hear it take note of the shot where the shooter stands.
    void AlertHearers();
    // Whether a shot that hit nobody is heard flying past the player: in a match when its trace
    // passes through the player's box, elsewhere when the player is the shoot target.
    bool WhizzesByPlayer(lumora::core::vector3df const& origin, lumora::core::vector3df const& direction) const;
    // The whizz, heard at the bullet's origin.
    void PlayWhizz(lumora::core::vector3df const& origin);

    Character& m_c;
};
