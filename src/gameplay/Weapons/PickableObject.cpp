/*
 * Hands out ammunition and grenades when a character enters a box-shaped zone. Load fills two
 * parallel lists of kinds and amounts, ComputeZone builds the box from position and scale, and
 * OnObjectEnter runs Give, which passes the entries one by one to Pick. Giving does not shorten
 * the lists, so a later call offers the same entries again.
 */
#include "Weapons/PickableObject.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelObjectRecords.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTakenBit = 2;

} // namespace

void PickableObject::RegisterObjectMaker()
{
    GameObjectManager::RegisterObjectMaker(kTypePickable, [](int type, GameObject* parent, World* world) -> GameObject* {
        return new PickableObject(type, parent, world);
    });
}

void PickableObject::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    // The lists are copied out first because the base Load takes ownership of the record; after
    // that, r serves as a null test and is not read through.
    auto const* r = dynamic_cast<Structs::PickableObject const*>(record.get());
    std::vector<int> kinds, amounts;
    int halfWidth = 0;
    if (r) {
        kinds.assign(r->pickupLists[0].begin(), r->pickupLists[0].end());
        amounts.assign(r->pickupLists[1].begin(), r->pickupLists[1].end());
        halfWidth = r->pickupFlag;
    }
    TriggerZone::Load(std::move(record));
    if (!r)
        return;
    // Give indexes both lists with one counter, so they must be equally long: 3 kinds with 2
    // amounts keep 2 pairs.
    std::size_t const pairs = std::min(kinds.size(), amounts.size());
    if (kinds.size() != amounts.size())
        std::fprintf(stderr, "pick-up %s: %zu kinds for %zu amounts, only the pairs are kept\n", m_name.c_str(),
                     kinds.size(), amounts.size());
    m_kinds.assign(kinds.begin(), kinds.begin() + static_cast<std::ptrdiff_t>(pairs));
    m_amounts.assign(amounts.begin(), amounts.begin() + static_cast<std::ptrdiff_t>(pairs));
    m_zoneHalfWidth = halfWidth;
}

void PickableObject::Initialize()
{
    TriggerZone::Initialize();
    ComputeZone();
}

void PickableObject::Update(int dt)
{
    TriggerZone::Update(dt);
}

void PickableObject::Respawn()
{
    TriggerZone::Respawn();
    // The snap may move the object, so the box is rebuilt after it; otherwise the zone would stay
    // at the old place.
    SnapOnFloor(true);
    ComputeZone();
    m_status |= DIRTY;
}

void PickableObject::ComputeZone()
{
    // A half width of 100 at scale (1, 2, 1) reaches 100 units sideways and 300 up and down from
    // the position.
    float const w = static_cast<float>(m_zoneHalfWidth);
    float const h = static_cast<float>(kZoneHalfHeight);
    vec3 const half(w * m_scale.X, h * m_scale.Y, w * m_scale.Z);
    m_zoneMin = m_position - half;
    m_zoneMax = m_position + half;
    SetShape(box3(m_zoneMin, m_zoneMax));
}

bool PickableObject::IsInZone(vec3 const& p) const
{
    return p.X >= m_zoneMin.X && p.X <= m_zoneMax.X && p.Y >= m_zoneMin.Y && p.Y <= m_zoneMax.Y &&
           p.Z >= m_zoneMin.Z && p.Z <= m_zoneMax.Z;
}

bool PickableObject::Pick(Character& character, int kind, int amount)
{
    // Kinds 9, 10 and 11 are grenades of types 0, 1 and 3.
    if (kind >= 9 && kind <= 11)
        return character.AddGrenades(amount, kind == 9 ? 0 : kind == 10 ? 1 : 3);
    if (kind < 0 || kind >= Character::kAmmoTypes)
        return false;
    // An ammunition kind in range counts as taken whatever AddAmmo does, whereas a grenade kind
    // counts when AddGrenades answers true.
    CharacterInventory(character).AddAmmo(kind, amount);
    return true;
}

int PickableObject::Give(GameObject* object)
{
    if (!object || !object->IsCharacter())
        return 0;
    auto& character = static_cast<Character&>(*object);
    int taken = 0;
    for (std::size_t i = 0; i < m_kinds.size(); ++i) {
        if (!Pick(character, m_kinds[i], m_amounts[i]))
            continue;
        ++taken;
        if (character.IsMain())
            character.Context().ShowAmmos(m_kinds[i], m_amounts[i]);
    }
    return taken;
}

void PickableObject::OnObjectEnter(GameObject* object)
{
    TriggerZone::OnObjectEnter(object);
    Give(object);
    // Grenade racks and dropped weapons hear when their pick-up is taken.
    if (m_owner && (m_owner->m_type == kTypeGrenadeRack || m_owner->m_type == kTypeDroppedWeapon))
        m_owner->Trigger(object, kTakenBit, this);
}
