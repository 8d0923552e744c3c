#pragma once
// A rate-of-fire statistic: the hits of the last two seconds and how far each came from the
// previous hit's time plus the weapon's shoot animation (its deviation from the normal rate).
// Times are the caller's clock in milliseconds.
#include <array>

class Weapon;

class HitHistory {
public:
    static constexpr int kCapacity = 1024;  // one entry stays free
    static constexpr int kWindowMs = 2000;

    // False when the ring is full.
    bool AddHit(Weapon const* weapon, int nowMs);
    // Drops the hits older than two seconds.
    void update(int nowMs);
    int GetHitCount() const;
    float GetMeanDeviationFromNormalROF() const;
    void Reset();

private:
    struct Entry {
        int time = 0;
        int deviation = 0;
    };
    std::array<Entry, kCapacity> m_entries{};
    int m_head = 0, m_tail = 0;
    Weapon const* m_lastWeapon = nullptr;
    long long m_sum = 0;
};
