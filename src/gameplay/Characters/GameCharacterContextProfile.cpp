// The single-player consumables the running game's player uses: the local profile's armor
// absorbs damage and its bought grenades follow the carried ones. Without the settings the
// context keeps its own counts.
#include "Characters/GameCharacterContext.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Profiles/PlayerProfileLocal.h"
#include "World/Gameplay.h"
#include "World/World.h"

namespace {

GameSettings* Settings()
{
    return GameSettings::GetInstance();
}

PlayerProfileLocal* LocalProfile()
{
    GameSettings* settings = Settings();
    return settings ? settings->GetPlayerProfileLocal() : nullptr;
}

// The running level's player's arms, which count the wait for the next armor.
FPArms* PlayerArms()
{
    World* world = Gameplay::s_instance ? Gameplay::s_instance->GetWorld() : nullptr;
    Character* player = world ? Character::Cast(world->m_player) : nullptr;
    return player ? dynamic_cast<FPArms*>(player->m_fpArms) : nullptr;
}

} // namespace

int GameCharacterContext::GetExtraHP() const
{
    PlayerProfileLocal const* profile = LocalProfile();
    return profile ? profile->GetExtraHP() : CharacterContext::GetExtraHP();
}

void GameCharacterContext::RemoveExtraHP(int amount)
{
    PlayerProfileLocal* profile = LocalProfile();
    if (!profile) {
        CharacterContext::RemoveExtraHP(amount);
        return;
    }
    if (!profile->RemoveExtraHP(amount))
        return;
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
    Settings()->SaveSettings();
}

void GameCharacterContext::WearNextArmor()
{
    if (PlayerProfileLocal* profile = LocalProfile())
        profile->SetArmorId(profile->GetNextAvailableArmorId());
}
