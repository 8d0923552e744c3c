#include "Hud/Widgets/HudKillChains.h"

HudKillChains::HudKillChains(int kinds)
{
    Resize(kinds);
}

void HudKillChains::Resize(int kinds)
{
    m_counts.assign(static_cast<std::size_t>(kinds > 0 ? kinds : 0), 0);
    m_used.assign(m_counts.size(), 0);
    m_selected = -1;
}

int HudKillChains::GetCount(int kind) const
{
    return kind >= 0 && kind < GetKinds() ? m_counts[static_cast<std::size_t>(kind)] : 0;
}

void HudKillChains::SetCount(int kind, int count)
{
    if (kind >= 0 && kind < GetKinds())
        m_counts[static_cast<std::size_t>(kind)] = count;
}

bool HudKillChains::IsUsed(int kind) const
{
    return kind >= 0 && kind < GetKinds() && m_used[static_cast<std::size_t>(kind)] != 0;
}

void HudKillChains::Cycle(bool forward)
{
    int const n = GetKinds();
    if (n == 0)
        return;
    int kind = m_selected;
    for (int i = 0; i < n; ++i) {
        kind = ((kind + (forward ? 1 : -1)) % n + n) % n;
        if (m_counts[static_cast<std::size_t>(kind)] > 0) {
            m_selected = kind;
            return;
        }
    }
}

int HudKillChains::Use(bool& emptied)
{
    emptied = false;
    int const k = m_selected;
    if (k < 0 || k >= GetKinds())
        return -1;
    std::size_t const i = static_cast<std::size_t>(k);
    // A kind with nothing left must not go negative and count as held again.
    if (m_counts[i] <= 0)
        return -1;
    --m_counts[i];
    if (m_counts[i] != 0) {
        m_used[i] = 0;
    } else {
        m_used[i] = 1;
        emptied = true;
    }
    if (m_counts[i] > 0)
        return k;
    m_selected = -1;
    for (int j = GetKinds() - 1; j >= 0; --j) {
        if (m_counts[static_cast<std::size_t>(j)] > 0) {
            m_selected = j;
            break;
        }
    }
    return k;
}
