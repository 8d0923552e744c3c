/*
 * Provides 3D vector and quaternion helpers and a 4x4 transform stored row by row, with the
 * translation in elements 3, 7 and 11. Points are treated as columns, so the post operations
 * multiply on the right and take effect before what the transform already holds. Rotations arrive
 * as quaternions, which are brought to unit length before being turned into matrix cells.
 */
#include "vecta/core/Transform.h"

#include <cmath>

#include "vecta/core/Matrix.h"

namespace vecta {

// The vector must not have zero length, since it is divided by it.
void vector3df::normalize()
{
    float len = std::sqrt(x * x + y * y + z * z);
    x /= len;
    y /= len;
    z /= len;
}

bool Quaternion::normalize()
{
    float n = x * x + y * y + z * z + w * w;
    // The test is on the squared length, so anything shorter than about 0.003 is reset to the
    // default quaternion and reported as false.
    if (n > 1e-5f) {
        float len = std::sqrt(n);
        x /= len;
        y /= len;
        z /= len;
        w /= len;
        return true;
    }
    *this = Quaternion();
    return false;
}

void Quaternion::setAngleAxis(float angleDegrees, float ax, float ay, float az)
{
    // The axis can have any length because it is normalized here; one too short to normalize
    // yields the default quaternion.
    Quaternion axis(ax, ay, az, 0.0f);
    if (!axis.normalize()) {
        *this = Quaternion();
        return;
    }
    // Quaternions use half the angle, in radians: 90 degrees gives h = 0.785, with both sine and
    // cosine about 0.707.
    float h = angleDegrees * 0.5f * 3.14159265358979f / 180.0f;
    float s = std::sin(h);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(h);
}

Transform::Transform(Matrix const& matrix)
{
    // The 2D offset moves from column 2 to column 3, since column 2 belongs to z here.
    m[0] = matrix.m00;
    m[1] = matrix.m01;
    m[3] = matrix.m02;
    m[4] = matrix.m10;
    m[5] = matrix.m11;
    m[7] = matrix.m12;
}

void Transform::postMultiply(Transform const& t)
{
    // Every cell of the product needs a whole row of the old matrix, so results are collected
    // apart and copied back at the end. This also lets t be this same transform.
    float r[16];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += at(row, k) * t.at(k, col);
            r[row * 4 + col] = sum;
        }
    }
    for (int i = 0; i < 16; ++i)
        m[i] = r[i];
}

void Transform::postTranslate(float x, float y, float z)
{
    // Has the effect of postMultiply with a pure translation, but only column 3 changes. With an x
    // scale of 2, moving by 5 adds 10 to element 3.
    for (int row = 0; row < 4; ++row)
        at(row, 3) += at(row, 0) * x + at(row, 1) * y + at(row, 2) * z;
}

void Transform::postRotateQuat(float x, float y, float z, float w)
{
    Quaternion q(x, y, z, w);
    // The formulas below hold only for a unit quaternion. The result is not checked: a near-zero
    // input simply uses the default quaternion.
    q.normalize();
    x = q.x;
    y = q.y;
    z = q.z;
    w = q.w;
    Transform r;
    // Fills the upper 3x3 block; the remaining cells keep what the default constructor gave them.
    // A half turn about z (z = 1, the rest 0) gives -1, -1, 1 on the diagonal.
    r.m[0] = 1 - 2 * (y * y + z * z);
    r.m[1] = 2 * (x * y - z * w);
    r.m[2] = 2 * (x * z + y * w);
    r.m[4] = 2 * (x * y + z * w);
    r.m[5] = 1 - 2 * (x * x + z * z);
    r.m[6] = 2 * (y * z - x * w);
    r.m[8] = 2 * (x * z - y * w);
    r.m[9] = 2 * (y * z + x * w);
    r.m[10] = 1 - 2 * (x * x + y * y);
    postMultiply(r);
}

void Transform::invert()
{
    // This points at the live matrix, so the elements must stay untouched until all of inv has
    // been worked out.
    float const* a = m;
    float inv[16];
    // Each entry is a signed 3x3 cofactor, already placed in transposed position, so only the
    // division by the determinant remains.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
             a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
             a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
              a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
              a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first row, reusing the cofactors in the first column of inv.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // The matrix must be invertible, as a zero determinant leaves no finite factor.
    float i = 1.0f / det;
    for (int k = 0; k < 16; ++k)
        m[k] = inv[k] * i;
}

void Transform::transform(vector3df* points, int count) const
{
    for (int i = 0; i < count; ++i) {
        // The copy keeps the old x and y available while the point is overwritten. The fourth row
        // takes no part, so there is no perspective divide.
        vector3df p = points[i];
        points[i].x = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
        points[i].y = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
        points[i].z = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
    }
}

bool validateTypes()
{
    return true;
}

} // namespace vecta
