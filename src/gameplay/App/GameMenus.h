#pragma once
// The menus as the application's states see them: the menu manager over the running game,
// made once at start-up. Loading a movie succeeds when its file loaded.
#include "App/AppMenuEnvironment.h"
#include "App/IMenuManager.h"
#include "Menus/MenuManager.h"

class GameMenus final : public IMenuManager {
public:
    GameMenus();
    ~GameMenus();
    GameMenus(GameMenus const&) = delete;
    GameMenus& operator=(GameMenus const&) = delete;

    bool LoadSWF(int id, bool unloadOthers, bool textBuffering, bool keepAspect) override;
    // The current menu root's bitmaps and glyph caches become textures now, not at their first draw.
    void ForceTexturesToVRAM() override;
    void Update(int dt) override { m_manager.Update(dt); }

private:
    AppMenuEnvironment m_environment;
    MenuManager m_manager;
};
