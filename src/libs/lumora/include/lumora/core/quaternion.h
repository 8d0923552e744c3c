#pragma once
// Rotation quaternion, stored X, Y, Z, W with the scalar part W last.
#include <cmath>

namespace lumora::core {

class quaternion {
public:
    constexpr quaternion() : X(0.0f), Y(0.0f), Z(0.0f), W(1.0f) {}
    constexpr quaternion(float x, float y, float z, float w) : X(x), Y(y), Z(z), W(w) {}

    // Euler angles in radians (unlike the rest of the math types, which take degrees).
    quaternion(float x, float y, float z) { set(x, y, z); }

    quaternion& set(float x, float y, float z)
    {
        const double hx = x * 0.5, hy = y * 0.5, hz = z * 0.5;
        const double sr = std::sin(hx), cr = std::cos(hx);
        const double sp = std::sin(hy), cp = std::cos(hy);
        const double sy = std::sin(hz), cy = std::cos(hz);
        X = static_cast<float>(sr * cp * cy - cr * sp * sy);
        Y = static_cast<float>(cr * sp * cy + sr * cp * sy);
        Z = static_cast<float>(cr * cp * sy - sr * sp * cy);
        W = static_cast<float>(cr * cp * cy + sr * sp * sy);
        return normalize();
    }

    constexpr bool operator==(const quaternion& o) const { return X == o.X && Y == o.Y && Z == o.Z && W == o.W; }
    constexpr bool operator!=(const quaternion& o) const { return !(*this == o); }

    // this becomes q (x) this: applying the result rotates by this first, then by q.
    constexpr quaternion& operator*=(const quaternion& q)
    {
        const float w = q.W * W - q.X * X - q.Y * Y - q.Z * Z;
        const float x = q.W * X + q.X * W + q.Y * Z - q.Z * Y;
        const float y = q.W * Y + q.Y * W + q.Z * X - q.X * Z;
        const float z = q.W * Z + q.Z * W + q.X * Y - q.Y * X;
        X = x;
        Y = y;
        Z = z;
        W = w;
        return *this;
    }

    // Same convention as *=: (a * b) == (a *= b).
    constexpr quaternion operator*(const quaternion& q) const
    {
        quaternion r(*this);
        r *= q;
        return r;
    }

    constexpr float dotProduct(const quaternion& q) const { return X * q.X + Y * q.Y + Z * q.Z + W * q.W; }

    // A zero quaternion stays zero.
    quaternion& normalize()
    {
        const float n = X * X + Y * Y + Z * Z + W * W;
        if (n == 0.0f)
            return *this;
        const float inv = 1.0f / std::sqrt(n);
        X *= inv;
        Y *= inv;
        Z *= inv;
        W *= inv;
        return *this;
    }

    float X;
    float Y;
    float Z;
    float W;
};

} // namespace lumora::core
