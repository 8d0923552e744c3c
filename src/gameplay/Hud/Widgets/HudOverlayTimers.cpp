/*
 * Times three small overlays from frame steps given by the caller. None of them draws: their
 * return values tell the caller when to show or end something, and the caller reports whether the
 * clip or label is free.
 */
#include "Hud/Widgets/HudOverlayTimers.h"

namespace HudDialogTiming {

int Duration(int textBytes)
{
    constexpr int kShortest = 3000, kLongest = 11000, kShort = 10, kLong = 150;
    if (textBytes < kShort)
        return kShortest;
    if (textBytes > kLong)
        return kLongest;
    // Multiplying before dividing keeps the precision: 80 bytes give 3000 + 70 * 8000 / 140 =
    // 7000.
    return kShortest + (textBytes - kShort) * (kLongest - kShortest) / (kLong - kShort);
}

} // namespace HudDialogTiming

void HudDialogLine::Start(int textId, int textBytes)
{
    m_textId = textId;
    m_running = true;
    // A new line lifts the suppression left by an earlier one.
    m_suppressed = false;
    m_timer = 0;
    m_duration = HudDialogTiming::Duration(textBytes);
}

bool HudDialogLine::Update(int dt)
{
    if (!m_running)
        return false;
    m_timer += dt;
    if (m_timer < m_duration)
        return false;
    Stop();
    return true;
}

bool HudTrophyPopup::Start(int picture, bool clipVisible)
{
    if (clipVisible) {
        m_queue.push_back(picture);
        return false;
    }
    m_state = kShown;
    m_timer = 0;
    return true;
}

int HudTrophyPopup::Update(int dt, bool clipVisible)
{
    if (clipVisible && m_state == kShown) {
        m_timer += dt;
        if (m_timer >= kDisplayTime)
            m_state = kHiding;
        return -1;
    }
    if (m_queue.empty() || clipVisible)
        return -1;
    // Taking a trophy off the queue does not start its display time; Start does that.
    int const next = m_queue.front();
    m_queue.pop_front();
    return next;
}

bool HudAmmoNotices::Start(int a, int b, bool labelFree)
{
    if (m_timer >= kInterval && labelFree)
        return true;
    m_queue.emplace_back(a, b);
    return false;
}

bool HudAmmoNotices::Update(int dt, bool labelFree, Notice& shown)
{
    if (m_timer < kInterval) {
        m_timer += dt;
        return false;
    }
    if (m_queue.empty() || !labelFree)
        return false;
    // Written only when the result is true; otherwise the caller's notice is left as it was.
    shown = m_queue.front();
    m_queue.pop_front();
    return true;
}
