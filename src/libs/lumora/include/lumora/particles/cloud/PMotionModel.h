/*
 * Sets each particle's velocity once at birth and then moves the particle along it by the system's
 * step. The emitter's matrix is read only in initPMotion, so turning the emitter later affects new
 * particles but not those in flight. A velocity changed between updates is picked up by the next
 * applyPMotion, since nothing else about the motion is stored.
 */
#pragma once
// Velocities: Speed along Direction (turned by the emitter's rotation and a random spread), or
// in a random direction when no direction is given; positions integrate them every update.
#include "lumora/particles/emission/PDomain.h"
#include "lumora/particles/PRotations.h"

#include <cstring>

namespace lumora::ps {

template <class P>
class PMotionModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;

    // Its update step works on each particle alone.
    static constexpr bool AppliesPerParticle = true;

    // Every particle moves at its own speed: the system's speed scales are never read.
    static constexpr bool ReadsSpeedScales = false;
    float getSpeedScale(iterator, int) override { return 1.0f; }
    void initPMotionModel() override {}
    void initPMotion(iterator first, iterator last) override
    {
        const core::matrix4* world = this->getWorldMatrixPtr();
        const core::matrix4 M = world != nullptr ? *world : core::matrix4();
        // Scales the fraction to the limit handed to turnRandomly: 0.25 becomes 45.
        const float A = DirectionVariation * 180.0f;
        // Speed 10 with variation 0.2 gives ws = 2, hence speeds from 9 to 11. At zero no number
        // is drawn, so enabling the variation shifts the later draws from this generator.
        const float ws = Speed * SpeedVariation;
        const bool noDirection = Direction.X == 0.0f && Direction.Y == 0.0f && Direction.Z == 0.0f;
        PSRandom& random = *this->getPRand();
        for (iterator p = first; p != last; ++p) {
            const float dv = ws != 0.0f ? ws * (random.Randf() - 0.5f) : 0.0f;
            core::vector3df d;
            // The emitter's matrix is left out here, as the direction is random anyway.
            if (noDirection) {
                d.X = random.Randf() - 0.5f;
                d.Y = random.Randf() - 0.5f;
                d.Z = random.Randf() - 0.5f;
                d.normalize();
            } else {
                // Works on a copy, so the random turn never alters the parameter. The turn comes
                // before the matrix, which makes the spread relative to the emitter's own axes.
                d = Direction;
                if (DirectionVariation > 0.0f)
                    turnRandomly(d, A, random);
                // Ignores the matrix's translation but not its scale; the normalize that follows
                // keeps a scaled emitter from changing the speed.
                d = transformDirection(M, d);
                d.normalize();
            }
            p->Velocity = d * (Speed + dv);
        }
    }
    void applyPMotion(iterator first, iterator last) override
    {
        const float step = this->Step;
        for (iterator p = first; p != last; ++p)
            moveBy(p->Position, p->Velocity, step);
    }
    static void moveBy(core::vector3df& position, const core::vector3df& velocity, float step)
    {
        position += velocity * step;
    }
    void* getParameter(const char* name) override
    {
        if (std::strcmp(name, "Direction") == 0)
            return &Direction;
        if (std::strcmp(name, "DirectionVariation") == 0)
            return &DirectionVariation;
        if (std::strcmp(name, "Speed") == 0)
            return &Speed;
        if (std::strcmp(name, "SpeedVariation") == 0)
            return &SpeedVariation;
        if (std::strcmp(name, "AnimationDatabase") == 0)
            return &this->AnimationDatabase;
        return nullptr;
    }

    // Need not be of unit length, since only its direction counts. Exactly zero in all three
    // components selects random directions.
    core::vector3df Direction{0.0f, 0.0f, 0.0f};
    float DirectionVariation = 0.0f;
    float Speed = 0.0f;
    float SpeedVariation = 0.0f;
};

} // namespace lumora::ps
