#pragma once
// What the application and its states ask of the in-game state (state type 2): its quit result,
// the world it is to load, the staged level load, and the level's HUD, world and match link as
// far as the loading state reaches them. The game's in-game state derives from this class and
// installs its factory; until one is installed the application builds this stand-in, which
// loads a level without a world at once.
//
// Quit results: -1 none, 0 back to the menus, 1 another world without carrying progress, 2 the
// next section carrying progress, 3 restart, 4 the end of the campaign.
#include "App/GameState.h"
#include "Data/SettingsListener.h"

class Comms;

class GameplayState : public GameState {
public:
    GameplayState(StateAutomat& machine, Structs::GameState const& record);
    ~GameplayState() override;

    // The in-game state, while one exists.
    static GameplayState* s_instance;

    using Factory = GameplayState* (*)(StateAutomat& machine, Structs::GameState const& record);
    // Installs the factory the application builds its in-game state with; null restores the
    // stand-in. Answers the previous one.
    static Factory SetFactory(Factory factory);
    static GameplayState* Create(StateAutomat& machine, Structs::GameState const& record);

    // A new stay in the state starts without a quit result or a debriefing.
    void FocusGain() override;

    // The chapter and section of a world; false (both -1) for a world of no chapter.
    virtual bool GetIndexesForWorld(int world, int& chapter, int& section) const;
    // The briefing of a chapter, -1 for none.
    virtual int GetBriefingId(int chapter) const;
    // The world of a chapter's section is the next to load (the menus' mission choice).
    virtual void SetWorldToLoadWithChapterSection(int, int, bool) {}
    virtual void StartLoadWorld() {}
    // One stage of the level load; true once the level is loaded.
    virtual bool LoadWorld() { return true; }
    // The last load ended because a file of the level is missing or damaged.
    virtual bool LoadFailed() const { return false; }
    virtual void UnloadWorld() {}
    // The HUD offers the start of the loaded level (the player then moves the machine on).
    virtual void AllowStartNextLevel() {}
    virtual void HideLoading() {}
    // The statistics screen's command: on to the next mission, or out of the campaign.
    virtual void LeaveStatsScreen() {}
    // The new world's ambient music.
    virtual void StartAmbientMusic() {}
    // The match link's answer whether the match settings have moved the menus on; false
    // without a match.
    virtual bool UpdateMultiplayerMatchSettings() { return false; }
    // Whether a match link (the world synchroniser) exists: the settings then report no god
    // mode.
    virtual bool HasWorldSynchronizer() const { return false; }
    // The match link the application opened or ended (null); the stand-in plays no match.
    virtual void SetMatchLink(Comms*) {}
    // The application is sent to the background: whether the level in play is to come back
    // paused under its in-game menu (the stand-in plays no level).
    virtual bool TakesBackgroundPause() const { return false; }
    // Whether a level is paused outside a match (the stand-in plays no level).
    virtual bool IsPausedOutsideMatch() const { return false; }
    // Whether a level is loaded, and whether it is paused under its in-game menu (the stand-in
    // has none): the menus draw over play only while paused or when the HUD is to show.
    virtual bool HasWorld() const { return false; }
    virtual bool IsPaused() const { return false; }
    // The online lobby threw the named player out of the running match.
    virtual void KickOutPlayerMP(char const* name) { (void)name; }
    // Whether the level loaded or played is a match level: its sounds load as they are stored.
    virtual bool IsMultiplayerLevel() const { return false; }
    // Whether the HUD has its loading screen: loading frames run (and draw it, with the
    // briefing background and the menus) only then. The stand-in has no HUD and an empty one.
    virtual bool HasLoadingScreen() const { return true; }
    // The level's briefing under the loading screen: its background image, its voice and its
    // music (the stand-in has none); whether the loading screen shows.
    virtual void DrawBriefingBackground(bool external) { (void)external; }
    virtual bool IsLoadingScreenVisible() const { return false; }
    virtual void StartBriefingSound() {}
    virtual void StartBriefingMusic() {}
    // Whether a checkpoint reload is under way: it runs within one update, so the long load's
    // refreshes draw its screen.
    virtual bool IsReloadingCheckpoint() const { return false; }

    int m_quitResult = -1;
    int m_worldToLoad = -1;
    int m_debriefingId = -1;
    bool m_reloadCheckpointRequested = false;
    bool m_loadFromCheckpoint = false;

private:
    // Tells the settings whether a match runs (no god mode in one) and the sound manager whether
    // the level is a match's, while this is the in-game state.
    struct MatchQuestion : SettingsListener {
        explicit MatchQuestion(GameplayState const& state) : m_state(state) {}
        std::optional<bool> IsMatchRunning() const override;
        std::optional<bool> IsMatchLevel() const override;
        GameplayState const& m_state;
    };
    MatchQuestion m_matchQuestion{*this};
};
