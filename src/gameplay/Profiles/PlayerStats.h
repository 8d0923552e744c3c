#pragma once
// One player's short-term combat memory during a match: the last attackers, the last kills and
// the damage received from each attacker, with the match clock's time of each. The statistics
// manager asks it who earns an assist, whether a kill protected or avenged a teammate, and how
// fast kills followed each other.
#include <functional>

class Character;

class PlayerStats {
public:
    static constexpr int kAttackerSlots = 3;
    static constexpr int kKillSlots = 5;
    static constexpr int kDamageRecords = 12;
    static constexpr int kDamageMemoryMs = 10000;
    static constexpr int kRecentMs = 5000;

    // The match clock in milliseconds (the current world's time) and a character's side.
    using Clock = std::function<int()>;
    using TeamOf = std::function<int(Character const*)>;

    struct Kill {
        Character* victim = nullptr;
        int time = 0;
    };

    // Without a team lookup a character's own team is asked.
    PlayerStats(Character* owner, Clock clock, TeamOf teamOf = {});

    void Init();
    Character* GetOwner() const { return m_owner; }

    void ReceiveDamageFrom(Character* attacker, float damage);
    void DealDamageTo(Character*, float) {}
    void IncKill(Character* victim);
    void IncDeath();
    // The n-th most recent kill (1 the latest); null when fewer are held.
    Kill const* GetLastKill(int n) const;
    // Milliseconds since that kill, -1 when there is none.
    int GetTimeSinceKill(int n) const;
    Character* GetAssist(Character* killer);
    bool IsProtection(Character* attacker) const;
    bool IsRevenge(Character* killer) const;
    void RemovePlayer(Character* player);
    void AddPlayer(Character*) {}

    // Kept by the statistics manager.
    bool m_killSeries = false;
    bool m_lifeStart = false;
    int m_killsThisLife = 0;
    bool m_streakChanged = false;

private:
    struct Damage {
        Character* attacker = nullptr;
        float damage = 0.0f;
        int time = 0;
    };

    int Now() const { return m_clock ? m_clock() : 0; }
    // A ring of n slots holds from its head up to its next index; writing onto the head drops
    // the oldest entry.
    static void Advance(int& head, int& next, int slots);

    Character* m_owner;
    Clock m_clock;
    TeamOf m_teamOf;
    Character* m_attackers[kAttackerSlots] = {};
    int m_attackerHead = 0;
    int m_attackerNext = 0;
    Kill m_kills[kKillSlots];
    int m_killHead = 0;
    int m_killNext = 0;
    Damage m_damage[kDamageRecords];
};
