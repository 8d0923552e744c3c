#pragma once
// The multi-message overlay's clip as the message queues tell it: the kill feed's
// "showKilledLabel", the game events' "showGameEventLabel" and the rewards' "rewardsEventMsg".
// Without a clip the messages go by unseen.
#include "Hud/Layout/HudClip.h"
#include "Hud/Widgets/HudMessageQueues.h"

#include <functional>
#include <string>

class HudMessageClip : public HudMessageQueues::Movie {
public:
    // A clip that is a screen of its own shows itself with each message.
    void SetClip(HudClip* clip, bool screen = false)
    {
        m_clip = clip;
        m_screen = screen;
    }
    void ShowMessage(int queue, InGameMessage const& message) override;
    // Each shown message's sound, event and music, played before its line is written.
    std::function<void(InGameMessage const&)> m_playSounds;

    // A text of the string tables with its first "%s" replaced by the argument; the text is data,
    // so it is never used as a format.
    static std::string FormatText(char const* format, std::string const& argument);

private:
    HudClip* m_clip = nullptr;
    bool m_screen = false;
};
