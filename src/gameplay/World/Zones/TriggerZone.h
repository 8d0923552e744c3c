#pragma once
// A level object made of up to ten axis-aligned boxes. Each frame it tests a fixed set of objects
// (names beginning with one of its filter prefixes; none = every object, unspawned ones
// included) and, when one enters or leaves, raises a trigger bit on itself and optionally on its
// trigger list (names beginning with a trigger prefix, then the zone itself) and on the entering
// object. Box 0 is the zone's own shape; records of the same name add boxes 1-9 while the level
// file is read. Box faces are outside: every comparison is strict.
#include "World/LevelData/LoadArena.h"
#include "World/Objects/GameObject.h"

#include <span>
#include <string>
#include <vector>

class TriggerZone : public GameObject {
public:
    static constexpr int kMaxBoxes = 10;
    static constexpr int kMaxPrefixes = 8;
    static constexpr float kFacingAngle = 0.5235988f;

    TriggerZone(int type, GameObject* owner, World* world);
    ~TriggerZone() override;

    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    void Initialize() override;
    void Update(int dt) override;
    void Unspawn(bool keepState) override;
    void Respawn() override;
    void OnObjectCreated(GameObject* object) override;
    bool IsTriggerZone() const override { return true; }
    void GetObstructBox(box3& box) const override;
    int ProcessScriptInstruction(int opcode, int arg) override;

    void InitializeTriggerZone();
    // False when all ten boxes are in use.
    bool AddZone(box3 box, bool snap);
    // Widens x and z to whole 100-unit tiles, then one unit in from each side.
    static void FillTile(box3& box);
    void ResizeZone(float factor);
    void UpdateZonesPos(vec3 const& delta);

    bool TestInZone(GameObject* object);
    bool TestInZone(vec3 const& point) const;
    bool TestFacing(GameObject const* object) const;
    bool WasInZone(GameObject const* object) const;
    int GetNumObjectsInZone() const { return m_insideCount; }
    // 0 every character inside, 1 those not on the player's side, 2 those on it: all their
    // health is taken, the zone as the cause.
    void KillCharactersInZone(int kind);
    // Some character inside is an enemy of the given one.
    bool EnemyInZone(GameObject const* character) const;
    // A match's sensor zone marks the characters it tests: every one by its inside flag
    // (first), or only those inside marked; ClearSensor clears every mark.
    void UpdateSensor(bool first);
    void ClearSensor();
    static constexpr int kSensorMetatype = 1565;
    // The match's sensors mark the characters standing in them for this zone's target while it
    // lives (the sensors of the player's side only).
    void UpdateMatchSensors();
    bool HasFilter() const { return !m_filters.empty(); }
    bool HasTrigger() const { return !m_triggerList.empty(); }
    bool TestFilter(GameObject const* object) const;
    bool TestTrigger(GameObject const* object) const;
    void CacheObjectsToTest();
    void CacheTriggers();

    virtual void OnObjectEnter(GameObject* object);
    virtual void OnObjectExit(GameObject* object);
    using GameObject::Trigger;
    virtual void Trigger(GameObject* source, int bit, bool propagate);

    int GetBoxCount() const { return m_boxCount; }
    // The zone's own trigger bit, when it has one (0-15).
    bool HasTriggerIndex() const { return ValidIndex(); }
    box3 const& GetBox(int i) const { return m_boxes[i]; }
    int GetTestedCount() const { return m_testedCount; }
    using TriggerList = level::InlineList<GameObject*, 4>;
    TriggerList const& GetTriggerList() const { return m_triggerList; }

protected:
    // A subclass that computes its own shape gives it as the one box.
    void SetShape(box3 const& box)
    {
        m_boxes[0] = box;
        m_boxCount = 1;
    }

private:
    bool ValidIndex() const { return m_triggerIndex >= 0 && m_triggerIndex <= 15; }
    static bool MatchesPrefix(std::span<std::string const> prefixes, GameObject const* object);
    std::vector<GameObject*> MatchingObjects(std::span<std::string const> prefixes) const;
    int FloorIndex(GameObject const* object) const;

    box3 m_boxes[kMaxBoxes];
    int m_boxCount = 1;
    // The record's lists of prefixes, as the zone reads them (the record lives as long as the
    // zone and its lists do not change).
    std::span<std::string const> m_filters;
    std::span<std::string const> m_triggers;
    // The tested set; a count of -1 asks for a rebuild.
    std::vector<GameObject*> m_tested;
    std::vector<unsigned char> m_inside;
    int m_testedCount = 0;
    int m_insideCount = 0;
    bool m_allInside = false;
    bool m_propagate = true;
    bool m_triggerEntering = false;
    bool m_needsFacing = false;
    std::vector<int> m_actionButtons;
    // Most zones name no object or a few: the list and the zone itself kept in place, a longer
    // list cut from the load's arena.
    TriggerList m_triggerList;
    int m_triggerIndex = 1;
    bool m_snapToTiles = false;
    bool m_flat = false;
    bool m_stale = false;
    bool m_dynamic = false;
};
