#pragma once
// Briefing (state type 7) and debriefing (type 8): each class's m_next is set at the first
// focus gain and never cleared, so the state's finished condition holds from its first test
// on, at every later entry too. Both clear to black and forget the touches when left.
#include "App/GameState.h"

#include "App/Application.h"

template <class Kind>
class PassingState : public GameState {
public:
    using GameState::GameState;

    // One flag for each kind of state.
    static inline bool m_next = false;

    void FocusGain() override { m_next = true; }
    void FocusLost() override
    {
        if (Application::s_instance)
            Application::s_instance->ResetTouchScreen();
    }
    bool GetClearColor(lumora::video::SColor& colour) override
    {
        colour = lumora::video::SColor(0x00000000);
        return true;
    }
};

class BriefingState : public PassingState<BriefingState> {
public:
    using PassingState::PassingState;
};

class DebriefingState : public PassingState<DebriefingState> {
public:
    using PassingState::PassingState;
};
