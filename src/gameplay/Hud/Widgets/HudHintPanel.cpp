/*
 * Runs the hint through waiting, shown and hidden, and decides whether the objective's animation
 * replays.
 */
#include "Hud/Widgets/HudHintPanel.h"

bool HudHintPanel::ShowHint(bool hintsEnabled, bool inCutscene)
{
    m_hintsEnabled = hintsEnabled;
    m_deferred = inCutscene;
    // Neither case touches m_state, so a hint already up runs on with its own timer.
    if (m_deferred || !m_hintsEnabled)
        return false;
    m_state = kShown;
    m_timer = 0;
    return true;
}

void HudHintPanel::HideHint()
{
    if (m_state == kShown)
        m_state = kHidden;
}

void HudHintPanel::DropHint()
{
    m_deferred = false;
    HideHint();
}

bool HudHintPanel::Update(int dt, bool inCutscene)
{
    if (m_deferred && !inCutscene) {
        m_deferred = false;
        // A hint deferred while hints were off ends here unseen, because ShowHint gets the stored
        // setting back.
        return ShowHint(m_hintsEnabled, false);
    }
    if (m_state != kShown)
        return false;
    m_timer += dt;
    if (m_timer < kHintDuration)
        return false;
    HideHint();
    return true;
}

void HudHintPanel::SetObjectiveText(void const* description)
{
    // Addresses are compared, not characters.
    m_objectiveChanged = description != m_lastObjective;
    m_lastObjective = description;
}

bool HudHintPanel::StartObjective()
{
    if (!m_objectiveChanged)
        return false;
    m_objectiveChanged = false;
    return true;
}
