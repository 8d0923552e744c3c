#pragma once
// What an owner (a particle scene node) sees of a particle system: restart, advance by a step,
// named parameters, the random generator and the world matrix. init and update drive the
// composed models in a fixed order through the shared context; the composition only adds the
// parameter look-up. The manager's bookkeeping (list position, active flag) lives here too.
#include "lumora/particles/IParticleContext.h"

#include <list>

namespace lumora::ps {

template <class P>
class IParticleSystem : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;
    using List = std::list<IParticleSystem*>;

    IParticleSystem() = default;
    IParticleSystem(const IParticleSystem&) = delete;
    IParticleSystem& operator=(const IParticleSystem&) = delete;
    // Unlinks the system from its manager and gives its storage back.
    ~IParticleSystem() override;

    PSRandom* getPRand() override { return &Random; }
    void setSpeedScaleCalculated(bool calculated) override { SpeedScaleCalculated = calculated; }
    bool isSpeedScaleCalculated() const override { return SpeedScaleCalculated; }
    float getSpeedS(int index) const override
    {
        return index >= 0 && static_cast<std::size_t>(index) < SpeedScales.size() ? SpeedScales[index] : 1.0f;
    }
    void setSpeedS(int index, float value) override
    {
        if (index >= 0 && static_cast<std::size_t>(index) < SpeedScales.size())
            SpeedScales[index] = value;
    }
    const core::matrix4* getWorldMatrixPtr() const override { return WorldMatrix; }
    void setWorldMatrixPtr(const core::matrix4* matrix) { WorldMatrix = matrix; }
    void* getParameter(const char*) override { return nullptr; }

    // Restarts: the random sequence from its seed, the time from 0, every model's reset step.
    virtual void init();
    // Advances by step seconds; colour is the emitter's colour for particles without a colour
    // track. A negative step restarts the system first.
    virtual void update(float step, video::SColor& colour);

    int getParticleCount() const { return static_cast<int>(this->Particles.size()); }

    // The life step over every live particle, then the dead removed.
    virtual void ageAndRemoveDead();
    // The same, and when the composition can, the steps of applyModels on each particle as
    // soon as it has its final place (true then).
    virtual bool ageRemoveAndApply(video::SColor& colour);
    // Removes the dead particles (the order of the rest changes): visit runs once on each
    // particle just before it is judged; settled(end) says that the particles before end have
    // their final places.
    template <class Visit, class Settled>
    void removeDead(Visit visit, Settled settled);
    static bool isDead(float age, float lifeTime) { return age >= lifeTime || age < 0.0f; }
    // The steps of an update after the deaths: colour, size, forces, motion, spin and render
    // data, each over every live particle in turn.
    virtual void applyModels(iterator first, iterator last, video::SColor& colour);
    // Whether the motion model reads the speed scales (the array is only filled for it).
    virtual bool readsSpeedScales() const { return true; }
    // Particles per block when the composition runs its steps a block at a time.
    std::ptrdiff_t ApplyBlock = 256;

    PSRandom Random;
    const core::matrix4* WorldMatrix = nullptr;
    bool SpeedScaleCalculated = false;
    // One scale per live particle during an update. Kept by the system (it grows to the storage
    // once) rather than taken from the scratch heap, so it can never be missing.
    std::vector<float> SpeedScales;
    typename List::iterator ListPosition{};
    bool Listed = false;
    bool Active = true;
};

} // namespace lumora::ps
