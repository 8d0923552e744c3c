// Live grenades near the player: the throw-back button comes up for one within reach and goes
// once none is left near (out of range, exploded or gone back to its pool).
#include "Hud/Hud.h"

#include "Characters/Character.h"
#include "Hud/Controls/HUDEngine.h"
#include "Weapons/Grenade.h"
#include "World/Objects/GrenadeMetatypes.h"

namespace {

// A limb's and a tossed weapon's carriers, and the marker grenade, are not thrown back.
bool NeverThrownBack(int metatype)
{
    return metatype == Grenade::kLimbMetatype || metatype == GrenadeMetatype::kMarker || metatype == Grenade::kCarrierMetatype;
}

} // namespace

bool Hud::AddGrenadeInProximity(GameObject* grenade)
{
    Character const* c = m_character;
    if (!grenade || (c && (grenade->GetThrower() == c || c->IsUsingTurret())) || NeverThrownBack(grenade->m_metatype))
        return false;
    bool const held = m_grenades.Contains(grenade);
    bool const added = !held && m_grenades.Add(grenade);
    auto const* g = dynamic_cast<Grenade const*>(grenade);
    if ((held || added) && g && g->IsInCharacterThrowBackRange(c))
        if (HUDControl* button = FindControl("GrenadeThrowback"); button && !button->IsActive()) {
            button->Activate();
            button->SetVisible(true);
        }
    return added;
}

void Hud::UpdateGrenadesInProximity(int ms)
{
    (void)ms;
    // Emptied by a throw-back as well as here: either way the button goes once none is left.
    Character const* c = m_character;
    m_grenades.Prune([c](GameObject const* o) {
        if (o->m_status & GameObject::UNSPAWNED)
            return false;
        auto const* g = dynamic_cast<Grenade const*>(o);
        return !g || (!g->m_explodeNow && g->IsInCharacterRange(c));
    });
    if (m_grenades.GetCount() == 0)
        if (HUDControl* button = FindControl("GrenadeThrowback"); button && button->IsActive())
            MakeDisappearButton(*button);
}
