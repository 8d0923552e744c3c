// The gameplay state's part of a match: the synchronizer made with the level, the settings
// exchange while it loads, and after each world frame the armory's countdown, the world state
// sent, the errors that end the match for this device, the lobby and the end of a match.
#include "InGame/Gameplay.h"

#include "App/Application.h"
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Core/MatchErrors.h"
#include "Core/Sys.h"
#include "Data/GameSettings.h"
#include "Level/WorldMusic.h"
#include "Level/WorldQueries.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Match/MatchAnnouncer.h"
#include "Multiplayer/Match/MatchGameplayEvents.h"
#include "Multiplayer/Match/MatchKillStreaks.h"
#include "Multiplayer/Match/MatchStatistics.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Multiplayer/Net/Comms.h"
#include "Multiplayer/Online/QuorixManager.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/RanksMP.h"
#include "Sound/SoundManager.h"
#include "World/GameplayHud.h"
#include "InGame/GameplayMatchRole.h"
#include "vnwebtools/tracking/TrackingLog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

using Screen = GameplayHud::MatchScreen;

// The armory's respawn countdown: 30 s in frames of 1/30 s; 90 s in the match lobby.
constexpr int kArmoryFrames = 900;
constexpr int kLobbyFrames = 2700;
constexpr int kArmoryIdleLimitMs = 15000;
constexpr int kOnlineScoreIntervalMs = 60000;
constexpr int kStatsDelayMs = 5000;
constexpr int kNukeStatsDelayMs = 10000;
// Sounds of the match's end.
constexpr int kWinEvent = 6020;
constexpr int kLoseEvent = 5976;
constexpr int kWinMusic = 6875;
constexpr int kLoseMusic = 6876;
constexpr int kEndMessage = 131139;
constexpr int kWinnerMessage = 131141;
constexpr int kMatchSounds[] = {81, 335, 334};
constexpr int kLobbyMusic = 6872;
// Played over the armory when the player first enters a running match.
constexpr int kMatchJoinMusic = 6873;
// The last minute of a timed match: its alarm and the music's high action.
constexpr int kLastMinuteEvent = 5987;
constexpr int kHighActionMusic = 2;
// The bomb modes' end: the bomb explodes (sound and explosion object) or was defused.
constexpr int kBombExplodedSound = 334;
constexpr int kBombDefusedSound = 335;
constexpr int kBombExplosionMetatype = 174;
// More failed Wi-Fi checks than this in a row: the link is lost.
constexpr int kWifiChecks = 5;

Character* LocalCharacter(World const* world)
{
    return world ? Character::Cast(world->GetPlayer()) : nullptr;
}

bool IsLocalPlayerDead(World const* world)
{
    Character const* c = LocalCharacter(world);
    return c && (c->IsDead() || c->IsUnspawned());
}

} // namespace

// ---- made with the level ----

void Gameplay::SetMatchLink(Comms* link)
{
    m_matchLink = link;
    // A host starting a match sends the settings the menus saved: there is one record.
    if (link && link->m_host && !m_worldSynchronizer)
        if (GameSettings* settings = GameSettings::GetInstance())
            m_matchSettings.Settings() = settings->GetMatchSettings();
    // A running match goes on without a link that ended (on this device alone) rather than
    // speak through one that is gone.
    if (m_worldSynchronizer)
        m_worldSynchronizer->SetComms(link);
}

void Gameplay::MakeLocalPlayerInfo()
{
    // Without it every local player was nameless: the lobby and the results listed nobody.
    m_localPlayerInfo = WorldSynchronizer::PlayerInfo{};
    std::string name;
    QuorixManager const* online = QuorixManager::Singleton;
    if (IsOnlineMatch() && online)
        name.assign(online->m_userName, strnlen(online->m_userName, sizeof online->m_userName));
    GameSettings* settings = GameSettings::GetInstance();
    if (!IsOnlineMatch() && settings) {
        if (!settings->m_multiplayerName[0])
            settings->SetMultiplayerName(nullptr);
        name.assign(settings->m_multiplayerName, strnlen(settings->m_multiplayerName, sizeof settings->m_multiplayerName));
    }
    std::memcpy(m_localPlayerInfo.name, name.data(), std::min(name.size(), sizeof m_localPlayerInfo.name - 1));
    PlayerProfileBase* profile = settings ? settings->GetPlayerProfile() : nullptr;
    if (!profile)
        return;
    MultiplayerGameSettings& mp = profile->GetMultiplayerGameSettings();
    auto field = [](int value, int width, int shift) {
        return (static_cast<std::uint32_t>(std::max(0, value)) & ((1u << width) - 1)) << shift;
    };
    int const rank = std::min(RanksMP::kRankCount, RanksMP::GetRankForXp(profile->GetXp()));
    m_localPlayerInfo.bits = field(mp.GetKillSignatureString(), 6, 0) | field(mp.GetKillSignaturePicture(), 6, 6) |
                             field(mp.GetKillSignatureBackground(), 5, 12) | field(mp.GetKillSignatureSound(), 4, 17) |
                             field(rank, 7, 21) | field(std::min(10, profile->GetVeteranRank()), 4, 28);
}

bool Gameplay::UpdateMultiplayerMatchSettings()
{
    return m_matchSettings.Update(m_matchLink);
}

void Gameplay::CreateWorldSynchronizer()
{
    DestroyWorldSynchronizer();
    int const localSlot = m_matchLink ? m_matchLink->GetConnectionId() : 0;
    MultiplayerMatchSettings const& settings = m_matchSettings.Settings();
    m_matchWorld = std::make_unique<WorldMatchWorld>(*m_world, localSlot);
    m_matchWorld->SetGameMode(settings.GetGameMode());
    m_matchWorld->SetServer(!m_matchLink || m_matchLink->m_host);
    m_matchWorld->CacheObjects();
    m_worldSynchronizer = std::make_unique<WorldSynchronizer>(*m_matchWorld, m_matchLink, settings);
    MakeLocalPlayerInfo();
    m_worldSynchronizer->Init(m_localPlayerInfo);
    MakeMatchStatistics();
    m_matchRole = std::make_unique<GameplayMatchRole>(*this);
    m_world->SetMatchRole(m_matchRole.get());
    m_worldSynchronizer->onKillStreakRestored = [this](int text, int count, bool olderMatch) {
        if (m_hud)
            m_hud->ShowKillStreakRestored(text, count, olderMatch);
    };
    m_worldSynchronizer->onScoreConfirmed = [this] {
        if (m_hud)
            m_hud->RefreshMultiplayerInGameStats();
    };
    m_worldSynchronizer->onTopPlayers = [this](std::vector<WorldSynchronizer::TopPlayer> const& top) {
        std::vector<std::pair<std::string, int>> shown;
        for (WorldSynchronizer::TopPlayer const& p : top)
            shown.emplace_back(p.name, p.experience);
        if (m_hud)
            m_hud->SetTopPlayers(shown);
    };
    m_worldSynchronizer->onLobbyPlayersChanged = [this] {
        if (m_hud)
            m_hud->MatchLobbyPlayersChanged();
    };
    m_worldSynchronizer->onSuddenDeath = [this] {
        if (m_hud)
            m_hud->UpdateSuddenDeathMatchObjective();
    };
    m_worldSynchronizer->onKillCounted = [this](int killer, int victim) {
        Character const* k = m_matchWorld ? m_matchWorld->GetCharacter(killer) : nullptr;
        Character const* v = m_matchWorld ? m_matchWorld->GetCharacter(victim) : nullptr;
        if (m_hud && k && v)
            m_hud->StartKillMessage(*k, *v, v->GetDeathType());
    };
    m_worldSynchronizer->onNextMatch = [this] {
        if (m_hud)
            m_hud->ClearAllMPIngame();
    };
    // A joined player's lobby and loading screen read the settings record: it follows the host's
    // settings from match to match, not only those his level was loaded with.
    m_worldSynchronizer->onSettingsTaken = [this] {
        MultiplayerMatchSettings const& taken = m_worldSynchronizer->GetSettings();
        m_matchSettings.Settings() = taken;
        if (GameSettings* saved = GameSettings::GetInstance())
            saved->GetMatchSettings() = taken;
    };
    // The start of play: the player comes into the match from a spawn point (a level without
    // any keeps him where he stands, in play).
    auto const firstSpawn = [this] {
        Character* player = LocalCharacter(m_world.get());
        if (player && m_matchWorld && m_matchWorld->SpawnPointCount() > 0)
            player->FirstSpawnMP();
    };
    m_worldSynchronizer->onLocalFirstSpawn = firstSpawn;
    m_worldSynchronizer->onRestartWorld = [this, firstSpawn] {
        RestartWorld();
        firstSpawn();
        if (m_world)
            WorldQueries(*m_world).UnspawnWeaponRacks();
    };
    // New tags for the new sides, then the match's markers the tags' making cleared. A shown
    // lobby lists the players again: on a client this is where it hears of them, whether its
    // lobby came up before or after the host's state named them.
    m_worldSynchronizer->onFactionsChanged = [this] {
        if (m_hud) {
            m_hud->RefreshDisplayNamesBank();
            m_hud->UpdateTargetObjectiveMP();
            m_hud->MatchLobbyPlayersChanged();
        }
    };
    m_worldSynchronizer->onPlayerRankChanged = [this] {
        if (m_hud)
            m_hud->ForceRefreshTags();
    };
    m_matchKillStreaks = std::make_shared<MatchKillStreaks>(*m_worldSynchronizer, *m_matchWorld);
    m_matchKillStreaks->onApplied = [this](Character const& character, int event, bool friendly) {
        GameplayEventObjectiveMP(&character, event, friendly);
    };
    // The world's rule events: from level scripts and characters through the world, from the
    // other devices through the synchronizer.
    m_matchEvents = std::make_shared<MatchGameplayEvents>(*m_worldSynchronizer, *m_matchWorld, *m_matchKillStreaks);
    m_matchEvents->onAnnounce = [this](Character const* character, int event, bool friendly) {
        GameplayEventObjectiveMP(character, event, friendly);
    };
    m_matchEvents->onMessage = [this](int text, int sound) {
        if (m_hud)
            m_hud->StartMessagePlayer(text, sound);
    };
    m_matchEvents->onObjectiveChanged = [this] {
        if (m_hud)
            m_hud->UpdateTargetObjectiveMP();
    };
    m_matchEvents->onSound = [](int sound) {
        if (SoundManager* manager = SoundManager::s_instance)
            manager->PlayEx(sound, nullptr, false, 1.0f, 1.0f, 0, false, nullptr, -1, -1.0f, -1.0f);
    };
    m_matchEvents->onLastMinute = [this] {
        if (SoundManager* sound = SoundManager::s_instance)
            sound->PlayCustomEvent(kLastMinuteEvent, nullptr, false);
        if (m_world) {
            m_world->GetMusicState().requestedState = kHighActionMusic;
            m_world->GetMusicState().stateLocked = true;
        }
    };
    if (m_matchStatistics)
        m_matchEvents->stats = &m_matchStatistics->Stats();
    m_statisticsMatchId = m_worldSynchronizer->GetMatchId();
    m_matchWorld->onGameplayEvent = [events = m_matchEvents.get()](int message, int networkId, int arg) {
        return events->OnMatchMessage(message, networkId, arg);
    };
    m_matchWorld->onZoneCaptured = [events = m_matchEvents.get()](int team, int zone) { events->CaptureZoneMP(team, zone); };
    m_endOfMatchTimer = 0;
    m_endOfMatchRecords = 0;
    m_framesSinceDeath = -1;
    m_respawnRefused = false;
    m_onlineScoreTimer = kOnlineScoreIntervalMs;
    if (SoundManager* sound = SoundManager::s_instance)
        for (int id : kMatchSounds)
            sound->LoadSound(id, false);
}

void Gameplay::DestroyWorldSynchronizer()
{
    // The match's messages, bars, markers and kill chains go with it.
    if (m_worldSynchronizer && m_hud)
        m_hud->ClearAllMPIngame();
    if (m_world)
        m_world->SetMatchRole(nullptr);
    if (m_worldSynchronizer) {
        // The characters' context outlives the level (the game has one for the run): a level
        // played after this one is in no match.
        CharacterContext& context = CharacterContext::Of(nullptr, m_world ? m_world->GetPlayer() : nullptr);
        context.inMatch = false;
        context.isServer = false;
        context.networkActive = false;
        context.gameMode = 0;
    }
    m_armoryTimer = -1;
    if (m_matchWorld) {
        m_matchWorld->onGameplayEvent = nullptr;
        m_matchWorld->onZoneCaptured = nullptr;
        m_matchWorld->onPlayerSlot = nullptr;
    }
    m_matchEvents.reset();
    m_matchKillStreaks.reset();
    m_matchRole.reset();
    m_matchStatistics.reset();
    m_worldSynchronizer.reset();
    m_matchWorld.reset();
}

// ---- the frame ----

void Gameplay::UpdateMultiplayer(int dt)
{
    if (!m_worldSynchronizer)
        return;
    UpdateArmoryScreen(dt);
    UpdateArmoryTimer(dt);
    if (m_worldSynchronizer->GetMatchId() != m_statisticsMatchId) {
        m_statisticsMatchId = m_worldSynchronizer->GetMatchId();
        MakeMatchStatistics();
    }
    if (m_matchEvents)
        m_matchEvents->Update(dt);
    m_worldSynchronizer->SendWorldState(dt);
    if (CheckForErrorsMP(dt))
        UpdateEndOfMatchMP(dt);
}

bool Gameplay::IsInArmoryScreen() const
{
    return m_worldSynchronizer && m_hud && m_hud->CurrentMatchScreen() == Screen::Armory;
}

bool Gameplay::IsInMatchLobbyScreen() const
{
    return m_worldSynchronizer && m_hud && m_hud->CurrentMatchScreen() == Screen::Lobby;
}

void Gameplay::ShowArmoryMP()
{
    if (m_hud && !m_errorBoxShown && !IsInArmoryScreen()) {
        m_hud->SetInInGameMenu(true);
        // The selected preset's weapons, held to what the player's rank has unlocked; without
        // a profile the first weapons of rank 1.
        GameSettings* settings = GameSettings::GetInstance();
        PlayerProfileBase* profile = settings ? settings->GetPlayerProfile() : nullptr;
        int const rank = RanksMP::GetRankForXp(profile ? profile->GetXp() : 0);
        MultiplayerArmory const* preset = profile ? profile->GetMultiplayerGameSettings().GetArmoryPreset(-1) : nullptr;
        int primary = -1;
        int secondary = -1;
        (preset ? *preset : MultiplayerArmory()).GetWeaponsForRank(rank, primary, secondary);
        bool const terrorist = m_worldSynchronizer && m_worldSynchronizer->GetLocalTeam() == 1;
        m_hud->SetArmoryChoices(primary, secondary, 0, terrorist);
        m_armoryIdleTimer = -1;
        m_hud->ShowMatchScreen(Screen::Armory);
        m_hud->UpdateStatusBarIGM();
    }
    if (m_world) {
        m_world->SetSpeedFactorTarget(1.0f);
        m_world->SetSpeedFactor(1.0f);
    }
}

// The armory's closing runs while its screens are up and is over once none is: the next close
// (the next death's respawn) is taken again.
void Gameplay::UpdateArmoryTimer(int dt)
{
    if (m_armoryTimer < 0)
        return;
    MenuManager* menus = MenuManager::s_instance;
    if (!menus || !menus->GetMenuStackTop(MenuManager::kCurrentMovie))
        m_armoryTimer = -1;
    else
        m_armoryTimer += dt;
}

void Gameplay::UpdateArmoryScreen(int dt)
{
    // The countdown runs from the local player's death.
    if (!IsLocalPlayerDead(m_world.get())) {
        m_framesSinceDeath = -1;
        m_respawnRefused = false;
        return;
    }
    if (m_framesSinceDeath < 0) {
        m_framesSinceDeath = 0;
        if (!m_worldSynchronizer->IsMatchFinished())
            ShowArmoryMP();
    } else {
        m_framesSinceDeath += MatchAnnouncer::MsToFrames(dt) > 0 ? MatchAnnouncer::MsToFrames(dt) : 1;
    }
    if (!IsInArmoryScreen())
        return;
    if (m_armoryIdleTimer >= 0)
        m_armoryIdleTimer += dt;
    int frames = std::min(m_framesSinceDeath, kArmoryFrames);
    if (m_respawnRefused) {
        // A refused respawn shows the end of the countdown at once; half a minute later the
        // match ends for this device.
        if (m_framesSinceDeath > kArmoryFrames && m_pendingErrorCode == 0)
            m_pendingErrorCode = -2;
        frames = kArmoryFrames;
    }
    m_hud->SetArmoryCountdown(frames, (kArmoryFrames - frames) / 30);
}

int Gameplay::TimeLeftBeforeSpawn() const
{
    int const limit = IsInMatchLobbyScreen() ? kLobbyFrames : kArmoryFrames;
    int const since = std::max(0, m_framesSinceDeath);
    return limit - std::min(limit, since);
}

void Gameplay::ShowMatchLobbyMP()
{
    if (m_world) {
        m_world->StopMpSounds();
        if (WorldMusic* music = m_world->GetMusic())
            music->ChangeMusic(kLobbyMusic);
    }
    if (m_hud && !m_errorBoxShown && !IsInArmoryScreen()) {
        m_hud->ShowMatchScreen(Screen::Lobby);
        m_hud->UpdateStatusBarIGM();
        m_lobbySecondsShown = -1;
    }
    if (m_world) {
        m_world->SetSpeedFactorTarget(1.0f);
        m_world->SetSpeedFactor(1.0f);
    }
}

void Gameplay::OnMainCharacterFirstSpawnMP()
{
    if (!m_hud || !m_worldSynchronizer)
        return;
    WorldSynchronizer& sync = *m_worldSynchronizer;
    sync.MCTeamChanged();
    m_hud->SetInInGameMenu(true);
    bool const lobby = sync.IsInMatchLobby();
    if (lobby) {
        ShowMatchLobbyMP();
    } else {
        if (WorldMusic* music = m_world ? m_world->GetMusic() : nullptr) {
            music->StopNoneLoopingMusic();
            music->RestoreDefaultMusic();
            music->PlayNoneLoopingMusic(kMatchJoinMusic);
        }
        ShowArmoryMP();
    }
    if (!sync.IsHostAlone() && !lobby) {
        GameSettings* settings = GameSettings::GetInstance();
        if (PlayerProfileBase* profile = settings ? settings->GetPlayerProfile() : nullptr)
            profile->AddMatchPlayed(1);
    }
}

void Gameplay::PushMultiplayerMatchLobby()
{
    if (m_hud) {
        m_hud->UnPause(true);
        m_hud->Pause(false, true);
        m_hud->ClearMatchMessages();
        m_hud->StopTimer();
        m_hud->ShowMatchScreen(Screen::None);
    }
    m_armoryIdleTimer = -1;
    m_lobbySecondsShown = -1;
    ShowMatchLobbyMP();
}

void Gameplay::UpdateMatchLobbyTimer()
{
    if (!IsInMatchLobbyScreen())
        return;
    int const remaining = m_worldSynchronizer->GetTimeRemaining();
    int const seconds = remaining == -1 ? -1 : remaining / 1000;
    if (seconds != m_lobbySecondsShown) {
        m_hud->SetMatchLobbyRemainingTime(seconds);
        m_lobbySecondsShown = seconds;
    }
}

void Gameplay::KickOutPlayerMP(char const* name)
{
    if (!m_worldSynchronizer || !name || !*name)
        return;
    for (int id = 0; id < WorldSynchronizer::kMaxPlayers; ++id) {
        WorldSynchronizer::PlayerInfo const* info = m_worldSynchronizer->GetPlayerInfo(id);
        if (info && std::string_view(info->name, strnlen(info->name, sizeof info->name)) == name) {
            m_worldSynchronizer->KickOutPlayer(id);
            return;
        }
    }
}

bool Gameplay::CheckForErrorsMP(int dt)
{
    int code = 0;
    bool error = false;
    if (Comms* link = m_matchLink) {
        bool const online = link->m_connectionMode == kOnlineLink;
        if (online && link->m_connected) {
            if (m_armoryIdleTimer > kArmoryIdleLimitMs) {
                m_armoryIdleTimer = -1;
                m_lobbySecondsShown = -1;
                code = MatchError::ARMORY_IDLE;
                error = true;
            }
            m_onlineScoreTimer -= dt;
            if (m_onlineScoreTimer <= 0) {
                if (m_worldSynchronizer)
                    m_worldSynchronizer->SendOnlineScore(false, false);
                m_onlineScoreTimer = kOnlineScoreIntervalMs;
            }
        }
        if (link->m_wifiLost > kWifiChecks) {
            code = MatchError::WIFI_LOST;
            error = true;
        }
        // A client whose host is gone (it said so, or the link dropped it).
        if (!link->m_host && (m_worldSynchronizer->IsHostLeft() || !link->m_connectedSlot[0])) {
            code = m_worldSynchronizer->IsHostLeft() ? MatchError::HOST_LEFT : code;
            error = true;
        }
    }
    if (m_worldSynchronizer && m_worldSynchronizer->IsKicked() && m_pendingErrorCode == 0)
        m_pendingErrorCode = MatchError::KICKED;
    if (m_worldSynchronizer && m_worldSynchronizer->HasWeaponSettingsMismatch() && m_pendingErrorCode == 0)
        m_pendingErrorCode = MatchError::WEAPON_SETTINGS_MISMATCH;
    if (m_pendingErrorCode != 0) {
        code = m_pendingErrorCode;
        error = true;
    }
    if (!error || m_errorBoxShown)
        return !error;
    ShowMatchError(code);
    return false;
}

void Gameplay::ShowMatchError(int code)
{
    sys::println("Gameplay: the match ends for this device (error %d)", code);
    FadeOutSounds();
    if (m_matchLink)
        m_worldSynchronizer->SendDisconnect(true);
    if (m_hud) {
        m_hud->Pause(false, true);
        m_hud->SetErrorMessage(MatchAnnouncer::ErrorText(code), code);
        m_hud->ShowMatchScreen(Screen::ErrorBox);
    }
    m_errorBoxShown = true;
}

int Gameplay::GetTimeBeforeShowingStats() const
{
    return m_worldSynchronizer && m_worldSynchronizer->IsMatchCompletedByNuke() ? kNukeStatsDelayMs : kStatsDelayMs;
}

void Gameplay::UpdateEndOfMatchMP(int dt)
{
    WorldSynchronizer& sync = *m_worldSynchronizer;
    if (m_endOfMatchTimer == 0) {
        if (sync.IsInMatchLobby()) {
            if (!IsInMatchLobbyScreen()) {
                ShowMatchLobbyMP();
            } else if (sync.IsServer() || !m_matchLink) {
                // On the local network the server is the match's host: it alone starts play.
                int const remaining = sync.GetTimeRemaining();
                if (!sync.IsHostAlone() && remaining <= 0)
                    sync.StartMatchFromLobby();
            }
            UpdateMatchLobbyTimer();
            return;
        }
        // Play runs: the lobby's screen goes.
        if (IsInMatchLobbyScreen())
            m_hud->ShowMatchScreen(Screen::None);
        if (!sync.IsMatchFinished())
            return;
        Character* player = LocalCharacter(m_world.get());
        if (player)
            player->ExitIronSight(0);
        int const local = sync.GetLocalPlayerId();
        bool const won = local >= 0 && sync.IsWinner(local);
        if (sync.IsMatchCompleted() && !sync.WasMatchAlreadyFinishedAfterJoining()) {
            m_endOfMatchTimer = 1;
            PlayMultiplayerEndGameSound(won);
        } else {
            m_endOfMatchTimer = kStatsDelayMs;
        }
        if (sync.IsMatchCompleted() && sync.GetTimeRemaining() > 0 &&
            sync.GetSettings().GetGameMode() == MultiplayerMatchSettings::GAME_MODE_SABOTAGE && m_hud)
            m_hud->StartMessagePlayer(131182, 5910);
        if (m_matchStatistics)
            EndBombMatchMP(won);
        // A player who never spawned in this match (still in the lobby) records nothing.
        if (sync.IsMatchCompleted() && sync.IsStateReceived(local)) {
            ++m_endOfMatchRecords;
            GameSettings* settings = GameSettings::GetInstance();
            // A won match's reward, before the match experience is confirmed to the others.
            if (won && player && m_matchStatistics)
                m_matchStatistics->Stats().IncEndMatch(player);
            if (PlayerProfileBase* profile = settings ? settings->GetPlayerProfile() : nullptr) {
                int const mode = sync.GetSettings().GetGameMode();
                if (won)
                    profile->AddWin(mode, 1);
                else
                    profile->AddLose(mode, 1);
                // The kills of the local player's line of the result join the profile's graph.
                WorldSynchronizer::MatchResult const& result = sync.GetMatchResult();
                int const place = result.localPlace;
                if (place >= 0 && place < result.playerCount && result.players[place].state)
                    profile->AddGraphValue(result.players[place].state->GetKillsClamped());
            }
            if (m_world) {
                m_world->StopMpSounds();
                if (WorldMusic* music = m_world->GetMusic())
                    music->PlayNoneLoopingMusic(won ? kWinMusic : kLoseMusic);
            }
        }
        if (sync.IsServer())
            sync.SendMatchState(Comms::kAllSlots);
        if (local >= 0)
            sync.SendConfirmScore(local);
        sync.SendOnlineScore(true, false);
        if (IsOnlineMatch() && m_matchStatistics && m_matchStatistics->Stats().IsFirstKillOccured())
            if (TrackingLog* tracking = TrackingLog::GetInstance())
                tracking->AddEntryMPGameEnd(sync.IsMatchCompleted() && won);
        return;
    }
    if (m_endOfMatchTimer > 0)
        m_endOfMatchTimer += dt;
    if (m_endOfMatchTimer < GetTimeBeforeShowingStats())
        return;
    if (m_hud)
        m_hud->SetControlForWarmUp(true);
    if (m_world)
        m_world->StopMpSounds();
    if (SoundManager* sound = SoundManager::s_instance)
        sound->StopAllAmbientSounds();
    PushMultiplayerStatsScreen();
    m_endOfMatchTimer = -1;
}

void Gameplay::EndBombMatchMP(bool won)
{
    WorldSynchronizer& sync = *m_worldSynchronizer;
    int const mode = sync.GetSettings().GetGameMode();
    if (mode != MultiplayerMatchSettings::GAME_MODE_BOMB && mode != MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE)
        return;
    if (m_world)
        m_world->StopMpSounds();
    if (!sync.IsMatchCompleted())
        return;
    int const team = sync.GetLocalTeam();
    bool const attackersWon = won ? team == 1 : team == 0;
    SoundManager* sound = SoundManager::s_instance;
    if (attackersWon) {
        if (sound)
            sound->Play(kBombExplodedSound, false, 0);
        // The bomb goes off where it lies.
        GameObject* bomb = m_matchWorld ? m_matchWorld->GetPickableBomb() : nullptr;
        GameObject* explosion = m_world ? m_world->GetAvailableObject(kBombExplosionMetatype) : nullptr;
        if (bomb && explosion) {
            explosion->SetPosition(bomb->GetPosition());
            explosion->Respawn();
        }
        return;
    }
    if (sound)
        sound->Play(kBombDefusedSound, false, 0);
    if (sync.IsClient())
        m_matchStatistics->Stats().DefuseBombCompleted();
}

void Gameplay::PlayMultiplayerEndGameSound(bool won)
{
    if (m_world) {
        m_world->GetMusicState().stateLocked = true;
        m_world->GetMusicState().requestedState = 1;
    }
    if (SoundManager* sound = SoundManager::s_instance) {
        sound->StopCurrentCustomEvent();
        sound->PlayCustomEvent(won ? kWinEvent : kLoseEvent, nullptr, false);
    }
    if (!m_hud || !m_worldSynchronizer)
        return;
    int const mode = m_worldSynchronizer->GetSettings().GetGameMode();
    if (mode == MultiplayerMatchSettings::GAME_MODE_DEATHMATCH || mode == MultiplayerMatchSettings::GAME_MODE_KOTH) {
        // Without teams the best player of the result is named.
        WorldSynchronizer::MatchResult const& result = m_worldSynchronizer->GetMatchResult();
        Character* winner = result.playerCount > 0 && m_matchWorld ? m_matchWorld->GetCharacter(int(result.players[0].slot)) : nullptr;
        if (winner)
            m_hud->StartGameEventMessage(winner, kWinnerMessage, -1);
        return;
    }
    int const team = m_worldSynchronizer->GetLocalTeam();
    m_hud->StartMessagePlayer((won && team != 0) || (!won && team != 1) ? kEndMessage + 1 : kEndMessage, -1);
}

void Gameplay::PushMultiplayerStatsScreen()
{
    if (m_hud) {
        m_hud->UnPause(true);
        m_hud->Pause(false, true);
    }
    // The statistics stay up over a silent level; the player stands again behind them.
    if (SoundManager* sound = SoundManager::s_instance)
        sound->PauseAmbientSoundsUpdate(true);
    if (Character* player = LocalCharacter(m_world.get()))
        player->Respawn();
    if (m_hud) {
        m_hud->StopTimer();
        m_hud->ShowMatchScreen(Screen::Stats);
    }
    m_armoryIdleTimer = -1;
    if (Application* app = Application::s_instance) {
        app->EnableOrientationNotification(true);
        app->ShowStatusBar(true);
    }
}

int Gameplay::GameplayEventSoundMP(int event, bool own) const
{
    if (!m_worldSynchronizer)
        return -1;
    return MatchAnnouncer::EventSound(event, own, m_worldSynchronizer->IsHostAlone(), m_worldSynchronizer->IsMatchFinished());
}

void Gameplay::GameplayEventObjectiveMP(Character const* character, int event, bool own)
{
    int const text = MatchAnnouncer::EventText(event, own);
    if (text < 0 || !m_hud)
        return;
    m_hud->StartGameEventMessage(character, text, GameplayEventSoundMP(event, own));
}

void Gameplay::PlayMultiplayerStartGameSound()
{
    if (!m_worldSynchronizer)
        return;
    WorldSynchronizer const& sync = *m_worldSynchronizer;
    int const local = sync.GetLocalPlayerId();
    int const id = MatchAnnouncer::StartSound(sync.GetSettings().GetGameMode(), sync.GetLocalTeam(), sync.IsVIP(local),
                                              sync.IsHostAlone());
    if (id >= 0)
        if (SoundManager* sound = SoundManager::s_instance)
            sound->Play(id, false, 0);
}
