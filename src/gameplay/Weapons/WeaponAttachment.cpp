/*
 * Registers a maker for attachments and fills each one's modifiers from its level record, turning
 * whole-number percentages into factors: a stored 150 becomes 1.5.
 */
#include "Weapons/WeaponAttachment.h"

#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelObjectRecords.h"

void WeaponAttachment::RegisterObjectMaker()
{
    GameObjectManager::RegisterObjectMaker(kTypeWeaponAttachment, [](int type, GameObject* parent, World* world) -> GameObject* {
        return new WeaponAttachment(type, parent, world);
    });
}

void WeaponAttachment::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    // Taken before the move empties record; r is read below, so it relies on GameObject::Load
    // keeping the record alive.
    auto const* r = dynamic_cast<Structs::WeaponAttachment const*>(record.get());
    GameObject::Load(std::move(record));
    if (!r)
        return;
    // A negative entry stays negative (-100 becomes -1.0), so it still fails the "when positive"
    // tests.
    auto percent = [](std::int32_t v) { return static_cast<float>(v) / 100.0f; };
    m_accuracyBonus = percent(r->values[0]);
    m_flashHider = r->values[1] != 0;
    m_infra = r->values[2] != 0;
    m_ironSightFov = percent(r->values[3]);
    m_ironSightRecoil = percent(r->values[4]);
    m_sightAnimVariant = r->values[5] != 0;
    m_damagePercent = r->values[6];
    m_magazineFactor = percent(r->values[7]);
    m_recoil = percent(r->values[8]);
    m_silencerSound = r->values[9];
}
