#pragma once
// The wait for a match connection (state type 6): finished when the match settings say so
// (the in-game state's match link); it has no behaviour of its own until the match networking
// gives it one.
#include "App/GameState.h"

class WaitConnection : public GameState {
public:
    using GameState::GameState;
};
