/*
 * Keeps at most one live record per touch id. An ended touch stays in the list, flagged, until the
 * next update, so a reader in between still sees where it lifted.
 */
#include "Hud/TouchScreenWin32.h"

#include <algorithm>

TouchScreenWin32::Touch* TouchScreenWin32::Find(std::uint32_t id)
{
    // Ended records are skipped, so an id reused before update gets a new record beside the old
    // one.
    for (Touch& t : m_touches)
        if (t.id == id && !t.ended)
            return &t;
    return nullptr;
}

void TouchScreenWin32::touchBegan(float x, float y, std::uint32_t id)
{
    // A second begin for a live id restarts its record in place.
    if (Touch* t = Find(id)) {
        *t = {id, x, y, x, y, m_now, false};
        return;
    }
    m_touches.push_back({id, x, y, x, y, m_now, false});
}

void TouchScreenWin32::touchMoved(float x, float y, std::uint32_t id)
{
    if (Touch* t = Find(id)) {
        t->x = x;
        t->y = y;
    }
}

void TouchScreenWin32::touchEnded(float x, float y, std::uint32_t id)
{
    if (Touch* t = Find(id)) {
        t->x = x;
        t->y = y;
        t->ended = true;
    }
}

void TouchScreenWin32::update(std::int32_t now)
{
    m_touches.erase(std::remove_if(m_touches.begin(), m_touches.end(), [](Touch const& t) { return t.ended; }),
                    m_touches.end());
    m_now = now;
}
