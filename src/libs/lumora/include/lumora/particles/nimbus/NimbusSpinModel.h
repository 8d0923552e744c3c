/*
 * Sets a start angle, spin speed, axis and pivot for each new particle, then on every step either
 * adds to the angle or derives it again from the motion. It reads Velocity from the motion model
 * and Size and BaseSize from the size model, so new particles need those filled in before
 * initPSpin. The init pass leaves SpinSpeed for the free spin and MotionAngleOffset for the
 * aligned one, and applyPSpin picks between them by SpinKeepAlignedToMotion.
 */
#pragma once
// Nimbus spin: a spin speed scaled by a constant or a curve over life, a start angle (random,
// a phase, or the motion's angle on screen plus a phase), a random axis and a pivot; or an
// angle kept relative to the motion's direction on screen.
#include "lumora/particles/IParticleContext.h"
#include "lumora/particles/nimbus/NimbusMotionModel.h"

#include <cmath>
#include <cstring>

namespace lumora::ps {

// The angle of a vector on screen under the view matrix M (translation ignored): 0 up,
// positive to the right. A vector that points straight into the screen has angle 0.
inline float screenAngle(const core::vector3df& v, const core::matrix4& M)
{
    const float x = v.X * M[0] + v.Y * M[4] + v.Z * M[8];
    const float y = v.X * M[1] + v.Y * M[5] + v.Z * M[9];
    const float length = std::sqrt(x * x + y * y);
    if (length == 0.0f)
        return 0.0f;
    // The cosine of the angle from screen up. Rounding can push it just past 1, where acos would
    // give NaN, hence the clamp below.
    const float c = y / length;
    const float a = std::acos(c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c));
    // acos yields only 0 to pi, so the sign of x decides the side. Under an identity view, (1, 0,
    // 0) gives pi/2 and (-1, 0, 0) gives -pi/2.
    return x < 0.0f ? -a : a;
}

template <class P>
class NimbusSpinModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;
    static constexpr float kPi = 3.1415927f;
    static constexpr float kTwoPi = 6.2831855f;

    bool isSpinAxisInLocalSpace() const override { return SpinAxisInLocalSpace > 0; }
    bool isAlignUp() const override { return AlignUpToVelocity > 0; }
    bool isKeepAlignUp() const override { return KeepAlignUpToVelocity > 0; }
    const core::vector3df* getUpVector() const override { return &UpVector; }

    void initPSpinModel() override {}
    void initPSpin(iterator first, iterator last) override
    {
        const core::matrix4 M = viewRotation();
        PSRandom& random = *this->getPRand();
        for (iterator p = first; p != last; ++p) {
            p->SpinSpeed = SpinTime + (SpinVariation != 0.0f ? spread(random.Randf(), SpinVariation) : 0.0f);
            // Uses the constant alone, which needs no LifeTime yet; applyPSpin brings in the
            // curve.
            p->SpinRate = p->SpinSpeed * SpinScale.Constant;
            p->Pivot = pivotOf(*p);
            const float po = SpinPhaseVariation != 0.0f ? spread(random.Randf(), SpinPhaseVariation) : 0.0f;
            // Phase and variation are in degrees: a SpinPhase of 90 without variation becomes
            // about 1.5708 radians.
            const float phase = (po + SpinPhase) / 180.0f * kPi;
            switch (StartAngleType) {
            case 2:
                // fmod keeps the sign of its first argument, so the angle lies between minus and
                // plus one full turn, not from 0 upwards.
                p->SpinAngle = std::fmod(screenAngle(p->Velocity, M) + phase, kTwoPi);
                // The phase alone is the offset here, since applyPSpin adds the motion's current
                // angle to it again.
                p->MotionAngleOffset = std::fmod(phase, kTwoPi);
                break;
            case 0: p->SpinAngle = std::fmod(kTwoPi * random.Randf(), kTwoPi); break;
            case 1: p->SpinAngle = std::fmod(phase, kTwoPi); break;
            // Other start types start unturned.
            default: p->SpinAngle = 0.0f; break;
            }
            // A start angle of 1.0 with a motion angle of 0.25 stores 0.75; when the motion later
            // turns to 0.5, applyPSpin gives 1.25. The offset is recorded only if alignment is
            // already on, so enabling it later leaves existing particles of these start types
            // without one.
            if (StartAngleType != 2 && SpinKeepAlignedToMotion > 0)
                p->MotionAngleOffset = p->SpinAngle - screenAngle(p->Velocity, M);
            core::vector3df q;
            q.X = spread(random.Randf(), SpinAxisVariation.X);
            q.Y = spread(random.Randf(), SpinAxisVariation.Y);
            q.Z = spread(random.Randf(), SpinAxisVariation.Z);
            q.normalize();
            const core::matrix4* world = this->getWorldMatrixPtr();
            // The world matrix is applied once, at birth; applyPSpin does not touch the axis, so a
            // later turn of the emitter does not turn it.
            p->SpinAxis = SpinAxisInLocalSpace != 0 && world != nullptr ? transformDirection(*world, q) : q;
        }
    }
    void applyPSpin(iterator first, iterator last) override
    {
        const core::matrix4 M = viewRotation();
        const float step = this->Step;
        for (iterator p = first; p != last; ++p) {
            // Recomputed on each step because the ratio of Size to BaseSize changes with the size
            // scale.
            p->Pivot = pivotOf(*p);
            if (SpinKeepAlignedToMotion <= 0) {
                // Scaled from the stored SpinSpeed, not from the last SpinRate, so the scale does
                // not accumulate.
                p->SpinRate = p->SpinSpeed * SpinScale.at(*p);
                // A rate of 90 over a step of 0.1 adds about 0.157 radians. The sum is not
                // wrapped, so the angle may pass a full turn.
                if (p->SpinRate != 0.0f)
                    p->SpinAngle += p->SpinRate / 180.0f * kPi * step;
            } else {
                // Derived afresh from the velocity, with no use of the step or SpinRate. A
                // particle at rest has motion angle 0 and so shows its bare offset.
                p->SpinAngle = std::fmod(screenAngle(p->Velocity, M) + p->MotionAngleOffset, kTwoPi);
            }
        }
    }
    void* getParameter(const char* name) override
    {
        struct Entry {
            const char* Name;
            void* Field;
        };
        const Entry entries[] = {{"SpinTime", &SpinTime},
                                 {"SpinVariation", &SpinVariation},
                                 {"SpinPhase", &SpinPhase},
                                 {"SpinPhaseVariation", &SpinPhaseVariation},
                                 {"StartAngleType", &StartAngleType},
                                 {"SpinKeepAlignedToMotion", &SpinKeepAlignedToMotion},
                                 {"SpinScaleOverLife", &SpinScale.OverLife},
                                 {"SpinScale", &SpinScale.Constant},
                                 {"SpinScaleTrack", &SpinScale.Track},
                                 {"SpinAxis", &SpinAxis},
                                 {"SpinAxisVariation", &SpinAxisVariation},
                                 {"SpinAxisInLocalSpace", &SpinAxisInLocalSpace},
                                 {"SpinPivotPoint", &SpinPivotPoint},
                                 {"ViewRotMatrix", &ViewRotMatrix},
                                 {"AlignUpToVelocity", &AlignUpToVelocity},
                                 {"KeepAlignUpToVelocity", &KeepAlignUpToVelocity},
                                 {"UpVector", &UpVector},
                                 {"AnimationDatabase", &this->AnimationDatabase}};
        for (const Entry& e : entries)
            if (std::strcmp(name, e.Name) == 0)
                return e.Field;
        return nullptr;
    }

    float SpinTime = 0.0f;
    float SpinVariation = 0.0f;
    float SpinPhase = 0.0f;
    float SpinPhaseVariation = 0.0f;
    // 0 draws a random angle, 1 uses the phase, 2 adds the phase to the motion's screen angle.
    int StartAngleType = 0;
    int SpinKeepAlignedToMotion = 0;
    // The constant defaults to 0, so a free spin stands still until a scale is set.
    SNimbusScale SpinScale;
    core::vector3df SpinAxis{0.0f, 0.0f, 0.0f};
    core::vector3df SpinAxisVariation{0.0f, 0.0f, 0.0f};
    int SpinAxisInLocalSpace = 0;
    core::vector3df SpinPivotPoint{0.0f, 0.0f, 0.0f};
    core::matrix4 ViewRotMatrix;
    int AlignUpToVelocity = 0;
    int KeepAlignUpToVelocity = 0;
    core::vector3df UpVector{0.0f, 0.0f, 0.0f};

private:
    core::matrix4 viewRotation()
    {
        // Works on a copy, so the matrix written through getParameter keeps its translation.
        core::matrix4 M = ViewRotMatrix;
        M[12] = M[13] = M[14] = 0.0f;
        return M;
    }
    // The pivot in units of the particle's size; an axis of no base size has no pivot.
    core::vector3df pivotOf(const P& p) const
    {
        // With Size 3 and BaseSize 2 the ratio is 1.5, which turns a SpinPivotPoint of 0.5 into
        // 0.75 on that axis.
        auto ratio = [](float size, float base) { return base != 0.0f ? size / base : 0.0f; };
        return SpinPivotPoint * core::vector3df(ratio(p.Size.X, p.BaseSize.X), ratio(p.Size.Y, p.BaseSize.Y),
                                                ratio(p.Size.Z, p.BaseSize.Z));
    }
};

} // namespace lumora::ps
