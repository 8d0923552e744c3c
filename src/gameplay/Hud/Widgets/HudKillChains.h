#pragma once
// The kill streaks the player has earned, one count and one used flag per kind, and the kind
// the kill-chain button offers. Cycling steps through the kinds (at most one full turn) to the
// next one with a count; using one spends it and, when none is left, selects the highest kind
// still held.
#include <functional>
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

    // ---- earning ----
    // What earning asks of the match: kill chains on, the required streak of each kind (less
    // the player's streak skill), and whether the top kind may be added now.
    struct Match {
        bool enabled = false;
        std::vector<int> requirements;
        int skillReduction = 0;
        // The kill streak and whether a statistics manager exists, for the top kind.
        int currentStreak = 0;
        bool hasStats = true;
    };
    static constexpr int kTopKind = 5;
    static constexpr int kTopKindMinStreak = 17;
    // The announcement of an earned kind: text id, image and sound event.
    struct Announcement {
        int textId, image, soundEvent;
    };
    static Announcement AnnouncementOf(int kind);

    // A kind earned (restore: given back after a reconnection; onlyIfStored: only a kind whose
    // last charge was spent). False when nothing was added.
    bool AddKillchain(int kind, bool restore, bool onlyIfStored, Match const& match);
    // Each kind whose requirement the streak reaches since the last streak seen is added and
    // announced (the announcement names the kind current at that moment).
    void CheckNewKillchain(int streak, Match const& match, std::function<void(Announcement const&)> const& announce);
    int GetLastStreak() const { return m_lastStreak; }
    void SetStored(int kind, bool stored);
    // The match HUD is cleared: no counts, no kind, no streak.
    void ClearAll();

private:
    int Requirement(int kind, Match const& match) const;

    int m_lastStreak = 0;
    std::vector<int> m_counts;
    std::vector<int> m_used;
    int m_selected = -1;
};
