/*
 * Trades the player's grenades for the rack's and places refill pick-ups. SwapGrenades hands the
 * character a callback to SwitchGrenade, which drops the old grenades as a pile and answers the
 * rack's count. The state machine reaches the rest through condition 262 and opcode 297.
 */
#include "Weapons/GrenadeRack.h"

#include "Characters/Character.h"
#include "Weapons/PickableObject.h"
#include "Weapons/RackUser.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Objects/GameObjectManager.h"
#include "World/World.h"

#include <algorithm>
#include <utility>

void GrenadeRack::RegisterObjectMaker()
{
    GameObjectManager::RegisterObjectMaker(kTypeGrenadeRack, [](int type, GameObject* parent, World* world) -> GameObject* {
        return new GrenadeRack(type, parent, world);
    });
}

void GrenadeRack::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    // Taken before the move, as the record is handed to the base. A record of another type leaves
    // the defaults, with no refill metatype.
    auto const* r = dynamic_cast<Structs::GrenadeRackZone const*>(record.get());
    GameObject::Load(std::move(record));
    if (!r)
        return;
    m_value = r->values[0];
    m_grenadeType = r->values[1];
    m_refillMetatype = r->values[2];
    m_initialCount = m_count = r->values[3];
    RackUser::Preload(*this, m_refillMetatype);
}

void GrenadeRack::Respawn()
{
    GameObject::Respawn();
    m_count = m_initialCount;
    // A user from before the respawn must not stay tied to the rack.
    SetUser(nullptr);
}

void GrenadeRack::Unspawn(bool keepState)
{
    // Released first, while the rack is still spawned.
    RackUser::Release(*this);
    GameObject::Unspawn(keepState);
}

int GrenadeRack::SwitchGrenade(int oldType, int newType, int oldCount)
{
    (void)newType;
    if (oldCount > 0 && m_world) {
        // The pool may hand back the oldest pile, so one left earlier can move here. With no pile
        // to be had, the old grenades are lost but the swap still goes through.
        if (GameObject* pile = m_world->GetAvailableOrOldestObject(oldType == 0 ? kFragPileMetatype : kPileMetatype)) {
            pile->SetPosition(m_position);
            pile->Respawn();
            // The pile gives back what was left: every entry of a pick-up holds the old count.
            if (auto* pickup = dynamic_cast<PickableObject*>(pile))
                std::fill(pickup->m_amounts.begin(), pickup->m_amounts.end(), oldCount);
        }
    }
    return m_count;
}

void GrenadeRack::SwapGrenades(Character& character)
{
    // The callback holds a plain pointer to this rack, so it must not be called after the rack is
    // gone.
    character.PerformAction_SwapGrenade(
        [this](int oldType, int newType, int oldCount) { return SwitchGrenade(oldType, newType, oldCount); });
}

GameObject* GrenadeRack::PlaceRefill()
{
    return RackUser::Place(*this, m_refillMetatype);
}

int GrenadeRack::SA_CheckCondition(StateAutomat::State const& state, int id)
{
    if (id == 262) {
        // Without a world or a player character the condition is false.
        auto const* player = m_world ? dynamic_cast<Character const*>(m_world->GetPlayer()) : nullptr;
        return player && player->GetCurrentGrenadeId() == m_grenadeType;
    }
    return GameObject::SA_CheckCondition(state, id);
}

int GrenadeRack::ProcessScriptInstruction(int opcode, int arg)
{
    if (opcode == 297) {
        PlaceRefill();
        return 0;
    }
    return GameObject::ProcessScriptInstruction(opcode, arg);
}
