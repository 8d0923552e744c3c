#pragma once
// Where the four corners of a billboard particle go: a quad facing the camera, or kept on
// given axes (axis locks), or stretched along the particle's velocity, spun by its spin angle
// and scaled by its size. Corner k of the template quad gets corner offset k: upper left,
// lower left, lower right, upper right when the up axis points up on screen.
#include "lumora/particles/IParticleContext.h"
#include "lumora/particles/emission/PDomain.h"
#include "lumora/particles/PRotations.h"
#include "lumora/particles/nimbus/NimbusParticle.h"
#include "lumora/particles/cloud/SParticle.h"

#include <type_traits>

#include <cmath>

namespace lumora::ps {

template <class P>
struct PSBillboardPositionBaker {
    static constexpr bool IsBillboard = true;
    // [0] camera up, [1] view axis, [2] right half axis, [3] up half axis, [4]..[7] the current
    // particle's corner offsets, [8] scratch.
    static inline core::vector3df Position[9];
    static inline core::vector3df Pivot;
    static inline const core::matrix4* SceneNodeWorldMat = &core::IdentityMatrix;

    static void getPerParticleSystemPosition(IParticleContext<P>& context, const core::matrix4& V)
    {
        Pivot = core::vector3df(0, 0, 0);
        core::vector3df C(V[1], V[5], V[9]);
        const core::vector3df F(V[2], V[6], V[10]);
        const core::matrix4* world = context.getWorldMatrixPtr();
        SceneNodeWorldMat = context.LocalSpace && world != nullptr ? world : &core::IdentityMatrix;
        core::vector3df A1 = context.BillboardAxis1;
        core::vector3df A2 = context.BillboardAxis2;
        if (context.LocalAxes && world != nullptr) {
            A1 = transformDirection(*world, A1);
            A2 = transformDirection(*world, A2);
        }
        core::vector3df D = A2;
        if (context.DirectionFromParameter)
            if (const auto* direction = static_cast<const core::vector3df*>(context.getParameter("Direction")))
                D = transformDirection(*SceneNodeWorldMat, *direction);
        Position[0] = C;
        Position[1] = F;
        if (context.AxisLock1 && context.AxisLock2) {
            Position[2] = A1;
            Position[3] = A2;
            return;
        }
        core::vector3df R = normalized(C.crossProduct(F)) / 2.0f;
        C.normalize();
        core::vector3df U = C / 2.0f;
        const core::vector3df N = R.crossProduct(U);
        if (context.AxisLock1) {
            R = normalized(A1) / 2.0f;
            U = normalized(N.crossProduct(R)) / 2.0f;
        }
        if (context.AxisLock2) {
            U = normalized(D) / 2.0f;
            R = normalized(U.crossProduct(N)) / 2.0f;
        }
        Position[0] = C;
        Position[2] = R;
        Position[3] = U;
    }

    // What the corners of every particle of one bake are worked out from: the per-system
    // state, taken once into locals (the bake's stores could otherwise alias the statics).
    struct SFrame {
        core::vector3df ViewAxis;
        core::vector3df Right;
        core::vector3df Up;
        core::vector3df Pivot;
        const core::matrix4* World;
        bool AlignToVelocity;
        // Most systems are in world space: the identity leaves each finite coordinate as it
        // is, but for a zero that comes out positive (what adding 0 does).
        bool IdentityWorld;
    };
    // One particle's corner offsets ([4]..[7] of Position), its centre ([8]) and pivot.
    struct SCorners {
        core::vector3df Offset[4];
        core::vector3df Centre;
        core::vector3df Pivot;
    };
    static SFrame frame(const IParticleContext<P>& context)
    {
        const core::matrix4& w = *SceneNodeWorldMat;
        bool identity = true;
        for (int i = 0; i < 16; ++i)
            identity = identity && w[i] == core::IdentityMatrix[i];
        return {Position[1], Position[2], Position[3], Pivot, SceneNodeWorldMat, context.AlignToVelocity, identity};
    }
    [[gnu::always_inline]] static inline void corners(const SFrame& f, const P& p, SCorners& out)
    {
        constexpr bool nimbus = std::is_same_v<P, NimbusParticle>;
        core::vector3df R = f.Right;
        core::vector3df U = f.Up;
        core::vector3df pivot = f.Pivot;
        if (f.AlignToVelocity) {
            const core::vector3df w = normalized(p.Velocity) / 2.0f;
            U = w;
            // The two particle types mirror each other here.
            R = normalized(nimbus ? w.crossProduct(f.ViewAxis) : f.ViewAxis.crossProduct(w)) / 2.0f;
        }
        if constexpr (nimbus)
            pivot = (R * p.Pivot.X + U * p.Pivot.Y) * 2.0f;
        if (p.SpinAngle != 0.0f) {
            const core::vector3df n = normalized(R.crossProduct(U));
            const bool positive = p.SpinAxis.X > 0.0f;
            const float s = nimbus ? (positive ? 1.0f : -1.0f) : (positive ? -1.0f : 1.0f);
            const core::vector3df q = n * std::sin(s * p.SpinAngle / 2.0f);
            const float w = std::cos(p.SpinAngle / 2.0f);
            R = rotateByQuaternion(R, q, w);
            U = rotateByQuaternion(U, q, w);
            if constexpr (nimbus)
                pivot = rotateByQuaternion(pivot, q, w);
        }
        if constexpr (nimbus) {
            U *= p.Size.Y;
            R *= p.Size.X;
        } else {
            U *= p.Size;
            R *= p.Size;
        }
        out.Offset[0] = U - R;
        out.Offset[1] = -U - R;
        out.Offset[2] = -U + R;
        out.Offset[3] = U + R;
        out.Centre = (f.IdentityWorld ? p.Position + core::vector3df(0.0f, 0.0f, 0.0f) : transformPoint(*f.World, p.Position)) +
                     pivot;
        out.Pivot = pivot;
    }
    // Vertex k of a particle whose corners are c.
    static void write(float* out, const SCorners& c, unsigned k)
    {
        const core::vector3df v = c.Centre + c.Offset[k & 3u];
        out[0] = v.X;
        out[1] = v.Y;
        out[2] = v.Z;
    }

    static void getPerParticlePosition(IParticleContext<P>& context, const P& p)
    {
        SCorners c;
        corners(frame(context), p, c);
        Pivot = c.Pivot;
        for (unsigned k = 0; k < 4; ++k)
            Position[4 + k] = c.Offset[k];
        Position[8] = c.Centre;
    }

    // Vertex k of the current particle.
    static void write(float* out, const P&, unsigned k)
    {
        const core::vector3df v = Position[8] + Position[4 + (k & 3u)];
        out[0] = v.X;
        out[1] = v.Y;
        out[2] = v.Z;
    }
};

} // namespace lumora::ps
