#pragma once
// What the application's states ask of the Flash menus: load the main movie, force its
// textures into video memory, and update the menus. Without a menu manager (none is made on
// this platform yet) the states go on without menus.
class IMenuManager {
public:
    static constexpr int kMainMovie = 11223;
    static IMenuManager* s_instance;

    virtual bool LoadSWF(int id, bool, bool, bool) = 0;
    // The current menu root's textures into video memory.
    virtual void ForceTexturesToVRAM() = 0;
    virtual void Update(int dt) = 0;

protected:
    ~IMenuManager() = default;
};
