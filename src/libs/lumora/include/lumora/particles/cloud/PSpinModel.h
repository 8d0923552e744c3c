/*
 * Gives each particle a unit axis, a starting angle and a period at birth, then advances only the
 * angle on every update. The axis may be taken from the particle's velocity, so initPMotion has to
 * fill that in before initPSpin runs. The axis is not revisited afterwards: a particle whose
 * velocity later changes keeps spinning about its birth direction.
 */
#pragma once
// Spin: each particle turns once per its spin period about its own axis, from its phase; the
// axis is random, the velocity or the SpinAxis parameter, spread by a random turn.
#include "lumora/particles/IParticleContext.h"
#include "lumora/particles/PRotations.h"

#include <cmath>
#include <cstring>

namespace lumora::ps {

template <class P>
class PSpinModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;

    // Its update step works on each particle alone.
    static constexpr bool AppliesPerParticle = true;

    void initPSpinModel() override {}
    void initPSpin(iterator first, iterator last) override
    {
        constexpr float kTwoPi = 6.2831855f;
        const float wt = SpinTime * SpinVariation;
        const float wp = SpinPhase * SpinPhaseVariation;
        const float A = SpinAxisVariation * 180.0f;
        PSRandom& random = *this->getPRand();
        for (iterator p = first; p != last; ++p) {
            // The variation is a fraction of SpinTime: 2 s with variation 0.5 gives periods from
            // 1.5 to 2.5 s.
            p->SpinPeriod = SpinTime + (wt != 0.0f ? wt * (random.Randf() - 0.5f) : 0.0f);
            // The phase is in radians and is brought within one turn, keeping its sign: 7 becomes
            // about 0.717.
            p->SpinAngle = std::fmod(SpinPhase + (wp != 0.0f ? wp * (random.Randf() - 0.5f) : 0.0f), kTwoPi);
            core::vector3df axis;
            if (SpinAxisType == 0) {
                axis.X = random.Randf() - 0.5f;
                axis.Y = random.Randf() - 0.5f;
                axis.Z = random.Randf() - 0.5f;
            } else {
                // Type 2 follows the velocity, and every type other than 0 and 2 uses the
                // parameter. The spread applies to these two cases only, as a random axis gains
                // nothing from it.
                axis = SpinAxisType == 2 ? p->Velocity : SpinAxis;
                if (A > 0.0f)
                    turnRandomly(axis, A, random);
            }
            // Needed because velocity and SpinAxis can have any length, while the record is meant
            // to hold a pure direction.
            p->SpinAxis = axis.normalize();
        }
    }
    void applyPSpin(iterator first, iterator last) override
    {
        const float step = this->Step;
        for (iterator p = first; p != last; ++p)
            p->SpinAngle = spunBy(p->SpinAngle, p->SpinPeriod, step);
    }
    // A period of 2 s and a step of 0.5 s add a quarter turn, about 1.571. A zero period means no
    // spin and avoids the division, and a negative one turns the other way. The sum is not
    // wrapped, so the angle can pass a full turn.
    static float spunBy(float angle, float period, float step)
    {
        constexpr float kTwoPi = 6.2831855f;
        return period != 0.0f ? angle + kTwoPi / period * step : angle;
    }
    void* getParameter(const char* name) override
    {
        struct Entry {
            const char* Name;
            void* Field;
        };
        // SpinAxis is handed out as the address of a whole vector, SpinAxisType as that of an int
        // and the other spin values as floats. An unknown name yields null.
        const Entry entries[] = {{"SpinTime", &SpinTime},
                                 {"SpinVariation", &SpinVariation},
                                 {"SpinPhase", &SpinPhase},
                                 {"SpinPhaseVariation", &SpinPhaseVariation},
                                 {"SpinAxis", &SpinAxis},
                                 {"SpinAxisVariation", &SpinAxisVariation},
                                 {"SpinAxisType", &SpinAxisType},
                                 {"AnimationDatabase", &this->AnimationDatabase}};
        for (const Entry& e : entries)
            if (std::strcmp(name, e.Name) == 0)
                return e.Field;
        return nullptr;
    }

    // Seconds per full turn, so a larger value spins more slowly; the default of 0 leaves
    // particles at their phase.
    float SpinTime = 0.0f;
    float SpinVariation = 0.0f;
    float SpinPhase = 0.0f;
    float SpinPhaseVariation = 0.0f;
    core::vector3df SpinAxis{0.0f, 0.0f, 0.0f};
    float SpinAxisVariation = 0.0f;
    int SpinAxisType = 0;
};

} // namespace lumora::ps
