/*
 * Turns a node's parameter block into changes of particle velocity or position over one step. Each
 * apply reads the block and its placement afresh, takes the translation as centre and the
 * normalized third axis as direction, and walks the particle range once. Gravity and vortex change
 * velocity, wind shifts positions directly, and the deflector looks ahead along the velocity for a
 * hit on its rectangle. That look-ahead needs the velocity left by the other forces, hence its
 * later priority. Blocks are borrowed, so they must stay alive while a force is applied.
 */
#pragma once
// Forces that push the particles of the systems they are bound to. A force object points at
// the parameter block of its force scene node (the identifier the forces model finds it by),
// so a change of the node's parameters or placement acts at the next update of every system
// it is bound to. Deflectors have priority 1 and act after gravity, wind and vortices.
#include "lumora/core/CMatrix4.h"
#include "lumora/particles/IParticleContext.h"
#include "lumora/particles/emission/PDomain.h"
#include "lumora/particles/PRotations.h"

#include <cmath>

namespace lumora::ps {

// The parameter blocks the force objects read; each begins with the placement of the force.
struct SGravityData {
    // Not owned; null places the force at the origin with the identity axes.
    const core::matrix4* Transformation = nullptr;
    float Strength = 0.0f;
    float Decay = 0.0f;
    // 0 pulls along the Z axis of the placement, other values pull towards its position.
    int Type = 0;
};
struct SWindData {
    const core::matrix4* Transformation = nullptr;
    float Strength = 0.0f;
    float Decay = 0.0f;
    float Turbulence = 0.0f;
    float Frequency = 0.0f;
    float Scale = 0.0f;
    int Type = 0;
};
struct SDeflectorData {
    const core::matrix4* Transformation = nullptr;
    float Bounce = 0.0f;
    // A share of Bounce, so 0.2 on a Bounce of 0.5 spreads the factor over 0.1 in total.
    float Variation = 0.0f;
    float Chaos = 0.0f;
    // Expected from 0 to 1: the logarithm of 1 - Friction has no real value above that.
    float Friction = 0.0f;
    float InheritVelocity = 0.0f;
    float Width = 0.0f;
    float Length = 0.0f;
};
struct SVortexData {
    const core::matrix4* Transformation = nullptr;
    float AxialDrop = 0.0f;
    float AdRange = 0.0f;
    float AdFalloff = 0.0f;
    float AdDamping = 0.0f;
    float OrbitalSpeed = 0.0f;
    float OsRange = 0.0f;
    float OsFalloff = 0.0f;
    float OsDamping = 0.0f;
    int OrbitalMotionType = 0;
    float OmAngularVelocity = 0.0f;
    float OmRange = 0.0f;
    float OmFalloff = 0.0f;
    float OmDamping = 0.0f;
    bool Clockwise = false;
    bool LimitedRange = false;
};

template <class P>
class PForce {
public:
    using iterator = typename IParticleContext<P>::iterator;

    PForce(const void* identifier, int priority) : Identifier(identifier), Priority(priority) {}
    virtual ~PForce() = default;
    virtual void apply(iterator first, iterator last, IParticleContext<P>& context) = 0;

    const void* Identifier;
    int Priority;
};

namespace detail {

struct SForceFrame {
    core::vector3df T;
    core::vector3df Z;
};

// Reads the translation from elements 12 to 14 and the Z axis from 8 to 10; Z is normalized so
// that a scaled node does not change the strength.
inline SForceFrame forceFrame(const core::matrix4* m)
{
    const core::matrix4& M = m != nullptr ? *m : core::IdentityMatrix;
    return {core::vector3df(M[12], M[13], M[14]), normalized(core::vector3df(M[8], M[9], M[10]))};
}

// Direction and strength of a gravity-like pull on a particle at p.
inline core::vector3df pull(const SForceFrame& f, int type, float strength, float decay, const core::vector3df& p)
{
    // Example for a point source: Strength 0.01 gives 10, and with Decay 0.1 at distance 10 this
    // fades to 10 * exp(-1), about 3.68.
    float g = 1000.0f * strength;
    core::vector3df d;
    if (type != 0) {
        d = f.T - p;
        const float r = d.getLength();
        // A particle exactly at the centre keeps a zero direction and gets no pull, rather than a
        // division by zero.
        if (r != 0.0f)
            d /= r;
        if (decay > 0.0f)
            g *= std::exp(-r * decay);
    } else {
        d = f.Z;
        // Distance is measured from the plane through T across Z, so the pull fades alike on both
        // sides; a Decay of 0 or less leaves it constant.
        if (decay > 0.0f)
            g *= std::exp(-std::fabs((p - f.T).dotProduct(d)) * decay);
    }
    return d * g;
}

} // namespace detail

template <class P>
class PGravity : public PForce<P> {
public:
    using typename PForce<P>::iterator;
    explicit PGravity(const SGravityData* data) : PForce<P>(data, 0), Data(data) {}
    void apply(iterator first, iterator last, IParticleContext<P>& context) override
    {
        const float dt = context.Step;
        const detail::SForceFrame f = detail::forceFrame(Data->Transformation);
        for (iterator p = first; p != last; ++p)
            p->Velocity += detail::pull(f, Data->Type, Data->Strength, Data->Decay, p->Position) * dt;
    }
    const SGravityData* Data;
};

template <class P>
class PWind : public PForce<P> {
public:
    using typename PForce<P>::iterator;
    explicit PWind(const SWindData* data) : PForce<P>(data, 0), Data(data) {}
    void apply(iterator first, iterator last, IParticleContext<P>& context) override
    {
        const float dt = context.Step;
        const detail::SForceFrame f = detail::forceFrame(Data->Transformation);
        for (iterator p = first; p != last; ++p) {
            core::vector3df step = detail::pull(f, Data->Type, Data->Strength, Data->Decay, p->Position) * dt;
            if (Data->Turbulence > 0.0f) {
                // Three separate statements fix the order of the draws, which would be unspecified
                // among constructor arguments.
                const float r1 = static_cast<float>(PSRand15::next());
                const float r2 = static_cast<float>(PSRand15::next());
                const float r3 = static_cast<float>(PSRand15::next());
                step += core::vector3df(r1, r2, r3) * (Data->Turbulence * Data->Frequency * dt / 32767.0f);
            }
            // Wind moves the particle itself and leaves Velocity alone, so no speed builds up; a
            // pull of 10 at a dt of 0.1 shifts it by 0.1.
            p->Position += step * dt;
        }
    }
    const SWindData* Data;
};

template <class P>
class PVortex : public PForce<P> {
public:
    using typename PForce<P>::iterator;
    explicit PVortex(const SVortexData* data) : PForce<P>(data, 0), Data(data) {}
    void apply(iterator first, iterator last, IParticleContext<P>& context) override
    {
        const float dt = context.Step;
        const detail::SForceFrame f = detail::forceFrame(Data->Transformation);
        const core::vector3df a = f.Z;
        for (iterator p = first; p != last; ++p) {
            const core::vector3df r = f.T - p->Position;
            // With Z up, the centre at the origin and a particle at (2, 0, 0), the clockwise
            // tangent is (0, -1, 0), u is (-1, 0, 0) towards the axis and dist is 2. The other
            // sense flips only the tangent.
            core::vector3df t = Data->Clockwise ? a.crossProduct(r) : r.crossProduct(a);
            t.normalize();
            core::vector3df u = Data->Clockwise ? t.crossProduct(a) : a.crossProduct(t);
            u.normalize();
            p->Velocity += a * (dt * Data->AxialDrop * (1.0f - Data->AdDamping));
            const float dist = r.dotProduct(u);
            // Scales the tangential speed already there, so a particle without any is not set
            // spinning.
            if (dist <= Data->OsRange)
                p->Velocity += t * (dt * Data->OrbitalSpeed * p->Velocity.dotProduct(t));
            if (dist <= Data->OmRange) {
                float k;
                if (Data->OrbitalMotionType == 0) {
                    const float tangential = std::fabs(t.dotProduct(p->Velocity));
                    // Without tangential speed there is no orbit to hold.
                    if (tangential == 0.0f)
                        continue;
                    const float w = Data->OmAngularVelocity;
                    k = w * w * w / tangential - p->Velocity.dotProduct(u);
                } else {
                    if (dist == 0.0f)
                        continue;
                    const core::vector3df across = p->Velocity - a * a.dotProduct(p->Velocity);
                    // Speed squared over distance is the pull that holds a circular path: a speed
                    // of 4 across the axis at distance 2 needs 8.
                    k = across.getLengthSQ() / dist;
                }
                p->Velocity += u * (dt * k);
            }
        }
    }
    const SVortexData* Data;
};

template <class P>
class PDeflector : public PForce<P> {
public:
    using typename PForce<P>::iterator;
    explicit PDeflector(const SDeflectorData* data)
        : PForce<P>(data, 1), Data(data),
          Previous(data->Transformation != nullptr ? *data->Transformation : core::IdentityMatrix)
    {
    }

    // The share of tangential speed kept: a real bounce loses a fixed share, a slide loses
    // speed over the time it slides, and between the two the shares blend.
    static float GetFrictionCoefficient(float friction, float vn, float vt, float time)
    {
        if (friction == 0.0f)
            return 1.0f;
        // Full friction is settled here because log(0) below is not finite.
        if (friction == 1.0f)
            return 0.0f;
        const float k = 1.0f - friction;
        // A vt of 0 returns here or at the slide test below, so the division by vt is not reached
        // with it.
        if (vn >= 0.07f * vt)
            return k;
        const float slide = std::exp(time * std::log(k));
        if (vn < 0.035f * vt)
            return slide;
        // Runs from 0 at a ratio of 0.035 to 1 at 0.07; a ratio of 0.0525 mixes both shares
        // equally.
        const float e = vn / vt / 0.035f - 1.0f;
        return (1.0f - e) * slide + e * k;
    }

    void apply(iterator first, iterator last, IParticleContext<P>& context) override
    {
        const float dt = context.Step;
        const core::matrix4& M = Data->Transformation != nullptr ? *Data->Transformation : core::IdentityMatrix;
        const core::vector3df T(M[12], M[13], M[14]);
        const core::vector3df N = normalized(core::vector3df(M[8], M[9], M[10]));
        const core::vector3df X(M[0], M[1], M[2]);
        const core::vector3df Y(M[4], M[5], M[6]);
        const float hw = X.getLength() * Data->Width / 2.0f;
        const float hl = Y.getLength() * Data->Length / 2.0f;
        const float bv = Data->Bounce * Data->Variation;
        PSRandom& random = *context.getPRand();
        int index = 0;
        for (iterator p = first; p != last; ++p, ++index) {
            const float s = context.getSpeedScale(p, index);
            core::vector3df v = p->Velocity * s;
            const float den = dt * v.dotProduct(N);
            if (den == 0.0f)
                continue;
            // Fraction of the step until the hit: 2 units in front, at speed 10 towards the plane
            // and dt 0.5, gives -2 / -5 = 0.4.
            const float tc = (T - p->Position).dotProduct(N) / den;
            if (!(tc > 0.0f && tc <= 1.0f))
                continue;
            const core::vector3df h = p->Position + v * (tc * dt) - T;
            const float cy = (-Y).dotProduct(h) / hl;
            const float cx = X.dotProduct(h) / hw;
            // Written as a negated test so that a NaN, such as 0 / 0 with a zero Width, also
            // counts as a miss.
            if (!(cy >= -1.0f && cy <= 1.0f && cx >= -1.0f && cx <= 1.0f))
                continue;
            const float extra = bv != 0.0f ? -bv / 2.0f + random.Randf() * bv : 0.0f;
            const float vn = -v.dotProduct(N) * (Data->Bounce + extra);
            const core::vector3df vt = v - N * v.dotProduct(N);
            // Only the part of the step left after the hit counts as sliding time.
            const float k = GetFrictionCoefficient(Data->Friction, vn, vt.getLength(), (1.0f - tc) * dt);
            v = vt * k + N * vn;
            if (Data->Chaos > 0.0f) {
                const float c = 180.0f * Data->Chaos;
                v.rotateXYBy(-c / 2.0f + random.Randf() * c);
                v.rotateYZBy(-c / 2.0f + random.Randf() * c);
                v.rotateXZBy(-c / 2.0f + random.Randf() * c);
                // Random turns may point the bounce into the plane; mirroring brings it back,
                // turning a normal speed of -3 into 3.
                if (v.dotProduct(N) < 0.0f)
                    v -= N * (2.0f * v.dotProduct(N));
            }
            if (Data->InheritVelocity > 0.0f) {
                // Rebuilds the hit point in the previous placement; its move since then is what
                // the particle inherits. cy was taken along -Y, hence the subtraction.
                const core::vector3df old = core::vector3df(Previous[12], Previous[13], Previous[14]) -
                                            core::vector3df(Previous[4], Previous[5], Previous[6]) * (cy * hl) +
                                            core::vector3df(Previous[0], Previous[1], Previous[2]) * (cx * hw);
                v += ((T + h) - old) * Data->InheritVelocity;
            }
            p->Position = T + h + N * 0.3f;
            // v includes the speed scale, so the scale is divided out before storing.
            p->Velocity = s != 0.0f ? v / s : v;
        }
        // Copied even when nothing was hit, so that the next apply compares with this placement
        // and not an older one.
        Previous = M;
        context.setSpeedScaleCalculated(true);
    }

    const SDeflectorData* Data;
    // Starts as the placement at construction. Each system has its own force object, so this
    // follows the updates of that system alone.
    core::matrix4 Previous;
};

} // namespace lumora::ps
