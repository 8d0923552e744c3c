/*
 * Passes the record to the state base and keeps the machine.
 */
#include "App/GameState.h"

#include "App/Structs.h"

GameState::GameState(StateAutomat& machine, Structs::GameState const& record) : StateAutomat::State(record), m_machine(machine) {}
