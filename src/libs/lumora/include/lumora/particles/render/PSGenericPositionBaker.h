#pragma once
// Where the vertices of a mesh particle go: the template mesh scaled by the particle's size,
// turned with the emitter, spun about the particle's axis, turned to its direction of motion
// and moved to its position.
#include "lumora/particles/IParticleContext.h"
#include "lumora/particles/emission/PDomain.h"
#include "lumora/particles/nimbus/NimbusParticle.h"
#include "lumora/particles/cloud/SParticle.h"

#include <type_traits>

#include <cmath>

namespace lumora::ps {

// The rotation matrix of a unit quaternion (x, y, z, w).
inline core::matrix4 rotationFromQuaternion(float x, float y, float z, float w)
{
    core::matrix4 m(core::matrix4::EM4CONST_NOTHING);
    for (unsigned i = 0; i < 16; ++i)
        m[i] = 0.0f;
    m[0] = 1 - 2 * y * y - 2 * z * z;
    m[1] = 2 * x * y + 2 * w * z;
    m[2] = 2 * x * z - 2 * w * y;
    m[4] = 2 * x * y - 2 * w * z;
    m[5] = 1 - 2 * x * x - 2 * z * z;
    m[6] = 2 * w * x + 2 * y * z;
    m[8] = 2 * x * z + 2 * w * y;
    m[9] = 2 * y * z - 2 * w * x;
    m[10] = 1 - 2 * x * x - 2 * y * y;
    m[15] = 1;
    return m;
}

template <class P>
struct PSGenericPositionBaker {
    static constexpr bool IsBillboard = false;
    static inline const core::matrix4* SceneNodeWorldMat = &core::IdentityMatrix;
    static inline core::matrix4 SpinMat;
    static inline core::matrix4 RotMat;

    static void getPerParticleSystemPosition(IParticleContext<P>& context, const core::matrix4&)
    {
        const core::matrix4* world = context.getWorldMatrixPtr();
        SceneNodeWorldMat = world != nullptr ? world : &core::IdentityMatrix;
    }

    // The rotation by angle radians about the unit axis n.
    static core::matrix4 rotation(const core::vector3df& n, float angle)
    {
        const float s = std::sin(angle / 2.0f);
        return rotationFromQuaternion(n.X * s, n.Y * s, n.Z * s, std::cos(angle / 2.0f));
    }

    static void getPerParticlePosition(IParticleContext<P>& context, const P& p)
    {
        if constexpr (std::is_same_v<P, NimbusParticle>) {
            RotMat = core::matrix4();
            const core::vector3df* up = context.getUpVector();
            if (context.isAlignUp() && up != nullptr) {
                const core::vector3df d = context.isKeepAlignUp() ? p.Velocity : p.InitialDirection;
                const core::vector3df n = normalized(up->crossProduct(d));
                const float c = up->dotProduct(normalized(d));
                // Carries the direction onto the up vector.
                if (n.getLengthSQ() != 0.0f)
                    RotMat = rotation(n, -std::acos(c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c)));
            }
            SpinMat = p.SpinAngle > 0.0f ? rotation(p.SpinAxis, -p.SpinAngle) : core::matrix4();
            return;
        }
        RotMat = core::matrix4();
        const core::vector3df v = normalized(p.Velocity);
        core::vector3df axis(-v.Y, v.X, 0.0f);
        if (axis.getLengthSQ() != 0.0f) {
            axis.normalize();
            const float angle = std::acos(v.Z < -1.0f ? -1.0f : (v.Z > 1.0f ? 1.0f : v.Z));
            const float s = std::sin(angle / 2.0f);
            RotMat = rotationFromQuaternion(axis.X * s, axis.Y * s, axis.Z * s, std::cos(angle / 2.0f));
        }
        SpinMat = core::matrix4();
        if (p.SpinAngle > 0.0f) {
            core::vector3df a = p.SpinAxis;
            if (!(a.X > 0.0f))
                a = -a;
            const float s = std::sin(p.SpinAngle / 2.0f);
            SpinMat = rotationFromQuaternion(a.X * s, a.Y * s, a.Z * s, std::cos(p.SpinAngle / 2.0f));
        }
    }

    // Rewrites in place the template position the bake copied.
    static void write(float* out, const P& p, unsigned)
    {
        core::vector3df x;
        if constexpr (std::is_same_v<P, NimbusParticle>)
            x = core::vector3df(out[0] * p.Size.X, out[1] * p.Size.Y, out[2] * p.Size.Z) - p.Pivot;
        else
            x = core::vector3df(out[0] * p.Size, out[1] * p.Size, out[2] * p.Size);
        x = transformDirection(*SceneNodeWorldMat, x);
        x = transformDirection(SpinMat, x);
        x = transformDirection(RotMat, x);
        x += p.Position;
        out[0] = x.X;
        out[1] = x.Y;
        out[2] = x.Z;
    }
};

} // namespace lumora::ps
