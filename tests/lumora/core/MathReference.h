/*
 * Gives tests a double-precision answer to hold float matrix results against. A test converts with
 * fromMatrix, repeats the operation on doubles, and compares or goes back through toMatrix. The
 * conversions copy index by index because both sides share one element order.
 */
#pragma once
// Double-precision references for the float math types.
#include <array>
#include <cmath>

#include "lumora/core/CMatrix4.h"

namespace mathref {

using Mat = std::array<double, 16>; // same element order as CMatrix4: M[4c + r]

inline Mat fromMatrix(const lumora::core::CMatrix4<float>& m)
{
    Mat r{};
    for (int i = 0; i < 16; ++i)
        r[i] = m[i];
    return r;
}

inline lumora::core::CMatrix4<float> toMatrix(const Mat& m)
{
    lumora::core::CMatrix4<float> r(lumora::core::CMatrix4<float>::EM4CONST_NOTHING);
    for (int i = 0; i < 16; ++i)
        r[i] = static_cast<float>(m[i]);
    return r;
}

inline Mat multiply(const Mat& a, const Mat& b)
{
    Mat p{};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // Row i of a times column j of b; with column vectors the product applies b first,
            // then a.
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[4 * k + i] * b[4 * j + k];
            p[4 * j + i] = s;
        }
    return p;
}

// Gauss-Jordan with partial pivoting; false when a pivot vanishes.
inline bool invert(const Mat& in, Mat& out)
{
    // The left half holds the input by rows, the right half the identity. Working on this copy
    // lets in and out be the same object, and out stays untouched on failure.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in[4 * c + r];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int piv = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[piv][col]))
                piv = r;
        if (std::fabs(a[piv][col]) < 1e-300)
            return false;
        for (int c = 0; c < 8; ++c)
            std::swap(a[col][c], a[piv][c]);
        // Saved first, because the loop turns a[col][col] into 1 while later columns still need
        // the old pivot.
        const double d = a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != col) {
                const double f = a[r][col];
                for (int c = 0; c < 8; ++c)
                    a[r][c] -= f * a[col][c];
            }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * c + r] = a[r][c + 4];
    return true;
}

// Rotation about X, then Y, then Z (R = Rz Ry Rx), angles in radians, column-vector convention.
inline Mat rotation(double x, double y, double z)
{
    const double cx = std::cos(x), sx = std::sin(x);
    const double cy = std::cos(y), sy = std::sin(y);
    const double cz = std::cos(z), sz = std::sin(z);
    Mat m{};
    // With x = y = 0 and z a quarter turn, m[0] = 0, m[1] = 1 and m[4] = -1: X goes to Y, and Y to
    // -X.
    m[0] = cz * cy;
    m[1] = sz * cy;
    m[2] = -sy;
    m[4] = cz * sy * sx - sz * cx;
    m[5] = sz * sy * sx + cz * cx;
    m[6] = cy * sx;
    m[8] = cz * sy * cx + sz * sx;
    m[9] = sz * sy * cx - cz * sx;
    m[10] = cy * cx;
    m[15] = 1;
    return m;
}

constexpr double kPi = 3.14159265358979323846;

} // namespace mathref
