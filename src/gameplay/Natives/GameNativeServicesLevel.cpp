// The natives' services of a running single-player level: the pause menu's store buys with the
// local profile's credits at the store's prices (category 12) and hands the goods to the player
// and his profile; every purchase is saved at once. Also the campaign's chapter table and the
// resource names the mission list reads.
#include "Natives/GameNativeServices.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Data/FileManager.h"
#include "Data/GameSettings.h"
#include "Hud/Hud.h"
#include "Level/MissionStats.h"
#include "Level/WorldMusic.h"
#include "Profiles/PlayerProfileLocal.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "InGame/Gameplay.h"
#include "World/World.h"

namespace {

// The store category for every price asked in this file.
constexpr int kSinglePlayerItems = 12;
constexpr int kAmmoRefill = 0;
constexpr int kPowerAmmo = 1;
constexpr int kExtraGrenades = 2;
// Items 3, 4 and 5 go to AddArmor. A number outside 0 to 5 ends in the extended magazine branch of
// BuySinglePlayerItem, so a new kind of item needs its own branch ahead of that one.
constexpr int kFirstArmor = 3;
constexpr int kLastArmor = 5;
// A percentage the armour gauge never shows: it is drawn again.
constexpr int kRedrawArmor = 101;

Gameplay::Chapter const* ChapterAt(int chapter)
{
    if (!Gameplay::s_instance || chapter < 0 || chapter >= static_cast<int>(Gameplay::s_instance->Chapters().size()))
        return nullptr;
    return &Gameplay::s_instance->Chapters()[static_cast<std::size_t>(chapter)];
}

// Looked up afresh on each call, since the world and its player come and go with the level.
// Callers must test for null.
Character* Player()
{
    World* world = Gameplay::s_instance ? Gameplay::s_instance->GetWorld() : nullptr;
    return world ? Character::Cast(world->GetPlayer()) : nullptr;
}

} // namespace

// False only when there is no music object to act on; true says that the request was passed on.
bool GameNativeServices::SetAmbientMusic(bool on)
{
    World* world = Gameplay::s_instance ? Gameplay::s_instance->GetWorld() : nullptr;
    WorldMusic* music = world ? world->GetMusic() : nullptr;
    if (!music)
        return false;
    if (on)
        music->StartAmbientMusic();
    else
        music->PauseAmbientMusic();
    return true;
}

bool GameNativeServices::HasWorld()
{
    return Gameplay::s_instance && Gameplay::s_instance->GetWorld();
}

// The inventory object is a temporary wrapped around the player for this one question, so nothing
// has to be kept or released.
bool GameNativeServices::CanRefillPlayerAmmo()
{
    Character* player = Player();
    return player && CharacterInventory(*player).CanRefillAmmo();
}

// Sells one item by one of two routes: the ammo items 0 and 1 go through the mission statistics,
// all others straight through the local profile. The price is written before any check, so the
// caller receives it even when the purchase is refused.
bool GameNativeServices::BuySinglePlayerItem(int item, int& price)
{
    price = GetStorePrice(kSinglePlayerItems, item);
    GameSettings* settings = GameSettings::GetInstance();
    PlayerProfileLocal* profile = settings ? settings->GetPlayerProfileLocal() : nullptr;
    if (!profile)
        return false;
    Character* player = Player();
    if (item == kAmmoRefill || item == kPowerAmmo) {
        // Both ammo items need the gameplay state, which holds the mission statistics. Only the
        // refill also needs a player to hand the ammo to; power ammo can be bought without one.
        if (!Gameplay::s_instance || (item == kAmmoRefill && !player))
            return false;
        // The links must be filled before RefillAmmo or RefillPowerAmmo is called. The settings
        // and the profile stay linked afterwards; only the two hooks are taken back.
        MissionStats::Links& links = Gameplay::s_instance->GetMissionStats().m_links;
        links.settings = settings;
        links.profile = profile;
        links.price = [this](int i) { return GetStorePrice(kSinglePlayerItems, i); };
        links.refillPlayerAmmo = [player] {
            if (player)
                CharacterInventory(*player).RefillAmmo();
        };
        MissionStats& mission = Gameplay::s_instance->GetMissionStats();
        bool const bought = item == kAmmoRefill ? mission.RefillAmmo(price) : mission.RefillPowerAmmo(price);
        // The hooks name this purchase's player and services: none outlives it.
        links.price = nullptr;
        // The lambda holds a raw player pointer, which would dangle once the level drops that
        // character.
        links.refillPlayerAmmo = nullptr;
        return bought;
    }
    // A missing HUD doesn't stop the purchase; it only skips the redraw further down.
    Hud* hud = LevelHud();
    bool bought = false;
    if (item == kExtraGrenades) {
        bought = profile->AddExtraGrenades(price);
    } else if (item >= kFirstArmor && item <= kLastArmor) {
        auto const* arms = player ? dynamic_cast<FPArms const*>(player->GetFPArms()) : nullptr;
        // The armour timer comes from the first-person arms; -1 is passed when there is no player
        // or his arms are of another type.
        bought = profile->AddArmor(item, price, arms ? arms->m_armourTimer : -1);
        if (bought && hud)
            hud->m_lastArmorPercent = kRedrawArmor;
    } else {
        // Every remaining item number lands here. After a successful purchase the weapons of that
        // magazine's kind are refilled at once if a player exists; without one only the profile
        // changes.
        bought = profile->BuyExtendedMag(item, price);
        if (bought && player)
            CharacterInventory(*player).RefillWeapons(PlayerProfileLocal::ExtendedMagKind(item));
        if (bought && hud)
            hud->m_lastWeapon = -1;
    }
    // Only a successful purchase is written out; a refused one causes no save.
    if (bought)
        settings->SaveSettings();
    return bought;
}

// The gameplay state's chapter table and the resource table's names, for the mission list.
int GameNativeServices::GetChapterCount()
{
    return Gameplay::s_instance ? static_cast<int>(Gameplay::s_instance->Chapters().size()) : 0;
}

// A chapter out of range gives 0, the same answer as a chapter without worlds.
int GameNativeServices::GetSectionCount(int chapter)
{
    Gameplay::Chapter const* c = ChapterAt(chapter);
    return c ? static_cast<int>(c->worldIds.size()) : 0;
}

std::string GameNativeServices::GetChapterLabel(int chapter)
{
    Gameplay::Chapter const* c = ChapterAt(chapter);
    return c ? c->name : std::string();
}

int GameNativeServices::GetNameOfChapter(int chapter)
{
    return Gameplay::s_instance ? Gameplay::s_instance->GetNameOfChapter(chapter) : -1;
}

int GameNativeServices::GetSubNameOfChapter(int chapter)
{
    return Gameplay::s_instance ? Gameplay::s_instance->GetSubNameOfChapter(chapter) : -1;
}

// Without a gameplay state the base class decides both the result and what happens to the two
// output values.
bool GameNativeServices::GetIndexesForWorld(int worldId, int& chapter, int& section)
{
    if (Gameplay::s_instance)
        return Gameplay::s_instance->GetIndexesForWorld(worldId, chapter, section);
    return NativeServices::GetIndexesForWorld(worldId, chapter, section);
}

int GameNativeServices::GetResourceCount()
{
    return FileManager::s_mgr ? FileManager::s_mgr->_GetNumMappings() : 0;
}

char const* GameNativeServices::GetResourceName(int id)
{
    if (!FileManager::s_mgr || id < 0 || id >= FileManager::s_mgr->_GetNumMappings())
        return nullptr;
    return FileManager::s_mgr->_GetName(id);
}
