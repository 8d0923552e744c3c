#pragma once
// A level's interactive music: the ambient track, whose state (ambient, low action, high action)
// follows the fighting around the player in a campaign, and one-shot pieces that pause it while
// they play. The state numbers and the level's music ids live in the world (WorldMusicState: they
// go into the checkpoint); the voices are the emitters'.
#include "Level/MusicEmitters.h"

#include <functional>

class World;

// The music's part of the world: the level's music ids and state numbers (the checkpoint keeps
// them).
struct WorldMusicState {
    // The ambient track playing and the level's own (ChangeMusic and RestoreDefaultMusic).
    int track = -1, defaultTrack = -1;
    // The state the ambient track is in (WorldMusic's kAmbient .. kHighAction) and the one asked
    // for, which the next update takes; -1 before the first start.
    int state = -1, requestedState = -1;
    // Frozen: the fighting moves nothing; locked: a script or the match holds the state.
    bool frozen = false, stateLocked = false;
};

class WorldMusic {
public:
    static constexpr char const* s_musicStateStr[] = {"ambient", "low_action", "high_action", "high_action2"};
    enum { kAmbient = 0, kLowAction = 1, kHighAction = 2 };
    // More fighting characters than this raise the music to high action.
    static constexpr int kHighActionFighters = 2;

    WorldMusic(World& world, MusicEmitters& emitters);

    void StartAmbientMusic();
    void StopAmbientMusic();
    void PauseAmbientMusic();
    void PlayNoneLoopingMusic(int soundId);
    void StopNoneLoopingMusic();
    void ChangeMusic(int soundId);
    void RestoreDefaultMusic();
    // Each frame.
    void UpdateAmbientMusic();

    bool IsOneShotPlaying() const { return m_oneShotMusicPlaying; }
    // A match (its synchronizer present): the state changes only when asked.
    bool m_inMatch = false;
    // The gameplay state's pause.
    bool m_paused = false;
    // Living characters in the fighting awareness state; by default counted over the level's
    // characters.
    std::function<int()> m_countFighters;

private:
    int CountFighters() const;
    static char const* StateName(int state);

    World& m_world;
    MusicEmitters& m_emitters;
    bool m_oneShotMusicPlaying = false;
};
