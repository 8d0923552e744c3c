/*
 * Gives each new particle a velocity and a wander, then moves its position by both on every step.
 * The init pass stores Velocity, RandomMotionMagnitude and RandomMotionDirection in the particle,
 * and the apply pass reads them back, so a particle must be initialised before it is moved.
 * Factors that may vary over life are resolved per particle through SNimbusScale. The speed scale
 * is also stored by particle index in the shared context, where getSpeedScale can return it
 * without sampling again.
 */
#pragma once
// Nimbus motion: a velocity along Direction (turned by the emitter unless the system lives in
// local space) or in a random direction, scaled per step by a constant or a curve over life,
// plus a wandering motion whose direction changes every MotionRandomChangeTime seconds.
//
// Each scale is a constant and, separately, a track ("SpeedScale" and "SpeedScaleTrack", and so
// on): the track is used when its over-life flag is set and it is present.
#include "lumora/particles/IParticleContext.h"
#include "lumora/particles/nimbus/NimbusTracks.h"
#include "lumora/particles/emission/PDomain.h"

#include <cmath>
#include <cstring>

namespace lumora::ps {

// A constant, or a track over the particle's life when its flag is set and the track present.
struct SNimbusScale {
    int OverLife = 0;
    float Constant = 0.0f;
    const IParticleTrack* Track = nullptr;

    // The track path divides by LifeTime, so a particle needs a nonzero lifetime before this is
    // called with a track in use; the constant path reads nothing from the particle.
    template <class P>
    float at(const P& p) const
    {
        if (OverLife > 0 && Track != nullptr) {
            // Room for one float only: the track used here must have a single component.
            float v = 0.0f;
            sampleOverLife(*Track, p.Age / p.LifeTime, &v);
            return v;
        }
        return Constant;
    }
};

template <class P>
class NimbusMotionModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;

    // Returns the stored value once the flag is set; until then it evaluates the scale and stores
    // it under index. The index is the particle's place counted from first in applyPMotion, so any
    // other caller must number particles the same way to get the matching value.
    float getSpeedScale(iterator particle, int index) override
    {
        if (this->isSpeedScaleCalculated())
            return this->getSpeedS(index);
        this->setSpeedS(index, SpeedScale.at(*particle));
        return this->getSpeedS(index);
    }
    void initPMotionModel() override {}
    void initPMotion(iterator first, iterator last) override
    {
        const core::matrix4* world = this->getWorldMatrixPtr();
        // The condition groups as (no matrix or local space), so world is dereferenced only when
        // it is not null.
        const core::matrix4 M = world == nullptr || this->LocalSpace ? core::matrix4() : *world;
        PSRandom& random = *this->getPRand();
        // Drawn once, outside the loop, so all particles of one call share the same wander
        // magnitude. With MotionRandom 2, MotionRandomVariation 0.5 and a draw of 0.75, mo is 0.25
        // and the magnitude 2.25.
        const float mo = spread(random.Randf(), MotionRandomVariation);
        const bool noDirection = Direction == core::vector3df(0, 0, 0) && DirectionVariation == core::vector3df(0, 0, 0);
        for (iterator p = first; p != last; ++p) {
            // Without a speed variation no number is drawn, so turning it on shifts every later
            // draw from the same generator.
            const float dv = SpeedVariation != 0.0f ? spread(random.Randf(), SpeedVariation) : 0.0f;
            // This branch does not write InitialDirection, which stays zero for a newly appended
            // particle.
            if (noDirection) {
                core::vector3df d;
                d.X = random.Randf() - 0.5f;
                d.Y = random.Randf() - 0.5f;
                d.Z = random.Randf() - 0.5f;
                p->Velocity = d.normalize() * (Speed + dv);
            } else {
                const float x = Direction.X + spread(random.Randf(), DirectionVariation.X);
                const float y = Direction.Y + spread(random.Randf(), DirectionVariation.Y);
                const float z = Direction.Z + spread(random.Randf(), DirectionVariation.Z);
                const core::vector3df d = transformDirection(M, core::vector3df(x, y, z));
                // A zero vector cannot be normalised. It can arise when the variation cancels
                // Direction exactly, and the particle then starts at rest whatever its Speed.
                if (d.getLengthSQ() == 0.0f) {
                    p->InitialDirection = d;
                    p->Velocity = core::vector3df(0, 0, 0);
                } else {
                    p->InitialDirection = normalized(d);
                    p->Velocity = p->InitialDirection * (Speed + dv);
                }
            }
            p->RandomMotionMagnitude = MotionRandom + mo;
            // The first wander direction keeps its drawn length; it becomes a unit vector only at
            // the first change of direction in applyPMotion.
            p->RandomMotionDirection.X = random.Randf() - 0.5f;
            p->RandomMotionDirection.Y = random.Randf() - 0.5f;
            p->RandomMotionDirection.Z = random.Randf() - 0.5f;
        }
    }
    void applyPMotion(iterator first, iterator last) override
    {
        const float s = this->Step;
        PSRandom& random = *this->getPRand();
        int i = 0;
        for (iterator p = first; p != last; ++p, ++i) {
            // The scale goes into the displacement and not into Velocity, so it does not build up
            // from step to step.
            p->Position += p->Velocity * (getSpeedScale(p, i) * s);
            // The direction changes when the number of whole change times in the age differs
            // before and after the step. With ct 0.5, an age of 1.02 and a step of 0.05, the
            // quotients 2.04 and 1.94 truncate to 2 and 1, so it changes. A step that spans
            // several change times still causes a single change.
            const float ct = MotionRandomChangeTime.at(*p);
            // No change time means no changes (a division by zero otherwise).
            if (ct > 0.0f &&
                vnf::SaturateCast<long long>(p->Age / ct) != vnf::SaturateCast<long long>((p->Age - s) / ct)) {
                // A randomness of 0 keeps the heading and only normalises it; larger values let
                // the random offset outweigh the old direction.
                const float m = MotionRandomRandomness.at(*p);
                core::vector3df d = p->RandomMotionDirection;
                d.X += m * (random.Randf() - 0.5f);
                d.Y += m * (random.Randf() - 0.5f);
                d.Z += m * (random.Randf() - 0.5f);
                p->RandomMotionDirection = d.normalize();
            }
            const float q = MotionRandomScale.at(*p);
            p->Position += p->RandomMotionDirection * (s * q * p->RandomMotionMagnitude);
        }
        // Set after the loop, because getSpeedScale would otherwise return previously stored
        // values instead of evaluating this step's.
        this->setSpeedScaleCalculated(true);
    }
    void* getParameter(const char* name) override
    {
        struct Entry {
            const char* Name;
            void* Field;
        };
        // The table pairs names with addresses inside this object, so a write through the result
        // takes effect directly. The void pointer carries no type: the caller must use the
        // member's own, which is a vector, a float, an int or a track pointer.
        const Entry entries[] = {{"Direction", &Direction},
                                 {"DirectionVariation", &DirectionVariation},
                                 {"Speed", &Speed},
                                 {"SpeedVariation", &SpeedVariation},
                                 {"SpeedScaleOverLife", &SpeedScale.OverLife},
                                 {"SpeedScale", &SpeedScale.Constant},
                                 {"SpeedScaleTrack", &SpeedScale.Track},
                                 {"MotionRandom", &MotionRandom},
                                 {"MotionRandomVariation", &MotionRandomVariation},
                                 {"MotionRandomChangeTimeOverLife", &MotionRandomChangeTime.OverLife},
                                 {"MotionRandomChangeTime", &MotionRandomChangeTime.Constant},
                                 {"MotionRandomChangeTimeTrack", &MotionRandomChangeTime.Track},
                                 {"MotionRandomRandomnessOverLife", &MotionRandomRandomness.OverLife},
                                 {"MotionRandomRandomness", &MotionRandomRandomness.Constant},
                                 {"MotionRandomRandomnessTrack", &MotionRandomRandomness.Track},
                                 {"MotionRandomScaleOverLife", &MotionRandomScale.OverLife},
                                 {"MotionRandomScale", &MotionRandomScale.Constant},
                                 {"MotionRandomScaleTrack", &MotionRandomScale.Track},
                                 {"AnimationDatabase", &this->AnimationDatabase}};
        for (const Entry& e : entries)
            if (std::strcmp(name, e.Name) == 0)
                return e.Field;
        return nullptr;
    }

    core::vector3df Direction{0.0f, 0.0f, 0.0f};
    core::vector3df DirectionVariation{0.0f, 0.0f, 0.0f};
    float Speed = 0.0f;
    float SpeedVariation = 0.0f;
    // This and the wander scale default to a constant 0, so until they are set a particle neither
    // follows its velocity nor wanders.
    SNimbusScale SpeedScale;
    float MotionRandom = 0.0f;
    float MotionRandomVariation = 0.0f;
    SNimbusScale MotionRandomChangeTime;
    SNimbusScale MotionRandomRandomness;
    SNimbusScale MotionRandomScale;
};

} // namespace lumora::ps
