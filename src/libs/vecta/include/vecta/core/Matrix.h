#pragma once
// The 2x3 affine matrix of display objects; translations in twips. A point (x, y) maps to
// (m00 x + m01 y + m02, m10 x + m11 y + m12). Non-finite results are stored as 0.
#include <cmath>

#include "vecta/core/Point.h"

namespace vecta {

class Stream;
struct Rect;

class Matrix {
public:
    float m00 = 1, m01 = 0, m02 = 0;
    float m10 = 0, m11 = 1, m12 = 0;

    static Matrix const identity;

    void read(Stream* in);
    // Sets this to the inverse of m (another matrix than this).
    void setInverse(Matrix const& m);
    Point transform(Point const& p) const;
    // The smallest rectangle holding the four transformed corners.
    void transform(Rect* r) const;
    bool doesFlip() const;
    float getRotation() const;
    // The lengths of the transformed axes; the x scale is negative when the matrix flips.
    float getXScale() const;
    float getYScale() const;
    void setScaleRotation(float xScale, float yScale, float angle);
    // The matrix that maps a point as inner does, then as outer does; entries kept finite.
    static Matrix product(Matrix const& outer, Matrix const& inner);
    void setLerp(Matrix const& a, Matrix const& b, float t);
    void print() const;
};

// A non-finite value as 0. Inline: style and place records check every matrix entry.
inline float finiteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace vecta
