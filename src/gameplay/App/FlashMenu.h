#pragma once
// The front-end menus (state type 3). Its record names the main menu's and the multiplayer
// menu's movies. The state is finished once its menu has popped (HavePopped, which the menus
// set) or, before that, when the match settings move the menus on.
#include "App/GameState.h"

namespace Structs {
struct FlashMenu;
}

class FlashMenu : public GameState {
public:
    FlashMenu(StateAutomat& machine, Structs::FlashMenu const& record);

    bool HavePopped() const { return m_popped; }
    void SetPopped(bool popped) { m_popped = popped; }
    int GetMainMenuMovieId() const;
    int GetMultiplayerMovieId() const;

private:
    bool m_popped = false;
};
