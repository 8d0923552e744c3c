// The level's loading screens in the in-game movie: the loading (briefing) screen with the
// mission's texts or the match's mode and limits, the checkpoint screen of a next section, the
// mission-start intro, and the HUD movie's screens switched by display mode.
#include "Hud/Hud.h"

#include "Hud/Controls/HUDEngine.h"
#include "Hud/Input/TouchScreenBase.h"

#include "Data/GameSettings.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Data/StringMgr.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"

#include "vecta/Library.h"

#include <string>

namespace {

constexpr char const* kScreenLoading = "menu_LOADING";
constexpr char const* kScreenCheckpoint = "menu_checkpoint";
constexpr char const* kScreenIntro = "menu_MissionStart";
constexpr char const* kScreenAlwaysVisible = "menu_always_visible";
// "Loading", the label of the loading screen's button, and "Next" once the level waits.
constexpr int kTextLoadingButton = 327684;
constexpr int kTextNextButton = 327816;
// "None" for a score limit that does not apply; "On" and "Off" for the switches.
constexpr int kTextNoLimit = 327974;
constexpr int kTextSwitchOn = 327988;
constexpr int kTextSwitchOff = 327989;

// An id of -1 stands for no text and gives an empty string, so a field whose text is missing is
// blanked instead of keeping what an earlier level wrote there.
char const* LoadingText(int id)
{
    return id == -1 ? "" : StringMgr::Text(id);
}

// The text field at the path under the clip, and its "_shadow" twin.
void SetLoadingLabel(MenuManager& menus, int movie, vecta::CharacterHandle const& under, std::string const& path,
                              char const* text)
{
    // Both fields get the same text in one go, so label and shadow cannot drift apart:
    // "briefing_title.lbl" also writes "briefing_title.lbl_shadow". Fields set without this helper
    // get no shadow text.
    menus.SetText(path.c_str(), text, under, false, movie);
    menus.SetText((path + "_shadow").c_str(), text, under, false, movie);
}

} // namespace

// Fills the screen's texts first and puts it on the menu stack last. The base class is told even
// when the movie or the screen is absent; in that case nothing else happens, and the in-game menu
// state is not set either.
void Hud::PushLoadingScreen(LoadingTexts const& texts, bool multiplayer)
{
    GameplayHud::PushLoadingScreen(texts, multiplayer);
    // A negative movie id means the in-game menu movie is not there, so it must not reach the
    // lookup. A missing manager, movie or screen ends in the same null test on the owner below.
    MenuBase* screen = m_menus && m_inGameMenuMovieId >= 0 ? m_menus->GetMenuByName(kScreenLoading, m_inGameMenuMovieId) : nullptr;
    vecta::RuzoDA* movie = screen ? screen->getOwner() : nullptr;
    if (!movie)
        return;
    MenuManager& menus = *m_menus;
    int const id = m_inGameMenuMovieId;
    vecta::CharacterHandle const clip = screen->getCharacter();
    if (!multiplayer) {
        // The mission's title goes to "lbl_sub", while a match writes its title to "lbl" of the
        // same clip. The objectives field is the one text here that is set without a shadow.
        SetLoadingLabel(menus, id, clip, "briefing_title.lbl_sub", LoadingText(texts.title));
        menus.SetText("lbltxt_objectives", LoadingText(texts.objectives), clip, false, id);
        SetLoadingLabel(menus, id, clip, "lbltxt_situation", LoadingText(texts.situation));
        SetLoadingLabel(menus, id, clip, "lbltxt_engagement", LoadingText(texts.engagement));
    } else if (GameSettings* settings = GameSettings::GetInstance()) {
        // Without game settings neither branch runs, and the screen is still labelled and pushed
        // below, just without the match's details.
        MultiplayerMatchSettings const& match = settings->GetMatchSettings();
        auto const mode = match.GetGameMode();
        SetLoadingLabel(menus, id, clip, "briefing_title.lbl", LoadingText(texts.title));
        vecta::CharacterHandle const modeTitle = movie->find("briefing_modetitle", clip);
        vecta::CharacterHandle const content = movie->find("mc_content", clip);
        // When "mc_content" is missing, its invalid handle is passed on as the details, so the one
        // isValid() test below covers both levels of the lookup.
        vecta::CharacterHandle const details = content.isValid() ? movie->find("mc_loadingContent", content) : content;
        if (modeTitle.isValid())
            SetLoadingLabel(menus, id, modeTitle, "lbltxt_gametype", MultiplayerMatchSettings::GetMultiplayerGameModeName(mode));
        if (details.isValid()) {
            SetLoadingLabel(menus, id, details, "lbl_descMode",
                              MultiplayerMatchSettings::GetMultiplayerGameModeDescription(mode));
            // The temporary string made by std::to_string lives until the end of the whole call,
            // so its c_str() stays valid for both the label and its shadow.
            SetLoadingLabel(menus, id, details, "lblnb_maxplayers.lbltxt", std::to_string(match.GetMaxPlayers()).c_str());
            SetLoadingLabel(menus, id, details, "lblnb_timelimit.lbltxt", std::to_string(match.GetTimeLimit()).c_str());
            // A limit counts only above 1 and outside modes 5 and 6. A limit of 30 in mode 2 shows
            // "30"; the same 30 in mode 5, or a limit of 1 in mode 2, shows the "None" text.
            bool const scored = match.GetScoreLimit() > 1 && mode != 5 && mode != 6;
            std::string const score = scored ? std::to_string(match.GetScoreLimit()) : LoadingText(kTextNoLimit);
            SetLoadingLabel(menus, id, details, "lblnb_scorelimit.lbltxt", score.c_str());
            SetLoadingLabel(menus, id, details, "lblnb_autolock", LoadingText(match.GetAutoLock() ? kTextSwitchOn : kTextSwitchOff));
            SetLoadingLabel(menus, id, details, "lblnb_killchains",
                              LoadingText(match.GetMilitarySupport() ? kTextSwitchOn : kTextSwitchOff));
        }
    }
    // The label is written on each push because AllowStartNextLevel() leaves "Next" on the same
    // button, which would otherwise still be there for the following load.
    SetLoadingLabel(menus, id, clip, "btn_loading.lbl", LoadingText(kTextLoadingButton));
    SetInInGameMenu(true);
    // The first load's movie already put it on top.
    if (m_menus->GetMenuStackTop(id) != screen)
        m_menus->PushMenu(screen, id);
}

// Asks the screen itself instead of keeping a flag, so a missing manager, movie or screen reads as
// not visible.
bool Hud::IsLoadingScreenVisible() const
{
    MenuBase const* screen =
        m_menus && m_inGameMenuMovieId >= 0 ? m_menus->GetMenuByName(kScreenLoading, m_inGameMenuMovieId) : nullptr;
    return screen && screen->IsVisible();
}

// Turns the loading screen into one that waits for the player: the button is relabelled and its
// animation played on the screen as it stands, with no push or pop. The touch reset at the end
// runs even if there is no loading screen.
void Hud::AllowStartNextLevel()
{
    GameplayHud::AllowStartNextLevel();
    MenuBase* screen = m_menus && m_inGameMenuMovieId >= 0 ? m_menus->GetMenuByName(kScreenLoading, m_inGameMenuMovieId) : nullptr;
    if (screen) {
        // The label changes before the animation starts, so the button does not come up with its
        // loading text.
        SetLoadingLabel(*m_menus, m_inGameMenuMovieId, screen->getCharacter(), "btn_loading.lbl", LoadingText(kTextNextButton));
        m_menus->PlayAnim(kScreenLoading, "ShowNextButton", m_inGameMenuMovieId);
    }
    // A finger already down while the level loaded does not press the button it brings.
    if (TouchScreenBase* tracker = m_engine ? m_engine->GetTracker() : nullptr)
        tracker->Reset();
}

// Unlike the loading screen, the checkpoint screen is looked up in all movies, so it does not
// depend on m_inGameMenuMovieId being set.
void Hud::PushLoadingSectionScreen()
{
    GameplayHud::PushLoadingSectionScreen();
    if (MenuBase* screen = m_menus ? m_menus->GetMenuByName(kScreenCheckpoint, MenuManager::kAllMovies) : nullptr)
        m_menus->PushMenu(screen, MenuManager::kAllMovies);
}

// Only moves the checkpoint clip to its "showNoFadeIn" label. It does not push the screen, which
// is the work of PushLoadingSectionScreen().
void Hud::ShowCheckpointNoFadeIn()
{
    if (MenuBase* screen = m_menus ? m_menus->GetMenuByName(kScreenCheckpoint, MenuManager::kAllMovies) : nullptr)
        screen->getCharacter().gotoAndPlay("showNoFadeIn");
}

// Changes visibility only and calls no PopMenu(), so it is no substitute for taking a screen off
// the menu stack. An unknown name does nothing.
void Hud::HideScreen(char const* name)
{
    if (MenuBase* screen = m_menus ? m_menus->GetMenuByName(name, MenuManager::kAllMovies) : nullptr)
        screen->SetVisible(false);
}

// Hides the direct children of the current movie's root, whether or not they are menus. The named
// child is left as it is, not made visible; if no child has that name, all of them are hidden.
void Hud::HideScreensBut(char const* name)
{
    vecta::RuzoDA* movie = m_menus ? m_menus->GetRoot(MenuManager::kCurrentMovie) : nullptr;
    if (!movie)
        return;
    vecta::array<vecta::CharacterHandle> children;
    movie->getRootHandle().getChildren(children);
    for (vecta::CharacterHandle& child : children)
        if (!(child.getName() == name))
            child.setVisible(false);
}

// Besides writing the texts, this settles whether the level has an intro screen. HasIntroScreen(),
// IsIntroScreenVisible() and ShowIntroScreen() all depend on that flag, so showing the intro has
// no effect while it is false.
void Hud::SetLocationInfos(LoadingTexts const& texts)
{
    GameplayHud::SetLocationInfos(texts);
    MenuBase* screen = IntroScreen();
    // Stored before the early return, so a level without the screen clears a true left by the one
    // before.
    m_hasIntroScreen = screen != nullptr;
    if (!screen)
        return;
    // The screen was searched for in all movies, so the id of the movie that holds it is needed to
    // address its text fields. m_menus cannot be null here, since IntroScreen() found a screen
    // through it.
    int const id = m_menus->GetRootMenuIdByChildName(kScreenIntro);
    vecta::CharacterHandle const clip = screen->getCharacter();
    m_menus->SetText("txtTitle.lbl", LoadingText(texts.locationTitle), clip, false, id);
    m_menus->SetText("txtPosition.lbl", LoadingText(texts.locationPosition), clip, false, id);
    m_menus->SetText("txtPerso.lbl", LoadingText(texts.locationCharacter), clip, false, id);
    m_menus->SetText("txtTime.lbl", LoadingText(texts.locationTime), clip, false, id);
}

MenuBase* Hud::IntroScreen() const
{
    return m_menus ? m_menus->GetMenuByName(kScreenIntro, MenuManager::kAllMovies) : nullptr;
}

bool Hud::HasIntroScreen() const
{
    // The flag alone is not enough: the screen is looked up again, so the answer turns false if
    // the movie that held it is gone.
    return m_hasIntroScreen && IntroScreen();
}

bool Hud::IsIntroScreenVisible() const
{
    MenuBase const* screen = m_hasIntroScreen ? IntroScreen() : nullptr;
    return screen && screen->IsVisible();
}

// Does nothing without an intro screen, and m_introScreenShowing then keeps its old value.
// Otherwise that member holds the last request made here.
void Hud::ShowIntroScreen(bool show)
{
    MenuBase* screen = m_hasIntroScreen ? IntroScreen() : nullptr;
    if (!screen)
        return;
    if (show)
        screen->Show();
    else
        screen->Hide();
    m_introScreenShowing = show;
}

// The two switches are independent: newHud goes to ShowHudScreen(), while the
// "menu_always_visible" screen follows its own argument whichever HUD is chosen.
void Hud::ShowHudScreens(bool newHud, bool alwaysVisible)
{
    ShowHudScreen(newHud);
    if (MenuBase* always = m_menus ? m_menus->GetMenuByName(kScreenAlwaysVisible, MenuManager::kAllMovies) : nullptr)
        always->SetVisible(alwaysVisible);
}
