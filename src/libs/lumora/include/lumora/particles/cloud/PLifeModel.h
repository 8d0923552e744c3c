#pragma once
// Ages: each particle lives Life seconds give or take half of LifeVariation. A lifetime shorter
// than the step (but not much shorter) is stretched to one and a half steps, so a short-lived
// particle is seen at least once at a normal frame rate.
#include "lumora/particles/IParticleContext.h"

#include <cstring>

namespace lumora::ps {

template <class P>
class PLifeModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;

    void initPLifeModel() override {}
    void initPLife(iterator first, iterator last) override
    {
        PSRandom& random = *this->getPRand();
        const float step = this->Step;
        for (iterator p = first; p != last; ++p) {
            const float r = random.Randf();
            p->Age = 0.0f;
            p->LifeTime = Life + LifeVariation * (r - 0.5f);
            if (p->LifeTime < step && step < 4.0f * p->LifeTime)
                p->LifeTime = 1.5f * step;
        }
    }
    void applyPLife(iterator first, iterator last) override
    {
        for (iterator p = first; p != last; ++p)
            ageParticle(*p);
    }
    // Its update step ages each particle alone.
    static constexpr bool AgesParticleByParticle = true;
    void ageParticle(P& p) const { p.Age = agedBy(p.Age); }
    float agedBy(float age) const { return agedBy(age, this->Step); }
    static float agedBy(float age, float step) { return age + step; }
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
