/*
 * Checks the generators that fill look-up tables with samples of a curve, and the hash names they
 * build from their parameters. Small tables are run through a guarded buffer and compared with
 * values worked out by hand. Layout 0 stores plain samples across the whole table, while layout 1
 * stores samples in the first half and the steps to the following sample in the second. A name
 * exists only after updateHashName has been called, and the generator leaves its out-of-date flag
 * for its user to clear.
 */
#include "lumora/video/texture/CAttenautionLookupTableGenerator.h"
#include "lumora/video/texture/CExp2LookupTableGenerator.h"
#include "lumora/video/texture/CExpLookupTableGenerator.h"
#include "lumora/video/texture/CLinearLookupTableGenerator.h"
#include "lumora/video/texture/CPowLookupTableGenerator.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace lumora::video;

namespace {

using Maker = std::function<boost::intrusive_ptr<ILookupTableGenerator>()>;

// The arguments are captured by value, so a case table can keep the maker and build a new
// generator whenever it is called. Their types are deduced from the call, which is why the cases
// write 2.0f and not 2.0.
template <class G, class... A>
Maker make(A... args)
{
    return [=] { return boost::intrusive_ptr<ILookupTableGenerator>(new G(args...)); };
}

// The filler -7 stays in any entry the generator does not write, and callers use this to find
// gaps. The guard entry also keeps the buffer from being empty when count is 0.
std::vector<float> run(ILookupTableGenerator& g, unsigned count)
{
    // One guard entry past the end shows that nothing is written beyond count.
    std::vector<float> v(count + 1, -7.0f);
    g.generate(v.data(), count);
    EXPECT_EQ(v[count], -7.0f) << "wrote past the table";
    v.pop_back();
    return v;
}

// The getter only returns what the last update built, so the update has to come first.
std::string nameOf(ILookupTableGenerator& g)
{
    g.updateHashName();
    return g.getHashName();
}

} // namespace

// Plain tables of n entries sample at i / n: with exponent 2 and four entries, the third is (2 /
// 4) squared, or 0.25. The same curve with layout 1 has two samples, 0 and 0.25, then the steps
// 0.25 and 0.75, the last one leading to the value 1 at the end of the range.
TEST(LookupTableGenerator, TablesHoldTheSamplesOfTheirFunction)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Maker maker;
        unsigned count;
        std::vector<float> expected;
    } cases[] = {
        {"linear step, x at start is 0 and at end is 1", make<CLinearLookupTableGenerator>(0.25f, 0.75f, 0), 4,
         {0.0f, 0.0f, 0.5f, 1.0f}},
        {"power plain", make<CPowLookupTableGenerator>(2.0f, 0), 4, {0.0f, 0.0625f, 0.25f, 0.5625f}},
        {"power sample and delta", make<CPowLookupTableGenerator>(2.0f, 1), 4, {0.0f, 0.25f, 0.25f, 0.75f}},
        {"attenuation plain ignores the factors", make<CAttenautionLookupTableGenerator>(3.0f, 9.0f, 5.0f, 0), 4,
         {1.0f, 0.75f, 0.5f, 0.25f}},
        {"attenuation sample and delta, constant only", make<CAttenautionLookupTableGenerator>(1.0f, 0.0f, 0.0f, 1),
         4, {1.0f, 1.0f, 0.0f, 0.0f}},
        {"attenuation sample and delta over 0..1000",
         make<CAttenautionLookupTableGenerator>(2.0f, 0.001f, 0.0f, 1), 6,
         // samples at d = 0, 500, 1000; steps between them; the last step is 0
         {0.5f, 1.0f / 2.5f, 1.0f / 3.0f, 1.0f / 2.5f - 0.5f, 1.0f / 3.0f - 1.0f / 2.5f, 0.0f}},
        {"exponential plain", make<CExpLookupTableGenerator>(1.0f, 0), 2, {std::exp(-1.0f), std::exp(-0.5f)}},
        {"squared exponential sample and delta", make<CExp2LookupTableGenerator>(0.5f, 1), 4,
         {std::exp(-0.25f), 1.0f, 1.0f - std::exp(-0.25f), std::exp(-0.25f) - 1.0f}},
        {"zero constant gives an infinite first sample", make<CAttenautionLookupTableGenerator>(0.0f, 1.0f, 0.0f, 1),
         2, {inf, 1.0f / 1000.0f - inf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = c.maker();
        const std::vector<float> got = run(*g, c.count);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            // Infinite values need an exact comparison: the difference of two equal infinities is
            // NaN, which EXPECT_NEAR never accepts.
            if (std::isinf(c.expected[i]))
                EXPECT_EQ(got[i], c.expected[i]) << "entry " << i;
            else
                EXPECT_NEAR(got[i], c.expected[i], 1e-6f) << "entry " << i;
        }
    }
}

// A name is the kind, eight hexadecimal digits for each parameter cut to a whole number, and the
// layout in at least two digits. For instance 65536 is 0x10000 and gives 00010000, while the
// layout 0x1ab takes three digits.
TEST(LookupTableGenerator, NamesCarryKindTruncatedParametersAndLayout)
{
    struct Case {
        Maker maker;
        const char* name;
    } cases[] = {
        {make<CAttenautionLookupTableGenerator>(1.0f, 0.045f, 0.0075f, 0), "Att00000001000000000000000000"},
        {make<CExp2LookupTableGenerator>(0.5f, 1), "Exp20000000001"},
        {make<CPowLookupTableGenerator>(2.0f, 0), "Pow0000000200"},
        // fractions are cut off, so 2.9 names the same table as 2.0
        {make<CPowLookupTableGenerator>(2.9f, 0), "Pow0000000200"},
        {make<CExpLookupTableGenerator>(255.0f, 1), "Exp000000ff01"},
        {make<CLinearLookupTableGenerator>(3.0f, 65536.0f, 0), "Lin000000030001000000"},
        // negative and NaN give 0, 2^32 and above saturate
        {make<CLinearLookupTableGenerator>(-5.0f, std::nanf(""), 0), "Lin000000000000000000"},
        {make<CPowLookupTableGenerator>(4294967296.0f, 0), "Powffffffff00"},
        {make<CPowLookupTableGenerator>(1.0f, 0x1ab), "Pow000000011ab"},
    };
    for (const Case& c : cases) {
        auto g = c.maker();
        EXPECT_EQ(nameOf(*g), c.name);
    }
}

TEST(LookupTableGenerator, NewGeneratorHasAnEmptyOutOfDateName)
{
    // The generator lives on the stack and its count stays 0, so it must never be put into an
    // intrusive_ptr, which would delete it on release.
    CAttenautionLookupTableGenerator g(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(g.getHashName().empty());
    EXPECT_TRUE(g.isHashNameOutOfDate());
    EXPECT_EQ(g.getLayout(), 0);
    EXPECT_EQ(g.getReferenceCount(), 0);
    g.updateHashName();
    // Refreshing is the manager's business; the generator leaves the flag alone.
    EXPECT_TRUE(g.isHashNameOutOfDate());
    // Three letters, three parameters of eight digits and two digits of layout make 29.
    EXPECT_EQ(g.getHashName().size(), 29u);
    g.updateHashName();
    EXPECT_EQ(g.getHashName().size(), 29u) << "a second update rebuilds, it does not append";
}

TEST(LookupTableGenerator, SampleAndDeltaTablesOfOddOrTinyCountsStayInside)
{
    // 512 is the only size the manager asks for; other sizes must still write every entry
    // and nothing beyond.
    for (unsigned count : {0u, 1u, 2u, 3u, 5u, 511u}) {
        SCOPED_TRACE(count);
        CPowLookupTableGenerator pow(1.0f, 1);
        CAttenautionLookupTableGenerator att(1.0f, 0.0f, 0.0f, 1);
        for (ILookupTableGenerator* g : {static_cast<ILookupTableGenerator*>(&pow),
                                         static_cast<ILookupTableGenerator*>(&att)}) {
            const std::vector<float> v = run(*g, count);
            // Neither curve produces -7 as a sample or a step, so an entry that still holds the
            // filler was skipped.
            for (float f : v)
                EXPECT_NE(f, -7.0f) << "an entry was left unwritten";
        }
    }
}

TEST(LookupTableGenerator, BaseGeneratorWritesNothing)
{
    // The base class can be created by itself; its generate and updateHashName do nothing, so the
    // filler and the empty name both remain.
    ILookupTableGenerator g(1);
    const std::vector<float> v = run(g, 4);
    for (float f : v)
        EXPECT_EQ(f, -7.0f);
    g.updateHashName();
    EXPECT_TRUE(g.getHashName().empty());
}
