#pragma once
// The application state in which a level is played. It reads the campaign table (resource 2)
// and the kill-chain table (resource 0), knows which world is loaded next and why the state is
// to be left (the quit result), loads a level in stages (one per LoadWorld call, the world's own
// load being one of them, repeated until it completes), runs the level frame and unloads it.
// Exactly one exists (s_instance). It is the application's in-game state: the game's start-up
// installs its factory, so the application's machine builds it.
//
// A level whose files are missing or damaged ends its load at once: the failure is logged
// naming the file, everything made for the level is deleted, and the quit result becomes 0 so
// that the state machine returns to the menus.
#include "App/GameplayState.h"
#include "Level/MissionStats.h"
#include "Multiplayer/Match/MatchSettingsExchange.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "World/World.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Character;
class Comms;
class GameplayHud;
class ObjectiveEngine;
class PostEffects;
class ScreenEffects;
class WorldDescriptor;
class WorldMatchWorld;

// The link's connection mode of an online match.
inline constexpr int kOnlineLink = 2;
class MatchStatistics;
class MatchGameplayEvents;
class MatchKillStreaks;
class GameplayMatchRole;

namespace lumora::video {
class ITexture;
}

class Gameplay : public GameplayState {
public:
    static constexpr int kCampaignResource = 2;
    static constexpr int kKillChainResource = 0;
    static constexpr int kKillChainMinimum = 6;
    // The world load's stages in order. The labels are the stages' identities (m_loadStep holds the
    // last one run), so their values stay fixed.
    enum LoadStage : int {
        kStagePrepare = 782,
        kStageBeforeWorld = 917,
        kStageMakeWorld = 961,
        kStageLoadWorld = 965,
        kStageDropWorldForReload = 972,
        kStageRemakeWorld = 980,
        kStageReloadWorld = 985,
        kStageAfterWorld = 992,
        kStageObjectives = 1006,
        kStageModeNatives = 1032,
        kStageDualScreen = 1058,
        kStageClientSpawns = 1064,
        kStagePostEffects = 1082,
    };
    static constexpr int kLoadStages[] = {kStagePrepare,     kStageBeforeWorld,        kStageMakeWorld,
                                          kStageLoadWorld,   kStageDropWorldForReload, kStageRemakeWorld,
                                          kStageReloadWorld, kStageAfterWorld,         kStageObjectives,
                                          kStageModeNatives, kStageDualScreen,         kStageClientSpawns,
                                          kStagePostEffects};
    // A world of this chapter index is loaded twice before play.
    static constexpr int kReloadChapter = 2;
    static constexpr int kSkipStepMs = 533;
    // A cutscene skip stops after this many steps even when nothing cleared the flag.
    static constexpr int kMaxSkipPasses = 4096;

    enum QuitResult { kNone = -1, kToMenu = 0, kOtherWorld = 1, kNextSection = 2, kRestart = 3, kCampaignEnd = 4 };

    struct Chapter {
        std::int32_t briefingId = -1;
        std::int32_t debriefingId = -1;
        std::string name;
        std::vector<std::int32_t> worldIds;
    };
    struct KillChain {
        std::int32_t kills = 0;
        std::int32_t value = 0;
    };

    Gameplay(StateAutomat& machine, Structs::GameState const& record, std::unique_ptr<WorldScene> scene = nullptr,
             WorldSettings const& settings = {});
    ~Gameplay() override;
    Gameplay(Gameplay const&) = delete;
    Gameplay& operator=(Gameplay const&) = delete;

    static Gameplay* s_instance;

    // The application's factory for its in-game state.
    static GameplayState* CreateState(StateAutomat& machine, Structs::GameState const& record);
    // The world settings of the running program: the device profile's options and the driver
    // (the defaults, everything optional off, without an application).
    static WorldSettings ProgramSettings();
    // The HUD a level load creates: the game installs its own; until then the plain one.
    using HudMaker = std::unique_ptr<GameplayHud> (*)();
    static void SetHudMaker(HudMaker maker);

    // ---- application state ----
    void FocusGain() override;
    void FocusLost() override;
    void Update(int dt) override;
    void PrepareRender() override;
    void Draw3D(int screen) override;
    void Draw2D(int screen) override;
    bool ShouldRender() override;
    bool HasFocus() const { return m_hasFocus; }
    // Whether this frame shows the level's scene: not while paused (outside the layout
    // editor), skipping a cutscene or without a level.
    bool ShowsScene() const;
    // Play has begun and the game is not paused already, in a cutscene, or (in a match) with
    // the local player dead.
    bool TakesBackgroundPause() const override;
    bool IsPausedOutsideMatch() const override { return m_paused && !m_worldSynchronizer; }
    bool HasWorld() const override { return m_world != nullptr; }
    bool IsPaused() const override { return m_paused; }
    // Draws the HUD in the mode the frame calls for; false without a HUD.
    bool DrawHud();

    // ---- which world, and why the state ends ----
    void SetWorldToLoad(int worldId, bool fromCheckpoint);
    void SetWorldToLoad(char const* name, bool fromCheckpoint);
    void SetWorldToLoadWithChapterSection(int chapter, int section, bool fromCheckpoint) override;
    bool GetIndexesForWorld(int worldId, int& chapter, int& section) const override;
    int GetBriefingId(int chapter) const override;
    bool GetIndexesForWorld(char const* name, int& chapter, int& section) const;
    // Text ids read from the chapter's (or section's) level descriptor; -1 when unknown.
    int GetNameOfChapter(int chapter) const;
    int GetSubNameOfChapter(int chapter) const;
    int GetNameOfSection(int chapter, int section) const;
    void QuitToMenu();
    bool HasQuitResult() const { return m_quitResult != kNone; }
    int GetQuitResult() const { return m_quitResult; }
    // The menus have taken the way the level was left (the campaign's end shows its credits once).
    void ClearQuitResult() { m_quitResult = kNone; }
    void RestartWorld();
    void ChangeWorld(int worldId, bool keepProgress);

    // ---- the mission's end (GameplayMissionEnd.cpp) ----
    // The level's end-of-mission instruction: the chapter's next mission follows at once; after
    // its last the statistics screen shows (nextWorld: the world to continue with); a world of
    // no chapter ends with the ending screen.
    void EndMission(int nextWorld);
    void PushStatsScreen(int nextWorld);
    // The statistics screen's command to go on.
    void LeaveStatsScreen() override;
    MissionStats& GetMissionStats() { return m_missionStats; }

    // ---- briefing background ----
    // The part of the background texture drawn over the whole target: cropped vertically to the
    // target's aspect; a texture exactly as wide as the target is drawn with nearest filtering.
    struct BriefingCrop {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool nearest = false;
    };
    static BriefingCrop ComputeBriefingCrop(int textureWidth, int textureHeight, int targetWidth, int targetHeight);
    // A different image drops the loaded one; the draw loads the new one when it needs it.
    void SetBriefingBackground(int id);
    // Under the HUD's loading screen while it shows (GameplayBriefing.cpp); once it has gone
    // the image is let go.
    void DrawBriefingBackground(bool external) override;
    bool IsLoadingScreenVisible() const override;
    // The level's briefing voice, played once; the briefing music, started once a load.
    void StartBriefingSound() override;
    void StartBriefingMusic() override;
    bool IsReloadingCheckpoint() const override { return m_reloadingCheckpoint; }
    // Play begins: the voice stops at once, the music fades out.
    void StopBriefing();

    // ---- loading ----
    void StartLoadWorld() override;
    // One stage; true once the last stage ran, or the load failed (LoadFailed()).
    bool LoadWorld() override;
    void UnloadWorld() override;
    bool LoadFailed() const override { return m_loadFailed; }
    // Why the last load failed, naming the file; and the world's stage it failed in (0 when it
    // failed before the world).
    std::string const& LoadError() const { return m_loadError; }
    int FailedWorldStage() const { return m_failedWorldStage; }
    bool IsShowingIntroScreen() const;
    void UpdateIntroScreen(int dt);
    // The loaded level's ambient music.
    void StartAmbientMusic() override;
    void AllowStartNextLevel() override;
    void HideLoading() override;
    bool IsMultiplayerLevel() const override;

    std::vector<Chapter> const& Chapters() const { return m_chapters; }
    std::vector<KillChain> const& KillChains() const { return m_killChains; }
    World* GetWorld() const { return m_world.get(); }
    GameplayHud* GetHud() const { return m_hud.get(); }
    // The level's mission objectives, made with the level; null before and after it.
    ObjectiveEngine* GetObjectiveEngine() const { return m_objectiveEngine.get(); }
    // The player's feedback on the post-effect stack, advanced once per world step; it does
    // nothing until it is given a stack.
    ScreenEffects& GetScreenEffects() const { return *m_screenEffects; }
    // The settings its worlds load and run with.
    WorldSettings const& GetWorldSettings() const { return m_settings; }
    void SetPostEffects(PostEffects* stack);
    // Restarts the level in place from its checkpoint (the in-game menu asks for it through
    // m_reloadCheckpointRequested; the next update does it). False when the level could not be
    // made again: the state then returns to the menus.
    bool ReloadCheckpoint();
    // The loading screen of the level being loaded, or the checkpoint screen when the player
    // moves on to the next section; both stop the sounds with a short fade.
    void PushLoadingScreen();
    void PushLoadingSectionScreen();
    void SetLocationInfos();
    WorldScene& GetScene() const { return *m_scene; }
    int LoadStep() const { return m_loadStep; }
    int WorldToLoad() const { return m_worldToLoad; }

    // ---- the match (GameplayMatch.cpp) ----
    // The match link the application opened (not owned; null outside a network match). A match
    // level loaded without one is played on this device alone, as its host.
    void SetMatchLink(Comms* link) override;
    Comms* GetMatchLink() const { return m_matchLink; }
    // The settings this device plays: the host's own, a client's as the host sent them.
    MatchSettingsExchange& GetMatchSettings() { return m_matchSettings; }
    // The player's identity in the match (name, kill signature, rank).
    WorldSynchronizer::PlayerInfo m_localPlayerInfo;
    // Exists only while a match level is played.
    WorldSynchronizer* GetWorldSynchronizer() const { return m_worldSynchronizer.get(); }
    WorldMatchWorld* GetMatchWorld() const { return m_matchWorld.get(); }
    // The match's statistics (experience, challenges, kill signatures), made with the
    // synchronizer when the game has its settings; null otherwise.
    MatchStatistics* GetMatchStatistics() const { return m_matchStatistics.get(); }
    // The match's rule events (the world's dispatcher), made with the synchronizer.
    MatchGameplayEvents* GetMatchEvents() const { return m_matchEvents.get(); }
    bool HasWorldSynchronizer() const override { return m_worldSynchronizer != nullptr; }
    void KickOutPlayerMP(char const* name) override;
    bool UpdateMultiplayerMatchSettings() override;

    // The match's part of the frame, after the world's.
    void UpdateMultiplayer(int dt);
    void ShowArmoryMP();
    bool IsInArmoryScreen() const;
    bool IsInMatchLobbyScreen() const;
    // The match runs over the online link.
    bool IsOnlineMatch() const;
    void ShowMatchLobbyMP();
    void PushMultiplayerMatchLobby();
    // The player's first spawn in a match (he stands at a spawn point already): his team's
    // voices, then the in-game menu with the lobby, or the armory over the level's music.
    void OnMainCharacterFirstSpawnMP();
    // Frames of 1/30 s before the player may spawn again.
    int TimeLeftBeforeSpawn() const;
    void StartTestingMultiplayerMatchFinish() { m_endOfMatchTimer = 0; }
    void StopTestingMultiplayerMatchFinish() { m_endOfMatchTimer = -1; }
    bool ShouldRefreshMultiplayerInGameStats() const { return m_endOfMatchTimer != -1; }
    int GetTimeBeforeShowingStats() const;
    bool IsWaitingToShowEndOfMatchStats() const { return m_endOfMatchTimer < GetTimeBeforeShowingStats(); }
    void UpdateEndOfMatchMP(int dt);
    // The announcer's sound (-1 none) and the HUD message of a match event.
    int GameplayEventSoundMP(int event, bool own) const;
    void GameplayEventObjectiveMP(Character const* character, int event, bool own);
    void PlayMultiplayerStartGameSound();
    // The armory's countdown: frames since the local player's death, or -1 while alive.
    int m_framesSinceDeath = -1;
    // The host refused the local player's respawn: the countdown ends at once.
    bool m_respawnRefused = false;
    int m_onlineScoreTimer = 60000;
    // The match ended with end sounds and records (once per match).
    int m_endOfMatchRecords = 0;

    bool m_introActive = false;
    bool m_paused = false;
    // The HUD's layout is built again at the next update (the display changed).
    bool m_reloadHudData = false;
    int m_introDuration = 0;
    int m_introElapsed = 0;
    int m_briefingSoundId = -1;
    int m_briefingBackground = -1;
    int m_hudDisplayMode = 0;
    int m_touchResetFrames = 0;
    int m_endOfMatchTimer = 0;
    int m_armoryIdleTimer = -1;
    // The armory's closing: ms since its close was asked for, -1 when stopped (the armory's
    // movie stops it as it hides); a close while it runs is ignored.
    int m_armoryTimer = -1;
    int m_lobbySecondsShown = -1;
    int m_pendingErrorCode = 0;
    bool m_errorBoxShown = false;
    bool m_briefingMusicStarted = false;
    bool m_reloadingCheckpoint = false;
    boost::intrusive_ptr<lumora::video::ITexture> m_briefingTexture;
    // This device is a client of a match: the host owns the spawn points.
    bool m_isMatchClient = false;
    WorldSettings m_settings;

protected:
    virtual std::unique_ptr<GameplayHud> CreateHud();

private:
    void ReadCampaign();
    void ReadKillChains();
    void FailLoad(std::string const& reason);
    // A new world, its camera-dependent hook installed.
    void MakeWorld();
    // The world's load, repeated: true when it completed (the stage is then done).
    bool RunWorldLoad();
    void UpdateScreenEffects(int step);
    // Match parts of the load and of the frame.
    void CreateWorldSynchronizer();
    // The local player as the match shows him to all: his name (online the account's, else the
    // settings' multiplayer name, the default text when it has none), rank, veteran level and
    // kill signature.
    void MakeLocalPlayerInfo();
    // The match statistics' news reach the HUD, the sound manager, the synchronizer and the
    // online upload (GameplayMatchStatistics.cpp).
    void ConnectMatchStatistics();
    // Each match has statistics of its own: a next match gets new ones (made with the level's
    // match, then whenever the synchronizer's match changes).
    void MakeMatchStatistics();
    int m_statisticsMatchId = -1;
    void UpdateArmoryScreen(int dt);
    void UpdateArmoryTimer(int dt);
    void UpdateMatchLobbyTimer();
    // False when an error ended the match for this device (the error box then shows).
    bool CheckForErrorsMP(int dt);
    void ShowMatchError(int code);
    void PlayMultiplayerEndGameSound(bool won);
    // The bomb modes' end: the explosion or the defuse, heard and seen on every device.
    void EndBombMatchMP(bool won);
    void PushMultiplayerStatsScreen();
    void DestroyWorldSynchronizer();
    // Every sound stops with a half-second fade.
    static void FadeOutSounds();

    std::unique_ptr<WorldScene> m_scene;
    std::vector<Chapter> m_chapters;
    std::vector<KillChain> m_killChains;
    std::unique_ptr<GameplayHud> m_hud;
    int m_loadStep = 0;
    std::unique_ptr<WorldDescriptor> m_worldDescriptor;
    std::unique_ptr<World> m_world;
    std::unique_ptr<ObjectiveEngine> m_objectiveEngine;
    std::unique_ptr<ScreenEffects> m_screenEffects;
    Comms* m_matchLink = nullptr;
    MatchSettingsExchange m_matchSettings;
    std::unique_ptr<WorldMatchWorld> m_matchWorld;
    std::unique_ptr<WorldSynchronizer> m_worldSynchronizer;
    std::unique_ptr<MatchStatistics> m_matchStatistics;
    // The world's view of the match (given to the world while the synchronizer lives).
    std::unique_ptr<GameplayMatchRole> m_matchRole;
    std::shared_ptr<MatchKillStreaks> m_matchKillStreaks;
    std::shared_ptr<MatchGameplayEvents> m_matchEvents;
    bool m_hasFocus = false;
    bool m_loadFailed = false;
    std::string m_loadError;
    int m_failedWorldStage = 0;
    bool m_needsToReloadWorld = false;
    // The camera's pitch and yaw at the last effect step.
    float m_viewAngles[2] = {};
    bool m_hasViewAngles = false;
    MissionStats m_missionStats;
};
