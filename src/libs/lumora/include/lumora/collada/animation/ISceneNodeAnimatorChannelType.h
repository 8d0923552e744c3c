#pragma once
// Which channel kinds animate the same property and may therefore share one track of an
// animation set: bit b of row a is set when kinds a and b are compatible. Kinds lie in
// 0 .. KindCount - 1; the relation is symmetric and every kind is compatible with itself.
#include <bitset>
#include <cstdint>

namespace lumora::collada::detail {

struct ISceneNodeAnimatorChannelType {
    static constexpr int KindCount = 120;
    using Row = std::bitset<KindCount>;

    // Set during static initialisation; compatible() does not depend on that order.
    static const Row* CompatibilityTable;

    // False for kinds outside the table (a negative kind or one above 119): kinds come from
    // files.
    static bool compatible(std::int32_t a, std::int32_t b);
};

// Builds the table on first use and returns it (the same table every time).
const ISceneNodeAnimatorChannelType::Row* constructCompatibilityTable();

} // namespace lumora::collada::detail
