#pragma once
// The multi-message overlay's clip as the message queues tell it: the kill feed's
// "showKilledLabel", the game events' "showGameEventLabel" and the rewards' "rewardsEventMsg".
// Without a clip the messages go by unseen.
#include "Hud/Layout/HudClip.h"
#include "Hud/Widgets/HudMessageQueues.h"

#include <string>

class HudMessageClip : public HudMessageQueues::Movie {
public:
    void SetClip(HudClip* clip) { m_clip = clip; }
    void ShowMessage(int queue, InGameMessage const& message) override;

    // A text of the string tables with its first "%s" replaced by the argument; the text is data,
    // so it is never used as a format.
    static std::string FormatText(char const* format, std::string const& argument);

private:
    HudClip* m_clip = nullptr;
};
