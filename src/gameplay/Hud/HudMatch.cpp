// The Hud's screens of a match in the in-game movie: the death screen while the player lies
// dead, and the statistics screen under it.
#include "Hud/Hud.h"

#include "Arms/FPArms.h"
#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Data/StringMgr.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "Menus/MenuText.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Profiles/KillSignaturesMP.h"
#include "InGame/Gameplay.h"
#include "World/World.h"

#include <cstring>
#include <string>

namespace {

constexpr char const* kDeathScreen = "menu_deathInterface";
constexpr char const* kStatsScreen = "menu_stats";

// Takes a null world, so the callers below need just one null test, on the result.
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

// The flag of the running Gameplay wins; the Hud's own m_gamePaused counts only while there is no
// Gameplay to ask.
bool Hud::IsGamePaused() const
{
    Gameplay const* gameplay = GameplayOf(m_world);
    return gameplay ? gameplay->m_paused : m_gamePaused;
}

// True from the moment an error code is set, before its box appears, and for as long as the box is
// marked as shown.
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

// True before the match proper and again once it has finished. Without a synchronizer there is no
// match to warm up for, so the answer is false.
bool Hud::MatchWarmUpWanted() const
{
    Gameplay const* gameplay = GameplayOf(m_world);
    WorldSynchronizer const* sync = gameplay ? gameplay->GetWorldSynchronizer() : nullptr;
    if (!sync)
        return false;
    // The limit is in minutes and the remaining time in milliseconds. With a limit of 10 the bound
    // is 600000: 615000 remaining is warm-up, while exactly 600000 falls through to the finished
    // test. A time of -1 is left out of the comparison.
    int const remaining = sync->GetTimeRemaining();
    if (remaining != -1 && remaining > sync->GetSettings().GetTimeLimit() * 60000)
        return true;
    return IsMatchFinished();
}

bool Hud::IsWaitingToShowEndOfMatchStats() const
{
    Gameplay const* gameplay = GameplayOf(m_world);
    return gameplay && gameplay->IsWaitingToShowEndOfMatchStats();
}

// Gathers the reasons to hold the death screen back. It only decides;
// UpdateMPControlsFromDeadState() does the push.
bool Hud::ShouldShowDeathInterface() const
{
    if (IsGamePaused() || IsMatchErrorPending())
        return false;
    MenuBase const* death = GetDeathScreen();
    // A death screen already visible answers false, which keeps repeated updates from pushing it
    // again.
    if (death && death->IsVisible())
        return false;
    MatchScreen const screen = CurrentMatchScreen();
    if (screen == MatchScreen::Armory || screen == MatchScreen::Lobby || screen == MatchScreen::ErrorBox)
        return false;
    // After the end of the match the death screen may come up only while the final statistics are
    // still awaited.
    if (IsMatchFinished())
        return IsWaitingToShowEndOfMatchStats();
    return true;
}

// Holds the death screen back while the first-person arms are in their dead state and pushes it
// once they have left it; a character without such arms does not wait. Whether the character is
// dead is not tested here.
void Hud::UpdateMPControlsFromDeadState(int ms)
{
    Character const* c = m_character;
    auto const* arms = c ? dynamic_cast<FPArms const*>(c->GetFPArms()) : nullptr;
    if (c && !(arms && arms->IsInDeadState())) {
        MenuBase* stats = GetStatsScreen();
        // Read before the push, which may change what is visible. If the statistics were open,
        // their clip is told to show the scoreboard after the death screen has gone on the stack.
        bool const statsShown = stats && stats->IsVisible();
        MenuBase* death = GetDeathScreen();
        if (death && m_menus && m_inGameMenuMovieId >= 0 && ShouldShowDeathInterface()) {
            m_menus->PushMenu(death, m_inGameMenuMovieId);
            if (statsShown)
                ClipMember::Invoke(stats->getCharacter(), "showScoreboard", nullptr, 0);
        }
    }
    // These two run on each call, with or without a character. Clearing m_showMPStats means a
    // request for the statistics lasts only until the next call and has to be raised again to keep
    // them open.
    m_frameTime = ms;
    m_showMPStats = false;
}

// PopMenu() is given no menu to remove, so the death screen must be on top first; otherwise
// another menu would be taken off in its place.
void Hud::HideDeathInterface()
{
    MenuBase* death = GetDeathScreen();
    if (death && m_menus && m_inGameMenuMovieId >= 0 && m_menus->GetMenuStackTop(m_inGameMenuMovieId) == death)
        m_menus->PopMenu(m_inGameMenuMovieId);
}

// Brings the statistics screen in line with m_showMPStats. Nothing changes while the armory is the
// current match screen.
void Hud::UpdateMPStatsButton()
{
    MenuBase* stats = GetStatsScreen();
    if (!stats || !m_menus || m_inGameMenuMovieId < 0 || CurrentMatchScreen() == MatchScreen::Armory)
        return;
    if (m_showMPStats) {
        // Tested so that a request held over several updates pushes the screen once. Closing
        // likewise waits until the statistics are on top of the stack.
        if (!stats->IsVisible()) {
            m_menus->PushMenu(stats, MenuManager::kAllMovies);
            stats->SetVisible(true);
        }
    } else if (stats->IsVisible() && m_menus->GetMenuStackTop(m_inGameMenuMovieId) == stats) {
        m_menus->PopMenu(m_inGameMenuMovieId);
    }
}

// Finds the player by name, so with two equal names the lower slot wins. A result of 0 covers no
// match, a null name and a name not found.
int Hud::MatchPlayerRank(char const* name) const
{
    WorldSynchronizer const* sync = GetMatch();
    if (!sync || !name)
        return 0;
    // Empty slots give null and are skipped. The name is a fixed-size array that may lack a
    // terminator when full, so strnlen bounds the read to the array.
    for (int id = 0; id < sync->GetSlotHighWater(); ++id)
        if (WorldSynchronizer::PlayerInfo const* info = sync->GetPlayerInfo(id))
            if (std::string(info->name, strnlen(info->name, sizeof info->name)) == name)
                return info->GetRank();
    return 0;
}

// Shows the killer's signature on the death screen and plays its sound. A bad text, background or
// picture index cancels both; a bad sound index costs only the sound, and a missing death screen
// costs only the picture.
void Hud::StartKillSignature(int text, int background, int sound, int picture, Character const* killer)
{
    constexpr int kSignatureFormat = 131887;
    if (IsGamePaused() || !killer || text < 0 || text >= KillSignaturesMP::kStrings || background < 0 || picture < 0)
        return;
    StringMgr const* strings = StringMgr::Get();
    // Returns an owned string, empty when the table or the entry is missing, so the formatting
    // below gets no null text.
    auto string = [strings](int id) {
        char const* t = strings ? strings->GetString(id) : nullptr;
        return std::string(t ? t : "");
    };
    char const* name = killer->GetCharacterName();
    std::string const shown = MenuText::FormatTexts(string(kSignatureFormat).c_str(),
                                                    {name ? name : "", string(KillSignaturesMP::killSignaturesString[text].id)});
    if (MenuBase* death = GetDeathScreen()) {
        WorldSynchronizer const* sync = GetMatch();
        int const icon = sync ? sync->GetPlayerIcon(killer) : -1;
        // MatchPlayerRank() accepts a null name and gives 0, and the icon is -1 without a match.
        // The order of the five values is what the movie's method receives.
        vecta::ASValue const args[5] = {shown.c_str(), background, picture, MatchPlayerRank(name), icon};
        ClipMember::Invoke(death->getCharacter(), "StartKillSignature", args, 5);
    }
    GameSettings const* settings = GameSettings::GetInstance();
    // The sound table has 11 entries: another index plays nothing.
    if ((settings && settings->m_muteKillSignAudio) || sound < 0 || sound >= KillSignaturesMP::kSounds)
        return;
    // An entry inside the table can still hold -1, which means no sound.
    if (int const id = KillSignaturesMP::killSignaturesSound[sound].soundId; id != -1)
        PlayHudSound(id);
}

void Hud::SetKillSignatureVisible(bool visible)
{
    vecta::RuzoDA* movie = m_menus ? m_menus->GetRoot(MenuManager::kCurrentMovie) : nullptr;
    // A missing movie, root or "killSign" clip all end as an invalid handle, so one test covers
    // them. The clip is sought from the root of the current movie, not inside the death screen.
    if (vecta::CharacterHandle sign = movie && movie->getRoot() ? movie->find("killSign", movie->getRootHandle()) : vecta::CharacterHandle();
        sign.isValid())
        sign.setVisible(visible);
}
