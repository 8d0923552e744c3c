// The Hud's pause and in-game menu, the cutscene's bars, the release of every held control, the
// mission's failure screen and the air strike's recovery.
#include "Hud/Hud.h"

#include "App/Application.h"
#include "Characters/Character.h"
#include "Data/StringMgr.h"
#include "Hud/Controls/ClickableObject.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Controls/ProgressBarSWF.h"
#include "Hud/Layout/HudDisplayModes.h"
#include "Hud/Overlays/MenuDialog.h"
#include "Hud/Overlays/MenuDisplayName.h"
#include "Hud/Overlays/MenuHUD.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Sound/SoundManager.h"
#include "InGame/Gameplay.h"
#include "World/World.h"
#include "vecta/Library.h"

namespace {

// Pausing and resuming are built as a pair: Pause stops the sounds, hints, dialogs, name tags and
// progress bar and can open the in-game menu, and UnPause undoes this through the same overlays.
// UpdatePause, meant to be called regularly, picks up the application's pause requests and counts
// down to the pause sound. Cutscenes, the failure screen and the in-game menu share one menu
// stack, so the order of pushes and pops decides what remains on screen. The air strike pair
// switches its selector between recovering and ready.
constexpr char const* kBackground = "menu_Background";
constexpr char const* kCutsceneBars = "menu_csbars";
constexpr char const* kSkipButton = "btn_skip";
constexpr char const* kFailScreen = "menu_fail";

} // namespace

void Hud::SetGamePaused(bool paused)
{
    // The flag lives both here and in the gameplay, so changes should go through this method to
    // keep the two equal.
    m_gamePaused = paused;
    if (Gameplay* gameplay = m_world ? m_world->GetGameplay() : nullptr)
        gameplay->m_paused = paused;
}

void Hud::Pause(bool showMenu, bool pauseSounds)
{
    Character* c = m_character;
    if (m_multiplayer && c)
        c->Move({0.0f, 0.0f, 0.0f});
    PauseProgressBar(true);
    if (c)
        c->ReleaseTrigger();
    if (showMenu) {
        // The intro screen is no place for the menu.
        if (m_introScreenShowing)
            return;
        if (SoundManager* sounds = SoundManager::s_instance) {
            sounds->SetMasterPitch(1.0f);
            if (pauseSounds) {
                sounds->PauseAllSounds(SoundManager::PAUSE_DEFAULT);
                sounds->PauseAmbientSoundsUpdate(true);
            }
        }
        // Zero arms the countdown that UpdatePause advances; -1 means it is idle.
        if (pauseSounds)
            m_pauseSoundCountdown = 0;
    }
    SetGamePaused(true);
    SetCustomMode(false);
    if (MenuHUD* hints = GetHintOverlay())
        hints->Pause();
    // The progress screen is hidden just when its bar is showing, and UnPause makes the same test
    // before bringing it back.
    bool const barShown = m_progressBar && m_progressBar->IsVisible(ProgressBar::kBar);
    MenuBase* progress = m_menus ? m_menus->GetMenuByName(kProgressScreen, MenuManager::kAllMovies) : nullptr;
    if (barShown && progress)
        progress->SetVisible(false);
    if (MenuDialog* dialog = m_multiplayer ? nullptr : GetDialogOverlay())
        dialog->Pause();
    if (MenuDisplayName* names = GetNameTags())
        names->Pause();
    // Without showMenu the game is already paused at this point, but no menu opens and the sounds
    // have been left alone.
    if (!showMenu || !m_menus)
        return;
    SetInInGameMenu(true);
    // The in-game menu fills the glyph textures with its own texts.
    vecta::clearGlyphTextureCaches(nullptr);
    if (MenuBase* background = m_menus->GetMenuByName(kBackground, MenuManager::kAllMovies))
        background->SetVisible(true);
    m_menus->PushMenu(m_menus->GetMenuByName(kInGameMenu, MenuManager::kAllMovies), MenuManager::kAllMovies);
}

bool Hud::IsInGameMenuOnTop() const
{
    if (!m_menus)
        return false;
    // The null test on top matters: with an empty stack and no such menu, two null pointers would
    // compare equal and report the menu as open.
    MenuBase* top = m_menus->GetMenuStackTop(MenuManager::kCurrentMovie);
    return top && top == m_menus->GetMenuByName(kInGameMenu, MenuManager::kAllMovies);
}

void Hud::UnPause(bool resumeAll)
{
    // Read before the flag is cleared on the next line; it decides below whether the gameplay
    // glyphs are loaded again.
    bool const wasPaused = IsGamePaused();
    SetGamePaused(false);
    SetCustomMode(false);
    // With resumeAll false the menu stays where it is, and the sounds are not resumed further down
    // either.
    if (resumeAll && IsInInGameMenu()) {
        if (m_menus) {
            MenuBase* background = m_menus->GetMenuByName(kBackground, MenuManager::kAllMovies);
            // With an external display the background is left visible.
            if (background && !m_externalDisplay)
                background->SetVisible(false);
            // In a cutscene only the menu goes: its bars stay under it.
            bool const cutscene = IsInCutscene() || (m_world && m_world->GetCutsceneId() > 0);
            // PopMenu takes off the top entry alone, which keeps the cutscene's bars beneath it;
            // outside a cutscene the whole stack goes.
            if (cutscene && m_menus->GetMenuStackTop(MenuManager::kCurrentMovie))
                m_menus->PopMenu(MenuManager::kCurrentMovie);
            else
                m_menus->PopAllMenu(MenuManager::kCurrentMovie);
        }
        SetInInGameMenu(false);
    }
    PauseProgressBar(false);
    if (MenuHUD* hints = GetHintOverlay())
        hints->Unpause();
    bool const barShown = m_progressBar && m_progressBar->IsVisible(ProgressBar::kBar);
    MenuBase* progress = m_menus ? m_menus->GetMenuByName(kProgressScreen, MenuManager::kAllMovies) : nullptr;
    if (barShown && progress)
        progress->SetVisible(true);
    if (MenuDialog* dialog = m_multiplayer ? nullptr : GetDialogOverlay())
        dialog->Unpause();
    if (MenuDisplayName* names = GetNameTags())
        names->Unpause();
    // Opening the in-game menu cleared the glyph caches, so the gameplay's texts are prepared
    // again before they are drawn.
    if (wasPaused)
        PreloadGameplayGlyphs();
    // Brings the crouch button back in line with the character: frame 1 when crouched, 0 when
    // standing.
    if (HUDControl* crouch = m_engine && m_character ? m_engine->FindControlByName("crouch") : nullptr)
        crouch->SetAnimFrame(m_character->IsCrouched() ? 1 : 0);
    if (resumeAll)
        if (SoundManager* sounds = SoundManager::s_instance) {
            sounds->ResumeAllSounds(SoundManager::PAUSE_DEFAULT);
            sounds->PauseAmbientSoundsUpdate(false);
        }
}

void Hud::UpdatePause()
{
    if (Application* app = Application::s_instance; app && app->IsPauseRequested()) {
        // Cleared before pausing so that one request leads to one pause.
        app->ClearPauseRequest();
        Pause(true, true);
    }
    // From 0 the counter goes 1, 2, 3, and the sound plays on the third step, after which -1 keeps
    // it from repeating. The tests run left to right, so the counter stands still while the game
    // is not paused. A request handled just above takes its first step in this same call.
    if (IsGamePaused() && m_pauseSoundCountdown >= 0 && ++m_pauseSoundCountdown >= 3) {
        m_pauseSoundCountdown = -1;
        PlayHudSound(kPauseSound);
    }
}

void Hud::OnStartCutscene(bool showSkip)
{
    // A cutscene started over a running one ends that one first.
    if (IsInCutscene()) {
        OnEndCutscene();
        // Lets the menus process the removal of the old bars before the new ones are pushed.
        if (m_menus)
            m_menus->Update(33);
    }
    // Drops the tap target's object so that it does not stay attached during the cutscene.
    if (auto* clickable = dynamic_cast<ClickableObject*>(m_engine ? m_engine->FindControlByName("ClickableObject") : nullptr))
        clickable->SetObjectToTarget(nullptr);
    if (MenuHUD* hints = GetHintOverlay())
        hints->SetVisible(false);
    if (MenuBase* bars = m_menus ? m_menus->GetMenuByName(kCutsceneBars, MenuManager::kAllMovies) : nullptr) {
        m_menus->PushMenu(bars, MenuManager::kAllMovies);
        vecta::RuzoDA* movie = bars->getOwner();
        vecta::CharacterHandle skip = movie ? movie->find(kSkipButton, bars->getCharacter()) : vecta::CharacterHandle();
        bars->SetVisible(true);
        if (skip.isValid())
            skip.setVisible(showSkip);
    }
    if (HudDisplayModes* modes = GetDisplayModes())
        modes->StartCutsceneControls();
    // Reset at both the start and the end, so a skip asked for in one cutscene does not carry over
    // to the next.
    if (m_world)
        m_world->SetSkippingCutscene(false);
}

void Hud::OnEndCutscene()
{
    // Empties the current movie's whole stack, not just the bars, so a menu opened over the
    // cutscene goes too.
    if (m_menus)
        m_menus->PopAllMenu(MenuManager::kCurrentMovie);
    if (m_world)
        m_world->SetSkippingCutscene(false);
    if (MenuDisplayName* names = GetNameTags())
        names->SetVisible(true);
    if (MenuHUD* hints = GetHintOverlay())
        hints->SetVisible(true);
    if (MenuDialog* dialog = GetDialogOverlay())
        dialog->SetVisible(true);
    Character const* c = m_character;
    // Without a character both conditions are false, and the controls return as for a player who
    // neither follows an object nor uses a turret.
    if (HudDisplayModes* modes = GetDisplayModes())
        modes->EndCutsceneControls(c && c->m_followObject, c && c->IsUsingTurret());
}

void Hud::PushFailMenu(int reasonTextId)
{
    MenuBase* fail = m_menus ? m_menus->GetMenuByName(kFailScreen, MenuManager::kAllMovies) : nullptr;
    if (!fail)
        return;
    // The reason is optional: without an owner movie or a label the failure screen is still
    // pushed, just without this text.
    if (vecta::RuzoDA* movie = fail->getOwner())
        if (vecta::CharacterHandle label = movie->find("lblReason", fail->getCharacter()); label.isValid())
            label.setHtml(MenuManager::FormatUnicodeText(StringMgr::Text(reasonTextId)).c_str());
    m_menus->PushMenu(fail, MenuManager::kAllMovies);
}

void Hud::SetAirStrikeRecoveryTimer()
{
    m_timer.StartAirStrikeRecovery();
    if (HUDControl* selector = m_engine ? m_engine->FindControlByName("airstrike_selector") : nullptr) {
        // The selector stays visible but deactivated during recovery; RecoverAirStrike changes its
        // animation and activates it again.
        selector->SetAnim(6, 0);
        selector->SetVisible(true);
        selector->DeActivate();
    }
}

void Hud::RecoverAirStrike()
{
    if (HUDControl* selector = m_engine ? m_engine->FindControlByName("airstrike_selector") : nullptr) {
        selector->SetAnim(1, 0);
        selector->Activate();
    }
    if (m_character)
        m_character->AddGrenades(1, 2);
    // Played even when the selector or the character is absent, since neither test above returns.
    PlayHudSound(kAirStrikeRecoveredSound);
}
