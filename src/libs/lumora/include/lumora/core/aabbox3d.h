/*
 * Keeps a box as two corners, grows it to cover points or other boxes, and tests it against
 * points, boxes and segments. The tests and the growth need each minimum coordinate to be no
 * greater than its maximum; no constructor sorts them. To bound a set of points, reset to the
 * first one and add the rest. The segment test narrows one parameter interval axis by axis and
 * fails once it is empty.
 */
#pragma once
// Axis-aligned box, stored minimum corner then maximum corner.
#include "lumora/core/line3d.h"
#include "lumora/core/vector3d.h"

namespace lumora::core {

template <class T>
class aabbox3d {
public:
    // Both corners start at the origin, so a box grown from here without a reset also covers the
    // origin.
    constexpr aabbox3d() = default;
    constexpr aabbox3d(const vector3d<T>& min, const vector3d<T>& max) : MinEdge(min), MaxEdge(max) {}
    constexpr explicit aabbox3d(const vector3d<T>& point) : MinEdge(point), MaxEdge(point) {}
    constexpr aabbox3d(T minx, T miny, T minz, T maxx, T maxy, T maxz)
        : MinEdge(minx, miny, minz), MaxEdge(maxx, maxy, maxz) {}

    constexpr bool operator==(const aabbox3d& o) const { return MinEdge == o.MinEdge && MaxEdge == o.MaxEdge; }
    constexpr bool operator!=(const aabbox3d& o) const { return !(*this == o); }

    constexpr void reset(const vector3d<T>& point) { MinEdge = MaxEdge = point; }
    constexpr void reset(const aabbox3d& box) { *this = box; }

    constexpr void addInternalPoint(const vector3d<T>& p)
    {
        if (p.X > MaxEdge.X) MaxEdge.X = p.X;
        if (p.Y > MaxEdge.Y) MaxEdge.Y = p.Y;
        if (p.Z > MaxEdge.Z) MaxEdge.Z = p.Z;
        if (p.X < MinEdge.X) MinEdge.X = p.X;
        if (p.Y < MinEdge.Y) MinEdge.Y = p.Y;
        if (p.Z < MinEdge.Z) MinEdge.Z = p.Z;
    }

    // The two extreme corners are enough, because growth treats each axis separately.
    constexpr void addInternalBox(const aabbox3d& b)
    {
        addInternalPoint(b.MaxEdge);
        addInternalPoint(b.MinEdge);
    }

    constexpr vector3d<T> getCenter() const { return (MinEdge + MaxEdge) * T(0.5); }
    constexpr vector3d<T> getExtent() const { return MaxEdge - MinEdge; }
    // True only when the box is a single point; a flat box from (0, 0, 0) to (1, 1, 0) is not
    // empty.
    constexpr bool isEmpty() const { return MinEdge == MaxEdge; }

    // Faces count as inside.
    constexpr bool isPointInside(const vector3d<T>& p) const
    {
        return p.X >= MinEdge.X && p.X <= MaxEdge.X && p.Y >= MinEdge.Y && p.Y <= MaxEdge.Y
            && p.Z >= MinEdge.Z && p.Z <= MaxEdge.Z;
    }

    // Touching boxes intersect.
    constexpr bool intersectsWithBox(const aabbox3d& o) const
    {
        return MinEdge.X <= o.MaxEdge.X && MinEdge.Y <= o.MaxEdge.Y && MinEdge.Z <= o.MaxEdge.Z
            && MaxEdge.X >= o.MinEdge.X && MaxEdge.Y >= o.MinEdge.Y && MaxEdge.Z >= o.MinEdge.Z;
    }

    // Corner k has the minimum side on X unless k & 4, on Y unless k & 1, on Z unless k & 2.
    constexpr void getEdges(vector3d<T>* edges) const
    {
        // d is minus half the extent, so m + d is the minimum side and m - d the maximum. With X
        // from 0 to 4, m is 2 and d is -2, giving 0 and 4. The array needs room for eight corners.
        const vector3d<T> m = (MinEdge + MaxEdge) * T(0.5);
        const vector3d<T> d = m - MaxEdge;
        edges[0].set(m.X + d.X, m.Y + d.Y, m.Z + d.Z);
        edges[1].set(m.X + d.X, m.Y - d.Y, m.Z + d.Z);
        edges[2].set(m.X + d.X, m.Y + d.Y, m.Z - d.Z);
        edges[3].set(m.X + d.X, m.Y - d.Y, m.Z - d.Z);
        edges[4].set(m.X - d.X, m.Y + d.Y, m.Z + d.Z);
        edges[5].set(m.X - d.X, m.Y - d.Y, m.Z + d.Z);
        edges[6].set(m.X - d.X, m.Y + d.Y, m.Z - d.Z);
        edges[7].set(m.X - d.X, m.Y - d.Y, m.Z - d.Z);
    }

    // One axis of the slab test for start + t (end - start), t in [0, 1]; narrows
    // [tEnter, tExit] and answers whether it is still non-empty.
    static constexpr bool intersectsWithLine_impl_1d(T boxMin, T boxMax, T start, T end, T& tEnter, T& tExit)
    {
        T enter = T(0);
        T exit = T(1);
        if (start < end) {
            if (start > boxMax || end < boxMin)
                return false;
            // With the box from 2 to 6, start 0 and end 10, enter becomes 0.2 and exit 0.6.
            if (start < boxMin)
                enter = (boxMin - start) / (end - start);
            if (end > boxMax)
                exit = (boxMax - start) / (end - start);
        } else {
            // This branch also takes start == end. Such a segment gets past the check only if it
            // lies within the slab, and then neither division below runs, so the zero length is
            // not used as a divisor.
            if (end > boxMax || start < boxMin)
                return false;
            if (start > boxMax)
                enter = (boxMax - start) / (end - start);
            if (end < boxMin)
                exit = (boxMin - start) / (end - start);
        }
        if (enter > tEnter)
            tEnter = enter;
        if (exit < tExit)
            tExit = exit;
        return tEnter <= tExit;
    }

    // Whether the segment from start to end meets the box.
    constexpr bool intersectsWithLine(const vector3d<T>& start, const vector3d<T>& end) const
    {
        // Shared by the three calls, so each axis cuts what the earlier ones left: the segment
        // must be within all three slabs at the same t.
        T tEnter = T(0);
        T tExit = T(1);
        return intersectsWithLine_impl_1d(MinEdge.X, MaxEdge.X, start.X, end.X, tEnter, tExit)
            && intersectsWithLine_impl_1d(MinEdge.Y, MaxEdge.Y, start.Y, end.Y, tEnter, tExit)
            && intersectsWithLine_impl_1d(MinEdge.Z, MaxEdge.Z, start.Z, end.Z, tEnter, tExit);
    }

    constexpr bool intersectsWithLine(const line3d<T>& line) const { return intersectsWithLine(line.start, line.end); }

    vector3d<T> MinEdge;
    vector3d<T> MaxEdge;
};

using aabbox3df = aabbox3d<float>;

// Six floats without padding; a further data member or a virtual function would break this size.
static_assert(sizeof(aabbox3d<float>) == 24, "box pool cells are two corners");

} // namespace lumora::core
