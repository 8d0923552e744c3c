/*
 * Produces pseudo-random numbers by multiply-with-carry over eight state words; the free functions
 * share one global generator.
 */
#include "vecta/core/Random.h"

namespace vecta::random {

Generator s_generator;

void Generator::seedRandom(std::uint32_t seed)
{
    // Xorshift would stay at zero forever, so a zero seed is replaced.
    std::uint32_t x = seed != 0 ? seed : 12345u;
    for (std::uint32_t& q : mQ) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        q = x;
    }
    mCarry = 362436u;
    // The first draw steps the index round to 0.
    mIndex = 7;
}

std::uint32_t Generator::nextRandom()
{
    mIndex = (mIndex + 1) & 7;
    std::uint64_t t = 716514398ull * mQ[mIndex] + mCarry;
    mCarry = static_cast<std::uint32_t>(t >> 32);
    std::uint32_t x = static_cast<std::uint32_t>(t) + mCarry;
    // The addition wrapped, so the lost carry is put back.
    if (x < mCarry) {
        ++x;
        ++mCarry;
    }
    mQ[mIndex] = 0xFFFFFFFEu - x;
    return mQ[mIndex];
}

float Generator::getUnitFloat()
{
    // The top 24 bits give 0 to 1, both ends included.
    return static_cast<float>(nextRandom() >> 8) / 16777215.0f;
}

void seedRandom(std::uint32_t seed)
{
    s_generator.seedRandom(seed);
}

std::uint32_t nextRandom()
{
    return s_generator.nextRandom();
}

float getUnitFloat()
{
    return s_generator.getUnitFloat();
}

} // namespace vecta::random
