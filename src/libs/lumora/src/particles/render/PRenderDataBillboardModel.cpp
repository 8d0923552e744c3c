#include "lumora/particles/render/PRenderDataBillboardModel.h"

#include <cstring>
#include <utility>

namespace lumora::ps {

namespace detail {

void sortByDecreasingKey(const std::vector<float>& keys, std::vector<std::uint32_t>& order,
                         std::vector<std::uint64_t>& scratchA, std::vector<std::uint64_t>& scratchB)
{
    const std::size_t n = keys.size();
    order.resize(n);
    scratchA.resize(n);
    scratchB.resize(n);
    // Non-negative floats order like their bit patterns; the complement puts the largest first
    // (a negative key, which a distance never is, goes last). Each entry carries its key above
    // its index, and three stable passes of 11 bits (counts that stay in the first-level cache)
    // sort by the key.
    constexpr unsigned kBits = 11;
    constexpr unsigned kPasses = 3;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    constexpr std::uint64_t kMask = kBuckets - 1;
    static_assert(kBits * kPasses >= 32);
    std::vector<std::uint32_t> counts(kPasses * kBuckets, 0);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t b;
        std::memcpy(&b, &keys[i], 4);
        const std::uint32_t key = (b & 0x80000000u) != 0 ? 0xFFFFFFFFu : ~b;
        scratchA[i] = std::uint64_t{key} << 32 | i;
        for (unsigned d = 0; d < kPasses; ++d)
            ++counts[d * kBuckets + ((key >> (kBits * d)) & kMask)];
    }
    // Passes whose digit is the same for every key change nothing and are left out; the last
    // one left writes the indices straight into the order.
    unsigned passes[kPasses];
    unsigned used = 0;
    for (unsigned d = 0; d < kPasses; ++d)
        if (n != 0 && counts[d * kBuckets + ((scratchA[0] >> (32 + kBits * d)) & kMask)] != n)
            passes[used++] = d;
    const std::vector<std::uint64_t>* from = &scratchA;
    std::vector<std::uint64_t>* to = &scratchB;
    for (unsigned u = 0; u < used; ++u) {
        const unsigned d = passes[u];
        std::uint32_t* c = counts.data() + d * kBuckets;
        const unsigned shift = 32 + kBits * d;
        std::uint32_t sum = 0;
        for (std::size_t v = 0; v < kBuckets; ++v) {
            const std::uint32_t here = c[v];
            c[v] = sum;
            sum += here;
        }
        if (u + 1 == used) {
            std::uint32_t* out = order.data();
            for (const std::uint64_t e : *from)
                out[c[(e >> shift) & kMask]++] = static_cast<std::uint32_t>(e);
            return;
        }
        for (const std::uint64_t e : *from)
            (*to)[c[(e >> shift) & kMask]++] = e;
        from = to;
        to = to == &scratchB ? &scratchA : &scratchB;
    }
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::uint32_t>((*from)[i]);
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
