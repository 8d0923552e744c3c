/*
 * A coordinate pair, zero by default, compared exactly, with no tolerance.
 */
#pragma once

namespace vnf {

template <class T>
struct Point {
    T x{};
    T y{};
    Point() = default;
    Point(T px, T py) : x(px), y(py) {}
    bool operator==(Point const& o) const { return x == o.x && y == o.y; }
};

} // namespace vnf
