/*
 * Holds the edges of an outline and tests whether a point lies inside it. The test sends a ray
 * from the point to the right and counts the edges it crosses; an odd count means inside. Each
 * edge starts where the one before ended, so the edges must stay in order.
 */
#include "vecta/render/Path.h"

#include <cmath>

#include "vecta/core/Matrix.h"

namespace vecta {

Edge::Edge(float controlX, float controlY, float anchorX, float anchorY)
    : cx(finiteOrZero(controlX)), cy(finiteOrZero(controlY)), ax(finiteOrZero(anchorX)), ay(finiteOrZero(anchorY))
{
}

void Path::reset(float x, float y, int f0, int f1, int l)
{
    ax = x;
    ay = y;
    fill0 = f0;
    fill1 = f1;
    line = l;
    edges.clear();
}

bool Path::pointTest(float x, float y) const
{
    // A path without edges, or with a negative fill0, contains no point.
    if (edges.size() == 0 || fill0 < 0)
        return false;
    int crossings = 0;
    float x0 = ax;
    float y0 = ay;
    for (Edge const& e : edges) {
        if (e.isStraight()) {
            float const x1 = e.ax;
            float const y1 = e.ay;
            if (y0 < y && y <= y1) {
                // Both sides are multiplied by the edge's height to avoid a division; for a
                // falling edge that height is negative, so the comparison below is reversed. For
                // an edge from (0, 0) to (10, 10) and the point (3, 5), 30 < 50 counts as a
                // crossing.
                if (x * (y1 - y0) < (x1 - x0) * (y - y0) + x0 * (y1 - y0))
                    ++crossings;
            } else if (y1 <= y && y < y0) {
                if (x * (y1 - y0) > (x1 - x0) * (y - y0) + x0 * (y1 - y0))
                    ++crossings;
            }
        } else {
            // A curve stays within the triangle of its three points, so a point above, below or
            // right of them all cannot cross it.
            bool const above = y > y0 && y > e.cy && y > e.ay;
            bool const below = y < y0 && y < e.cy && y < e.ay;
            bool const right = x > x0 && x > e.cx && x > e.ax;
            if (!above && !below && !right) {
                // The curve's height minus y, written as a * t * t + b * t + c; its roots are
                // where the ray's line meets the curve.
                float const a = y0 - 2 * e.cy + e.ay;
                float const b = 2 * (e.cy - y0);
                float const c = y0 - y;
                float const disc = b * b - 4 * a * c;
                if (disc >= 0) {
                    // Adding the root with the sign of b avoids subtracting nearly equal numbers.
                    // The solutions are q / a and c / q, and each is skipped when its divisor is
                    // zero.
                    float const q = -0.5f * (b + (b >= 0 ? 1.0f : -1.0f) * std::sqrt(disc));
                    float roots[2];
                    int n = 0;
                    if (a != 0)
                        roots[n++] = q / a;
                    if (q != 0)
                        roots[n++] = c / q;
                    for (int i = 0; i < n; ++i) {
                        float const t = roots[i];
                        if (t >= 0 && t < 1 && x < x0 + 2 * (e.cx - x0) * t + (x0 - 2 * e.cx + e.ax) * t * t)
                            ++crossings;
                    }
                }
            }
        }
        x0 = e.ax;
        y0 = e.ay;
    }
    return (crossings & 1) != 0;
}

} // namespace vecta
