// The match's score on the HUD: the two score bars filled from the match each frame (the
// teams' scores, or the local player and the nearest rival), and the game mode's score method
// on the message overlay, called when what it shows changes.
#include "Hud/Hud.h"

#include "Data/StringMgr.h"
#include "Hud/Overlays/MenuMultiMessage.h"
#include "Hud/Widgets/HudMatchScore.h"
#include "Menus/ClipMember.h"
#include "Multiplayer/Match/MatchGameplayEvents.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "InGame/Gameplay.h"
#include "World/World.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Indexed by bar: entry 0 captions the first bar and entry 1 the second. The bomb pair below is
// used in the same way.
constexpr int kTeamCaptions[2] = {7, 8};
constexpr int kBombCaptions[2] = {11, 12};
// Serves as both range and value of the VIP bars, so they start full.
constexpr int kVipHealth = 1000;
// The action bar's captions while planting and defusing, and the planted bomb's timer's.
constexpr int kPlantText = 0x20068;
constexpr int kDefuseText = 0x20069;
constexpr int kBombTimerText = 0x200B0;

// A missing string table or an unknown text gives an empty string, so callers can pass the result
// on without a test.
std::string Text(int id)
{
    StringMgr const* strings = StringMgr::Get();
    char const* text = strings ? strings->GetString(id) : nullptr;
    return text ? text : "";
}

// The modes whose bars show the two team scores. RefreshScoreBars handles two player modes
// separately and leaves the bars of the remaining modes untouched.
bool TeamMode(int mode)
{
    return mode == HudMatchScore::kTeamDeathMatch || mode == HudMatchScore::kCaptureTheFlag || mode == HudMatchScore::kConquest;
}

} // namespace

// A match set directly on the HUD wins over the one found through the world. The result may be
// null, for example without a world, and callers test it.
WorldSynchronizer* Hud::GetMatch() const
{
    if (m_match)
        return m_match;
    Gameplay* gameplay = m_world ? m_world->GetGameplay() : nullptr;
    return gameplay ? gameplay->GetWorldSynchronizer() : nullptr;
}

std::string Hud::ShortPlayerName(char const* name) const
{
    // These text languages cut the name with a limit of 7 where the others use 10.
    bool const narrow = m_textLanguage == 5 || m_textLanguage == 6 || m_textLanguage == 7 || m_textLanguage == 9;
    constexpr std::size_t kName = sizeof(WorldSynchronizer::PlayerInfo::name);
    // Four bytes more than the name field, which leaves room for the three dots after a name of
    // full length.
    char cut[kName + 4] = {};
    // A name field holds 15 characters and its end.
    std::string const whole = std::string(name ? name : "").substr(0, kName - 1);
    StringMgr::CreateShortString(cut, whole.c_str(), "...", 3, narrow ? 7 : 10);
    return cut;
}

void Hud::InitProgressBarsText()
{
    WorldSynchronizer* sync = GetMatch();
    // Forgets the last action bar call, so the next update reaches the movie even if it carries
    // the same values as before.
    m_lastActionBarCall.clear();
    for (ProgressBar& bar : m_mpBars)
        bar.Show(ProgressBar::kBoth);
    if (!sync)
        return;
    if (sync->IsHostAlone()) {
        for (ProgressBar& bar : m_mpBars)
            bar.Hide(ProgressBar::kBoth);
        return;
    }
    int const mode = sync->GetSettings().GetGameMode();
    if (mode == HudMatchScore::kBombDefuseB) {
        m_mpBars[0].SetText(Text(kBombCaptions[0]).c_str());
        m_mpBars[1].SetText(Text(kBombCaptions[1]).c_str());
        m_mpBars[1].Stop();
        int const limit = sync->GetSettings().GetTimeLimit() * 60000;
        // Remaining time is held between 0 and the limit, which keeps the subtraction below from
        // going negative before the unsigned cast. With a limit of 600000 and 450000 left, the bar
        // starts at 150000.
        int const remaining = std::clamp(sync->GetTimeRemaining(), 0, limit);
        m_mpBars[0].Start(static_cast<std::uint32_t>(limit), static_cast<std::uint32_t>(limit - remaining), true);
        return;
    }
    for (ProgressBar& bar : m_mpBars)
        bar.Stop();
    if (mode == HudMatchScore::kVip) {
        for (int i = 0; i < 2; ++i) {
            // Start gives the bar its range, Stop keeps it from running on, and SetValue then
            // fixes it at full. The value is set last so that it is what the stopped bar shows.
            m_mpBars[i].Start(kVipHealth, kVipHealth, false);
            m_mpBars[i].Stop();
            m_mpBars[i].SetValue(kVipHealth);
            m_mpBars[i].SetText(Text(kTeamCaptions[i]).c_str());
        }
        return;
    }
    if (mode == HudMatchScore::kDeathMatch || mode == HudMatchScore::kKingOfTheHill) {
        WorldSynchronizer::PlayerInfo const* me = sync->GetPlayerInfo(sync->GetLocalPlayerId());
        m_mpBars[0].SetText(ShortPlayerName(me ? me->name : nullptr).c_str());
        // The rival is not known yet. RefreshScoreBars fills in this name from the match result.
        m_mpBars[1].SetText("");
    } else {
        for (int i = 0; i < 2; ++i)
            m_mpBars[i].SetText(Text(kTeamCaptions[i]).c_str());
    }
}

void Hud::RefreshScoreBars()
{
    WorldSynchronizer* sync = GetMatch();
    if (!sync)
        return;
    int const mode = sync->GetSettings().GetGameMode();
    int const scoreLimit = sync->GetSettings().GetScoreLimit();
    // Start is used here only to set the range and is followed at once by Stop, because a score
    // must not advance with time. A negative score becomes 0, since the unsigned cast would turn
    // it into a huge value.
    auto set = [this, scoreLimit](int bar, int value) {
        // The bar's range is the score that ends the match (its default without a limit).
        if (scoreLimit > 0)
            m_mpBars[bar].Start(static_cast<std::uint32_t>(scoreLimit), 0, false);
        m_mpBars[bar].Stop();
        m_mpBars[bar].SetValue(static_cast<std::uint32_t>(std::max(0, value)));
    };
    if (TeamMode(mode)) {
        for (int team = 0; team < 2; ++team)
            set(team, sync->GetMatchStateBlock().teamScore[team]);
        return;
    }
    if (mode != HudMatchScore::kDeathMatch && mode != HudMatchScore::kKingOfTheHill)
        return;
    WorldSynchronizer::MatchResult const& result = sync->GetMatchResult();
    int const place = result.localPlace;
    // The place is used as an index into the players, so a result that does not list the local
    // player ends the update and the bars keep what they show.
    if (place < 0 || place >= result.playerCount)
        return;
    auto score = [mode](WorldSynchronizer::PlayerEntry const& e) {
        if (!e.state)
            return 0;
        return mode == HudMatchScore::kKingOfTheHill ? e.state->GetObjectivePoints() : e.state->GetKillsClamped();
    };
    auto name = [this](WorldSynchronizer::PlayerEntry const& e) { return ShortPlayerName(e.info ? e.info->name : nullptr); };
    WorldSynchronizer::PlayerEntry const& me = result.players[place];
    // Without a rival the second bar is emptied. In sudden death with two or more players both
    // bars show 0 beside the local player's name.
    if (sync->IsSuddenDeath() || result.playerCount < 2) {
        set(0, result.playerCount < 2 ? score(me) : 0);
        m_mpBars[0].SetText(name(me).c_str());
        set(1, 0);
        m_mpBars[1].SetText("");
        return;
    }
    // The leader's bar first: the local player and the nearest rival.
    WorldSynchronizer::PlayerEntry const& rival = result.players[place == 0 ? 1 : 0];
    WorldSynchronizer::PlayerEntry const& first = place == 0 ? me : rival;
    WorldSynchronizer::PlayerEntry const& second = place == 0 ? rival : me;
    set(0, score(first));
    m_mpBars[0].SetText(name(first).c_str());
    set(1, score(second));
    m_mpBars[1].SetText(name(second).c_str());
}

// Looks at the HUD's own rules first and then at those of the world's match events, as GetMatch
// does for the match. The pointer refers to rules held by the events object, so it is fetched anew
// on each update.
MatchBombRules const* Hud::GetBombRules() const
{
    if (m_bombRules)
        return m_bombRules;
    Gameplay* gameplay = m_world ? m_world->GetGameplay() : nullptr;
    MatchGameplayEvents* events = gameplay ? gameplay->GetMatchEvents() : nullptr;
    return events ? &events->GetRules().GetBombRules() : nullptr;
}

namespace {

// The HUD's bar shows what the match's bar holds: running from its value, paused at it, or
// stopped.
void Follow(ProgressBar& bar, MatchBombRules::Bar const& match)
{
    // A bar that stands still at 0 is treated as stopped, while one standing still above 0 is
    // paused. With a duration of 5000 and a value of 2000, not running, the HUD's bar starts at
    // 2000 and is paused straight away.
    if (match.duration <= 0 || (!match.running && match.value == 0)) {
        bar.Stop();
        return;
    }
    bar.Start(static_cast<std::uint32_t>(match.duration), static_cast<std::uint32_t>(std::max(0, match.value)), false);
    bar.Pause(!match.running);
}

} // namespace

void Hud::UpdateBombBars()
{
    WorldSynchronizer* sync = GetMatch();
    MatchBombRules const* rules = GetBombRules();
    if (!sync || !rules)
        return;
    int const mode = sync->GetSettings().GetGameMode();
    if (mode != HudMatchScore::kBombDefuse && mode != HudMatchScore::kBombDefuseB)
        return;
    ProgressBar& timer = m_mpBars[0];
    ProgressBar& action = m_mpBars[1];
    // Both bars must be brought up to date first, because the caption, the action value and the
    // percentage below read their running state and progress.
    Follow(timer, rules->GetBombTimer());
    Follow(action, rules->GetActionBar());
    if (mode == HudMatchScore::kBombDefuse && timer.IsRunning())
        timer.SetText(Text(kBombTimerText).c_str());
    // Planting while the bomb has a target zone, else defusing.
    int const me = sync->GetLocalPlayerId();
    bool const planting = rules->GetPlantTarget() >= 0;
    MatchPickableBomb const bomb = sync->GetWorld().PickableBombState();
    // For planting the local player has to be the one carrying the bomb. For defusing, standing in
    // the defuse zone is enough.
    bool const acts = planting ? bomb.state.kind == MatchFlagRecord::CARRIED && bomb.state.carrier == me
                               : sync->GetModes().IsInDefuseZone(me);
    // A value below 0 means there is no action to show: the bar is hidden and the movie gets an
    // empty caption with that value.
    int const value = HudMatchScore::ActionBarValue(mode, action.IsRunning(), acts, sync->GetLocalTeam(), action.GetPercent());
    if (value >= 0) {
        action.SetText(Text(planting ? kPlantText : kDefuseText).c_str());
        action.Show(ProgressBar::kBoth);
    } else {
        action.Hide(ProgressBar::kBoth);
    }
    MenuMultiMessage* overlay = GetMultiMessage();
    if (!overlay)
        return;
    vecta::ASValue args[2] = {value >= 0 ? action.GetText() : "", value};
    // The movie hears of the bar only when what it shows changed.
    std::string const key = std::string(value >= 0 ? action.GetText() : "") + '|' + std::to_string(value);
    if (key == m_lastActionBarCall)
        return;
    // Stored just before the call. The bar is refreshed every update, but the movie is called only
    // when the caption or the whole-number value differs, for instance when 40 becomes 41.
    m_lastActionBarCall = key;
    ClipMember::Invoke(overlay->getCharacter(), "actionProgressBar", args, 2);
}

void Hud::UpdateCaptureBar()
{
    WorldSynchronizer* sync = GetMatch();
    MenuMultiMessage* overlay = GetMultiMessage();
    Gameplay* gameplay = m_world ? m_world->GetGameplay() : nullptr;
    MatchGameplayEvents* events = gameplay ? gameplay->GetMatchEvents() : nullptr;
    if (!sync || !overlay || !events || sync->GetSettings().GetGameMode() != MultiplayerMatchSettings::GAME_MODE_CONQUEST)
        return;
    int const progress = events->GetRules().GetCaptureProgress();
    // Conquest has no caption for its bar, so only the progress is sent. The key has the form
    // UpdateBombBars uses, with an empty caption before the bar sign, and the two share one
    // remembered key because they serve different modes.
    vecta::ASValue args[2] = {"", progress};
    // The movie hears of the bar only when what it shows changed.
    std::string const key = "|" + std::to_string(progress);
    if (key == m_lastActionBarCall)
        return;
    m_lastActionBarCall = key;
    ClipMember::Invoke(overlay->getCharacter(), "actionProgressBar", args, 2);
}

void Hud::UpdateSabotageDevicesMP(WorldSynchronizer const& sync, MenuMultiMessage& overlay)
{
    MatchWorld const& world = sync.GetWorld();
    int const count = world.ModeObjectCount(MatchObjectKind::SabotageDevice);
    // The devices are attacked in order: the current one is the first standing with health.
    int const current = world.CurrentSabotageDevice();
    // With no current device both numbers are 0, and the percentages then follow from the slot,
    // the count and the missing index.
    float const health = current >= 0 ? world.SabotageDeviceHealth(current) : 0.0f;
    float const maxHealth = current >= 0 ? world.SabotageDeviceMaxHealth(current) : 0.0f;
    int percents[kSabotageDeviceSlots];
    // The prefix sets this key apart from the ones UpdateScoreMP builds from its method names,
    // which are kept in the same field.
    std::string key = "sabotage";
    for (int i = 0; i < kSabotageDeviceSlots; ++i) {
        percents[i] = HudMatchScore::SabotageDevicePercent(i, count, current, health, maxHealth);
        key += '|' + std::to_string(percents[i]);
    }
    if (key == m_lastScoreCall)
        return;
    m_lastScoreCall = key;
    // One changed percentage resends all slots, since the key covers them together.
    for (int i = 0; i < kSabotageDeviceSlots; ++i) {
        vecta::ASValue args[2] = {i, percents[i]};
        ClipMember::Invoke(overlay.getCharacter(), "sabotageSetDevicePercent", args, 2);
    }
}

void Hud::UpdateScoreMP()
{
    WorldSynchronizer* sync = GetMatch();
    MenuMultiMessage* overlay = GetMultiMessage();
    if (!sync || !overlay)
        return;
    int const mode = sync->GetSettings().GetGameMode();
    // Place 0 is the leader. A negative place, when the local player is not listed, counts as
    // leading too.
    bool const leads = sync->GetMatchResult().localPlace <= 0;
    int const team = sync->GetLocalTeam();
    bool const swap = HudMatchScore::SecondBarFirst(mode, leads, team);
    // Only the reading order is swapped. The bars keep their contents, and a is whichever of them
    // the movie is to get first.
    ProgressBar const& a = m_mpBars[swap ? 1 : 0];
    ProgressBar const& b = m_mpBars[swap ? 0 : 1];
    auto percent = [](ProgressBar const& bar) { return static_cast<int>(bar.GetPercent()); };
    auto value = [](ProgressBar const& bar) { return static_cast<int>(bar.GetValue()); };
    char const* method = nullptr;
    std::vector<vecta::ASValue> args;
    switch (mode) {
    case HudMatchScore::kDeathMatch:
    case HudMatchScore::kKingOfTheHill:
        method = mode == HudMatchScore::kDeathMatch ? "deathMatchScores" : "kingOfTheHill";
        args = {a.GetText(), value(a), b.GetText(), value(b)};
        break;
    case HudMatchScore::kTeamDeathMatch:
    case HudMatchScore::kCaptureTheFlag:
    case HudMatchScore::kConquest:
        method = mode == HudMatchScore::kTeamDeathMatch ? "teamDeathMatchScores"
                 : mode == HudMatchScore::kCaptureTheFlag ? "ctfScores"
                                                          : "conquestScores";
        args = {value(a), percent(a), value(b), percent(b)};
        if (mode == HudMatchScore::kConquest) {
            // One extra argument per zone follows the four score values, in zone order, worked out
            // from contest, owner and the number of players of each team inside.
            MatchModeState const& modes = sync->GetModes();
            for (int zone = 0; zone < MatchModeState::kZones; ++zone)
                args.emplace_back(HudMatchScore::ConquestZoneState(modes.IsConquestZoneContested(zone),
                                                                   modes.GetConquestZoneTeam(zone),
                                                                   modes.GetNumPlayerInConquestZone(0, zone),
                                                                   modes.GetNumPlayerInConquestZone(1, zone)));
        }
        break;
    case HudMatchScore::kBombDefuse:
    case HudMatchScore::kBombDefuseB:
        method = "bombDefuseTimerHud";
        args = {HudMatchScore::BombTimerValue(m_mpBars[0].IsRunning(), sync->IsMatchFinished(), m_mpBars[0].GetPercent())};
        break;
    case HudMatchScore::kSabotage:
        UpdateSabotageDevicesMP(*sync, *overlay);
        // Leaves before the common ending, because the devices need a call per slot and keep their
        // own key.
        return;
    case HudMatchScore::kVip: {
        method = "vipScores";
        // The local team's VIP comes first: team 1 gives sides 1 and 0. A team outside 0 and 1 is
        // not looked up and yields an empty name.
        for (int side : {team, team == 0 ? 1 : 0}) {
            WorldSynchronizer::PlayerInfo const* vip = side == 0 || side == 1 ? sync->GetPlayerInfo(sync->GetModes().GetVip(side)) : nullptr;
            args.emplace_back(vip ? vip->name : "");
        }
        break;
    }
    default:
        return;
    }
    // The movie hears of a score only when it changed.
    std::string key = method;
    vecta::String buffer;
    for (vecta::ASValue const& arg : args) {
        // The separator keeps neighbouring values apart: 1 and 12 give "|1|12", while 11 and 2
        // give "|11|2". Without it both would read 112 and a change could go unnoticed.
        key += '|';
        key += arg.toString(buffer).c_str();
    }
    if (key == m_lastScoreCall)
        return;
    m_lastScoreCall = key;
    ClipMember::Invoke(overlay->getCharacter(), method, args.data(), static_cast<int>(args.size()));
}
