#pragma once
// The kill streaks the player has earned, one count and one used flag per kind, and the kind
// the kill-chain button offers. Cycling steps through the kinds (at most one full turn) to the
// next one with a count; using one spends it and, when none is left, selects the highest kind
// still held.
#include <vector>

class HudKillChains {
public:
    explicit HudKillChains(int kinds = 0);
    void Resize(int kinds);
    int GetKinds() const { return static_cast<int>(m_counts.size()); }
    int GetSelected() const { return m_selected; }
    void Select(int kind) { m_selected = kind >= 0 && kind < GetKinds() ? kind : -1; }
    int GetCount(int kind) const;
    void SetCount(int kind, int count);
    bool IsUsed(int kind) const;

    // Steps the selection forwards or backwards to the next kind with a count.
    void Cycle(bool forward);
    // Spends the selected kind; returns it (-1 when nothing is selected). `emptied` tells the
    // kind has no count left (its profile entry is cleared by the caller).
    int Use(bool& emptied);

private:
    std::vector<int> m_counts;
    std::vector<int> m_used;
    int m_selected = -1;
};
