#pragma once
// The front-end menus (state type 3). Its record names the main menu's and the multiplayer
// menu's movies. With a menu manager running, the state keeps one of the two movies loaded and
// routes the player to its first screen (the front end's menus do the work); the state is
// finished once no loaded movie shows a menu any more, or once the menus set HavePopped, or,
// before that, when the match settings move the menus on. Behind the menus it shows the
// animated 3-D scene once the movie asks for it.
#include "App/GameState.h"
#include "App/MenuBackground.h"

#include <memory>

namespace Structs {
struct FlashMenu;
}

class FrontEndMenus;

class FlashMenu : public GameState {
public:
    FlashMenu(StateAutomat& machine, Structs::FlashMenu const& record);
    ~FlashMenu() override;

    void FocusGain() override;
    void FocusLost() override;
    void Update(int ms) override;
    void Draw3D(int ms) override;
    // Black behind the menus.
    bool GetClearColor(lumora::video::SColor& colour) override;
    // Not between the movie asking for the 3-D scene and its load.
    bool ShouldRender() override;
    MenuBackground const& GetBackground() const { return m_background; }

    bool HavePopped() const;
    void SetPopped(bool popped) { m_popped = popped; }
    int GetMainMenuMovieId() const;
    int GetMultiplayerMovieId() const;
    FrontEndMenus* GetFrontEnd() const { return m_frontEnd.get(); }

private:
    bool m_popped = false;
    std::unique_ptr<FrontEndMenus> m_frontEnd;
    MenuBackground m_background;
};
