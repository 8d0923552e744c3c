// The interaction button's object: the nearest usable object of the player's room within reach,
// at about his height and in view; the button shows its icon and uses it on a tap.
#include "Hud/Hud.h"

#include "Characters/Character.h"
#include "Core/MathConstants.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Controls/ClickableObject.h"
#include "Weapons/GrenadeRack.h"
#include "Weapons/Weapon.h"
#include "Weapons/WeaponRack.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kReach = 300.0f;
constexpr float kReachHeight = 150.0f;
// Objects of this kind are used only when seen, out of iron sight and with free hands.
constexpr int kSeenTargetMetatype = 1505;
constexpr int kSeenTargetIcon = 22;

} // namespace

int Hud::ClickableIconIndex(GameObject const* object) const
{
    if (!object)
        return -1;
    if (auto const* rack = dynamic_cast<WeaponRack const*>(object))
        return rack->GetWeaponIdFromButton(0);
    if (auto const* rack = dynamic_cast<GrenadeRack const*>(object))
        return rack->m_value;
    return object->m_metatype == kSeenTargetMetatype ? kSeenTargetIcon : -1;
}

bool Hud::IsInteractable(Character const& c, GameObject const& object)
{
    if (!(object.m_flags & GameObject::INTERACTABLE))
        return false;
    auto const* rack = object.m_type == GameObject::kTypeDroppedWeapon ? dynamic_cast<WeaponRack const*>(&object) : nullptr;
    if (!rack)
        return true;
    // A dropped weapon the player already holds unlocked offers nothing new.
    int const id = rack->GetWeaponIdFromButton(0);
    for (std::size_t slot = 0; slot < c.GetWeapons().size(); ++slot) {
        auto const* weapon = dynamic_cast<Weapon const*>(c.GetWeapons()[slot]);
        if (weapon && weapon->GetWeaponId() == id && c.GetWeaponUnlockedAt(static_cast<int>(slot)))
            return false;
    }
    return true;
}

void Hud::UpdateInteractionTarget(Character& c, ClickableObject& clickable)
{
    HudTargetView const& view = GetTargetView();
    GameObject::vec3 look;
    float fov = 0.0f;
    GameObject* best = nullptr;
    if (view.CameraLook(look, fov)) {
        // In view: within the cone the camera's field of view spans.
        float const minCosine = 1.0f - 2.0f * fov / kPi;
        float bestDistance = std::numeric_limits<float>::max();
        GameObject::vec3 const at = c.GetPosition();
        for (GameObject* o : view.RoomObjects(c)) {
            if (!o || !IsInteractable(c, *o))
                continue;
            GameObject::vec3 const d = o->GetPosition() - at;
            float const distance = d.getLength();
            if (!(std::fabs(d.Y) < kReachHeight) || !(distance < bestDistance) || !(distance < kReach))
                continue;
            float const cosine = distance > 0.0f ? d.dotProduct(look) / distance : 0.0f;
            if (!(cosine > minCosine))
                continue;
            if (o->m_metatype == kSeenTargetMetatype &&
                (c.IsInIronSight() || IsIronSightTransitionRunning() || c.IsPerformingAction() || !IsObjectAccessible(o, false)))
                continue;
            best = o;
            bestDistance = distance;
        }
    }
    if (best != clickable.GetTargetObject())
        clickable.SetObjectToTarget(best);
}
