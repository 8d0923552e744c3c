#pragma once
// One menu screen: a clip of a loaded movie whose instance name contains "menu_", registered
// as a state of the movie's menu stack. The stack's notifications become the screen's own
// operations: it plays its show and hide animations, filters pointer events, does its
// per-frame duties, localises its texts, and is where the movie's fscommands arrive.
// Derived screens (keyboard, music player, HUD overlays) override the virtual operations and
// call these where they keep the common behaviour.
#include "Menus/SavedTextBuffer.h"

#include "vecta/front/RuzoDA.h"

class MultiplayerMatchSettings;

class MenuBase : public vecta::RuzoDA::State {
public:
    static bool s_isIpadRes;
    static char const* const ShowIphone;
    static char const* const ShowIpad;
    static char const* const HideIphone;
    static char const* const HideIpad;
    static bool s_needOnlineDisconnect;
    static bool s_needClearRoomData;
    static int s_timer;
    static int s_counter;
    static int s_subMenuState;

    static char const* ShowLabel() { return s_isIpadRes ? ShowIpad : ShowIphone; }
    static char const* HideLabel() { return s_isIpadRes ? HideIpad : HideIphone; }
    // The hide label on the clip that left the top (when valid), the show label on the
    // player's top screen now (when there is one).
    static void PlayTransition(vecta::RuzoDA& player, vecta::CharacterHandle const& left);
    // Pops the player's top screen and plays the transition; false on an empty stack.
    static bool PopWithTransition(vecta::RuzoDA& player);

    explicit MenuBase(char const* name);
    ~MenuBase() override;

    // The stack's notifications.
    void onCreate() override { Create(); }
    void onShow() override { Show(); }
    void onHide() override { Hide(); }
    void onGotFocus() override { GotFocus(); }
    void onLostFocus() override { LostFocus(); }
    void onUpdate(int ms) override { Update(ms); }
    void onUpdate() override { Update(); }
    void onEvent(vecta::ZirazuZI::Event& event) override { OnEvent(event); }
    void onFSCommand(char const* command, char const* argument) override { OnFSCommand(command, argument); }
    bool canHandleEvent(vecta::ZirazuZI::Event& event) override { return CanHandleEvent(event); }

    virtual void Update();
    virtual void Update(int) { Update(); }
    virtual void Create() {}
    virtual void Show();
    virtual void Hide();
    virtual void GotFocus();
    virtual void LostFocus() {}
    virtual void Pause();
    virtual void Unpause();
    virtual void OnFSCommand(char const* command, char const* argument);
    virtual bool CanHandleEvent(vecta::ZirazuZI::Event& event);
    virtual void OnEvent(vecta::ZirazuZI::Event& event);
    virtual void ProcessLocalization();
    virtual void InitDynamicText(SavedTextBuffer& buffer, bool save);
    virtual void PreloadGlyphs();
    virtual void UnsetTexts();
    // Commands beginning with "MP"; the screens of the match and lobby menus serve them.
    virtual void OnMultiplayerFSCommand(char const* command, char const* argument);
    // End every online activity; reset the room state. Each clears its own request.
    virtual void DisconnectOnline();
    virtual void ClearRoomData();

    // Fills one slot of a room list under parent: its name, whether it shows a room, and the
    // room's details when its settings name a multiplayer map.
    void ShowRoom(char const* prefix, vecta::CharacterHandle const& parent, int index, char const* name,
                  MultiplayerMatchSettings const* settings, int players, bool valid, bool bluetoothHost);
    // Fills one page of the local host list (ten slots, the test server first when shown).
    void UpdateServerList(char const* listPath, int page, char const* prefix);
    // Keeps the local host list's "isMoreRoomsAvailable" up to date for the link's host count.
    void UpdateNavigationVariable(int deviceCount);
    // The same flag for the online lobby list.
    void UpdateLobbyNavigationVariable();

    // The multiplayer career panels ("playerStats" of "menu_multiplayerlocal" and of
    // "menu_IGM"), filled whatever screen is on top.
    void RefreshPlayerStats(int xp, int kills, int deaths, int matches);
    void RefreshIGMPlayerStats(int xp, int matchXp, int kills, int deaths);

    // Pushes the multiplayer error box (the notice box for the notice codes) and fills it.
    static void ShowErrorBox(int code);

    // Fills this error or notice box for a multiplayer code and raises its clean-up request.
    void DisplayError(int code);

    void SetVisible(bool visible);
    bool IsVisible() const;
    void SetIntVarInCurrMenu(char const* member, int value);
    void SetStrVarInCurrMenu(char const* path, char const* text);

    // Glyph texts: the resource shown as the field's HTML text (through a printf format with one
    // "%s" when given), by id, by base name and the current language, or by the current level.
    void CacheGlyphs(vecta::CharacterHandle field, int resourceId, char const* format);
    void CacheGlyphs(vecta::CharacterHandle field, char const* base, char const* format);
    void CacheLevelSpecificGlyphs(vecta::CharacterHandle field, char const* name, char const* format);

    bool IsRegistered() const { return m_registered; }
    void SetRegistered(bool registered) { m_registered = registered; }
    int GetPageIndex() const { return m_pageIndex; }
    void SetPageIndex(int index) { m_pageIndex = index; }

protected:
    bool m_registered = false;
    bool m_paused = false;
    int m_pageIndex = 0;
};
