#pragma once
// The outline of a shape: paths of straight and quadratic edges (twips), each run sharing its
// fill styles on the two sides and its line style. Style indices are 1-based into the shape's
// style arrays; 0 and -1 select none.
#include "vecta/core/Array.h"

namespace vecta {

struct Edge {
    float cx = 0, cy = 0; // control point
    float ax = 0, ay = 0; // anchor, the end point

    Edge() = default;
    // A value that is not a finite float becomes 0.
    Edge(float controlX, float controlY, float anchorX, float anchorY);
    bool isStraight() const { return cx == ax && cy == ay; }
};

struct Path {
    int fill0 = 0;
    int fill1 = 0;
    int line = 0;
    float ax = 0, ay = 0;
    array<Edge> edges;
    // Marks the start of a sub-shape with styles of its own (drawn on top of earlier ones).
    bool newShape = false;

    bool isEmpty() const { return edges.size() == 0; }
    void reset(float x, float y, int f0, int f1, int l);
    // Even-odd crossing count of the horizontal ray to +x; not closed implicitly.
    bool pointTest(float x, float y) const;
};

// A path's edges live behind a pointer: paths move bytewise when their array grows.
template <>
struct relocates_bitwise<Path> : std::true_type {};

} // namespace vecta
