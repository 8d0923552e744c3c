/*
 * Checks the library heap sort in two ways. The first test compares it with std::sort on plain
 * integers, where equal values cannot be told apart. The second gives each element an id that the
 * comparison ignores and demands the same final ids as the plain heap sort written here, so a
 * change that still sorts correctly but orders ties differently fails.
 */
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
    // A null array with a positive count must return without touching memory; there is nothing to
    // assert, a crash is the failure.
    lumora::core::heapsort(static_cast<int*>(nullptr), 5);
}

namespace {

// Keys with many ties; the id rides along unseen by the comparison.
struct Tagged {
    int key;
    int id;
    bool operator<(const Tagged& o) const { return key < o.key; }
};

// The sort's order must not depend on how a sink finds its place: the textbook heap sort,
// sinking level by level with two comparisons, is the reference order of equal keys.
void referenceHeapsort(Tagged* a, int n)
{
    auto sink = [a](int i, int size) {
        for (;;) {
            int child = 2 * i + 1;
            if (child >= size)
                return;
            // On a tie the left child is taken, and the test below stops when parent and child are
            // equal; both choices decide where equal keys end.
            if (child + 1 < size && a[child] < a[child + 1])
                ++child;
            if (!(a[i] < a[child]))
                return;
            std::swap(a[i], a[child]);
            i = child;
        }
    };
    // n / 2 - 1 is the last node with a child: for n = 7 that is 2, whose children are 5 and 6.
    for (int i = n / 2 - 1; i >= 0; --i)
        sink(i, n);
    for (int end = n - 1; end > 0; --end) {
        std::swap(a[0], a[end]);
        sink(0, end);
    }
}

} // namespace

TEST(Heapsort, EqualKeysEndInTheTextbookHeapSortsOrder)
{
    std::mt19937 rng(11);
    struct Case {
        int size;
        int distinctKeys;
    };
    const Case cases[] = {{2, 1}, {3, 1}, {7, 2}, {16, 3}, {33, 5}, {100, 1}, {100, 4}, {257, 16},
                          {1000, 7}, {1000, 1000000}, {5000, 50}, {4097, 2}};
    for (const Case& c : cases) {
        for (int round = 0; round < 5; ++round) {
            std::vector<Tagged> v;
            for (int i = 0; i < c.size; ++i)
                v.push_back({static_cast<int>(rng() % static_cast<unsigned>(c.distinctKeys)), i});
            if (round == 1)
                std::sort(v.begin(), v.end(), [](const Tagged& x, const Tagged& y) { return x.key < y.key; });
            if (round == 2)
                std::sort(v.begin(), v.end(), [](const Tagged& x, const Tagged& y) { return y.key < x.key; });
            // Copied after the presorting, since std::sort may reorder ties: both sorts must start
            // from the same order of ids.
            std::vector<Tagged> expect = v;
            referenceHeapsort(expect.data(), c.size);
            lumora::core::heapsort(v.data(), c.size);
            for (int i = 0; i < c.size; ++i) {
                ASSERT_EQ(v[i].key, expect[i].key) << c.size << " keys " << c.distinctKeys << " at " << i;
                ASSERT_EQ(v[i].id, expect[i].id) << c.size << " keys " << c.distinctKeys << " at " << i;
            }
        }
    }
}
