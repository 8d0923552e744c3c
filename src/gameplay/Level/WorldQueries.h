#pragma once
// What level objects, characters, the HUD and the match code ask of the level: which pooled
// object to use (or recycle) for a new bullet hole, grenade, rocket, corpse or player model; who
// is friend, neutral or foe; which objects update although their room is not shown; what lies
// under a screen point and where a thrown grenade would land. It also keeps the level-wide state
// several subsystems share: the quick-time event's result, the kill camera, the nuke flash, the
// ally's saved health and the game speed.
#include "audex/core/Handle.h"
#include "lumora/core/vector3d.h"

#include <array>
#include <functional>
#include <vector>

class GameObject;
class IterationCondition;
class World;

// The escorted ally: his character and the health the level keeps for him (the checkpoint
// carries it).
struct WorldAllyState {
    GameObject* character = nullptr;
    int hp = 0, maxHp = 0;
};

// The player's shots on the level: a hit whose sound is still due and the surface it met (-1 none
// known), the emitter of the shot-hit sound started last (one plays at a time), the casings still
// to drop, and the impact of a surface of no known kind.
struct WorldShotState {
    bool hit = false;
    int hitMaterial = -1;
    audex::EmitterHandle hitSound;
    bool shellCasingsDue = false;
    int defaultImpact = 77;
};

// The grenade destination marker: the form in use (null while none is shown), its near and far
// forms, and the last touch it was moved under (pixels).
struct WorldGrenadeMarker {
    GameObject* shown = nullptr;
    GameObject* nearMarker = nullptr;
    GameObject* farMarker = nullptr;
    float touchX = -1.0f, touchY = -1.0f;
};

class WorldQueries {
public:
    using vec3 = lumora::core::vector3df;
    static constexpr int kMaxForceActivate = 128;
    static constexpr int kGrenadeDestNear = 209;
    static constexpr int kGrenadeDestFar = 210;
    static constexpr float kGrenadeFarDistance = 1500.0f;
    static constexpr int kQteSuccessSound = 653;
    static constexpr int kQteFailureSound = 652;

    struct RayHit {
        bool hit = false;
        float distance = 0.0f;
        vec3 point;
        // The object hit (hit kind 3), or null for the level's geometry.
        GameObject* object = nullptr;
    };
    // The scene's answers: the camera, the screen, the ray through a screen point and a ray cast
    // through the level's rooms with a filter of the objects it may hit.
    struct Scene {
        vec3 cameraPosition;
        vec3 cameraTarget{0, 0, 1};
        int screenWidth = 1024;
        int screenHeight = 600;
        std::function<void(int x, int y, vec3& start, vec3& end)> screenRay;
        std::function<RayHit(GameObject* from, vec3 const& start, vec3 const& direction, IterationCondition* filter)>
            collideRay;
    };

    explicit WorldQueries(World& world);
    Scene m_scene;

    // ---- pools ----
    GameObject* GetAvailableObject(int metatype);
    GameObject* GetAvailableObject(int const* metatypes, int count);
    GameObject* GetAvailableObject(IterationCondition& condition);
    GameObject* GetAvailableRocket(int metatype) { return GetAvailableObject(metatype); }
    GameObject* GetAvailableGrenade(int metatype) { return GetAvailableObject(metatype); }
    int CountAvailableObject(int metatype);
    GameObject* GetOldestObject(int metatype, bool includeLevelObjects);
    GameObject* GetOldestObject(int const* metatypes, int count, bool includeLevelObjects);
    GameObject* GetOldestObject(IterationCondition& condition, bool includeLevelObjects);
    GameObject* GetFarthestBehindObject(int metatype);
    GameObject* GetFarthestBehindObject(int const* metatypes, int count);
    GameObject* GetFarthestBehindObject(IterationCondition& condition);
    GameObject* GetObjectOnScreen(int x, int y, std::uint32_t flagMask);
    void UnspawnWeaponRacks();

    // ---- characters ----
    void CacheAllCharacters();
    GameObject* const* GetAllCharacters(int& count) const;
    GameObject* const* GetGoodCharacters(int& count) const;
    GameObject* const* GetNeutralCharacters(int& count) const;
    GameObject* const* GetBadCharacters(int& count) const;
    GameObject* const* GetCharacterEnemies(GameObject* character, int& count) const;
    GameObject* const* GetCharacterAllies(GameObject* character, int& count) const;

    // ---- bookkeeping ----
    void OnObjectCreated(GameObject* object);
    void OnObjectDeleted(GameObject* object);
    void CacheForceActivateRoomObjs();
    GameObject* const* GetForceActivateRoomObjs(int& count) const;

    // ---- level state ----
    void ActivateGrenadeDest(bool on);
    void UpdateGrenadeDestPos(int x, int y);
    GameObject* GetGrenadeDest() const;
    void EndQTE();
    void ResetKillCamParams();
    void StartNukeEffect();
    void EndNukeEffect();
    void PlayShotHitSound(int soundId);
    void SetAllyHP(int hp);
    void SaveAllyHP(GameObject* character) { SaveAllyHP(m_world, character); }
    // A non-null character becomes the ally; the ally's health and maximum are kept in the world
    // (a health between 0 and 1 keeps 1 and the old maximum).
    static void SaveAllyHP(World& world, GameObject* character);
    void SetSpeedFactor(float factor);
    // A rail sequence: the player rides the object its rail flag names, attached to it.
    static bool IsInRailMode(World const& world);

    bool m_killCamCustom = false;
    float m_killCamFov = 0.275f;
    int m_killCamZoomIn = 200;
    int m_killCamZoomOut = 50;
    int m_killCamHold = 950;
    int m_killCamSpeed = 55;
    // Whether the shot-hit sound started last still plays; the sound engine answers by default.
    std::function<bool()> m_shotHitPlaying;
    // The world's: it outlives these queries.
    audex::EmitterHandle& m_shotHitSound;

private:
    template <class F>
    void Walk(IterationCondition& condition, F visit);
    IterationCondition* Prepared(int metatype);

    World& m_world;
    std::vector<GameObject*> m_characters;
    std::vector<GameObject*> m_neutralFound, m_badFound; // CacheAllCharacters' own, kept for their storage
    std::size_t m_neutral = 0;
    std::size_t m_bad = 0;
    bool m_listBuilt = false;
    std::array<GameObject*, kMaxForceActivate> m_forceActivate{};
    int m_forceActivateCount = 0;
};
