#pragma once
// Gaussian random numbers for the water spectrum: MT19937 with the 69069 seeding, so a seed
// gives the same waves on every platform (and an even seed the same as the odd one above it).
#include <cstdint>

class GaussRandom {
public:
    void SetSeed(unsigned long seed);
    std::uint32_t GetInteger();
    // Regenerates the 624 state words.
    void Reset();
    // The polar method; only the first value of each pair is used.
    double GetGauss(double mean, double deviation);

    std::uint32_t const* GetState() const { return m_state; }

private:
    int m_index = 624;
    std::uint32_t m_state[624] = {};
};
