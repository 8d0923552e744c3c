#pragma once
// The random source of one particle system: the minimal standard generator (multiplier 48271,
// modulus 2^31 - 1) stepped by Schrage's method so nothing overflows 32 bits. Every model draws
// from its system's generator in a fixed order, and init copies the seed back into the state,
// so a restarted system repeats its particles exactly.
#include <cstdint>

namespace lumora::ps {

struct PSRandom {
    static constexpr std::int32_t DefaultSeed = 123456789;

    std::int32_t State = DefaultSeed;
    std::int32_t Seed = DefaultSeed;

    // A float in (0, 1).
    float Randf()
    {
        const std::int32_t q = State / 44488;
        const std::int32_t r = State % 44488;
        State = 48271 * r - 3399 * q;
        if (State < 0)
            State += 2147483647;
        return static_cast<float>(static_cast<double>(State) / 2147483647.0);
    }
    void restart() { State = Seed; }
};

// The C library's rand() as the original platform had it: 15 bits, seeded alike on every run.
// glibc's RAND_MAX is 2^31 - 1, which would make the blob test and wind turbulence up to
// 65536 times off, and a process-wide rand() would make tests depend on each other.
struct PSRand15 {
    static std::uint32_t& state()
    {
        static std::uint32_t next = 1;
        return next;
    }
    static int next()
    {
        std::uint32_t& s = state();
        s = s * 1103515245u + 12345u;
        return static_cast<int>((s / 65536u) % 32768u);
    }
    static void seed(std::uint32_t value) { state() = value; }
};

} // namespace lumora::ps
