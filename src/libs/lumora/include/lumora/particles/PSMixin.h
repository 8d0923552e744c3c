#pragma once
// The composition: one class per particle type and render composition, deriving from the
// system interface and from the nine models in order. Parameters are looked up in the
// generation, size, colour, emitter, motion, spin and life models, then the render data; the
// first that knows the name answers.
#include "lumora/particles/PSManager.h"

namespace lumora::ps {

template <class P, class Generation, class Size, class Color, class Emitter, class Motion, class Forces, class Spin,
          class Life, class RenderData>
class PSManager::Mixin final : public IParticleSystem<P>,
                               public Generation,
                               public Size,
                               public Color,
                               public Emitter,
                               public Motion,
                               public Forces,
                               public Spin,
                               public Life,
                               public RenderData {
public:
    void* getParameter(const char* name) override
    {
        if (void* p = Generation::getParameter(name))
            return p;
        if (void* p = Size::getParameter(name))
            return p;
        if (void* p = Color::getParameter(name))
            return p;
        if (void* p = Emitter::getParameter(name))
            return p;
        if (void* p = Motion::getParameter(name))
            return p;
        if (void* p = Spin::getParameter(name))
            return p;
        if (void* p = Life::getParameter(name))
            return p;
        return RenderData::getParameter(name);
    }

    // When every step works on each particle alone (no random numbers, nothing carried from one
    // particle to the next), the steps run one block of particles at a time while the block is
    // in the cache, rather than each over the whole array: the same operations on each
    // particle in the same order, so the same results.
    static constexpr bool StepsByBlock = requires(const Color& color, const Forces& forces) {
        color.appliesPerParticle();
        forces.appliesPerParticle();
        Size::AppliesPerParticle;
        Motion::AppliesPerParticle;
        Spin::AppliesPerParticle;
        RenderData::AppliesPerParticle;
    };

    // Ageing each particle as the removal of the dead first reaches it saves a pass over them.
    void ageAndRemoveDead() override
    {
        if constexpr (requires { Life::AgesParticleByParticle; })
            this->removeDead([this](P& p) { Life::ageParticle(p); });
        else
            IParticleSystem<P>::ageAndRemoveDead();
    }

    void applyModels(typename IParticleSystem<P>::iterator first, typename IParticleSystem<P>::iterator last,
                     video::SColor& colour) override
    {
        if constexpr (StepsByBlock) {
            if (Color::appliesPerParticle() && Forces::appliesPerParticle()) {
                const std::ptrdiff_t block = this->ApplyBlock > 0 ? this->ApplyBlock : 1;
                Forces::applyPForces(first, last);
                RenderData::startPRenderData(first, last);
                for (auto from = first; from != last;) {
                    const auto to = last - from > block ? from + block : last;
                    Color::applyPColor(from, to, colour);
                    Size::applyPSize(from, to);
                    Motion::applyPMotion(from, to);
                    Spin::applyPSpin(from, to);
                    RenderData::measurePRenderData(first, from, to);
                    from = to;
                }
                RenderData::finishPRenderData(first, last);
                return;
            }
        }
        IParticleSystem<P>::applyModels(first, last, colour);
    }
};

} // namespace lumora::ps
