#include "lumora/particles/render/PRenderDataBillboardModel.h"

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

} // namespace

bool sortByDecreasingKey(const std::vector<float>& keys, std::vector<std::uint32_t>& order,
                         std::vector<std::uint64_t>& scratchA, std::vector<std::uint64_t>& scratchB)
{
    const std::size_t n = keys.size();
    order.resize(n);
    // Three stable passes of 11 bits (counts that stay in the first-level cache) over entries
    // that carry the rank above the index. The counting pass also finds how many neighbours are
    // out of order: none, and the order is the identity; a few, and insertion is cheaper.
    constexpr unsigned kBits = 11;
    constexpr unsigned kPasses = 3;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    constexpr std::uint32_t kMask = kBuckets - 1;
    static_assert(kBits * kPasses >= 32);
    std::vector<std::uint32_t> counts(kPasses * kBuckets, 0);
    std::size_t descents = 0;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t rank = rankOf(keys[i]);
        descents += rank < previous ? 1u : 0u;
        previous = rank;
        for (unsigned d = 0; d < kPasses; ++d)
            ++counts[d * kBuckets + ((rank >> (kBits * d)) & kMask)];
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
    // Passes whose digit is the same for every key change nothing and are left out; the first
    // one left reads the keys, the last one writes the indices straight into the order.
    const std::uint32_t first = n != 0 ? rankOf(keys[0]) : 0u;
    unsigned passes[kPasses];
    unsigned used = 0;
    for (unsigned d = 0; d < kPasses; ++d)
        if (counts[d * kBuckets + ((first >> (kBits * d)) & kMask)] != n)
            passes[used++] = d;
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
