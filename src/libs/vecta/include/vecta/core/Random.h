#pragma once
// The player's pseudo-random numbers: a complementary multiply-with-carry generator of lag 8.
// One shared generator serves the scripts.
#include <cstdint>

namespace vecta::random {

class Generator {
public:
    static constexpr std::uint32_t kDefaultSeed = 987654321u;

    Generator() { seedRandom(kDefaultSeed); }
    explicit Generator(std::uint32_t seed) { seedRandom(seed); }

    // A seed of 0 acts as 12345.
    void seedRandom(std::uint32_t seed);
    std::uint32_t nextRandom();
    // The top 24 bits over 2^24 - 1: both 0 and 1 can occur.
    float getUnitFloat();

private:
    std::uint32_t mQ[8];
    std::uint32_t mCarry;
    std::uint32_t mIndex;
};

extern Generator s_generator;

void seedRandom(std::uint32_t seed);
std::uint32_t nextRandom();
float getUnitFloat();

} // namespace vecta::random
