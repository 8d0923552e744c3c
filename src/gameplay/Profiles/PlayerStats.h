#pragma once
// One player's short-term combat memory during a match: the last attackers, the last kills and
// the damage received from each attacker, with the match clock's time of each. The statistics
// manager asks it who earns an assist, whether a kill protected or avenged a teammate, and how
// fast kills followed each other.
class Character;

class PlayerStats {
public:
    static constexpr int kAttackerSlots = 3;
    static constexpr int kKillSlots = 5;
    static constexpr int kDamageRecords = 12;
    static constexpr int kDamageMemoryMs = 10000;
    static constexpr int kRecentMs = 5000;

    // The match clock in milliseconds (the current world's time); tests set their own.
    using Clock = int (*)();
    static void SetClock(Clock clock);
    // A character's side; tests set their own.
    using TeamOf = int (*)(Character const*);
    static void SetTeamOf(TeamOf teamOf);

    struct Kill {
        Character* victim = nullptr;
        int time = 0;
    };

    explicit PlayerStats(Character* owner);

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

    static int Now();
    // A ring of n slots holds from its head up to its next index; writing onto the head drops
    // the oldest entry.
    static void Advance(int& head, int& next, int slots);

    Character* m_owner;
    Character* m_attackers[kAttackerSlots] = {};
    int m_attackerHead = 0;
    int m_attackerNext = 0;
    Kill m_kills[kKillSlots];
    int m_killHead = 0;
    int m_killNext = 0;
    Damage m_damage[kDamageRecords];
};
