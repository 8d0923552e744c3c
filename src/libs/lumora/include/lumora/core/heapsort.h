#pragma once
// The engine's in-place heap sort: ascending by operator<, not stable, no allocation.
#include <utility>

namespace lumora::core {

namespace detail {

// Sinks element i of the max-heap array[0, size). The larger children move up into the hole
// down to a leaf (one comparison a level), then the sinking element climbs back over those not
// above it. A heap's path of larger children never rises, so it ends where sinking level by
// level would stop (the first child not above it): the same order, ties included, with about
// half the comparisons, since the elements sunk while sorting mostly belong near the bottom.
template <class T>
void heapSink(T* array, int i, int size)
{
    T value = std::move(array[i]);
    const int top = i;
    int child = 2 * i + 1;
    // The choice of child as a sum rather than a branch: it is a coin toss while sorting.
    while (child + 1 < size) {
        child += array[child] < array[child + 1] ? 1 : 0;
        array[i] = std::move(array[child]);
        i = child;
        child = 2 * i + 1;
    }
    if (child < size) {
        array[i] = std::move(array[child]);
        i = child;
    }
    while (i > top) {
        const int parent = (i - 1) / 2;
        if (value < array[parent])
            break;
        array[i] = std::move(array[parent]);
        i = parent;
    }
    array[i] = std::move(value);
}

} // namespace detail

template <class T>
void heapsort(T* first, int count)
{
    if (!first || count < 2)
        return;
    for (int i = count / 2 - 1; i >= 0; --i)
        detail::heapSink(first, i, count);
    for (int end = count - 1; end > 0; --end) {
        std::swap(first[0], first[end]);
        detail::heapSink(first, 0, end);
    }
}

} // namespace lumora::core
