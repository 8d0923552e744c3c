/*
 * Converts between quaternions, matrices and boxes for the transforms of scene nodes. Row r of the
 * 3x3 part is the image of local axis r, so a scale multiplies whole rows and comes out again by
 * dividing by the row lengths. For unit quaternions without scale, quaternionFromMatrix undoes
 * setRotationScale, up to the sign of the whole quaternion. The functions keep no state between
 * calls.
 */
#include "scene/node/SceneNodeMath.h"

#include <cmath>

namespace lumora::scene {

void setRotationScale(core::matrix4& m, const core::quaternion& q, const core::vector3df& scale)
{
    const float X = q.X, Y = q.Y, Z = q.Z, W = q.W;
    float* e = m.pointer();
    e[0] = 1.0f - 2.0f * Y * Y - 2.0f * Z * Z;
    e[1] = 2.0f * X * Y + 2.0f * Z * W;
    e[2] = 2.0f * X * Z - 2.0f * Y * W;
    e[3] = 0.0f;
    e[4] = 2.0f * X * Y - 2.0f * Z * W;
    e[5] = 1.0f - 2.0f * X * X - 2.0f * Z * Z;
    e[6] = 2.0f * Y * Z + 2.0f * X * W;
    e[7] = 0.0f;
    e[8] = 2.0f * X * Z + 2.0f * Y * W;
    e[9] = 2.0f * Y * Z - 2.0f * X * W;
    e[10] = 1.0f - 2.0f * X * X - 2.0f * Y * Y;
    e[11] = 0.0f;
    e[12] = e[13] = e[14] = 0.0f;
    e[15] = 1.0f;
    if (scale.X != 1.0f || scale.Y != 1.0f || scale.Z != 1.0f) {
        const float s[3] = {scale.X, scale.Y, scale.Z};
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 3; ++i)
                e[4 * r + i] *= s[r];
    }
}

// Scale left in the rows distorts the result; withUnitRows takes it out beforehand.
core::quaternion quaternionFromMatrix(const core::matrix4& M)
{
    const float T = M[0] + M[5] + M[10];
    float X, Y, Z, W;
    // s is twice the size of the component found first, which is W here and otherwise the one with
    // the largest diagonal element. That keeps s away from zero, so k stays small. A quarter turn
    // about Z has M[1] = 1, M[4] = -1 and T = 1, which gives Z = -0.7071 and W = 0.7071.
    if (T > 0.0f) {
        const float s = std::sqrt(T + 1.0f), k = 0.5f / s;
        X = k * (M[9] - M[6]);
        Y = k * (M[2] - M[8]);
        Z = k * (M[4] - M[1]);
        W = 0.5f * s;
    } else if (M[0] > M[5] && M[0] > M[10]) {
        const float s = std::sqrt(M[0] + 1.0f - M[5] - M[10]), k = 0.5f / s;
        X = 0.5f * s;
        Y = k * (M[1] + M[4]);
        Z = k * (M[8] + M[2]);
        W = k * (M[9] - M[6]);
    } else if (M[5] > M[10]) {
        const float s = std::sqrt(M[5] + 1.0f - M[0] - M[10]), k = 0.5f / s;
        X = k * (M[1] + M[4]);
        Y = 0.5f * s;
        Z = k * (M[6] + M[9]);
        W = k * (M[2] - M[8]);
    } else {
        const float s = std::sqrt(M[10] + 1.0f - M[0] - M[5]), k = 0.5f / s;
        X = k * (M[2] + M[8]);
        Y = k * (M[6] + M[9]);
        Z = 0.5f * s;
        W = k * (M[4] - M[1]);
    }
    // The branches build the conjugate, or its negative, so the vector part changes sign here: Z
    // becomes 0.7071 in the quarter turn.
    core::quaternion q(-X, -Y, -Z, W);
    return q.normalize();
}

core::vector3df rowLengths(const core::matrix4& m)
{
    return core::vector3df(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]),
                           std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]),
                           std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]));
}

core::matrix4 withUnitRows(const core::matrix4& m)
{
    core::matrix4 out(m);
    const core::vector3df lengths = rowLengths(m);
    const float l[3] = {lengths.X, lengths.Y, lengths.Z};
    for (int r = 0; r < 3; ++r) {
        // Dividing by a zero length would fill the row with NaN.
        if (l[r] == 0.0f)
            continue;
        for (int i = 0; i < 3; ++i)
            out[4 * r + i] = m[4 * r + i] / l[r];
    }
    return out;
}

core::quaternion quaternionFromEulerDegrees(const core::vector3df& degrees)
{
    constexpr float DegToRad = 0.017453292f;
    return core::quaternion(degrees.X * DegToRad, degrees.Y * DegToRad, degrees.Z * DegToRad);
}

core::aabbox3df transformBox(const core::aabbox3df& box, const core::matrix4& m)
{
    const float a[3] = {box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z};
    const float b[3] = {box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z};
    float lo[3] = {m[12], m[13], m[14]};
    float hi[3] = {m[12], m[13], m[14]};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The smaller product goes to lo and the larger to hi, which bounds all eight corners
            // without transforming them. With e = -2 and edges 1 and 3 the products are -2 and -6,
            // so lo gets -6 and hi gets -2.
            const float e = m[4 * j + i];
            const float p = e * a[j], q = e * b[j];
            lo[i] += p < q ? p : q;
            hi[i] += p < q ? q : p;
        }
    }
    return core::aabbox3df(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
}

} // namespace lumora::scene
