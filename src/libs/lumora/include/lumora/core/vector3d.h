/*
 * Gives three numbers arithmetic, products, lengths, normalisation and rotation in the coordinate
 * planes. The plain operators return new vectors; the assigning ones, set, normalize, setLength
 * and the rotations change this one, and the rotations return nothing to chain on. The box,
 * segment, plane and triangle types build on it.
 */
#pragma once
// Three-component value vector. Rotations take degrees; lengths are computed in T.
#include <cmath>

namespace lumora::core {

template <class T>
class vector3d {
public:
    constexpr vector3d() : X(0), Y(0), Z(0) {}
    constexpr vector3d(T x, T y, T z) : X(x), Y(y), Z(z) {}
    constexpr explicit vector3d(T n) : X(n), Y(n), Z(n) {}

    constexpr vector3d operator-() const { return vector3d(-X, -Y, -Z); }

    constexpr vector3d operator+(const vector3d& o) const { return vector3d(X + o.X, Y + o.Y, Z + o.Z); }
    constexpr vector3d operator-(const vector3d& o) const { return vector3d(X - o.X, Y - o.Y, Z - o.Z); }
    // Component-wise; dotProduct and crossProduct are the vector products.
    constexpr vector3d operator*(const vector3d& o) const { return vector3d(X * o.X, Y * o.Y, Z * o.Z); }
    // Component-wise; a zero component gives what the division of T gives.
    constexpr vector3d operator/(const vector3d& o) const { return vector3d(X / o.X, Y / o.Y, Z / o.Z); }
    constexpr vector3d operator*(T s) const { return vector3d(X * s, Y * s, Z * s); }
    constexpr vector3d operator/(T s) const { return vector3d(X / s, Y / s, Z / s); }

    constexpr vector3d& operator+=(const vector3d& o) { X += o.X; Y += o.Y; Z += o.Z; return *this; }
    constexpr vector3d& operator-=(const vector3d& o) { X -= o.X; Y -= o.Y; Z -= o.Z; return *this; }
    constexpr vector3d& operator*=(const vector3d& o) { X *= o.X; Y *= o.Y; Z *= o.Z; return *this; }
    constexpr vector3d& operator/=(const vector3d& o) { X /= o.X; Y /= o.Y; Z /= o.Z; return *this; }
    constexpr vector3d& operator*=(T s) { X *= s; Y *= s; Z *= s; return *this; }
    constexpr vector3d& operator/=(T s) { X /= s; Y /= s; Z /= s; return *this; }

    constexpr bool operator==(const vector3d& o) const { return X == o.X && Y == o.Y && Z == o.Z; }
    constexpr bool operator!=(const vector3d& o) const { return !(*this == o); }

    constexpr vector3d& set(T x, T y, T z) { X = x; Y = y; Z = z; return *this; }

    constexpr T dotProduct(const vector3d& o) const { return X * o.X + Y * o.Y + Z * o.Z; }
    // Order matters, as swapping the operands flips the sign: (1, 0, 0) x (0, 1, 0) is (0, 0, 1).
    // Parallel vectors give zero.
    constexpr vector3d crossProduct(const vector3d& o) const
    {
        return vector3d(Y * o.Z - Z * o.Y, Z * o.X - X * o.Z, X * o.Y - Y * o.X);
    }

    constexpr T getLengthSQ() const { return X * X + Y * Y + Z * Z; }
    T getLength() const { return static_cast<T>(std::sqrt(getLengthSQ())); }
    T getDistanceFrom(const vector3d& o) const { return (*this - o).getLength(); }
    // Saves the square root when distances are only compared; the limit must then be squared too.
    // From (0, 0, 0) to (1, 2, 2) it is 9, for a distance of 3.
    constexpr T getDistanceFromSQ(const vector3d& o) const { return (*this - o).getLengthSQ(); }

    // A zero vector stays zero: callers normalise degenerate normals without checking.
    vector3d& normalize()
    {
        const T sq = getLengthSQ();
        if (sq == T(0))
            return *this;
        const T inv = T(1) / static_cast<T>(std::sqrt(sq));
        X *= inv;
        Y *= inv;
        Z *= inv;
        return *this;
    }

    // A zero vector has no direction and stays zero whatever the length. A negative length
    // reverses the direction.
    vector3d& setLength(T length)
    {
        normalize();
        return *this *= length;
    }

    void rotateXYBy(double degrees, const vector3d& center = vector3d()) { rotate(X, Y, center.X, center.Y, degrees); }
    // A positive angle turns X towards Z: 90 degrees takes (1, 0, 0) to about (0, 0, 1). That is
    // the opposite sense to a right-handed turn about +Y.
    void rotateXZBy(double degrees, const vector3d& center = vector3d()) { rotate(X, Z, center.X, center.Z, degrees); }
    void rotateYZBy(double degrees, const vector3d& center = vector3d()) { rotate(Y, Z, center.Y, center.Z, degrees); }

    // The only data, in this order; the size check on aabbox3d<float> relies on three floats
    // without padding.
    T X;
    T Y;
    T Z;

private:
    // Turns the pair (a, b) about (ca, cb) in their plane, from a towards b.
    static void rotate(T& a, T& b, T ca, T cb, double degrees)
    {
        // Degrees to radians by pi / 180, in double whatever T is.
        const double rad = degrees * 0.017453292519943295;
        const T c = static_cast<T>(std::cos(rad));
        const T s = static_cast<T>(std::sin(rad));
        // Both offsets are taken before a is overwritten, because b needs the old a. The centre
        // comes in by value, so a vector may even be passed as its own centre.
        const T da = a - ca;
        const T db = b - cb;
        a = c * da - s * db + ca;
        b = c * db + s * da + cb;
    }
};

// Lets the scalar stand on the left; it is converted to T first.
template <class S, class T>
constexpr vector3d<T> operator*(S s, const vector3d<T>& v) { return v * static_cast<T>(s); }

using vector3df = vector3d<float>;
using vector3di = vector3d<int>;

} // namespace lumora::core
