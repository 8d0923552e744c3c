#pragma once
// A level object (type 3 record) that offers grenades of one type: the player standing in it
// swaps his selected grenade type for the rack's, leaving his old grenades as a pile, and a
// script can make it put a refill pick-up in place. The zone behaviour (being inside, the HUD's
// buttons) is the object's state machine's; the rack's count is what every swap hands over.
#include "World/Objects/GameObject.h"

class Character;

class GrenadeRack : public GameObject {
public:
    static constexpr int kFragPileMetatype = 197;   // a pile of type 0 grenades
    static constexpr int kPileMetatype = 194;       // a pile of any other type

    GrenadeRack(int type, GameObject* owner, World* world) : GameObject(type, owner, world) {}
    // The world's object loader makes racks of type 3 records.
    static void RegisterObjectMaker();

    // Keeps the record's values; a refill metatype gets one object made for the pool.
    void Load(std::unique_ptr<Structs::GameObjectBasic> record) override;
    void Respawn() override;
    // A refill pick-up it placed goes with it.
    void Unspawn(bool keepState) override;
    // 262: the player's selected grenade type is the rack's.
    int SA_CheckCondition(StateAutomat::State const& state, int id) override;
    // 297: a refill pick-up placed at the rack.
    int ProcessScriptInstruction(int opcode, int arg) override;

    // Answers the grenades the player takes (the rack's count, which does not change); old
    // grenades (oldCount above 0) are left as a pile at the rack.
    int SwitchGrenade(int oldType, int newType, int oldCount);
    // The character's swap to the rack's type, through this rack.
    void SwapGrenades(Character& character);
    GameObject* PlaceRefill();

    int m_value = 0;
    int m_grenadeType = 0;
    int m_refillMetatype = -1;
    int m_initialCount = 0;
    int m_count = 0;
};
