#pragma once
// 4x4 matrix of 16 elements, M[4c + r] being row r of column c of the matrix that multiplies
// column vectors (translation in M[12..14]); read row by row, the same memory is the matrix that
// multiplies row vectors from the left.
//
// The identity flag records that the matrix is known to be the identity, so products and the
// inverse can skip work. Anything that writes elements through a non-const accessor clears it;
// isIdentity() on a const matrix may set it (the flag is a cache, hence mutable), so a matrix
// shared between threads must not be asked isIdentity() while others read it unless it is
// already flagged (IdentityMatrix is).
#include <cmath>
#include <cstddef>
#include <cstring>

#include "lumora/core/vector3d.h"
#include "lumora/memory/Pools.h"
#include "lumora/core/vector4d.h"

namespace lumora::core {

template <class T>
class CMatrix4 {
public:
    enum eConstructor {
        EM4CONST_NOTHING = 0,
        EM4CONST_COPY = 1,
        EM4CONST_IDENTITY = 2,
        EM4CONST_TRANSPOSED = 3,
        EM4CONST_INVERSE = 4,
        EM4CONST_INVERSE_TRANSPOSED = 5,
    };

    constexpr CMatrix4() : definitelyIdentityMatrix(false) { makeIdentity(); }

    // Without a source, modes 0 and 1 leave the elements unset; every other mode is the identity.
    constexpr explicit CMatrix4(eConstructor mode)
        : definitelyIdentityMatrix(false)
    {
        if (mode != EM4CONST_NOTHING && mode != EM4CONST_COPY)
            makeIdentity();
    }

    CMatrix4(const CMatrix4& other, eConstructor mode)
        : definitelyIdentityMatrix(false)
    {
        switch (mode) {
        case EM4CONST_NOTHING:
            break;
        case EM4CONST_COPY:
            *this = other;
            break;
        case EM4CONST_IDENTITY:
            makeIdentity();
            break;
        case EM4CONST_TRANSPOSED:
            other.getTransposed(*this);
            break;
        case EM4CONST_INVERSE:
            if (!other.getInverse(*this))
                makeZero();
            break;
        case EM4CONST_INVERSE_TRANSPOSED:
            if (!other.getInverse(*this))
                makeZero();
            else
                *this = getTransposed();
            break;
        }
    }

    constexpr CMatrix4(const CMatrix4& other) = default;
    constexpr CMatrix4& operator=(const CMatrix4& other) = default;

    // Matrices made with new take cells of the shared matrix pool instead of the general heap.
    // Other element types (double) are larger than a cell and use the general heap.
    static void* operator new(std::size_t size)
    {
        if (size <= PoolCellSize)
            return memory::allocMatrix4Cell(size);
        return ::operator new(size);
    }
    static void operator delete(void* p, std::size_t size) noexcept
    {
        if (size <= PoolCellSize)
            memory::freeMatrix4Cell(p);
        else
            ::operator delete(p);
    }

    // Element access by (row, column) of the column-vector reading.
    T& operator()(int row, int col)
    {
        definitelyIdentityMatrix = false;
        return M[col * 4 + row];
    }
    constexpr const T& operator()(int row, int col) const { return M[col * 4 + row]; }

    T& operator[](unsigned index)
    {
        definitelyIdentityMatrix = false;
        return M[index];
    }
    constexpr const T& operator[](unsigned index) const { return M[index]; }

    constexpr const T* pointer() const { return M; }
    T* pointer()
    {
        definitelyIdentityMatrix = false;
        return M;
    }

    bool operator==(const CMatrix4& o) const
    {
        if (definitelyIdentityMatrix && o.definitelyIdentityMatrix)
            return true;
        for (int i = 0; i < 16; ++i)
            if (M[i] != o.M[i])
                return false;
        return true;
    }
    bool operator!=(const CMatrix4& o) const { return !(*this == o); }

    constexpr CMatrix4& makeIdentity()
    {
        for (int i = 0; i < 16; ++i)
            M[i] = T(0);
        M[0] = M[5] = M[10] = M[15] = T(1);
        definitelyIdentityMatrix = true;
        return *this;
    }

    bool getDefinitelyIdentityMatrix() const { return definitelyIdentityMatrix; }
    void setDefinitelyIdentityMatrix(bool isDefinitelyIdentity) { definitelyIdentityMatrix = isDefinitelyIdentity; }

    // Tolerant test; a true answer is remembered in the flag so later products take the shortcut.
    bool isIdentity() const
    {
        if (definitelyIdentityMatrix)
            return true;
        const T tol = static_cast<T>(1e-6);
        for (int i = 0; i < 16; ++i) {
            if (i % 5 == 0) {
                if (!(M[i] >= T(1) - tol && M[i] <= T(1) + tol))
                    return false;
            } else if (!(std::fabs(M[i]) <= tol)) {
                return false;
            }
        }
        definitelyIdentityMatrix = true;
        return true;
    }

    // P = this * B.
    CMatrix4 operator*(const CMatrix4& b) const
    {
        if (definitelyIdentityMatrix)
            return b;
        if (b.definitelyIdentityMatrix)
            return *this;
        CMatrix4 p(EM4CONST_NOTHING);
        multiply(p.M, M, b.M);
        return p;
    }

    // this = this * B.
    CMatrix4& operator*=(const CMatrix4& b)
    {
        if (b.definitelyIdentityMatrix)
            return *this;
        if (definitelyIdentityMatrix)
            return *this = b;
        T p[16];
        multiply(p, M, b.M);
        std::memcpy(M, p, sizeof(M));
        definitelyIdentityMatrix = false;
        return *this;
    }

    // this = a * b (either may alias this).
    CMatrix4& setbyproduct(const CMatrix4& a, const CMatrix4& b)
    {
        if (a.definitelyIdentityMatrix)
            return *this = b;
        if (b.definitelyIdentityMatrix)
            return *this = a;
        T p[16];
        multiply(p, a.M, b.M);
        std::memcpy(M, p, sizeof(M));
        definitelyIdentityMatrix = false;
        return *this;
    }

    // False (out untouched) when the determinant is within 1e-8 of zero or not finite.
    bool getInverse(CMatrix4& out) const
    {
        if (definitelyIdentityMatrix) {
            out = *this;
            return true;
        }
        // The same memory read row by row: the inverse of the transpose is the transpose of the
        // inverse, so inverting this reading gives the inverse in either reading.
        const T* a = M;
        const T s0 = a[0] * a[5] - a[4] * a[1];
        const T s1 = a[0] * a[6] - a[4] * a[2];
        const T s2 = a[0] * a[7] - a[4] * a[3];
        const T s3 = a[1] * a[6] - a[5] * a[2];
        const T s4 = a[1] * a[7] - a[5] * a[3];
        const T s5 = a[2] * a[7] - a[6] * a[3];
        const T c5 = a[10] * a[15] - a[14] * a[11];
        const T c4 = a[9] * a[15] - a[13] * a[11];
        const T c3 = a[9] * a[14] - a[13] * a[10];
        const T c2 = a[8] * a[15] - a[12] * a[11];
        const T c1 = a[8] * a[14] - a[12] * a[10];
        const T c0 = a[8] * a[13] - a[12] * a[9];

        const double det = double(s0) * c5 - double(s1) * c4 + double(s2) * c3
                         + double(s3) * c2 - double(s4) * c1 + double(s5) * c0;
        // A NaN or infinite determinant would otherwise pass the test and give NaN or zero
        // elements reported as a successful inverse.
        if (!(std::fabs(det) > 1e-8) || !std::isfinite(det))
            return false;
        const T inv = static_cast<T>(1.0 / det);

        T r[16];
        r[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv;
        r[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv;
        r[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv;
        r[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv;
        r[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv;
        r[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv;
        r[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv;
        r[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv;
        r[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv;
        r[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv;
        r[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv;
        r[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv;
        r[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv;
        r[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv;
        r[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv;
        r[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv;
        for (int i = 0; i < 16; ++i)
            out.M[i] = r[i];
        out.definitelyIdentityMatrix = false;
        return true;
    }

    // Inverts in place; false (unchanged) when singular.
    bool makeInverse()
    {
        CMatrix4 tmp(EM4CONST_NOTHING);
        if (!getInverse(tmp))
            return false;
        *this = tmp;
        return true;
    }

    constexpr void getTransposed(CMatrix4& out) const
    {
        if (&out == this) {
            out = getTransposed();
            return;
        }
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                out.M[4 * c + r] = M[4 * r + c];
        out.definitelyIdentityMatrix = definitelyIdentityMatrix;
    }

    constexpr CMatrix4 getTransposed() const
    {
        CMatrix4 t(EM4CONST_NOTHING);
        getTransposed(t);
        return t;
    }

    CMatrix4& setTranslation(const vector3d<T>& t)
    {
        M[12] = t.X;
        M[13] = t.Y;
        M[14] = t.Z;
        definitelyIdentityMatrix = false;
        return *this;
    }
    constexpr vector3d<T> getTranslation() const { return vector3d<T>(M[12], M[13], M[14]); }

    // All four components take part; the flag is not consulted.
    void transformVect(vector4d<T>& v) const
    {
        const T x = v.X, y = v.Y, z = v.Z, w = v.W;
        v.X = M[0] * x + M[4] * y + M[8] * z + M[12] * w;
        v.Y = M[1] * x + M[5] * y + M[9] * z + M[13] * w;
        v.Z = M[2] * x + M[6] * y + M[10] * z + M[14] * w;
        v.W = M[3] * x + M[7] * y + M[11] * z + M[15] * w;
    }

    // A point: rotation, scale and translation.
    void transformVect(vector3d<T>& v) const
    {
        const vector3d<T> in = v;
        transformVect(v, in);
    }
    void transformVect(vector3d<T>& out, const vector3d<T>& in) const
    {
        const T x = in.X, y = in.Y, z = in.Z;
        out.X = x * M[0] + y * M[4] + z * M[8] + M[12];
        out.Y = x * M[1] + y * M[5] + z * M[9] + M[13];
        out.Z = x * M[2] + y * M[6] + z * M[10] + M[14];
    }

    // A direction: rotation and scale, no translation.
    void rotateVect(vector3d<T>& v) const
    {
        const T x = v.X, y = v.Y, z = v.Z;
        v.X = x * M[0] + y * M[4] + z * M[8];
        v.Y = x * M[1] + y * M[5] + z * M[9];
        v.Z = x * M[2] + y * M[6] + z * M[10];
    }

    // Euler angles in degrees, each in [0, 360).
    vector3d<T> getRotationDegrees() const
    {
        constexpr double toDeg = 57.29577951308232;
        const double m2 = M[2] < T(-1) ? -1.0 : (M[2] > T(1) ? 1.0 : double(M[2]));
        const double y = -std::asin(m2);
        const double c = std::cos(y);
        double x, z;
        if (std::fabs(c) > 1e-8) {
            x = std::atan2(M[6] / c, M[10] / c);
            z = std::atan2(M[1] / c, M[0] / c);
        } else {
            // Gimbal lock: X and Z turn about the same axis, so X is taken as 0.
            x = 0.0;
            z = std::atan2(-double(M[4]), double(M[5]));
        }
        return vector3d<T>(toDegrees(x * toDeg), toDegrees(y * toDeg), toDegrees(z * toDeg));
    }

    T M[16];

private:
    static constexpr std::size_t PoolCellSize = 68;

    static void multiply(T* p, const T* a, const T* b)
    {
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                p[4 * j + i] = a[i] * b[4 * j] + a[4 + i] * b[4 * j + 1] + a[8 + i] * b[4 * j + 2]
                             + a[12 + i] * b[4 * j + 3];
    }

    static T toDegrees(double deg)
    {
        if (deg < 0.0)
            deg += 360.0;
        T r = static_cast<T>(deg);
        // A tiny negative angle plus 360 can round up to 360 itself.
        if (r >= T(360))
            r = T(0);
        return r;
    }

    constexpr void makeZero()
    {
        for (int i = 0; i < 16; ++i)
            M[i] = T(0);
        definitelyIdentityMatrix = false;
    }

    mutable bool definitelyIdentityMatrix;
};

using matrix4 = CMatrix4<float>;

static_assert(sizeof(CMatrix4<float>) == 68, "matrix pool cells are 16 floats and the flag");

// The shared identity, flag set; constant-initialised so it is valid before any constructor runs.
inline constinit const CMatrix4<float> IdentityMatrix(CMatrix4<float>::EM4CONST_IDENTITY);

} // namespace lumora::core
