#pragma once
// A spawn point brings pooled objects (AI characters in practice) into the level. A trigger
// toggles it enabled; while enabled (and faced by the player, when it asks for that) it is open:
// the character side feeds it free pooled objects, which wait in its ready queue (at most 8), and
// it spawns them one by one at its position after a random delay, once enough are ready. A
// trigger bit 0 from a trigger zone, its total limit or a script kills it until it respawns.
//
// A spawn group ties points together: it caps their live objects and stays alive while a member
// point is alive or still has objects alive. Randomness is the C library's rand(), which the
// game seeds once and tests seed with srand().
#include "World/Objects/GameObject.h"

#include <vector>

class SpawnGroup;
class SpawnPoint;

// What spawn points need of the character side: the count of open points, room for one more
// spawn, and the character-specific set-up of a spawned character (cover zone, linked and special
// targets, weapons, overrides, attack on spawn, the alive counts).
class SpawnPointHost {
public:
    virtual ~SpawnPointHost() = default;
    virtual void IncNumOpened(SpawnPoint& point) = 0;
    virtual void DecNumOpened(SpawnPoint& point) = 0;
    virtual bool HasRoomForSpawn() const = 0;
    virtual void OnSpawned(SpawnPoint& point, GameObject& object) = 0;
};

class SpawnPoint : public GameObject {
public:
    static constexpr int kMaxObjects = 8;

    SpawnPoint(int type, GameObject* owner, World* world);
    ~SpawnPoint() override;

    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    void Initialize() override;
    void Update(int dt) override;
    void Unspawn(bool keepState) override;
    void Respawn() override;
    void Activate(GameObject* user, bool on) override;
    void Trigger(GameObject* user, int bit, GameObject* triggerer) override;

    SpawnGroup* GetGroup();
    int GetMaxConcurrentObjects();
    // Room in the pools for each metatype it spawns: as many as may stand at once, within what
    // its limits let it make beyond what others asked.
    void CollectGameObjectPool(GameObjectPool& pool) override;
    GameObject* IncReadyObjects();
    GameObject* DecReadyObjects();
    void DecReadyObject(GameObject* object);
    void ReleaseReadyObjects();
    void IncSpawnedObjects(GameObject* object);
    void DecSpawnedObjects(GameObject* object);
    void Open();
    void Close(bool reopen);
    void Kill();
    void StartForceUpdate();
    void ResetRandomTimer();
    bool IsMcFacing() const;
    vec3 GetSpawnPosition() const;
    // Nothing ready or spawned, a threshold of at least 1, and in front of the active camera.
    bool WouldReallyLoveToSpawn() const;

    bool IsAlive() const { return m_alive; }
    bool IsOpen() const { return m_open; }
    bool IsEnabled() const { return m_enabled; }
    int GetReadyCount() const { return static_cast<int>(m_ready.size()); }
    int GetSpawnedCount() const { return static_cast<int>(m_spawned.size()); }
    int GetSpawnedTotal() const { return m_spawnedTotal; }
    std::vector<GameObject*> const& GetCoverZones() const { return m_coverZones; }
    GameObject* GetSpecialTarget() const { return m_specialTarget; }
    GameObject* GetLinkedObject() const { return m_linkedObject; }
    // The enemy the characters it spawns attack at once (none: they find their own).
    GameObject* GetEnemy() const { return m_enemy; }
    void SetEnemy(GameObject* enemy) { m_enemy = enemy; }
    Structs::SpawnPoint const& Fields() const { return *m_fields; }

private:
    SpawnPointHost* Host() const;
    void LeaveGroup();
    // A spawned character's enemy at once: the point's own, else its closest or the player.
    void AttackOnSpawn(GameObject& object) const;

    // In the record the object keeps.
    Structs::SpawnPoint const* m_fields;
    int m_grenades[7] = {};
    bool m_alive = true;
    SpawnGroup* m_group = nullptr;
    bool m_groupLooked = false;
    std::vector<GameObject*> m_ready;
    std::vector<GameObject*> m_spawned;
    int m_spawnedTotal = 0;
    int m_delayTimer = 0;
    bool m_enabled = false;
    bool m_open = false;
    bool m_reopenPending = false;
    bool m_facing = true;
    int m_forceUpdateTimer = 0;
    std::vector<GameObject*> m_coverZones;
    std::vector<GameObject*> m_patrolTargets;
    GameObject* m_specialTarget = nullptr;
    GameObject* m_linkedObject = nullptr;
    GameObject* m_enemy = nullptr;
};

class SpawnGroup : public GameObject {
public:
    static constexpr int kConditionAlerted = 134;

    SpawnGroup(int type, GameObject* owner, World* world);

    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    void Update(int dt) override;
    void Respawn() override;
    int SA_CheckCondition(StateAutomat::State const& state, int condition) override;

    bool m_alive = true;
    int m_groupMaxConcurrent = 0;
    int m_liveMembers = 0;
    bool m_combat = false;
    bool m_alerted = false;
};
