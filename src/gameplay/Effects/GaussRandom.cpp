/*
 * Draws normally distributed numbers from a seeded integer generator. SetSeed has to come first,
 * since an all-zero state yields nothing but zeros.
 */
#include "Effects/GaussRandom.h"

#include <cmath>

void GaussRandom::SetSeed(unsigned long seed)
{
    // An odd start times an odd factor stays odd, so no word becomes zero.
    m_state[0] = static_cast<std::uint32_t>(seed | 1u);
    for (int i = 1; i < 624; ++i)
        m_state[i] = 69069u * m_state[i - 1];
    m_index = 624;
}

void GaussRandom::Reset()
{
    constexpr std::uint32_t upper = 0x80000000u, lower = 0x7FFFFFFFu, matrix = 0x9908B0DFu;
    // Works in place and in order: from i = 227 on, the word 397 ahead wraps to one already
    // regenerated.
    for (int i = 0; i < 624; ++i) {
        const std::uint32_t y = (m_state[i] & upper) | (m_state[(i + 1) % 624] & lower);
        m_state[i] = m_state[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? matrix : 0u);
    }
    m_index = 0;
}

std::uint32_t GaussRandom::GetInteger()
{
    if (m_index >= 624)
        Reset();
    std::uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

double GaussRandom::GetGauss(double mean, double deviation)
{
    constexpr double scale = 1.0 / 4294967296.0;
    double u, s;
    do {
        u = 2.0 * (GetInteger() * scale) - 1.0;
        const double v = 2.0 * (GetInteger() * scale) - 1.0;
        // Zero is rejected because the logarithm and the division below need s above 0.
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    return mean + u * std::sqrt(-2.0 * std::log(s) / s) * deviation;
}
