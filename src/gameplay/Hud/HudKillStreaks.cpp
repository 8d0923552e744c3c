// The kill-streak button of a match: a press asks the match for the selected kill streak and
// spends one charge; the button and its icon strip show the selected kind and the next one held.
#include "Hud/Hud.h"

#include "Characters/Character.h"
#include "Data/GameSettings.h"
#include "Hud/Controls/DraggableSWF.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

namespace {

constexpr int kEventKillStreak = 35;
// The world events of the kill streaks: the satellite scan first, then one per kind.
constexpr int kFirstKillStreakEvent = 20;
constexpr int kLastKillStreakKind = 5;
constexpr int kKillStreakRefusedText = 334;
constexpr int kWarningMs = 5000;

// Shown with its appearing animation and taking touches.
void ShowButton(HUDControl& button)
{
    button.Activate();
    button.SetAutoTouchMapping(true);
    button.SetVisible(true);
    button.SetDefaultAnim(0);
}

bool KillStreaksAllowed()
{
    GameSettings* settings = GameSettings::GetInstance();
    return settings && settings->GetMatchSettings().GetMilitarySupport();
}

} // namespace

void Hud::UpdateKillStreakButton(Character& c)
{
    if (!m_multiplayer || !KillStreaksAllowed() || !DetectEvent(kEventKillStreak, true))
        return;
    if (auto* strip = dynamic_cast<DraggableSWF*>(FindControl("killchain_icon")))
        strip->m_slideState = DraggableSWF::kReturnToCentre;
    WorldSynchronizer* match = GetMatch();
    // An untimed match never runs out of time.
    bool const timeLeft = match && (match->GetSettings().GetTimeLimit() <= 0 || match->GetTimeRemaining() >= 0);
    if (!timeLeft || match->IsMatchFinished() || !match->CanUseKillStreak(-1)) {
        ShowWarningMessage(true, kKillStreakRefusedText, kWarningMs);
        return;
    }
    int const kind = m_killChains.GetSelected();
    if (kind < 0 || m_killChains.GetCount(kind) <= 0)
        return;
    if (kind == 0)
        c.StartKillchainSatellite();
    if (kind <= kLastKillStreakKind)
        match->RequestGameplayMessage(match->GetLocalPlayerId(), kFirstKillStreakEvent + kind, -1, true);
    bool emptied = false;
    m_killChains.Use(emptied);
    HUDControl* button = FindControl("killchain");
    if (!button)
        return;
    if (m_killChains.GetSelected() >= 0) {
        ShowButton(*button);
    } else {
        MakeDisappearButton(*button);
    }
    SetKillChainIcon();
}

void Hud::SetKillChainIcon()
{
    HUDControl* button = FindControl("killchain");
    int const kind = m_killChains.GetSelected();
    if (kind < 0 || m_killChains.GetCount(kind) <= 0) {
        if (!m_warmUpControls && button && button->IsActive())
            MakeDisappearButton(*button);
        return;
    }
    if (m_warmUpControls)
        return;
    if (button) {
        if (!button->IsActive())
            ShowButton(*button);
        button->SetVisible(true);
    }
    auto* strip = dynamic_cast<DraggableSWF*>(FindControl("killchain_icon"));
    HudKillChains probe = m_killChains;
    probe.Cycle(strip && strip->GetDraggableDirection() == kSwipeLeft);
    int const next = probe.GetSelected();
    if (m_killChainShown[0] == kind && m_killChainShown[1] == next)
        return;
    m_killChainShown[0] = kind;
    m_killChainShown[1] = next;
    if (!strip)
        return;
    strip->SetVisible(true);
    if (HudClip* clip = strip->GetClip()) {
        HudClip::Value const values[] = {kind, next, false};
        clip->InvokeValues("setKillChains", values, 3);
    }
}
