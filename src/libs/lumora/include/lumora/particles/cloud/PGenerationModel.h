#pragma once
// Births: BirthRate particles per second, the fraction carried to the next update, at most
// MaxParticles alive. Storage for MaxParticles is reserved through the manager's budget on the
// first birth after init (or after the manager took it away) and never grows while in use.
#include "lumora/particles/PSManager.h"
#include "vnf/base/Saturate.h"

#include <cstring>

namespace lumora::ps {

template <class P>
class PGenerationModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;

    void initGenerationModel() override
    {
        Remainder = 0.0f;
        this->releaseStorage();
    }

    iterator generateParticles(int* count) override
    {
        const std::size_t before = this->Particles.size();
        LastStep = this->Time - this->PrevTime;
        const float acc = Remainder + LastStep * BirthRate;
        const int n = vnf::SaturateCast<int>(acc);
        Remainder = acc - static_cast<float>(n);
        // No births leave the records as they are (a composition may be ahead of them).
        if (n < 1) {
            *count = 0;
            return this->Particles.unsettledEnd();
        }
        std::size_t wanted = before + static_cast<std::size_t>(n);
        if (MaxParticles > 0 && wanted > static_cast<std::size_t>(MaxParticles))
            wanted = static_cast<std::size_t>(MaxParticles);
        if (!this->hasStorage())
            this->reserveStorage(MaxParticles);
        if (wanted > this->Particles.capacity())
            wanted = this->Particles.capacity();
        if (wanted <= before) {
            *count = 0;
            return this->Particles.unsettledEnd();
        }
        *count = static_cast<int>(wanted - before);
        return this->Particles.append(wanted - before);
    }

    void* getParameter(const char* name) override
    {
        if (std::strcmp(name, "BirthRate") == 0)
            return &BirthRate;
        if (std::strcmp(name, "MaxParticles") == 0)
            return &MaxParticles;
        if (std::strcmp(name, "AnimationDatabase") == 0)
            return &this->AnimationDatabase;
        return nullptr;
    }

    float BirthRate = 1.0f;
    int MaxParticles = 1;
    float LastStep = 0.0f;
    float Remainder = 0.0f;
};

} // namespace lumora::ps
