/*
 * Works out how many particles to add for the time since the last update and grows the particle
 * array at its end. Init has to come before births, since it releases the storage that the first
 * birth then reserves for the varied MaxParticles. The fraction of a birth left over goes into the
 * next call.
 */
#pragma once
// Nimbus births: BirthRate give or take BirthRateVariation per second, the remainder carried
// (it may go negative), at most MaxParticles alive; init varies MaxParticles itself.
#include "lumora/particles/nimbus/NimbusTracks.h"
#include "lumora/particles/PSManager.h"
#include "vnf/base/Saturate.h"

#include <cstring>

namespace lumora::ps {

template <class P>
class NimbusGenerationModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;

    void initGenerationModel() override
    {
        Remainder = 0.0f;
        this->releaseStorage();
        MaxParticles = vnf::SaturateCast<int>(
            static_cast<double>(MaxParticles) +
            vnf::SaturateCast<int>(spread(this->getPRand()->Randf(), static_cast<float>(MaxParticlesVariation))));
        // A negative count would reserve a negative storage.
        if (MaxParticles < 0)
            MaxParticles = 0;
    }

    iterator generateParticles(int* count) override
    {
        const std::size_t before = this->Particles.size();
        LastStep = this->Time - this->PrevTime;
        // BirthRate 23 over a step of 0.1 adds 2.3: with j at 0, two are born and 0.3 is carried.
        const float acc = Remainder + LastStep * BirthRate;
        const float j = spread(this->getPRand()->Randf(), LastStep * BirthRateVariation);
        // Summing as double keeps two saturated ints from overflowing before the final cast.
        const int n = vnf::SaturateCast<int>(static_cast<double>(vnf::SaturateCast<int>(j)) + vnf::SaturateCast<int>(acc));
        // Taken before the cap below, so births refused by MaxParticles are dropped rather than
        // saved up.
        Remainder = acc + j - static_cast<float>(n);
        // Also stops a negative n before it is converted to an unsigned size.
        if (n < 1) {
            *count = 0;
            return this->Particles.end();
        }
        std::size_t wanted = before + static_cast<std::size_t>(n);
        if (wanted > static_cast<std::size_t>(MaxParticles))
            wanted = static_cast<std::size_t>(MaxParticles);
        if (!this->hasStorage())
            this->reserveStorage(MaxParticles);
        // Staying within the capacity keeps resize from moving the living particles to new
        // storage.
        if (wanted > this->Particles.capacity())
            wanted = this->Particles.capacity();
        // A system already at its limit must not shrink here; it reports 0 births.
        if (wanted > before)
            this->Particles.resize(wanted);
        *count = static_cast<int>(this->Particles.size() - before);
        return this->Particles.begin() + static_cast<std::ptrdiff_t>(before);
    }

    void* getParameter(const char* name) override
    {
        if (std::strcmp(name, "BirthRate") == 0)
            return &BirthRate;
        if (std::strcmp(name, "BirthRateVariation") == 0)
            return &BirthRateVariation;
        if (std::strcmp(name, "MaxParticlesVariation") == 0)
            return &MaxParticlesVariation;
        if (std::strcmp(name, "MaxParticles") == 0)
            return &MaxParticles;
        if (std::strcmp(name, "AnimationDatabase") == 0)
            return &this->AnimationDatabase;
        return nullptr;
    }

    float BirthRate = 1.0f;
    float BirthRateVariation = 0.0f;
    int MaxParticlesVariation = 0;
    int MaxParticles = 1;
    float LastStep = 0.0f;
    float Remainder = 0.0f;
};

} // namespace lumora::ps
