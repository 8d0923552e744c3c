// The single-player consumables the running game's player uses: the local profile's armor
// absorbs damage and its bought grenades follow the carried ones. Without the settings the
// context keeps its own counts.
#include "Characters/Context/GameCharacterContext.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Profiles/AttachmentsMP.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Profiles/RanksMP.h"
#include "Profiles/SkillsMP.h"
#include "InGame/Gameplay.h"
#include "World/World.h"

namespace {

GameSettings* Settings()
{
    return GameSettings::GetInstance();
}

// Null when the settings or the profile are missing. The consumable methods below then fall back
// to the base context's own counts, while the others just skip the profile's part.
PlayerProfileLocal* LocalProfile()
{
    GameSettings* settings = Settings();
    return settings ? settings->GetPlayerProfileLocal() : nullptr;
}

// The running level's player's arms, which count the wait for the next armor.
FPArms* PlayerArms()
{
    // Every link of this chain may be missing: no running game, no level, no player, or arms of
    // another class. The result is then null, and callers leave the arms' part out.
    World* world = Gameplay::s_instance ? Gameplay::s_instance->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    return player ? dynamic_cast<FPArms*>(player->GetFPArms()) : nullptr;
}

} // namespace

void GameCharacterContext::UnlockTrophy(int id)
{
    // The base runs first and without a condition, so its part is done even when there are no
    // settings to forward to. Credits, stealth kills, arm shakes and the turret mark keep the same
    // order.
    CharacterContext::UnlockTrophy(id);
    if (GameSettings* settings = Settings())
        settings->UnlockTrophy(id);
}

void GameCharacterContext::AddCredits(int credits)
{
    CharacterContext::AddCredits(credits);
    if (PlayerProfileLocal* profile = LocalProfile())
        profile->AddCredits(credits);
}

void GameCharacterContext::IncStealthMeleeKills()
{
    CharacterContext::IncStealthMeleeKills();
    if (GameSettings* settings = Settings())
        settings->IncStealthMeleeKills();
}

void GameCharacterContext::ShakeArms(int kind, float strength)
{
    CharacterContext::ShakeArms(kind, strength);
    if (FPArms* arms = PlayerArms())
        arms->Shake(kind, strength);
}

void GameCharacterContext::StopKillCam()
{
    if (FPArms* arms = PlayerArms())
        arms->StopKillCam();
}

void GameCharacterContext::MarkTurretOverheated()
{
    CharacterContext::MarkTurretOverheated();
    if (World* world = Gameplay::s_instance ? Gameplay::s_instance->GetWorld() : nullptr)
        world->GetLevelStats().turretOverheated = true;
}

int GameCharacterContext::GetExtraHP() const
{
    PlayerProfileLocal const* profile = LocalProfile();
    // One source or the other answers, never the sum of both, so reads here must choose the same
    // source as the removals below.
    return profile ? profile->GetExtraHP() : CharacterContext::GetExtraHP();
}

void GameCharacterContext::RemoveExtraHP(int amount)
{
    PlayerProfileLocal* profile = LocalProfile();
    if (!profile) {
        CharacterContext::RemoveExtraHP(amount);
        return;
    }
    // A false answer ends the method here: the settings are not saved and no armor wait starts.
    if (!profile->RemoveExtraHP(amount))
        return;
    // Needs no null check, because a profile was found and LocalProfile only gets one through the
    // settings.
    Settings()->SaveSettings();
    if (FPArms* arms = PlayerArms())
        arms->m_armourTimer = PlayerProfileLocal::kArmorDelayMs;
}

int GameCharacterContext::ExtraGrenades() const
{
    PlayerProfileLocal const* profile = LocalProfile();
    return profile ? profile->GetExtraGrenades() : CharacterContext::ExtraGrenades();
}

void GameCharacterContext::RemoveExtraGrenade()
{
    PlayerProfileLocal* profile = LocalProfile();
    if (!profile) {
        CharacterContext::RemoveExtraGrenade();
        return;
    }
    profile->RemoveExtraGrenade();
    // Saved after every grenade, unlike armor, which is saved only when the profile's removal
    // answers true.
    Settings()->SaveSettings();
}

void GameCharacterContext::WearNextArmor()
{
    if (PlayerProfileLocal* profile = LocalProfile())
        profile->SetArmorId(profile->GetNextAvailableArmorId());
}

bool GameCharacterContext::GetMatchLoadout(MatchLoadout& out) const
{
    PlayerProfileLocal* profile = LocalProfile();
    // The preset is looked for first. Without a profile or a preset, out has not been touched yet
    // and the base decides.
    MultiplayerArmory const* preset = profile ? profile->GetMultiplayerGameSettings().GetArmoryPreset(-1) : nullptr;
    if (!preset)
        return CharacterContext::GetMatchLoadout(out);
    // Cleared so that fields filled only on some paths below, such as the grenade count, do not
    // keep what the caller passed in.
    out = {};
    out.primary = preset->GetPrimaryWeapon();
    out.secondary = preset->GetSecondaryWeapon();
    // The preset names attachments by the armory's list; the weapons mount their object types.
    auto objectType = [](int item) {
        // An item outside the list becomes -1, which the inventory takes as nothing to mount.
        return item >= 0 && item < AttachmentsMP::kAttachmentCount ? AttachmentsMP::m_attachments[item] : -1;
    };
    out.primaryAttachments[0] = objectType(preset->GetPrimaryAttachment(0));
    out.primaryAttachments[1] = objectType(preset->GetPrimaryAttachment(1));
    out.secondaryAttachment = objectType(preset->GetSecondaryAttachment(0));
    out.grenadeType = preset->GetGrenade();
    out.skills = preset->GetSkills();
    for (int category = 0; category < 2; ++category) {
        int const skill = preset->GetSkill(category);
        // An empty skill slot gives -1 uses. The uses are read at level 0, whatever upgrade has
        // been bought.
        out.skillUses[category] = skill >= 0 ? SkillsMP::GetSkill(skill, 0).uses : -1;
    }
    // Sized and zeroed before the rank is looked up, so the early return below still hands out a
    // full list, with each skill at level 0.
    out.skillLevels.assign(RanksMP::kSkillCount, 0);
    RanksMP::Rank const* record = RanksMP::GetUnlockedItemsForRank(RanksMP::GetRankForXp(profile->GetXp()));
    if (!record)
        return true;
    RanksMP::Rank const rank = *record;
    // The grenade type indexes the rank's counts, so one outside the table leaves the count as
    // cleared above.
    if (out.grenadeType >= 0 && out.grenadeType < RanksMP::kGrenadeTypes)
        out.grenades = rank.grenadeCounts[out.grenadeType];
    // An upgrade counts once bought.
    for (int skill = 0; skill < RanksMP::kSkillCount; ++skill) {
        int const level = rank.skillLevels[skill];
        bool const bought = profile->IsItemBought(PlayerProfileBase::kStorePerksUpgrade, skill, 0);
        // A rank's level 2 gives 2 once the upgrade is bought and 0 before that. The level is
        // stored in one byte, so the table's levels must stay below 256.
        out.skillLevels[static_cast<std::size_t>(skill)] = static_cast<std::uint8_t>(level > 0 && bought ? level : 0);
    }
    return true;
}

int GameCharacterContext::SkillValue(int skill, int level) const
{
    return SkillsMP::GetSkill(skill, level).value;
}

int GameCharacterContext::SkillCategory(int skill) const
{
    return SkillsMP::GetCategory(skill);
}
