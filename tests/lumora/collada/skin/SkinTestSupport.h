#pragma once
// Skins built in memory for the skinning tests: weight tables, palettes and a reference
// skinner written independently of the engine's loop (double precision, full 4x4 products).
#include "lumora/collada/skin/SSkinData.h"
#include "lumora/core/CMatrix4.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace skintest {

struct SWeightTable {
    std::uint32_t influences = 0;
    std::vector<std::uint8_t> bytes;

    std::uint32_t stride() const { return 4u * (influences + 1u); }
    void add(std::initializer_list<std::uint8_t> joints, std::initializer_list<float> weights)
    {
        const std::size_t at = bytes.size();
        bytes.resize(at + stride(), 0);
        std::size_t j = 0;
        for (std::uint8_t joint : joints)
            bytes[at + j++] = joint;
        std::size_t k = 0;
        for (float w : weights)
            std::memcpy(&bytes[at + 4 + 4 * k++], &w, 4);
    }
    std::uint32_t count() const { return static_cast<std::uint32_t>(bytes.size() / stride()); }
};

inline lumora::core::matrix4 randomAffine(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    lumora::core::matrix4 m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            m[4 * c + r] = d(rng);
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
    return m;
}

// The reference: each used influence j contributes w_j * (M_j p); the loop rules (first weight
// zero gives zero, stop at the first later zero weight) written out plainly.
inline void referenceSkin(const std::vector<lumora::core::matrix4>& palette, const SWeightTable& table,
                          std::uint32_t v, const float* in, bool point, double* out)
{
    out[0] = out[1] = out[2] = 0.0;
    const std::uint8_t* record = &table.bytes[std::size_t(v) * table.stride()];
    auto weight = [&](std::uint32_t j) {
        float w;
        std::memcpy(&w, record + 4 + 4 * j, 4);
        return w;
    };
    if (table.influences == 0 || weight(0) == 0.0f)
        return;
    for (std::uint32_t j = 0; j < table.influences; ++j) {
        if (j > 0 && weight(j) == 0.0f)
            break;
        const lumora::core::matrix4& m = palette[record[j]];
        for (int r = 0; r < 3; ++r) {
            double s = double(m[r]) * in[0] + double(m[4 + r]) * in[1] + double(m[8 + r]) * in[2];
            if (point)
                s += m[12 + r];
            out[r] += double(weight(j)) * s;
        }
    }
}

} // namespace skintest
