/*
 * Runs a bomb from pickup through planting to a defuse, a blast or the end of the clock. Player
 * actions first pass the mode and match checks, then ask the synchronizer with a request, and
 * change the shared bomb state or the defuser list only if that request is accepted. One action
 * bar times both planting and defusing, and m_plantTarget tells which of the two is meant. Update
 * advances the bars on host and client alike, but only the host turns a full bar into a result.
 */
#include "Multiplayer/Match/MatchBombRules.h"

#include "Multiplayer/Match/WorldSynchronizer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBeepSound = 333;
constexpr int kTimedBeepSound = 80;
constexpr int kBeepWindowMs = 60000;

bool IsBombMode(int mode)
{
    return mode == MultiplayerMatchSettings::GAME_MODE_BOMB;
}

} // namespace

// A paused or stopped bar keeps its value, and a running one halts at its duration, so it stays at
// 100 percent until someone stops it.
void MatchBombRules::Bar::Advance(int dt)
{
    if (running)
        value = std::min(value + dt, duration);
}

// Rounds down, so 100 is reached only at the full duration: 5000 of 15000 gives 33. The wider type
// keeps value * 100 from overflowing, and a bar never started, with duration 0, reads 0 and cannot
// count as complete.
int MatchBombRules::Bar::Percent() const
{
    return duration > 0 ? std::clamp(int(static_cast<long long>(value) * 100 / duration), 0, 100) : 0;
}

int MatchBombRules::DefuseMs() const
{
    // The limit is in minutes, so a 10-minute match gives 60000 ms to defuse.
    if (m_sync.GetSettings().GetGameMode() == MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE)
        return m_sync.GetSettings().GetTimeLimit() * 600000 / 100;
    return kDefuseMs;
}

bool MatchBombRules::Allowed(int mode6Only) const
{
    int const mode = m_sync.GetSettings().GetGameMode();
    bool const modeOk = mode6Only ? IsBombMode(mode) : (IsBombMode(mode) || mode == MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE);
    return modeOk && !m_sync.IsHostAlone() && !m_sync.IsMatchFinished();
}

int MatchBombRules::Carrier() const
{
    MatchPickableBomb const b = const_cast<WorldSynchronizer&>(m_sync).GetWorld().PickableBombState();
    return b.state.kind == MatchFlagRecord::CARRIED ? b.state.carrier : -1;
}

bool MatchBombRules::PickBomb(int player)
{
    if (!Allowed(true) || Carrier() >= 0 || !m_sync.IsSlotOccupied(player) || m_sync.GetWorld().Health(player) <= 0)
        return false;
    if (m_sync.GetWorld().PickableBombState().state.kind == MatchFlagRecord::PLANTED)
        return false;
    // The request comes before any change: when it returns 0, the bomb's state stays as it was.
    // The other requests here follow the same order.
    if (m_sync.RequestGameplayMessage(player, 15, -1, true) == 0)
        return false;
    MatchPickableBomb b = m_sync.GetWorld().PickableBombState();
    // 255 fills the carrier or zone entry that does not apply to the new state.
    b.state = {MatchFlagRecord::CARRIED, static_cast<std::uint8_t>(player), 255, {}};
    m_sync.GetWorld().ApplyPickableBombState(b);
    return true;
}

bool MatchBombRules::CanPlant(int player, int plantZone) const
{
    return Allowed(true) && Carrier() == player && plantZone >= 0 &&
           plantZone < const_cast<WorldSynchronizer&>(m_sync).GetWorld().ModeObjectCount(MatchObjectKind::PlantZone);
}

bool MatchBombRules::StartPlantBomb(int player, int plantZone)
{
    if (!CanPlant(player, plantZone))
        return false;
    if (m_sync.RequestGameplayMessage(player, 17, plantZone, true) == 0)
        return false;
    m_action.Stop();
    m_action.Start(kPlantMs, 0);
    // A target of 0 or more marks the action bar as a plant; Update reads it to know what the full
    // bar completes.
    m_plantTarget = plantZone;
    return true;
}

bool MatchBombRules::CancelPlantBomb(int player)
{
    if (!Allowed(true) || Carrier() != player)
        return false;
    if (m_sync.RequestGameplayMessage(player, 19, -1, true) == 0)
        return false;
    m_plantTarget = -1;
    m_action.Stop();
    return true;
}

bool MatchBombRules::BombPlanted(int player, int plantZone)
{
    if (!CanPlant(player, plantZone))
        return false;
    if (m_sync.RequestGameplayMessage(player, 18, plantZone, true) == 0)
        return false;
    MatchPickableBomb b = m_sync.GetWorld().PickableBombState();
    b.ownerZone = static_cast<std::uint8_t>(plantZone);
    b.state = {MatchFlagRecord::PLANTED, 255, static_cast<std::uint8_t>(plantZone), {}};
    m_sync.GetWorld().ApplyPickableBombState(b);
    m_plantTarget = -1;
    m_action.Stop();
    m_timer.Start(kBombMs, 0);
    return true;
}

bool MatchBombRules::StartDefuseBomb(int player)
{
    if (!Allowed(false) || !m_sync.IsSlotOccupied(player))
        return false;
    if (m_sync.RequestGameplayMessage(player, 5, -1, true) == 0)
        return false;
    MatchModeState& modes = m_sync.GetModes();
    // The first defuser starts the bar; a paused defuse goes on from where it stood.
    if (modes.GetNumPlayerInDefuseZone() == 0)
        m_action.Start(DefuseMs(), m_action.value);
    // Added only after the count was tested, or the first defuser would never see 0 and the bar
    // would not start.
    modes.AddPlayerInDefuseZone(player);
    return true;
}

bool MatchBombRules::CancelDefuseBomb(int player)
{
    MatchModeState& modes = m_sync.GetModes();
    if (!Allowed(false) || !modes.IsInDefuseZone(player))
        return false;
    if (m_sync.RequestGameplayMessage(player, 6, -1, true) == 0)
        return false;
    modes.RemovePlayerInDefuseZone(player);
    // The bar runs while anyone is still defusing. When the last one leaves, the timed mode keeps
    // the progress, so 20000 of 60000 ms resumes at 20000, while the bomb mode goes back to 0.
    if (modes.GetNumPlayerInDefuseZone() == 0) {
        if (m_sync.GetSettings().GetGameMode() == MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE)
            m_action.Pause();
        else
            m_action.Stop();
    }
    return true;
}

bool MatchBombRules::DropBomb(int player)
{
    if (!Allowed(true) || Carrier() != player)
        return false;
    // Both cancels send requests, so a client makes them for its own player only. They must come
    // before the bomb is set free, because CancelPlantBomb refuses anyone who is not the carrier.
    if (!m_sync.IsClient() || player == m_sync.GetLocalPlayerId()) {
        CancelDefuseBomb(player);
        CancelPlantBomb(player);
    }
    MatchPickableBomb b = m_sync.GetWorld().PickableBombState();
    b.state = {MatchFlagRecord::FREE, 255, 255, m_sync.GetWorld().CharacterPosition(player)};
    m_sync.GetWorld().ApplyPickableBombState(b);
    return true;
}

// Falls in a straight line over the second half of the duration: for 120000 ms it is 3000 at
// 60000, 1575 at 90000 and 150 at the end.
int MatchBombRules::BeepInterval(int value, int duration)
{
    int const h = static_cast<int>(duration * 0.5);
    if (duration - h == 0)
        return 3000;
    return std::clamp(3000 - (value - h) * 2850 / (duration - h), 150, 3000);
}

// Falls along a curve over the last minute: 3000 ms with 60 s left, 1500 with 30 s left, and the
// floor of 150 from about 18 s before the end.
int MatchBombRules::TimedBeepInterval(int value, int duration)
{
    double const x = double(value - duration + kBeepWindowMs) / kBeepWindowMs;
    return std::clamp(static_cast<int>(3000.0 * (1.0 - 2.0 * x * x)), 150, 3000);
}

// A timer of -1 beeps at once; otherwise the beep waits until the last interval has been used up.
// The new interval is measured at the moment of the beep, so the beeps quicken as the end nears.
void MatchBombRules::Beep(int dt, int sound, int interval, int* out)
{
    if (m_beepTimer == -1) {
        m_beepTimer = 0;
    } else {
        m_beepTimer -= dt;
        if (m_beepTimer > 0)
            return;
    }
    if (out)
        *out = sound;
    m_lastBeep = sound;
    m_beepTimer = interval;
}

void MatchBombRules::Update(int dt, int* sound)
{
    m_lastBeep = -1;
    if (sound)
        *sound = -1;
    int const mode = m_sync.GetSettings().GetGameMode();
    bool const timed = mode == MultiplayerMatchSettings::GAME_MODE_TIMED_DEFUSE;
    if (!IsBombMode(mode) && !timed)
        return;
    m_action.Advance(dt);
    m_timer.Advance(dt);
    // In the timed mode the bomb's timer is the match clock.
    if (timed && m_sync.GetSettings().GetTimeLimit() > 0 && !m_sync.IsInMatchLobby()) {
        // The timer is set afresh from the match clock in each update, overriding the advance
        // above: with 90000 ms left of 10 minutes it stands at 510000 of 600000.
        int const total = m_sync.GetSettings().GetTimeLimit() * 60000;
        m_timer.Start(total, std::clamp(total - m_sync.GetTimeRemaining(), 0, total));
    }
    bool const host = !m_sync.IsClient();
    bool const running = !m_sync.IsMatchFinished();
    bool const clockOut = m_sync.GetSettings().GetTimeLimit() > 0 && m_sync.GetTimeRemaining() <= 0;
    MatchPickableBomb const bomb = m_sync.GetWorld().PickableBombState();
    // A full bar plants if the bomb is still carried and a target is set. It defuses in the timed
    // mode, or when the bomb is planted and no target is left. In any other state it is merely
    // stopped.
    if (host && running && m_action.running && m_action.Percent() >= 100) {
        if (bomb.state.kind == MatchFlagRecord::CARRIED && m_plantTarget >= 0 && !timed) {
            BombPlanted(bomb.state.carrier, m_plantTarget);
        } else if (timed || (m_plantTarget < 0 && bomb.state.kind == MatchFlagRecord::PLANTED)) {
            m_sync.DefuseBombCompleted();
            if (onDefuseCompleted)
                onDefuseCompleted();
        }
        m_action.Stop();
    }
    if (host && running && !timed && m_timer.running && m_timer.Percent() >= 100 &&
        bomb.state.kind == MatchFlagRecord::PLANTED) {
        m_sync.DefuseBombFailed();
        m_timer.Stop();
    }
    // The match state is asked again because the steps above may have reported a result. Running
    // out of time counts as a completed defuse in the bomb mode, but as a failed one in the timed
    // mode.
    if (host && !m_sync.IsMatchFinished() && clockOut) {
        if (timed) {
            m_sync.DefuseBombFailed();
        } else {
            m_sync.DefuseBombCompleted();
            m_action.Stop();
            m_timer.Stop();
        }
    }
    if (m_sync.IsHostAlone() || m_sync.IsMatchFinished() || !m_timer.running || m_timer.duration - m_timer.value >= kBeepWindowMs)
        return;
    if (timed)
        Beep(dt, kTimedBeepSound, TimedBeepInterval(m_timer.value, m_timer.duration), sound);
    Beep(dt, kBeepSound, BeepInterval(m_timer.value, m_timer.duration), sound);
}

void MatchBombRules::StartMatch()
{
    m_beepTimer = -1;
    m_lastBeep = -1;
    if (m_sync.IsHostAlone() && m_timer.running)
        m_timer.Stop();
}
