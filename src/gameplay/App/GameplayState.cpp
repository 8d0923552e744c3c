#include "App/GameplayState.h"

GameplayState* GameplayState::s_instance = nullptr;

namespace {

GameplayState* CreateStandIn(StateAutomat& machine, Structs::GameState const& record)
{
    return new GameplayState(machine, record);
}

GameplayState::Factory gFactory = &CreateStandIn;

} // namespace

GameplayState::GameplayState(StateAutomat& machine, Structs::GameState const& record) : GameState(machine, record)
{
    s_instance = this;
}

GameplayState::~GameplayState()
{
    // A newer state may have taken the pointer already, so only its present holder clears it.
    if (s_instance == this)
        s_instance = nullptr;
}

std::optional<bool> GameplayState::MatchQuestion::IsMatchRunning() const
{
    if (s_instance != &m_state)
        return std::nullopt;
    return m_state.HasWorldSynchronizer();
}

std::optional<bool> GameplayState::MatchQuestion::IsMatchLevel() const
{
    if (s_instance != &m_state)
        return std::nullopt;
    return m_state.IsMultiplayerLevel();
}

GameplayState::Factory GameplayState::SetFactory(Factory factory)
{
    Factory const old = gFactory;
    // The pointer is never null after this, so Create calls it without a test.
    gFactory = factory ? factory : &CreateStandIn;
    return old;
}

GameplayState* GameplayState::Create(StateAutomat& machine, Structs::GameState const& record)
{
    return gFactory(machine, record);
}

void GameplayState::FocusGain()
{
    m_quitResult = -1;
    m_debriefingId = -1;
}

bool GameplayState::GetIndexesForWorld(int, int& chapter, int& section) const
{
    chapter = -1;
    section = -1;
    return false;
}

int GameplayState::GetBriefingId(int) const
{
    return -1;
}
