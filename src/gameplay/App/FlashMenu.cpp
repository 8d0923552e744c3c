#include "App/FlashMenu.h"

#include "App/Structs.h"

FlashMenu::FlashMenu(StateAutomat& machine, Structs::FlashMenu const& record) : GameState(machine, record) {}

int FlashMenu::GetMainMenuMovieId() const
{
    return static_cast<Structs::FlashMenu const*>(m_record)->mainMenuMovieId;
}

int FlashMenu::GetMultiplayerMovieId() const
{
    return static_cast<Structs::FlashMenu const*>(m_record)->multiplayerMovieId;
}
