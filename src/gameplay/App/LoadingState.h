#pragma once
// Loading (state type 4): runs the in-game state's staged level load, one stage a frame (the
// first at focus gain). Loaded, it is ready at once when the level carries on from the last
// section or has no chapter; otherwise the HUD offers the level's start and the machine leaves
// the state when the player takes it. Leaving after a quit to the menus or the campaign's end
// unloads the world.
#include "App/GameState.h"

class LoadingState : public GameState {
public:
    using GameState::GameState;

    void FocusGain() override;
    void FocusLost() override;
    void Update(int dt) override;
    void OnFinished();
    // The player takes the level's start the HUD offered: ready from the next test on, once the
    // level is loaded (before that it does nothing).
    void StartLevel();

    bool IsLoaded() const { return m_loaded; }
    bool IsReady() const { return m_ready; }

private:
    bool m_loaded = false;
    bool m_ready = false;
};
