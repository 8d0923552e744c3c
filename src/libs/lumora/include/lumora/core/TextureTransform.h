#pragma once
// The texture matrix of a rotation (radians) about a centre, a translation and a scale, as
// texture-transform values of scene databases describe it.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/vector2d.h"

#include <cmath>

namespace lumora::core {

template <class T>
CMatrix4<T> buildTextureTransform(T rotation, const vector2d<T>& centre, const vector2d<T>& translate,
                                  const vector2d<T>& scale)
{
    const T c = std::cos(rotation);
    const T s = std::sin(rotation);
    CMatrix4<T> m;
    T* M = m.pointer();
    for (int i = 0; i < 16; ++i)
        M[i] = T(0);
    M[0] = scale.X * c;
    M[1] = scale.Y * s;
    M[4] = -s * scale.X;
    M[5] = scale.Y * c;
    M[8] = centre.X + ((translate.X - centre.X) * c - (translate.Y - centre.Y) * s) * scale.X;
    M[9] = centre.Y + ((translate.X - centre.X) * s + (translate.Y - centre.Y) * c) * scale.Y;
    M[10] = T(1);
    M[15] = T(1);
    m.setDefinitelyIdentityMatrix(false);
    return m;
}

} // namespace lumora::core
