#pragma once
// Sizes: TargetSize varied by a fraction, grown from 0 over SizeGrowthTime after birth and
// shrunk to 0 over the last SizeFadeTime of life (the fade wins when both apply).
#include "lumora/particles/IParticleContext.h"

#include <cstring>

namespace lumora::ps {

template <class P>
class PSizeModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;

    // Its update step works on each particle alone.
    static constexpr bool AppliesPerParticle = true;

    void initPSizeModel() override {}
    void initPSize(iterator first, iterator last) override
    {
        PSRandom& random = *this->getPRand();
        const float width = TargetSize * SizeVariation;
        for (iterator p = first; p != last; ++p) {
            const float v = width * (random.Randf() - 0.5f);
            p->BaseSize = TargetSize + v;
            p->Size = SizeGrowthTime > 0.0f ? 0.0f : p->BaseSize;
        }
    }
    void applyPSize(iterator first, iterator last) override
    {
        for (iterator p = first; p != last; ++p)
            p->Size = sizeOf(p->BaseSize, p->Age, p->LifeTime);
    }
    // The size of a particle of that base size, age and lifetime.
    float sizeOf(float baseSize, float age, float lifeTime) const
    {
        return sizeOf(baseSize, age, lifeTime, SizeGrowthTime, SizeFadeTime);
    }
    // The same with the growth and fade times given (a caller's loop keeps them at hand).
    static float sizeOf(float baseSize, float age, float lifeTime, float growthTime, float fadeTime)
    {
        float size = baseSize;
        if (growthTime > 0.0f && growthTime > age)
            size = baseSize * age / growthTime;
        if (fadeTime > 0.0f && fadeTime > lifeTime - age)
            size = baseSize * (lifeTime - age) / fadeTime;
        return size;
    }
    void* getParameter(const char* name) override
    {
        if (std::strcmp(name, "TargetSize") == 0)
            return &TargetSize;
        if (std::strcmp(name, "SizeVariation") == 0)
            return &SizeVariation;
        if (std::strcmp(name, "SizeGrowthTime") == 0)
            return &SizeGrowthTime;
        if (std::strcmp(name, "SizeFadeTime") == 0)
            return &SizeFadeTime;
        if (std::strcmp(name, "AnimationDatabase") == 0)
            return &this->AnimationDatabase;
        return nullptr;
    }

    float TargetSize = 1.0f;
    float SizeVariation = 0.0f;
    float SizeGrowthTime = 0.0f;
    float SizeFadeTime = 0.0f;
};

} // namespace lumora::ps
