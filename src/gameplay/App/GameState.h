#pragma once
// The base of the application's states: the hooks through which the application forwards focus
// changes, each frame's update and its drawing to the current state. A plain GameState (state
// type 1) does nothing and always lets its machine move on.
#include "StateMachine/StateAutomat.h"

#include "lumora/video/image/SColor.h"

namespace Structs {
struct GameState;
}

class GameState : public StateAutomat::State {
public:
    GameState(StateAutomat& machine, Structs::GameState const& record);

    virtual void FocusGain() {}
    virtual void FocusLost() {}
    virtual void Update(int) {}
    virtual void PrepareRender() {}
    virtual void Draw3D(int) {}
    virtual void Draw2D(int) {}
    // False: the state asks for no clear colour.
    virtual bool GetClearColor(lumora::video::SColor&) { return false; }
    virtual bool ShouldRender() { return true; }

    int GetType() const { return m_record->type; }

private:
    StateAutomat& m_machine;
};
