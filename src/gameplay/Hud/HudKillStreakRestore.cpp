// A kill streak the match gave back: the warning of why it was refused, for five seconds, and
// the kind's kill chain ready again (marked as restored when it was earned in an earlier match).
#include "Hud/Hud.h"

#include <climits>

void Hud::ShowKillStreakRestored(int textId, int kind, bool olderMatch)
{
    GameplayHud::ShowKillStreakRestored(textId, kind, olderMatch);
    ShowWarningMessage(true, textId, 5000);
    // Only a match with kill streaks gives one back, and the refused call had been earned:
    // the top kind's streak rule does not apply again.
    HudKillChains::Match match;
    match.enabled = true;
    match.currentStreak = INT_MAX;
    m_killChains.AddKillchain(kind, olderMatch, false, match);
}
