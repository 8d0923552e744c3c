/*
 * Does arithmetic on four values of one type and treats them alike: W enters sums, products,
 * comparison and length just as X does, and nothing divides by it. Plain operators return a new
 * vector, while the compound ones and set change this one and return it, so calls can be chained.
 */
#pragma once
// Four-component value vector (homogeneous points and plain quadruples).
#include <cmath>

namespace lumora::core {

template <class T>
class vector4d {
public:
    constexpr vector4d() : X(0), Y(0), Z(0), W(0) {}
    constexpr vector4d(T x, T y, T z, T w) : X(x), Y(y), Z(z), W(w) {}
    // Explicit, so a lone number never turns into a vector unasked: v + 1 does not compile, while
    // vector4df(2) gives 2 in all four, W included.
    constexpr explicit vector4d(T n) : X(n), Y(n), Z(n), W(n) {}

    constexpr vector4d operator-() const { return vector4d(-X, -Y, -Z, -W); }

    constexpr vector4d operator+(const vector4d& o) const { return vector4d(X + o.X, Y + o.Y, Z + o.Z, W + o.W); }
    constexpr vector4d operator-(const vector4d& o) const { return vector4d(X - o.X, Y - o.Y, Z - o.Z, W - o.W); }
    constexpr vector4d operator*(const vector4d& o) const { return vector4d(X * o.X, Y * o.Y, Z * o.Z, W * o.W); }
    constexpr vector4d operator/(const vector4d& o) const { return vector4d(X / o.X, Y / o.Y, Z / o.Z, W / o.W); }
    constexpr vector4d operator*(T s) const { return vector4d(X * s, Y * s, Z * s, W * s); }
    constexpr vector4d operator/(T s) const { return vector4d(X / s, Y / s, Z / s, W / s); }

    constexpr vector4d& operator+=(const vector4d& o) { X += o.X; Y += o.Y; Z += o.Z; W += o.W; return *this; }
    constexpr vector4d& operator-=(const vector4d& o) { X -= o.X; Y -= o.Y; Z -= o.Z; W -= o.W; return *this; }
    constexpr vector4d& operator*=(T s) { X *= s; Y *= s; Z *= s; W *= s; return *this; }
    constexpr vector4d& operator/=(T s) { X /= s; Y /= s; Z /= s; W /= s; return *this; }

    // Exact comparison with no tolerance, so a NaN component makes a vector unequal even to
    // itself.
    constexpr bool operator==(const vector4d& o) const { return X == o.X && Y == o.Y && Z == o.Z && W == o.W; }
    constexpr bool operator!=(const vector4d& o) const { return !(*this == o); }

    constexpr vector4d& set(T x, T y, T z, T w) { X = x; Y = y; Z = z; W = w; return *this; }

    constexpr T dotProduct(const vector4d& o) const { return X * o.X + Y * o.Y + Z * o.Z + W * o.W; }
    constexpr T getLengthSQ() const { return X * X + Y * Y + Z * Z + W * W; }
    // For an integer T the root is cut to a whole number: (1, 1, 1, 0) has squared length 3 and
    // length 1.
    T getLength() const { return static_cast<T>(std::sqrt(getLengthSQ())); }

    T X;
    T Y;
    T Z;
    T W;
};

// The scalar is cast to T before multiplying, so 0.5 * vector4di(4, 4, 4, 4) gives zeros, not
// twos.
template <class S, class T>
constexpr vector4d<T> operator*(S s, const vector4d<T>& v) { return v * static_cast<T>(s); }

using vector4df = vector4d<float>;
using vector4di = vector4d<int>;

} // namespace lumora::core
