/*
 * Passes queued messages on to the overlay's clip, choosing the clip function and its argument
 * list by queue. It also fills in text templates for callers without handing them to a formatting
 * function.
 */
#include "Hud/Widgets/HudMessageClip.h"

#include <cstring>

void HudMessageClip::ShowMessage(int queue, InGameMessage const& m)
{
    // Runs before the clip check, so a message is still heard when there is no clip to show it.
    if (m_playSounds)
        m_playSounds(m);
    if (!m_clip)
        return;
    if (m_screen)
        m_clip->SetVisible(true);
    switch (queue) {
    case HudMessageQueues::kKillsQueue: {
        HudClip::Value const args[] = {m.parts[0], m.image, m.parts[1]};
        m_clip->InvokeValues("showKilledLabel", args, 3);
        break;
    }
    case HudMessageQueues::kEventsQueue: {
        HudClip::Value const args[] = {m.parts[0]};
        m_clip->InvokeValues("showGameEventLabel", args, 1);
        break;
    }
    default: {
        HudClip::Value const args[] = {m.type, m.image, m.parts[0], m.parts[1], m.parts[2]};
        m_clip->InvokeValues("rewardsEventMsg", args, 5);
        break;
    }
    }
}

std::string HudMessageClip::FormatText(char const* format, std::string const& argument)
{
    std::string out;
    bool replaced = false;
    for (char const* p = format ? format : ""; *p; ++p) {
        // Handled before "%s" so that "%%s" gives a literal "%s". A second "%s" is copied
        // unchanged.
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (!replaced && p[0] == '%' && p[1] == 's') {
            out += argument;
            replaced = true;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}
