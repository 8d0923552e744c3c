#pragma once
// A machine and an in-game state record for tests that build the game's in-game state on its
// own, outside the application's machine.
#include "StateMachine/StateAutomat.h"
#include "App/Structs.h"

namespace gametest {

class GameplayStateHost : public StateAutomat::Interface {
public:
    static constexpr int kGameplayStateType = 2;
    GameplayStateHost() : machine(*this, nullptr) { record.type = kGameplayStateType; }

    StateAutomat machine;
    Structs::GameState record;
};

inline GameplayStateHost& StateHost()
{
    static GameplayStateHost host;
    return host;
}

inline StateAutomat& Machine()
{
    return StateHost().machine;
}

inline Structs::GameState const& Record()
{
    return StateHost().record;
}

} // namespace gametest
