#pragma once
// The front end's menus: one of two movies (main menu or multiplayer menus) loaded at a time,
// the first screen chosen by how the player arrives (first start, back from a campaign, back
// from a match), movie switches asked by the screens done at the next update, the texts
// re-localised after a language change, and the Wi-Fi watched in the multiplayer menus. The
// front-end game state drives it.
class MenuBase;

class FrontEndMenus {
public:
    enum Movie { kMainMovie = 0, kMultiplayerMovie = 1 };
    static constexpr int kWifiCheckInterval = 5000;

    static FrontEndMenus* s_instance;

    FrontEndMenus(int mainMovieId, int multiplayerMovieId);
    ~FrontEndMenus();
    FrontEndMenus(FrontEndMenus const&) = delete;
    FrontEndMenus& operator=(FrontEndMenus const&) = delete;

    void FocusGain();
    void FocusLost();
    void Update(int ms);
    bool HasFocus() const { return m_hasFocus; }
    // No loaded movie shows a menu any more.
    bool HavePopped() const;
    void GoToMPMenu() { m_wantedMovie = kMultiplayerMovie; }
    void GoToMainMenu() { m_wantedMovie = kMainMovie; }
    // The player asked to buy funds online: the online login over the multiplayer start
    // screen, reached through a switch to the multiplayer menus when they are not shown.
    void GoToOnlineStore();
    void SwitchMenu();
    void OnLanguageChanged();
    void Set3DEnabled(bool on) { m_3DEnabled = on; }
    bool Is3DEnabled() const { return m_3DEnabled; }
    // The menu-background post effect with the 3-D scene (the movie's choice).
    void SetPostEffectEnabled(bool on) { m_postEffectEnabled = on; }
    bool IsPostEffectEnabled() const { return m_postEffectEnabled; }
    int GetShownMovie() const { return m_shownMovie; }

    // Replaces the first occurrence of each two-character token in the texts of the screen's
    // fields that carry an "ID"; whether anything was replaced.
    static bool FindAndReplaceText(MenuBase* menu, char const* const* tokens, char const* const* replacements,
                                   int count);

private:
    // Hides the bottom screen, then hides the named screen and puts it on the stack without
    // a transition, as if the player had come through it.
    void StackUnder(char const* name);
    void LoadMultiplayerSettings();
    // Under the online login, the multiplayer start screen as if the player had come through it.
    void LeadToOnlineLogin();
    void PushByName(char const* name);
    // The screens the movies leave to the game (keyboard, and music player in the main
    // menu), then one update so they start from their first frame.
    void AddScreens(bool withMusicPlayer);

    int m_mainMovieId;
    int m_multiplayerMovieId;
    bool m_firstFocus = true;
    bool m_gyroReferenceTaken = false;
    int m_shownMovie = kMainMovie;
    int m_wantedMovie = kMainMovie;
    bool m_hasFocus = false;
    bool m_3DEnabled = false;
    bool m_postEffectEnabled = false;
    int m_wifiCheckTimer = 0;
};
