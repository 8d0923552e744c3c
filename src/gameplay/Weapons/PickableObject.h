#pragma once
// A pick-up: a trigger zone on the floor that gives ammunition or grenades to whoever walks into
// it. Each entry is a kind (0-7 an ammunition type, 9-11 grenades of types 0, 1 and 3) and an
// amount.
#include "World/Zones/TriggerZone.h"

#include <vector>

class Character;

class PickableObject : public TriggerZone {
public:
    static constexpr int kZoneHalfHeight = 150;

    PickableObject(int type, GameObject* owner, World* world) : TriggerZone(type, owner, world) {}
    // The world's object loader makes pick-ups of type 16 records.
    static void RegisterObjectMaker();

    // Kinds and amounts pair up; a record with more kinds than amounts gives only the pairs.
    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    void Initialize() override;
    void Update(int dt) override;
    void Respawn() override;

    // The box around the object: half width w scaled sideways, 150 scaled up and down; it is the
    // zone's one box.
    void ComputeZone();
    bool IsInZone(vec3 const& point) const;
    // Gives one entry to the character; false for kinds it cannot take.
    static bool Pick(Character& character, int kind, int amount);
    // After the zone's own handling, everything the pick-up holds goes to the object that
    // entered.
    void OnObjectEnter(GameObject* object) override;
    // Gives every entry to a character (the player's HUD shows each one taken); answers how many
    // it took (0 for anything else).
    int Give(GameObject* object);

    std::vector<int> m_kinds, m_amounts;
    int m_zoneHalfWidth = 0;
    vec3 m_zoneMin, m_zoneMax;
};
