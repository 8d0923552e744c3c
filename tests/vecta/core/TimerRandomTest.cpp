/*
 * Checks the random generator against a plain 64-bit model, and the timer against a fake clock and
 * a table of UTC dates. Generator and model are drawn in step from one seed, so one wrong draw or
 * carry shows up at that index and in what follows. The timer tests change state that belongs to
 * the whole process, the clock function and TZ, and put it back at their end, because later tests
 * would otherwise read a frozen time or another zone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "vecta/core/Random.h"
#include "vecta/core/Timer.h"

using namespace vecta;

namespace {

// The generator written out plainly: lag-8 complementary multiply-with-carry, state filled
// by a 13/17/5 xorshift of the seed.
struct ReferenceCmwc {
    std::uint64_t q[8];
    std::uint64_t c;
    int i;
    explicit ReferenceCmwc(std::uint64_t seed)
    {
        // A zero state would stay zero through each xorshift step, so seed 0 is swapped for a
        // fixed non-zero one.
        std::uint64_t x = seed ? seed : 12345;
        for (auto& w : q) {
            // The modulo cuts left shifts back to 32 bits; the right shift cannot grow the value
            // and needs no cut.
            x = (x ^ (x << 13)) % 4294967296ull;
            x = x ^ (x >> 17);
            x = (x ^ (x << 5)) % 4294967296ull;
            w = x;
        }
        c = 362436;
        // Starting at 7 makes the first draw step to slot 0.
        i = 7;
    }
    std::uint64_t next()
    {
        i = (i + 1) % 8;
        std::uint64_t t = 716514398ull * q[i] + c;
        c = t / 4294967296ull;
        std::uint64_t x = t % 4294967296ull + c;
        // An overflowing sum wraps and adds one to both parts: low word 4294967295 plus carry 1
        // gives x = 1 and carry 2.
        if (x >= 4294967296ull) {
            x = x - 4294967296ull + 1;
            c += 1;
        }
        q[i] = 4294967294ull - x;
        return q[i];
    }
};

TEST(Random, SequenceMatchesTheReference)
{
    for (std::uint32_t seed : {1u, 987654321u, 0xFFFFFFFFu, 42u}) {
        random::Generator g(seed);
        ReferenceCmwc ref(seed);
        for (int k = 0; k < 5000; ++k)
            ASSERT_EQ(g.nextRandom(), ref.next()) << seed << " " << k;
    }
}

TEST(Random, SeedZeroActsAs12345AndReseedingRestarts)
{
    random::Generator zero(0), other(12345);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(zero.nextRandom(), other.nextRandom());

    random::Generator a, b;
    std::uint32_t first[10];
    for (auto& v : first)
        v = a.nextRandom();
    for (std::uint32_t v : first)
        EXPECT_EQ(b.nextRandom(), v);
    // Ten draws have moved index, carry and words, so reseeding must reset all three.
    a.seedRandom(random::Generator::kDefaultSeed);
    for (std::uint32_t v : first)
        EXPECT_EQ(a.nextRandom(), v);
}

TEST(Random, UnitFloatIsTheTop24BitsOverTheirMaximum)
{
    random::Generator g(7);
    ReferenceCmwc ref(7);
    float lo = 1, hi = 0;
    for (int k = 0; k < 2000; ++k) {
        // A float holds 24 bits exactly, and dividing by 2^24 - 1 makes 1.0 itself reachable.
        float f = g.getUnitFloat();
        EXPECT_EQ(f, static_cast<float>(ref.next() >> 8) / 16777215.0f);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_EQ(static_cast<float>(0xFFFFFFFFu >> 8) / 16777215.0f, 1.0f);
}

std::uint64_t s_fakeNow = 0;
std::uint64_t fakeClock()
{
    return s_fakeNow;
}

TEST(Timer, ClockIsInjectableAndConvertsInSinglePrecision)
{
    timer::setClock(fakeClock);
    s_fakeNow = 1500;
    EXPECT_EQ(timer::getTicks(), 1500u);
    EXPECT_EQ(timer::getProfileTicks(), 1500u);
    EXPECT_EQ(timer::ticksToSeconds(), 1.5);
    s_fakeNow = 250;
    EXPECT_EQ(timer::ticksToSeconds(), 0.25);
    // Ticks pass through a 32-bit float: past 2^24 neighbours merge.
    EXPECT_EQ(timer::ticksToSeconds(16777217), timer::ticksToSeconds(16777216));
    EXPECT_EQ(timer::ticksToSeconds(16777216), static_cast<double>(16777.216f));
    timer::setClock(nullptr);
    std::uint64_t a = timer::getMilliseconds();
    std::uint64_t b = timer::getMilliseconds();
    EXPECT_LE(a, b);
    EXPECT_EQ(timer::ticksToSeconds(1500), 1.5);
}

TEST(Timer, CalendarFieldsInUtc)
{
    char const* old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv.
    std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        std::uint64_t t;
        // Months and weekdays count from 0, with Sunday as 0: 1 January 1970 is month 0, day 4, a
        // Thursday.
        int fullYear, month, date, day, hours, minutes, seconds;
    } const cases[] = {
        {0, 1970, 0, 1, 4, 0, 0, 0},
        {3661, 1970, 0, 1, 4, 1, 1, 1},
        {951782400, 2000, 1, 29, 2, 0, 0, 0},
        {4102444800ull, 2100, 0, 1, 5, 0, 0, 0}, // past 2038
    };
    for (Case const& c : cases) {
        EXPECT_EQ(timer::getFullYear(c.t), c.fullYear) << c.t;
        EXPECT_EQ(timer::getYear(c.t), c.fullYear - 1900) << c.t;
        EXPECT_EQ(timer::getMonth(c.t), c.month) << c.t;
        EXPECT_EQ(timer::getDate(c.t), c.date) << c.t;
        EXPECT_EQ(timer::getDay(c.t), c.day) << c.t;
        EXPECT_EQ(timer::getHours(c.t), c.hours) << c.t;
        EXPECT_EQ(timer::getMinutes(c.t), c.minutes) << c.t;
        EXPECT_EQ(timer::getSeconds(c.t), c.seconds) << c.t;
        EXPECT_EQ(timer::getMilli(c.t), 0);
    }
    EXPECT_EQ(timer::getTime(1), 1000u);
    EXPECT_GT(timer::getSysTime(), 1700000000u);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
