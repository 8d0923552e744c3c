/*
 * Answers whether two channel kinds address the same property. A table with one bit row per kind
 * is built on first use: a kind matches itself, and kinds within a listed group match each other.
 * compatible checks the range and then tests one bit.
 */
#include "lumora/collada/animation/ISceneNodeAnimatorChannelType.h"

#include <array>

namespace lumora::collada::detail {

const ISceneNodeAnimatorChannelType::Row* constructCompatibilityTable()
{
    using Row = ISceneNodeAnimatorChannelType::Row;
    static const std::array<Row, ISceneNodeAnimatorChannelType::KindCount> table = [] {
        std::array<Row, ISceneNodeAnimatorChannelType::KindCount> t{};
        for (std::size_t k = 0; k < t.size(); ++k)
            t[k].set(k);
        // Groups of kinds that address one property: node position, rotation and scale with
        // their components, four groups of five, and the texture transform's components.
        static constexpr int groups[][2] = {{1, 4},     {5, 9},       {10, 13},     {25, 29}, {99, 103},
                                            {104, 108}, {109, 113}, {115, 119}};
        // Both bounds are inclusive, so 1 matches 4 but 4 does not match 5.
        for (const auto& g : groups)
            for (int a = g[0]; a <= g[1]; ++a)
                for (int b = g[0]; b <= g[1]; ++b)
                    t[static_cast<std::size_t>(a)].set(static_cast<std::size_t>(b));
        return t;
    }();
    return table.data();
}

const ISceneNodeAnimatorChannelType::Row* ISceneNodeAnimatorChannelType::CompatibilityTable =
    constructCompatibilityTable();

bool ISceneNodeAnimatorChannelType::compatible(std::int32_t a, std::int32_t b)
{
    if (a < 0 || b < 0 || a >= KindCount || b >= KindCount)
        return false;
    // Calls the function rather than reading CompatibilityTable, so it also works during static
    // initialisation before that pointer is set.
    return constructCompatibilityTable()[a].test(static_cast<std::size_t>(b));
}

} // namespace lumora::collada::detail
