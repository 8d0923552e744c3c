#include "lumora/core/heapsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

TEST(Heapsort, SortsAscendingForEverySmallSize)
{
    std::mt19937 rng(7);
    for (int n = 0; n < 70; ++n) {
        std::vector<int> v(static_cast<std::size_t>(n));
        for (int& x : v)
            x = static_cast<int>(rng() % 20);
        std::vector<int> expect = v;
        std::sort(expect.begin(), expect.end());
        lumora::core::heapsort(v.data(), n);
        EXPECT_EQ(v, expect) << n;
    }
    lumora::core::heapsort(static_cast<int*>(nullptr), 5);
}
