// The match's perk icon ("perk"): the first skill of the player's armory preset once the match
// gave the player its loadout, or the detonator's icon while the player's placed explosive
// stands. Off in the warm-up.
#include "Hud/Hud.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Hud/Controls/HUDEngine.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/PlayerProfileBase.h"

bool Hud::HasMatchLoadout() const
{
    // A living player of a match who was given his loadout at his spawn.
    return m_multiplayer && m_character && m_character->MatchLoadoutGiven() && !m_character->IsUnspawned() &&
           m_character->GetHealthPoints() > 0;
}

int Hud::ArmorySkill() const
{
    GameSettings const* settings = GameSettings::GetInstance();
    PlayerProfileBase* profile = settings ? settings->GetPlayerProfile() : nullptr;
    MultiplayerArmory const* preset = profile ? profile->GetMultiplayerGameSettings().GetArmoryPreset(-1) : nullptr;
    return preset ? preset->GetSkill(0) : -1;
}

bool Hud::HoldsDetonatorPerk() const
{
    WorldSynchronizer* match = GetMatch();
    auto const* objects = match ? dynamic_cast<WorldMatchWorld const*>(&match->GetWorld()) : nullptr;
    if (!objects || !m_character)
        return false;
    for (int i = 0; i < objects->ModeObjectCount(MatchObjectKind::Perk); ++i) {
        GameObject const* perk = objects->GetModeObject(MatchObjectKind::Perk, i);
        if (perk && perk->m_metatype == kDetonatorPerkMetatype && !perk->IsUnspawned() && perk->GetOwner() == m_character)
            return true;
    }
    return false;
}

Hud::PerkIcon Hud::CurrentPerkIcon() const
{
    PerkIcon icon;
    if (HasMatchLoadout()) {
        icon.frame = ArmorySkill();
        icon.on = true;
    }
    if (HoldsDetonatorPerk()) {
        icon.frame = kDetonatorFrame;
        icon.on = true;
    }
    return icon;
}

void Hud::RenderPerkIcon()
{
    HUDControl* perk = m_engine ? m_engine->FindControlByName("perk") : nullptr;
    if (!perk || !m_multiplayer || !m_character)
        return;
    PerkIcon const icon = CurrentPerkIcon();
    bool const changed = icon.on != perk->IsVisible() || (icon.on && icon.frame != perk->GetAnimFrame());
    if (changed && !m_warmUpControls && icon.on) {
        if (!perk->IsActive())
            perk->Activate();
        perk->SetVisible(true);
        perk->SetAnimFrame(icon.frame);
    } else if (changed || m_warmUpControls) {
        perk->DeActivate();
        perk->SetVisible(false);
    }
}
