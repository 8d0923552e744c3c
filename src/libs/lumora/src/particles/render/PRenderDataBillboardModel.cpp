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
    // its index, and four stable passes of 8 bits sort by the key.
    std::size_t counts[4][256] = {};
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t b;
        std::memcpy(&b, &keys[i], 4);
        const std::uint32_t key = (b & 0x80000000u) != 0 ? 0xFFFFFFFFu : ~b;
        scratchA[i] = std::uint64_t{key} << 32 | i;
        for (unsigned d = 0; d < 4; ++d)
            ++counts[d][(key >> (8 * d)) & 0xFFu];
    }
    std::vector<std::uint64_t>* from = &scratchA;
    std::vector<std::uint64_t>* to = &scratchB;
    for (unsigned d = 0; d < 4; ++d) {
        std::size_t* c = counts[d];
        if (n == 0 || c[((*from)[0] >> (32 + 8 * d)) & 0xFFu] == n)
            continue;
        std::size_t sum = 0;
        for (unsigned v = 0; v < 256; ++v) {
            const std::size_t here = c[v];
            c[v] = sum;
            sum += here;
        }
        for (const std::uint64_t e : *from)
            (*to)[c[(e >> (32 + 8 * d)) & 0xFFu]++] = e;
        std::swap(from, to);
    }
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::uint32_t>((*from)[i]);
}

} // namespace detail

} // namespace lumora::ps
