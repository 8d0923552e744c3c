#pragma once
// The engine's in-place heap sort: ascending by operator<, not stable, no allocation.
#include <utility>

namespace lumora::core {

namespace detail {

// Sinks element i of the max-heap array[0, size). The sinking element is held aside and the
// children move up into the hole: the same comparisons as swapping, a third of the moves.
template <class T>
void heapSink(T* array, int i, int size)
{
    T value = std::move(array[i]);
    for (;;) {
        int child = 2 * i + 1;
        if (child >= size)
            break;
        if (child + 1 < size && array[child] < array[child + 1])
            ++child;
        if (!(value < array[child]))
            break;
        array[i] = std::move(array[child]);
        i = child;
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
