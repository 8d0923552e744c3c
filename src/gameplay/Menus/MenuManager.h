#pragma once
// The one object through which the game loads its Flash movies (by resource id), keeps them
// alive, updates and draws them, and addresses their menus. Every clip whose instance name
// contains "menu_" becomes a MenuBase screen on its movie's stack. The manager is also the
// player's host: textures, fonts, files and log lines of the movies come through it.
//
// Menu-id arguments: a resource id names that movie, -1 the current movie, -2 every movie in
// ascending id order. Only live movies (active, or deactivated with fade time left) are
// updated and answer the operations that select movies; dormant ones are still drawn.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Menus/MenuEnvironment.h"

#include "vecta/core/HostInterface.h"
#include "vecta/display/CharacterHandle.h"
#include "vecta/front/RuzoDA.h"
#include "vecta/script/object/ASValue.h"

class MenuBase;

class MenuManager : public vecta::HostInterface {
public:
    static constexpr int kCurrentMovie = -1;
    static constexpr int kAllMovies = -2;
    static constexpr int kFadeTime = 2000;
    // Input behaviour of the menu players: focus follows press and drag, clicks wait for the
    // pressed clip's animation.
    static constexpr int kMenuInputBehavior = 104;

    struct TVCharacter {
        vecta::CharacterHandle m_handle;
        float m_x = 0;
        float m_y = 0;
        vecta::ASValue m_xscale;
        vecta::ASValue m_yscale;
        int m_depth = 0;
    };

    struct MenuInfo {
        std::vector<MenuBase*> m_menus;
        std::unique_ptr<vecta::RuzoDA> m_zirazuZI;
        vecta::ZirazuZI::Cursor m_cursor;
        int m_stackTime = 0;
        bool m_active = true;
        bool m_touchEnabled = true;
        bool m_keepAspect = false;
        int m_fadeTime = 0;
        std::vector<std::pair<vecta::CharacterHandle, bool>> m_savedVisibility;
        std::vector<vecta::CharacterHandle> m_hiddenBeforeTV;
        std::vector<TVCharacter> m_tvCharacters;
        std::vector<vecta::CharacterHandle> m_mainScreenShown;
        std::vector<vecta::CharacterHandle> m_mainScreenHidden;
        int m_viewportWidth = 0;
        int m_viewportHeight = 0;
        int m_boundsY = 0;
        int m_boundsWidth = 0;
        int m_boundsHeight = 0;
        std::vector<vecta::CharacterHandle> m_stretchElements;
        std::vector<vecta::CharacterHandle> m_anchoredElements;
        vecta::CharacterHandle m_tvBorder;

        bool IsLive() const { return m_active || m_fadeTime > 0; }
    };

    static MenuManager* s_instance;

    // The environment is not owned; it must outlive the manager. Null gives the inert one.
    explicit MenuManager(MenuEnvironment* environment = nullptr);
    ~MenuManager() override;
    MenuManager(MenuManager const&) = delete;
    MenuManager& operator=(MenuManager const&) = delete;

    MenuEnvironment& GetEnvironment() const { return *m_environment; }

    int LoadSWF(int id, bool unloadOthers, bool textBuffering, bool keepAspect);
    void UnloadSWF();
    void RegisterMenu(MenuBase* menu, int id);
    MenuInfo* GetMenuInfo(int id);
    vecta::RuzoDA* GetRoot(int id);
    // The movie's bitmaps and glyph caches become textures now rather than at their first draw.
    void ForceTexturesToVRAM(int id);
    int GetCurrentId() const { return m_currentId; }
    void SetTopMenu(int id);
    void SetMenuActive(bool active, int id);
    void SetActiveMenu(int id);
    void Update(int dt);
    void HideAll();
    bool HasVisibleMenu(int id);
    MenuBase* GetMenuByName(char const* name, int id);
    int GetRootMenuIdByChildName(char const* name);
    void SetTouchEventEnable(bool enable, int id);
    void EnableTextBuffering(bool enable);
    void ProcessLocalization();

    // Stacks.
    void PushMenu(MenuBase* menu, int id);
    // The screen of that name, looked for in every movie, pushed on every movie's stack.
    void PushMenuByName(char const* name);
    void PopMenu(int id);
    void PopAllMenu(int id);
    // Every screen off the stacks without hide animations, out of view at once: for a pop that no
    // menu update follows before the next draw.
    void PopAllMenuAtOnce(int id);
    MenuBase* GetMenuStackTop(int id);
    bool IsMenuInStack(MenuBase* menu, int id);

    // Text and variables.
    void SetText(char const* path, char const* text, vecta::CharacterHandle const& parent, bool flag, int id);
    static vecta::String FormatUnicodeText(char const* text);
    void SetGlobalVariable(char const* name, vecta::ASValue const& value, int id);
    vecta::ASValue GetGlobalVariable(char const* name, int id);
    void PlayAnim(char const* path, char const* label, int id);
    static void FlushTextCallback(vecta::RenderState& state, void* data);

    // Host. Only the player's errors are logged.
    vnf::IOStream* getFile(char const* path, char const* mode) override;
    vecta::smart_ptr<vecta::HostTexture> getTexture(char const* name, vecta::Size& size) override;
    bool getFont(vecta::FontDescriptor const& font, vecta::FontInfos& infos) override;
    void logMessage(bool isError, char const* text) override;

    // Drawing and fitting.
    void Draw(int x, int y, int w, int h, bool tvOut);
    void RestoreViewports();

    // Dual screen and TV out.
    void OnEnterDualScreen() { m_dualScreen = true; }
    void OnExitDualScreen() { m_dualScreen = false; }
    void SetDualScreenVisibilityForLoadedMenus();
    void SetVisibilityMainScreen();
    void SetVisibilityTV();
    void RestoreTVElements();
    void SetTVMarginPercent(int percent) { m_tvMarginPercent = percent; }

    int GetDesignWidth() const { return m_designWidth; }
    int GetDesignHeight() const { return m_designHeight; }

    // What the last LoadSWF computed for the side buttons (movie units).
    static std::vector<int> const& GetExpectedPositions();
    static int GetButtonDisplacement();

private:
    // The movies an id selects: one (resolving -1) or all of them.
    std::vector<std::pair<int, MenuInfo*>> Select(int id, bool liveOnly);
    void CollectSpecialClips(MenuInfo& info);
    // A clip's "DualScreen" number: where it shows with an external display.
    enum DualScreenPlacement : int {
        kTvOnly = 0,        // on the TV, hidden on the tablet
        kTvToo = 1,         // on the TV, the tablet unchanged
        kTabletShown = 2,   // forced visible on the tablet
        kTabletHidden = 3,  // hidden on the tablet only
    };
    void SetDualScreenVisibilityLists(MenuInfo& info, vecta::CharacterHandle const& clip, int depth);
    void SetVisibilityToFalse(MenuInfo& info, vecta::CharacterHandle const& clip, int depth);

    MenuEnvironment* m_environment;
    std::map<int, std::unique_ptr<MenuInfo>> m_menuInfos;
    int m_currentId = -1;
    int m_designWidth;
    int m_designHeight;
    bool m_tvLayoutApplied = false;
    bool m_dualScreenListsBuilt = false;
    bool m_dualScreen = false;
    int m_tvMarginPercent = 2;
};
