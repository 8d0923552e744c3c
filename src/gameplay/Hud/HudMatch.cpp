// The Hud's screens of a match in the in-game movie: the death screen while the player lies
// dead, and the statistics screen under it.
#include "Hud/Hud.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "World/Gameplay.h"
#include "World/World.h"

namespace {

constexpr char const* kDeathScreen = "menu_deathInterface";
constexpr char const* kStatsScreen = "menu_stats";

Gameplay const* GameplayOf(World const* world)
{
    return world ? world->GetGameplay() : nullptr;
}

} // namespace

MenuBase* Hud::GetDeathScreen() const
{
    return m_menus ? m_menus->GetMenuByName(kDeathScreen, MenuManager::kAllMovies) : nullptr;
}

MenuBase* Hud::GetStatsScreen() const
{
    return m_menus ? m_menus->GetMenuByName(kStatsScreen, MenuManager::kAllMovies) : nullptr;
}

bool Hud::IsGamePaused() const
{
    Gameplay const* gameplay = GameplayOf(m_world);
    return gameplay && gameplay->m_paused;
}

bool Hud::IsMatchErrorPending() const
{
    Gameplay const* gameplay = GameplayOf(m_world);
    return gameplay && (gameplay->m_pendingErrorCode != 0 || gameplay->m_errorBoxShown);
}

bool Hud::IsMatchFinished() const
{
    Gameplay const* gameplay = GameplayOf(m_world);
    WorldSynchronizer const* sync = gameplay ? gameplay->GetWorldSynchronizer() : nullptr;
    return sync && sync->IsMatchFinished();
}

bool Hud::IsWaitingToShowEndOfMatchStats() const
{
    Gameplay const* gameplay = GameplayOf(m_world);
    return gameplay && gameplay->IsWaitingToShowEndOfMatchStats();
}

bool Hud::ShouldShowDeathInterface() const
{
    if (IsGamePaused() || IsMatchErrorPending())
        return false;
    MenuBase const* death = GetDeathScreen();
    if (death && death->IsVisible())
        return false;
    MatchScreen const screen = CurrentMatchScreen();
    if (screen == MatchScreen::Armory || screen == MatchScreen::Lobby || screen == MatchScreen::ErrorBox)
        return false;
    if (IsMatchFinished())
        return IsWaitingToShowEndOfMatchStats();
    return true;
}

void Hud::UpdateMPControlsFromDeadState(int ms)
{
    Character const* c = m_character;
    auto const* arms = c ? dynamic_cast<FPArms const*>(c->m_fpArms) : nullptr;
    if (c && !(arms && arms->IsInDeadState())) {
        MenuBase* stats = GetStatsScreen();
        bool const statsShown = stats && stats->IsVisible();
        MenuBase* death = GetDeathScreen();
        if (death && m_menus && m_inGameMenuMovieId >= 0 && ShouldShowDeathInterface()) {
            m_menus->PushMenu(death, m_inGameMenuMovieId);
            if (statsShown)
                ClipMember::Invoke(stats->getCharacter(), "showScoreboard", nullptr, 0);
        }
    }
    m_frameTime = ms;
    m_showMPStats = false;
}

void Hud::HideDeathInterface()
{
    MenuBase* death = GetDeathScreen();
    if (death && m_menus && m_inGameMenuMovieId >= 0 && m_menus->GetMenuStackTop(m_inGameMenuMovieId) == death)
        m_menus->PopMenu(m_inGameMenuMovieId);
}
