#pragma once
// Preloading (state type 5): loads the main Flash movie on its first update after each focus
// gain, with the menus' drawing off meanwhile, then reports itself finished. Draws nothing and
// asks for a white clear colour.
#include "App/GameState.h"

class PreloadingState : public GameState {
public:
    using GameState::GameState;

    void FocusGain() override;
    void FocusLost() override;
    void Update(int dt) override;
    void Draw2D(int) override {}
    bool GetClearColor(lumora::video::SColor& colour) override;
    bool ShouldRender() override { return false; }
    bool IsFinished() const { return m_finished; }

private:
    bool m_finished = false;
};
