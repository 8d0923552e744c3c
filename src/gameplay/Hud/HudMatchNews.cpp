// What the match tells the Hud besides its score: a new result for the scoreboards, sudden
// death, the end of a match (everything it put up goes), and the armory closing; and the
// overlays a level load or a change of teams starts afresh.
#include "Hud/Hud.h"

#include "App/Application.h"
#include "Characters/Character.h"
#include "Data/StringMgr.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Overlays/MenuDialog.h"
#include "Hud/Overlays/MenuDisplayName.h"
#include "Hud/Overlays/MenuHUD.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

#include <string>

void Hud::RefreshMultiplayerInGameStats()
{
    GameplayHud::RefreshMultiplayerInGameStats();
    WorldSynchronizer* match = GetMatch();
    if (!match)
        return;
    int const version = match->GetResultRecomputes();
    if (version == m_lastScoreboardVersion && !match->IsResultDirty())
        return;
    m_lastScoreboardVersion = version;
    for (MenuBase* screen : {GetStatsScreen(), GetDeathScreen()})
        if (screen && screen->IsVisible()) {
            ClipMember::Invoke(screen->getCharacter(), "scoreboardHasChanged", nullptr, 0);
            return;
        }
    MenuBase* igm = m_menus ? m_menus->GetMenuByName("menu_IGM", MenuManager::kAllMovies) : nullptr;
    if (igm && igm->IsVisible())
        igm->OnFSCommand("MPRefreshIGMPlayerStats", "");
}

void Hud::UpdateSuddenDeathMatchObjective()
{
    GameplayHud::UpdateSuddenDeathMatchObjective();
    InGameMessage m;
    m.type = InGameMessage::kExperience;
    m.image = kSuddenDeathImage;
    m.parts[0] = HudMessageClip::FormatText(StringMgr::Text(kSuddenDeathText), "");
    m_messages.AddMessage(std::move(m), HudMessageQueues::kRewardsQueue, false);
}

void Hud::ClearAllMPIngame()
{
    GameplayHud::ClearAllMPIngame();
    ClearMessages();
    for (ProgressBar& bar : m_mpBars) {
        bar.Hide(ProgressBar::kBoth);
        bar.Stop();
    }
    if (MenuDisplayName* names = GetNameTags()) {
        names->ClearGenericTags();
        names->ClearLockOnTag();
    }
    m_matchMarkers = {};
    m_killChains.ClearAll();
    // Gone at once: the next match must not see it fade out.
    if (HUDControl* button = m_engine ? m_engine->FindControlByName("killchain") : nullptr) {
        button->DeActivate();
        button->SetVisible(false);
    }
}

void Hud::UpdateStatusBarIGM()
{
    GameplayHud::UpdateStatusBarIGM();
    Application* app = Application::s_instance;
    if (app && m_menus && m_hudMovieId >= 0 && m_menus->GetRoot(m_hudMovieId))
        app->ShowStatusBar(false);
}

void Hud::HideArmory()
{
    if (CurrentMatchScreen() == MatchScreen::Armory) {
        if (m_menus)
            m_menus->PopAllMenu(MenuManager::kCurrentMovie);
        // Closed: the next death opens it again and the death screen may show meanwhile.
        ShowMatchScreen(MatchScreen::None);
    }
    UnPause(true);
    PreloadGameplayGlyphs();
}

void Hud::RefreshDisplayNamesBank()
{
    if (m_character && m_character->m_world)
        ReInitDisplayNames();
}

void Hud::StopLoading()
{
    StopProgressBar();
    HideAllMessages();
    if (m_menus)
        for (int movie : {m_inGameMenuMovieId, m_hudMovieId})
            if (movie >= 0)
                m_menus->PopAllMenu(movie);
}

void Hud::HideAllMessages()
{
    if (MenuHUD* hints = GetHintOverlay())
        hints->SetVisible(false);
    if (MenuDialog* dialog = GetDialogOverlay()) {
        dialog->StopDialog();
        dialog->SetVisible(false);
    }
}
