// The screens a match puts over the HUD, on the current movie: the armory with its choices and
// respawn countdown, the lobby between matches, the statistics after a match and the error box
// that ends the match.
#include "Hud/Hud.h"

#include "Data/StringMgr.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuBase.h"
#include "Menus/MenuManager.h"
#include "vecta/Library.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char const* kArmoryScreen = "menu_weaponsSelector";
constexpr char const* kLobbyScreen = "menu_matchLobby";
constexpr char const* kErrorBox = "menu_messageBox";
constexpr char const* kLobbyRemainingTime = "MatchLobbyRemainingTime";
constexpr char const* kLobbyPlayersChanged = "MatchLobbyPlayersChanged";
constexpr char const* kTopPlayersMethod = "setTopPlayers";
// "points", after each top player's amount.
constexpr int kPointsText = 327894;

// A member the movie declared (number or text) takes the value as text; others are left alone.
void SetDeclaredMember(vecta::CharacterHandle const& clip, char const* name, int value)
{
    // The current value is read just to learn whether the movie has declared the member. A
    // declared number is replaced by text as well: 7 becomes "7".
    vecta::ASValue const current = ClipMember::Get(clip, name);
    if (!current.isNumberKind() && !current.isString())
        return;
    // The longest int, "-2147483648", needs 12 characters with its terminator, so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    ClipMember::Set(clip, name, vecta::ASValue(text));
}

} // namespace

MenuBase* Hud::GetArmoryScreen() const
{
    return m_menus ? m_menus->GetMenuByName(kArmoryScreen, MenuManager::kAllMovies) : nullptr;
}

MenuBase* Hud::GetMatchLobbyScreen() const
{
    return m_menus ? m_menus->GetMenuByName(kLobbyScreen, MenuManager::kAllMovies) : nullptr;
}

// Passes the new screen to the base class first, even without menus, and then brings the movie's
// menu stack in line with it. The cases differ in whether they empty the stack: the lobby and the
// statistics do, the armory and the error box go on top of what is there.
void Hud::ShowMatchScreen(MatchScreen screen)
{
    // Has to be read before the base class is given the new screen, since the None case needs to
    // know which screen is being left.
    MatchScreen const before = CurrentMatchScreen();
    GameplayHud::ShowMatchScreen(screen);
    if (!m_menus)
        return;
    switch (screen) {
    case MatchScreen::None:
        // Play starts from the lobby: the match restarts with no menu left on the movie.
        if (before == MatchScreen::Lobby)
            m_menus->PopAllMenu(MenuManager::kCurrentMovie);
        break;
    case MatchScreen::Armory:
        // The armory's many texts take their glyphs afresh.
        vecta::clearGlyphTextureCaches(nullptr);
        // Showing the armory again while it is on top must not push it a second time. The stack is
        // not emptied here, which is why HideArmory() pops the menus itself before it asks for
        // None.
        if (MenuBase* armory = GetArmoryScreen(); armory && m_menus->GetMenuStackTop(MenuManager::kCurrentMovie) != armory)
            m_menus->PushMenu(armory, MenuManager::kCurrentMovie);
        break;
    case MatchScreen::Lobby:
        vecta::clearGlyphTextureCaches(nullptr);
        m_menus->PopAllMenu(MenuManager::kCurrentMovie);
        m_menus->PushMenu(GetMatchLobbyScreen(), MenuManager::kCurrentMovie);
        break;
    case MatchScreen::Stats:
        m_menus->PopAllMenu(MenuManager::kCurrentMovie);
        // The old menus are gone by now, so without a statistics screen the stack simply stays
        // empty.
        if (MenuBase* stats = GetStatsScreen())
            m_menus->PushMenu(stats, MenuManager::kCurrentMovie);
        break;
    case MatchScreen::ErrorBox: {
        // A negative m_errorText means there is no message, and the label is then blanked so that
        // an earlier error's text does not remain.
        char const* message = m_errorText >= 0 ? StringMgr::Text(m_errorText) : nullptr;
        m_menus->SetText("lbl_message.lbl", message ? message : "", vecta::CharacterHandle(), false,
                         MenuManager::kCurrentMovie);
        char code[16];
        std::snprintf(code, sizeof code, "%i", m_errorCode);
        // The code has its own box, which a movie may lack; the message is then shown without it.
        if (vecta::RuzoDA* movie = m_menus->GetRoot(m_menus->GetCurrentId())) {
            vecta::CharacterHandle const box = movie->find("general_Error_Code", vecta::CharacterHandle());
            if (box.isValid())
                m_menus->SetText("errorCode_lbl", code, box, false, MenuManager::kCurrentMovie);
        }
        // Pushed last, when message and code are already in place.
        m_menus->PushMenu(m_menus->GetMenuByName(kErrorBox, MenuManager::kAllMovies), MenuManager::kCurrentMovie);
        break;
    }
    default:
        break;
    }
}

// The three choices become members of the armory's clip, but only those the movie has declared.
// The side is a global variable of the current movie instead, so it is set even when there is no
// armory screen.
void Hud::SetArmoryChoices(int primary, int secondary, int skill, bool terrorist)
{
    GameplayHud::SetArmoryChoices(primary, secondary, skill, terrorist);
    if (!m_menus)
        return;
    if (MenuBase* armory = GetArmoryScreen()) {
        vecta::CharacterHandle const clip = armory->getCharacter();
        SetDeclaredMember(clip, "primChoice", primary);
        SetDeclaredMember(clip, "secChoice", secondary);
        SetDeclaredMember(clip, "skillChoice", skill);
    }
    m_menus->SetGlobalVariable("isTerrorist", vecta::ASValue(terrorist), MenuManager::kCurrentMovie);
}

// Frame and seconds are separate inputs: the first picks the frame on which the "mc_timer" clip
// stops, the second is written out as a number. Either part may be missing from the movie without
// affecting the other.
void Hud::SetArmoryCountdown(int frame, int seconds)
{
    GameplayHud::SetArmoryCountdown(frame, seconds);
    MenuBase* armory = GetArmoryScreen();
    vecta::RuzoDA* movie = armory ? armory->getOwner() : nullptr;
    if (!movie)
        return;
    vecta::CharacterHandle const clip = armory->getCharacter();
    vecta::CharacterHandle timer = movie->find("mc_timer", clip);
    if (timer.isValid())
        timer.gotoAndStop(frame);
    vecta::CharacterHandle const label = movie->find("lbl_timer", clip);
    // The text field lies one level down, at "lbl_timer" and then "lbl". If the outer clip is
    // missing, the default handle is invalid and the write below is skipped.
    vecta::CharacterHandle text = label.isValid() ? movie->find("lbl", label) : vecta::CharacterHandle();
    if (text.isValid()) {
        char shown[16];
        std::snprintf(shown, sizeof shown, "%d", seconds);
        text.setText(shown);
    }
}

// The results screen's three names, then their "<amount> <points>" texts; empty for places
// no player took.
void Hud::SetTopPlayers(std::vector<std::pair<std::string, int>> const& top)
{
    GameplayHud::SetTopPlayers(top);
    MenuBase* stats = GetStatsScreen();
    vecta::CharacterHandle const clip = stats ? stats->getCharacter() : vecta::CharacterHandle();
    if (!clip.isValid())
        return;
    StringMgr* strings = StringMgr::Get();
    char const* points = strings ? strings->GetString(kPointsText) : nullptr;
    // Six empty strings, names at 0 to 2 and amounts at 3 to 5. The second player (i = 1) fills
    // texts[1] and texts[4]; with only two players, texts[2] and texts[5] stay empty and blank the
    // third place. Entries after the third are ignored.
    std::vector<std::string> texts(6);
    for (std::size_t i = 0; i < top.size() && i < 3; ++i) {
        texts[i] = top[i].first;
        // Without a formatted amount the plain number is used. The result is copied into a string
        // at once, so it does not depend on the pointer across the next call.
        char const* amount = strings ? strings->formatAmount(top[i].second, false, false) : nullptr;
        texts[i + 3] = (amount ? std::string(amount) : std::to_string(top[i].second)) + " " + (points ? points : "");
    }
    // The arguments are made from the strings' character pointers, so texts must stay alive and
    // unchanged until the Invoke() below has returned.
    vecta::ASValue args[6];
    for (std::size_t i = 0; i < 6; ++i)
        args[i] = vecta::ASValue(texts[i].c_str());
    ClipMember::Invoke(clip, kTopPlayersMethod, args, 6);
}

// Sent whenever the lobby's clip exists, visible or not, so the time can be set before the lobby
// is shown. MatchLobbyPlayersChanged() is stricter.
void Hud::SetMatchLobbyRemainingTime(int seconds)
{
    GameplayHud::SetMatchLobbyRemainingTime(seconds);
    MenuBase* lobby = GetMatchLobbyScreen();
    vecta::CharacterHandle const clip = lobby ? lobby->getCharacter() : vecta::CharacterHandle();
    if (!clip.isValid())
        return;
    vecta::ASValue const remaining(seconds);
    ClipMember::Invoke(clip, kLobbyRemainingTime, &remaining, 1);
}

void Hud::MatchLobbyPlayersChanged()
{
    GameplayHud::MatchLobbyPlayersChanged();
    MenuBase* lobby = GetMatchLobbyScreen();
    // The movie is told only while the lobby is both visible and the current match screen; a
    // change at another moment is not remembered here for later.
    if (!lobby || !lobby->IsVisible() || CurrentMatchScreen() != MatchScreen::Lobby)
        return;
    // The call carries no arguments: it says that the players changed, not who they are.
    ClipMember::Invoke(lobby->getCharacter(), kLobbyPlayersChanged, nullptr, 0);
}
