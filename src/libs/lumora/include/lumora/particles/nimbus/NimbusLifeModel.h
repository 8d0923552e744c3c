/*
 * Gives new particles a zero age and a random lifetime, then on each step ages them and packs the
 * living ones to the front of the range. The second pass relies on the LifeTime written by the
 * first. Because survivors are copied forward, an iterator held across applyPLife may end up on a
 * different particle.
 */
#pragma once
// Nimbus ages: lifetimes of Life over a full width of LifeVariation; the dead are removed at
// once, the survivors keeping their order.
#include "lumora/particles/IParticleContext.h"

#include <cstring>

namespace lumora::ps {

template <class P>
class NimbusLifeModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;

    void initPLifeModel() override {}
    void initPLife(iterator first, iterator last) override
    {
        PSRandom& random = *this->getPRand();
        for (iterator p = first; p != last; ++p) {
            const float r = random.Randf();
            p->Age = 0.0f;
            // With Life 2, LifeVariation 1 and a draw of 0.25 this gives 2 + 1 * (0.25 - 0.5) =
            // 1.75.
            p->LifeTime = Life + LifeVariation * (r - 0.5f);
        }
    }
    void applyPLife(iterator first, iterator last) override
    {
        const float step = this->Step;
        iterator out = first;
        for (iterator p = first; p != last; ++p) {
            p->Age += step;
            if (p->Age >= p->LifeTime || p->Age < 0.0f)
                continue;
            if (out != p)
                *out = *p;
            ++out;
        }
        // Resizing cuts everything from out onwards, so it is done only when the range ends the
        // container; otherwise particles after last would be lost too.
        if (last == this->Particles.end())
            this->Particles.resize(static_cast<std::size_t>(out - this->Particles.begin()));
    }
    void* getParameter(const char* name) override
    {
        if (std::strcmp(name, "Life") == 0)
            return &Life;
        if (std::strcmp(name, "LifeVariation") == 0)
            return &LifeVariation;
        if (std::strcmp(name, "AnimationDatabase") == 0)
            return &this->AnimationDatabase;
        return nullptr;
    }

    float Life = 0.0f;
    float LifeVariation = 0.0f;
};

} // namespace lumora::ps
