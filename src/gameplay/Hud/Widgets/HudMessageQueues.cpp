/*
 * Builds kill messages and feeds queued messages to the movie, one line per queue. AddMessage
 * either stores a message or pushes it through ShowNextMessage, which starts the line's timer;
 * Update ages the lines, releases expired ones and then pulls in waiting messages. A timer of -1
 * means stopped, and the count of lines in use holds back the next queued message.
 */
#include "Hud/Widgets/HudMessageQueues.h"

std::string InGameMessage::CutName(std::string const& name)
{
    return name.substr(0, 15);
}

std::string InGameMessage::ShortName(std::string const& name, int language)
{
    bool const narrow = language == 5 || language == 6 || language == 7 || language == 9;
    // At exactly 10 characters the name stays whole; "abcdefghijk" becomes "abcdefghi...".
    if (!narrow || name.size() <= 10)
        return name;
    return name.substr(0, 9) + "...";
}

std::string InGameMessage::Coloured(char const* colour, std::string const& name)
{
    return std::string("<font color='") + (colour ? colour : "") + "'>" + name + "</font>";
}

InGameMessage InGameMessage::Kill(std::string const& killer, char const* killerColour, std::string const& victim,
                                  char const* victimColour, int icon, int language)
{
    InGameMessage m;
    m.type = kKill;
    m.image = icon;
    // The name is cut before it is coloured, since the limits would otherwise count the markup and
    // could break a tag.
    m.parts[0] = Coloured(killerColour, ShortName(CutName(killer), language));
    m.parts[1] = Coloured(victimColour, ShortName(CutName(victim), language));
    return m;
}

int InGameMessage::KillIcon(int cause, int killerWeaponId)
{
    // Causes 2 to 5 give icons 26 to 29, and 9 to 13 give 34 to 38.
    if (cause >= 2 && cause <= 5)
        return cause + 24;
    if (cause == 7)
        return 41;
    if (cause >= 9 && cause <= 13)
        return cause + 25;
    if (cause == 14)
        return 39;
    if (cause == 15)
        return 40;
    return killerWeaponId;
}

void HudMessageQueues::AddMessage(InGameMessage message, int queue, bool immediate)
{
    if (!Valid(queue))
        return;
    auto& q = m_queues[static_cast<std::size_t>(queue)];
    if (!immediate) {
        q.push_back(std::move(message));
        return;
    }
    // Placed in front so that the call below pops this very message, while older ones keep their
    // order.
    q.push_front(std::move(message));
    ShowNextMessage(queue);
}

void HudMessageQueues::ShowNextMessage(int queue)
{
    if (!Valid(queue))
        return;
    std::size_t const i = static_cast<std::size_t>(queue);
    if (m_queues[i].empty())
        return;
    m_timers[i] = 0;
    ++m_linesInUse[i];
    // Taken off the queue before the movie is called, so a movie that calls back in does not meet
    // the same message again.
    InGameMessage const message = std::move(m_queues[i].front());
    m_queues[i].pop_front();
    m_movie.ShowMessage(queue, message);
}

void HudMessageQueues::SetMessageReady(int queue)
{
    if (Valid(queue))
        m_ready[static_cast<std::size_t>(queue)] = true;
}

void HudMessageQueues::SetMessageAvailable(int queue)
{
    if (!Valid(queue))
        return;
    std::size_t const i = static_cast<std::size_t>(queue);
    m_timers[i] = -1;
    // The guard keeps a repeated release from driving the count below zero.
    if (m_linesInUse[i] > 0)
        --m_linesInUse[i];
}

void HudMessageQueues::Update(int dt)
{
    bool expired = false;
    for (int queue = 0; queue < kQueues; ++queue) {
        std::size_t const i = static_cast<std::size_t>(queue);
        if (m_linesInUse[i] > 0 && m_timers[i] >= 0) {
            m_timers[i] += dt;
            // A line at exactly 15000 still stays. The flag carries only to later queues: an
            // expiry in queue 0 also frees 1 and 2, but one in queue 2 leaves the others alone.
            if (m_timers[i] > kLineLife || expired) {
                m_timers[i] = -1;
                expired = true;
            }
        }
        if (expired) {
            SetMessageReady(queue);
            SetMessageAvailable(queue);
        }
        // Checked after the release above, so a freed line can take its next message in the same
        // update.
        if (m_ready[i] && m_linesInUse[i] < 1 && !m_queues[i].empty())
            ShowNextMessage(queue);
    }
}

void HudMessageQueues::ClearMessages()
{
    for (std::size_t i = 0; i < kQueues; ++i) {
        // Only the bookkeeping is reset; the movie is not told to remove a line it already shows.
        m_queues[i].clear();
        m_ready[i] = true;
        m_linesInUse[i] = 0;
        m_timers[i] = -1;
    }
}
