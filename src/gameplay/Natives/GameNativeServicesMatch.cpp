// The natives' services of the running match: its statistics, and the armory's close.
#include "Natives/GameNativeServices.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Profiles/PlayerProfileBase.h"
#include "InGame/Gameplay.h"
#include "World/World.h"

namespace {

// Null without a gameplay state or when that state has no synchronizer. The match queries below
// turn this null into false, -1 or a null result, so they can be called outside a match.
WorldSynchronizer* Synchronizer()
{
    return Gameplay::s_instance ? Gameplay::s_instance->GetWorldSynchronizer() : nullptr;
}

vecta::RuzoDA* CurrentMovie()
{
    MenuManager* menus = MenuManager::s_instance;
    return menus ? menus->GetRoot(MenuManager::kCurrentMovie) : nullptr;
}

} // namespace

// Returns false and leaves the structure untouched when there are no match statistics; otherwise
// it fills all the fields below.
bool GameNativeServices::GetMatchUnlocks(NativeMatchUnlocks& unlocks)
{
    MatchStatistics* statistics = Gameplay::s_instance ? Gameplay::s_instance->GetMatchStatistics() : nullptr;
    if (!statistics)
        return false;
    MultiplayerStatsManager& stats = statistics->Stats();
    unlocks.grenades = stats.GetMatchGrenadeUnlocked();
    unlocks.weapons = stats.GetMatchWeaponUnlocked();
    unlocks.attachments = stats.GetMatchAttachmentsUnlocked();
    unlocks.skills = stats.GetMatchSkillUnlocked();
    unlocks.titles = stats.GetMatchKillSignaturesStringUnlocked();
    unlocks.backgrounds = stats.GetMatchKillSignaturesBackgroundUnlocked();
    unlocks.pictures = stats.GetMatchKillSignaturesPictureUnlocked();
    unlocks.sounds = stats.GetMatchKillSignaturesSoundUnlocked();
    // The bound comes from the structure that holds the array, so the writes stay inside
    // grenadeCounts.
    for (int g = 0; g < NativeMatchUnlocks::kGrenades; ++g)
        unlocks.grenadeCounts[g] = stats.GetMatchGrenadeUnlockedCount(g);
    unlocks.veteran = stats.IsVeteranUnlocked();
    GameSettings* settings = GameSettings::GetInstance();
    PlayerProfileBase const* profile = settings ? settings->GetPlayerProfile() : nullptr;
    // The rank comes from the player's profile and not from the match statistics, so it can be 0
    // here while the veteran flag above is set.
    unlocks.veteranRank = profile ? profile->GetVeteranRank() : 0;
    return true;
}

bool GameNativeServices::IsInMatchLobby()
{
    WorldSynchronizer const* sync = Synchronizer();
    return sync && sync->IsInMatchLobby();
}

bool GameNativeServices::WasMatchStartedAfterJoining()
{
    WorldSynchronizer const* sync = Synchronizer();
    return sync && sync->WasMatchAlreadyStartedAfterJoining();
}

// Hands out the synchronizer's own result, not a copy: read it within the call and don't hold it
// past the match.
WorldSynchronizer::MatchResult const* GameNativeServices::GetMatchResult()
{
    WorldSynchronizer* sync = Synchronizer();
    return sync ? &sync->GetMatchResult() : nullptr;
}

bool GameNativeServices::HasMatch()
{
    return Synchronizer() != nullptr;
}

bool GameNativeServices::IsMatchServer()
{
    WorldSynchronizer const* sync = Synchronizer();
    return sync && sync->IsServer();
}

// Asked as "not a client" and kept apart from IsMatchServer. NativeStartNow tests the server first
// and the host second, and does something different for each.
bool GameNativeServices::IsMatchHost()
{
    WorldSynchronizer const* sync = Synchronizer();
    return sync && !sync->IsClient();
}

// Slot 0 is a valid player; only a negative id means that this device has no player in the match.
bool GameNativeServices::HasLocalPlayerSlot()
{
    WorldSynchronizer const* sync = Synchronizer();
    return sync && sync->GetLocalPlayerId() >= 0;
}

bool GameNativeServices::IsMatchFinished()
{
    WorldSynchronizer const* sync = Synchronizer();
    return sync && sync->IsMatchFinished();
}

bool GameNativeServices::IsHostAlone()
{
    WorldSynchronizer const* sync = Synchronizer();
    return sync && sync->IsHostAlone();
}

bool GameNativeServices::IsNukeLaunched()
{
    WorldSynchronizer const* sync = Synchronizer();
    return sync && sync->IsNukeLaunched();
}

// -1 means no match. NativeGetCountDownValue relies on the negative value to show no countdown.
int GameNativeServices::GetMatchTimeRemaining()
{
    WorldSynchronizer const* sync = Synchronizer();
    return sync ? sync->GetTimeRemaining() : -1;
}

// -1 is the "no team" answer on which NativeChangeTeam refuses the call.
int GameNativeServices::GetOpponentTeam()
{
    World* world = Gameplay::s_instance ? Gameplay::s_instance->GetWorld() : nullptr;
    Character const* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    // Outside a match the player has no side to leave.
    return player && Synchronizer() ? player->GetOpponentTeam() : -1;
}

void GameNativeServices::RequestChangeTeam(int team)
{
    if (WorldSynchronizer* sync = Synchronizer())
        sync->RequestChangeTeam(team);
}

void GameNativeServices::StartNextMatchFromLobby()
{
    if (WorldSynchronizer* sync = Synchronizer())
        sync->StartMatchFromLobby();
}

void GameNativeServices::ShowArmoryMP()
{
    if (Gameplay::s_instance)
        Gameplay::s_instance->ShowArmoryMP();
}

// 0 stands for an empty stack and equally for a missing menu manager or movie; GetArmoryTimer
// reads both as "the armory is gone".
int GameNativeServices::GetMenuStackDepth()
{
    vecta::RuzoDA const* movie = CurrentMovie();
    return movie ? movie->getStackSize() : 0;
}

// The menu is looked up by name first. It can only be non-null when the menu manager exists, so
// testing the menu alone covers both pointers.
bool GameNativeServices::IsMenuInStack(char const* name)
{
    MenuManager* menus = MenuManager::s_instance;
    MenuBase* menu = menus && name ? menus->GetMenuByName(name, MenuManager::kCurrentMovie) : nullptr;
    return menu && menus->IsMenuInStack(menu, MenuManager::kCurrentMovie);
}

void GameNativeServices::PopTopMenu()
{
    if (MenuManager* menus = MenuManager::s_instance)
        menus->PopMenu(MenuManager::kCurrentMovie);
}

// A getter that also changes state: a running timer is reset when no menu is left. With the timer
// at 300 and an empty stack it stores and returns -1; with one menu still open it returns 300.
int GameNativeServices::GetArmoryTimer()
{
    if (!Gameplay::s_instance)
        return -1;
    // The armory's screens have gone: its closing is over even when the movie did not say so.
    if (Gameplay::s_instance->m_armoryTimer >= 0 && GetMenuStackDepth() == 0)
        Gameplay::s_instance->m_armoryTimer = -1;
    return Gameplay::s_instance->m_armoryTimer;
}

// Any value from 0 up counts as running for GetArmoryTimer, so 0 is not a way to switch the timer
// off; a negative value is.
void GameNativeServices::SetArmoryTimer(int ms)
{
    if (Gameplay::s_instance)
        Gameplay::s_instance->m_armoryTimer = ms;
}

// Without a player the answer is false, so "not dead" doesn't prove that a living player exists.
bool GameNativeServices::IsPlayerDead()
{
    World* world = Gameplay::s_instance ? Gameplay::s_instance->GetWorld() : nullptr;
    Character const* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
    if (!player)
        return false;
    // The arms show the death; arms without their states still have a dead character (not one
    // waiting for his first spawn, who has no health yet).
    auto const* arms = dynamic_cast<FPArms const*>(player->GetFPArms());
    return (arms && arms->IsInDeadState()) || (player->IsDead() && !player->IsWaitingForFirstSpawnMP());
}

void GameNativeServices::RespawnPlayer()
{
    // The host places its own player at once; a client's request comes back as the host's
    // respawn.
    WorldSynchronizer* sync = Synchronizer();
    // -1 covers both a missing match and a device without a player slot.
    int const local = sync ? sync->GetLocalPlayerId() : -1;
    // A slot of 0 or more also proves that the synchronizer exists, so it needs no test of its
    // own.
    if (local >= 0)
        sync->RequestRespawn(local);
}
