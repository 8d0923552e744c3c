#include "lumora/particles/render/PRenderDataBillboardModel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lumora::ps {

namespace detail {

namespace {

// Non-negative floats order like their bit patterns; the complement puts the largest first (a
// negative key, which a distance never is, goes last).
inline std::uint32_t rankOf(float key)
{
    std::uint32_t b;
    std::memcpy(&b, &key, 4);
    return (b & 0x80000000u) != 0 ? 0xFFFFFFFFu : ~b;
}

// Insertion of each entry (rank above index) behind the ones it does not rank before: for keys
// nearly in order, as from one frame to the next, about one pass. False, leaving the order
// unfinished, when that would take more than budget steps back.
bool sortNearlyOrdered(const float* keys, std::size_t n, std::uint32_t* order, std::uint64_t* entries,
                       std::size_t budget)
{
    for (std::size_t i = 0; i < n; ++i) {
        // Indices grow, so comparing whole entries keeps ties in index order.
        const std::uint64_t e = std::uint64_t{rankOf(keys[i])} << 32 | i;
        std::size_t j = i;
        for (; j > 0 && entries[j - 1] > e; --j) {
            if (budget-- == 0)
                return false;
            entries[j] = entries[j - 1];
        }
        entries[j] = e;
    }
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::uint32_t>(entries[i]);
    return true;
}

// Entries of one bucket (rank above index; their ranks share the bits above 22) into
// increasing order, the indices written to order: the stable order by rank, as every entry is
// unique. Small buckets by comparison; larger ones by two stable passes of 11 bits while they
// are in the cache (counts holds 2 * 2048).
void finishBucket(std::uint64_t* entries, std::uint64_t* scratch, std::size_t m, std::uint32_t* order,
                  std::uint32_t* counts)
{
    constexpr std::size_t kInsertion = 16;
    constexpr std::size_t kPassesFrom = 1024;
    constexpr std::size_t kBuckets = 2048;
    constexpr std::uint32_t kMask = kBuckets - 1;
    if (m < kPassesFrom) {
        if (m <= kInsertion) {
            for (std::size_t i = 1; i < m; ++i) {
                const std::uint64_t e = entries[i];
                std::size_t j = i;
                for (; j > 0 && entries[j - 1] > e; --j)
                    entries[j] = entries[j - 1];
                entries[j] = e;
            }
        } else {
            std::sort(entries, entries + m);
        }
        for (std::size_t i = 0; i < m; ++i)
            order[i] = static_cast<std::uint32_t>(entries[i]);
        return;
    }
    // The high digits of entries close together are often alike (the keys come nearly in
    // order): they are counted into two tables in turn, so counts of one digit do not wait on
    // each other (counts holds 3 * 2048).
    std::uint32_t* low = counts;
    std::uint32_t* high = counts + kBuckets;
    std::uint32_t* highToo = counts + 2 * kBuckets;
    std::fill(counts, counts + 3 * kBuckets, 0u);
    std::size_t i = 0;
    for (; i + 1 < m; i += 2) {
        const std::uint64_t e = entries[i];
        const std::uint64_t f = entries[i + 1];
        ++low[(e >> 32) & kMask];
        ++low[(f >> 32) & kMask];
        ++high[(e >> 43) & kMask];
        ++highToo[(f >> 43) & kMask];
    }
    if (i < m) {
        ++low[(entries[i] >> 32) & kMask];
        ++high[(entries[i] >> 43) & kMask];
    }
    for (std::size_t v = 0; v < kBuckets; ++v)
        high[v] += highToo[v];
    const bool lowUsed = low[(entries[0] >> 32) & kMask] != m;
    const bool highUsed = high[(entries[0] >> 43) & kMask] != m;
    std::uint32_t sumLow = 0;
    std::uint32_t sumHigh = 0;
    for (std::size_t v = 0; v < kBuckets; ++v) {
        const std::uint32_t l = low[v];
        const std::uint32_t h = high[v];
        low[v] = sumLow;
        high[v] = sumHigh;
        sumLow += l;
        sumHigh += h;
    }
    const std::uint64_t* from = entries;
    if (lowUsed && highUsed) {
        for (std::size_t i = 0; i < m; ++i) {
            const std::uint64_t e = entries[i];
            scratch[low[(e >> 32) & kMask]++] = e;
        }
        from = scratch;
    } else if (lowUsed) {
        for (std::size_t i = 0; i < m; ++i) {
            const std::uint64_t e = entries[i];
            order[low[(e >> 32) & kMask]++] = static_cast<std::uint32_t>(e);
        }
        return;
    }
    if (highUsed) {
        for (std::size_t i = 0; i < m; ++i) {
            const std::uint64_t e = from[i];
            order[high[(e >> 43) & kMask]++] = static_cast<std::uint32_t>(e);
        }
        return;
    }
    for (std::size_t i = 0; i < m; ++i)
        order[i] = static_cast<std::uint32_t>(entries[i]);
}

// sortByDecreasingKey for a few keys, with the same answers: entries of rank above index
// are unique, so any comparison sort of them gives the stable order.
bool sortFew(const float* keys, std::size_t n, std::uint32_t* order, std::vector<std::uint64_t>& scratch)
{
    std::size_t descents = 0;
    for (std::size_t i = 1; i < n; ++i)
        descents += rankOf(keys[i]) < rankOf(keys[i - 1]) ? 1u : 0u;
    if (descents == 0) {
        for (std::size_t i = 0; i < n; ++i)
            order[i] = static_cast<std::uint32_t>(i);
        return false;
    }
    scratch.resize(n);
    std::uint64_t* entries = scratch.data();
    constexpr std::size_t kFewDescents = 32;
    if (descents <= n / kFewDescents && sortNearlyOrdered(keys, n, order, entries, 2 * n))
        return false;
    for (std::size_t i = 0; i < n; ++i)
        entries[i] = std::uint64_t{rankOf(keys[i])} << 32 | i;
    std::sort(entries, entries + n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::uint32_t>(entries[i]);
    return true;
}

} // namespace

bool sortByDecreasingKey(const std::vector<float>& keys, std::vector<std::uint32_t>& order,
                         std::vector<std::uint64_t>& scratchA, std::vector<std::uint64_t>& scratchB)
{
    const std::size_t n = keys.size();
    order.resize(n);
    // A few keys (most systems hold tens of particles) are ordered by comparison: the passes'
    // counts alone would cost more than sorting them.
    constexpr std::size_t kByComparison = 256;
    if (n <= kByComparison)
        return sortFew(keys.data(), n, order.data(), scratchA);
    // Three stable passes of 11 bits (counts that stay in the first-level cache) over entries
    // that carry the rank above the index. The counting pass also finds how many neighbours are
    // out of order: none, and the order is the identity; a few, and insertion is cheaper.
    constexpr unsigned kBits = 11;
    constexpr unsigned kPasses = 3;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    constexpr std::uint32_t kMask = kBuckets - 1;
    static_assert(kBits * kPasses >= 32);
    // The counting pass finds how many neighbours are out of order (none: the order is the
    // identity; a few: insertion is cheaper), the bits in which the ranks differ, and the top
    // digit's counts, in four tables taken in turn (keys close together share top digits, and
    // counting one after another into one entry would wait on each other).
    constexpr unsigned kTop = kPasses - 1;
    constexpr unsigned kShift = kBits * kTop;
    constexpr std::size_t kTables = 4;
    std::vector<std::uint32_t> counts((kPasses + kTables - 1) * kBuckets, 0);
    std::uint32_t* tables = counts.data() + kTop * kBuckets;
    std::size_t descents = 0;
    std::uint32_t previous = 0;
    std::uint32_t anyBits = 0;
    std::uint32_t allBits = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t rank = rankOf(keys[i]);
        descents += rank < previous ? 1u : 0u;
        previous = rank;
        anyBits |= rank;
        allBits &= rank;
        ++tables[(i % kTables) * kBuckets + ((rank >> kShift) & kMask)];
    }
    if (descents == 0) {
        for (std::size_t i = 0; i < n; ++i)
            order[i] = static_cast<std::uint32_t>(i);
        return false;
    }
    scratchA.resize(n);
    scratchB.resize(n);
    // Insertion pays for each place an entry goes back: tried while that stays within a few
    // steps per entry, the radix passes otherwise (or when it runs over).
    constexpr std::size_t kFewDescents = 32;
    if (descents <= n / kFewDescents && sortNearlyOrdered(keys.data(), n, order.data(), scratchA.data(), 2 * n))
        return false;
    for (std::size_t t = 1; t < kTables; ++t)
        for (std::size_t v = 0; v < kBuckets; ++v)
            tables[v] += tables[t * kBuckets + v];
    // Passes whose digit is the same for every key change nothing and are left out; the first
    // one left reads the keys, the last one writes the indices straight into the order.
    const std::uint32_t differing = anyBits ^ allBits;
    unsigned passes[kPasses];
    unsigned used = 0;
    for (unsigned d = 0; d < kPasses; ++d)
        if (((differing >> (kBits * d)) & kMask) != 0)
            passes[used++] = d;
    // Many keys differing in the top digit: spread by it first (a stable pass), then each
    // bucket finished on its own while it is in the cache, rather than passes over them all.
    constexpr std::size_t kTopDigitFirstFrom = 8192;
    if (n >= kTopDigitFirstFrom && used == kPasses) {
        std::uint32_t* c = counts.data() + kTop * kBuckets;
        std::vector<std::uint32_t> starts(kBuckets + 1);
        std::uint32_t sum = 0;
        for (std::size_t v = 0; v < kBuckets; ++v) {
            starts[v] = sum;
            const std::uint32_t here = c[v];
            c[v] = sum;
            sum += here;
        }
        starts[kBuckets] = sum;
        // Keys nearly in order (the particles in the order of the frame before) come in runs
        // of one top digit: the place within the run is kept at hand rather than read back
        // from the count just written.
        std::uint64_t* spread = scratchB.data();
        std::uint32_t runDigit = (rankOf(keys[0]) >> kShift) & kMask;
        std::uint32_t place = c[runDigit];
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t rank = rankOf(keys[i]);
            const std::uint32_t digit = (rank >> kShift) & kMask;
            if (digit != runDigit) {
                c[runDigit] = place;
                runDigit = digit;
                place = c[digit];
            }
            spread[place++] = std::uint64_t{rank} << 32 | i;
        }
        // The top digit's counts are done with: the buckets count in their place.
        std::uint32_t* local = counts.data();
        for (std::size_t v = 0; v < kBuckets; ++v) {
            const std::size_t at = starts[v];
            const std::size_t m = starts[v + 1] - at;
            if (m != 0)
                finishBucket(spread + at, scratchA.data() + at, m, order.data() + at, local);
        }
        return true;
    }
    // The passes below the top one need their counts.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t rank = rankOf(keys[i]);
        for (unsigned d = 0; d < kTop; ++d)
            ++counts[d * kBuckets + ((rank >> (kBits * d)) & kMask)];
    }
    const std::uint64_t* from = nullptr;
    std::uint64_t* to = scratchB.data();
    for (unsigned u = 0; u < used; ++u) {
        const unsigned d = passes[u];
        std::uint32_t* c = counts.data() + d * kBuckets;
        const unsigned shift = kBits * d;
        std::uint32_t sum = 0;
        for (std::size_t v = 0; v < kBuckets; ++v) {
            const std::uint32_t here = c[v];
            c[v] = sum;
            sum += here;
        }
        const bool last = u + 1 == used;
        if (from == nullptr) {
            if (last) {
                for (std::size_t i = 0; i < n; ++i)
                    order[c[(rankOf(keys[i]) >> shift) & kMask]++] = static_cast<std::uint32_t>(i);
                return true;
            }
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t rank = rankOf(keys[i]);
                to[c[(rank >> shift) & kMask]++] = std::uint64_t{rank} << 32 | i;
            }
        } else if (last) {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t e = from[i];
                order[c[(e >> (32 + shift)) & kMask]++] = static_cast<std::uint32_t>(e);
            }
            return true;
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t e = from[i];
                to[c[(e >> (32 + shift)) & kMask]++] = e;
            }
        }
        from = to;
        to = to == scratchB.data() ? scratchA.data() : scratchB.data();
    }
    // Every key alike (with descents, never reached): the order is the identity.
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    return false;
}

void planCycleMoves(std::vector<std::uint32_t>& order, std::vector<std::uint32_t>& steps)
{
    steps.clear();
    CycleWalk walk(order.data(), static_cast<std::uint32_t>(order.size()));
    std::uint32_t step;
    while (walk.next(step))
        steps.push_back(step);
}

} // namespace detail

} // namespace lumora::ps
