/*
 * Gives a pair of numbers arithmetic, exact comparison, length and normalisation. The plain
 * operators return new vectors, while the assigning ones, set and normalize change this one and
 * return it, so calls can be chained. line2d and rect are built on it.
 */
#pragma once
// Two-component value vector. Plain data: copied freely, no virtual functions.
#include <cmath>

namespace lumora::core {

template <class T>
class vector2d {
public:
    constexpr vector2d() : X(0), Y(0) {}
    constexpr vector2d(T x, T y) : X(x), Y(y) {}
    // Explicit, so a bare number does not silently turn into a vector with equal components.
    constexpr explicit vector2d(T n) : X(n), Y(n) {}

    constexpr vector2d operator-() const { return vector2d(-X, -Y); }

    constexpr vector2d operator+(const vector2d& o) const { return vector2d(X + o.X, Y + o.Y); }
    constexpr vector2d operator-(const vector2d& o) const { return vector2d(X - o.X, Y - o.Y); }
    // Component-wise, not the dot product: (2, 3) * (4, 5) is (8, 15).
    constexpr vector2d operator*(const vector2d& o) const { return vector2d(X * o.X, Y * o.Y); }
    // Component-wise; a zero component gives what the division of T gives.
    constexpr vector2d operator/(const vector2d& o) const { return vector2d(X / o.X, Y / o.Y); }
    constexpr vector2d operator*(T s) const { return vector2d(X * s, Y * s); }
    constexpr vector2d operator/(T s) const { return vector2d(X / s, Y / s); }

    constexpr vector2d& operator+=(const vector2d& o) { X += o.X; Y += o.Y; return *this; }
    constexpr vector2d& operator-=(const vector2d& o) { X -= o.X; Y -= o.Y; return *this; }
    constexpr vector2d& operator*=(const vector2d& o) { X *= o.X; Y *= o.Y; return *this; }
    constexpr vector2d& operator/=(const vector2d& o) { X /= o.X; Y /= o.Y; return *this; }
    constexpr vector2d& operator*=(T s) { X *= s; Y *= s; return *this; }
    // s is a copy, so v /= v.X still divides Y by the old X.
    constexpr vector2d& operator/=(T s) { X /= s; Y /= s; return *this; }

    constexpr bool operator==(const vector2d& o) const { return X == o.X && Y == o.Y; }
    constexpr bool operator!=(const vector2d& o) const { return !(*this == o); }

    constexpr vector2d& set(T x, T y) { X = x; Y = y; return *this; }

    constexpr T dotProduct(const vector2d& o) const { return X * o.X + Y * o.Y; }
    constexpr T getLengthSQ() const { return X * X + Y * Y; }
    // For int the root is truncated: (1, 1) gives 1.
    T getLength() const { return static_cast<T>(std::sqrt(getLengthSQ())); }
    T getDistanceFrom(const vector2d& o) const { return (*this - o).getLength(); }

    vector2d& normalize()
    {
        const T sq = getLengthSQ();
        // Avoids a division by zero; a vector whose squares underflow to zero is also left as it
        // is.
        if (sq == T(0))
            return *this;
        const T inv = T(1) / static_cast<T>(std::sqrt(sq));
        X *= inv;
        Y *= inv;
        return *this;
    }

    T X;
    T Y;
};

// Lets the scalar stand on the left. It is converted to T before multiplying, so 1.5 times an int
// vector multiplies by 1.
template <class S, class T>
constexpr vector2d<T> operator*(S s, const vector2d<T>& v) { return v * static_cast<T>(s); }

using vector2df = vector2d<float>;
using vector2di = vector2d<int>;

} // namespace lumora::core
