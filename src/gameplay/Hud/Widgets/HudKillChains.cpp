/*
 * Tracks the charges held of each kill-streak kind, which kind is selected and which were used up.
 * The counts and used flags are indexed by kind and sized together, and a selection of -1 means
 * none. CheckNewKillchain compares the streak with the last one seen and earns kinds through
 * AddKillchain, which also selects them; Cycle moves that selection and Use spends from it.
 */
#include "Hud/Widgets/HudKillChains.h"

#include <algorithm>
#include <iterator>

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
    // The n-th step lands back on the starting kind, so a kind that alone has a count stays
    // selected; if none has one, the selection is left unchanged.
    for (int i = 0; i < n; ++i) {
        // Adding n keeps the index from going negative: stepping back from 0 of 6 gives (-1 + 6) %
        // 6 = 5.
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
        // Set only when the last charge goes; AddKillchain reads it for onlyIfStored.
        m_used[i] = 1;
        emptied = true;
    }
    if (m_counts[i] > 0)
        return k;
    m_selected = -1;
    // Searched from the top: with counts of 1, 0 and 2 left, kind 2 is selected. The return value
    // is still the kind just spent.
    for (int j = GetKinds() - 1; j >= 0; --j) {
        if (m_counts[static_cast<std::size_t>(j)] > 0) {
            m_selected = j;
            break;
        }
    }
    return k;
}

HudKillChains::Announcement HudKillChains::AnnouncementOf(int kind)
{
    static constexpr Announcement kTable[] = {{131860, 0, 6240}, {131861, 1, 6185}, {131862, 2, 6251},
                                              {131863, 3, 6218}, {131865, 4, 6196}, {131866, 5, 6229}};
    // Also catches a selection of -1, which would index before the table.
    if (kind < 0 || kind >= static_cast<int>(std::size(kTable)))
        return {-1, -1, -1};
    return kTable[kind];
}

int HudKillChains::Requirement(int kind, Match const& match) const
{
    int const base = kind >= 0 && kind < static_cast<int>(match.requirements.size())
                         ? match.requirements[static_cast<std::size_t>(kind)]
                         : 0;
    return base - match.skillReduction;
}

void HudKillChains::SetStored(int kind, bool stored)
{
    if (kind >= 0 && kind < GetKinds())
        m_used[static_cast<std::size_t>(kind)] = stored ? 1 : 0;
}

bool HudKillChains::AddKillchain(int kind, bool restore, bool onlyIfStored, Match const& match)
{
    if (kind < 0 || kind >= GetKinds())
        return false;
    std::size_t const i = static_cast<std::size_t>(kind);
    if (onlyIfStored && m_used[i] == 0)
        return false;
    // The top kind cannot be restored, and besides its requirement it needs a streak of at least
    // 18.
    if (kind == kTopKind && (restore || !match.hasStats || match.currentStreak < Requirement(kind, match) ||
                             match.currentStreak <= kTopKindMinStreak))
        return false;
    if (!match.enabled)
        return false;
    ++m_counts[i];
    m_selected = kind;
    // Clearing the flag makes a second restore with onlyIfStored fail.
    if (restore && m_used[i] != 0)
        m_used[i] = 0;
    return true;
}

void HudKillChains::CheckNewKillchain(int streak, Match const& match, std::function<void(Announcement const&)> const& announce)
{
    if (match.enabled) {
        for (int k = 0; k < GetKinds(); ++k) {
            int const r = Requirement(k, match);
            // True only on the crossing: with a requirement of 5, going from 4 to 5 earns the kind
            // and going on to 6 does not. A jump from 2 to 8 takes in each requirement from 3 to
            // 8.
            if (m_lastStreak < r && streak >= r) {
                AddKillchain(k, false, false, match);
                if (announce)
                    announce(AnnouncementOf(m_selected));
            }
        }
    }
    // Stored even while kill chains are off, so turning them on later does not earn requirements
    // already passed.
    m_lastStreak = streak;
}

void HudKillChains::ClearAll()
{
    // The used flags are left as they are, unlike in Resize.
    std::fill(m_counts.begin(), m_counts.end(), 0);
    m_selected = -1;
    m_lastStreak = 0;
}
