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

    bool readsSpeedScales() const override
    {
        if constexpr (requires { Motion::ReadsSpeedScales; })
            return Motion::ReadsSpeedScales;
        else
            return true;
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
            this->removeDead([this](P& p) { Life::ageParticle(p); }, [](iterator) {});
        else
            IParticleSystem<P>::ageAndRemoveDead();
    }

    // With both, the steps after the deaths run on each block of particles as soon as the
    // removal has given them their final places, while they are still in the cache: one pass
    // over the particles for the whole update.
    bool ageRemoveAndApply(video::SColor& colour) override
    {
        if constexpr (UsesLanes) {
            if (blockedStepsApply() && updateLanes(colour))
                return true;
        }
        if constexpr (StepsByBlock && requires { Life::AgesParticleByParticle; }) {
            if (blockedStepsApply()) {
                const iterator first = this->Particles.begin();
                const std::ptrdiff_t block = this->ApplyBlock > 0 ? this->ApplyBlock : 1;
                startBlockedSteps(first, this->Particles.end());
                iterator from = first;
                this->removeDead([this](P& p) { Life::ageParticle(p); },
                                 [&](iterator to) {
                                     if (to - from >= block)
                                         from = applyBlock(first, from, to, colour);
                                 });
                const iterator last = this->Particles.end();
                if (from != last)
                    applyBlock(first, from, last, colour);
                RenderData::finishPRenderData(first, last);
                return true;
            }
        }
        return IParticleSystem<P>::ageRemoveAndApply(colour);
    }

    void applyModels(typename IParticleSystem<P>::iterator first, typename IParticleSystem<P>::iterator last,
                     video::SColor& colour) override
    {
        if constexpr (StepsByBlock) {
            if (blockedStepsApply()) {
                const std::ptrdiff_t block = this->ApplyBlock > 0 ? this->ApplyBlock : 1;
                startBlockedSteps(first, last);
                for (iterator from = first; from != last;)
                    from = applyBlock(first, from, last - from > block ? from + block : last, colour);
                RenderData::finishPRenderData(first, last);
                return;
            }
        }
        IParticleSystem<P>::applyModels(first, last, colour);
    }

private:
    using iterator = typename IParticleSystem<P>::iterator;

    // Particle-cloud billboards whose steps all work on each particle alone run the update
    // and the bake on the hot fields in arrays of their own (RenderData::Lanes) while no step
    // needs the rest of the records: the same operations on each particle in the same order,
    // and the particles in the same places, as over the records. The records catch up when
    // anything asks for them.
    static constexpr bool UsesLanes = StepsByBlock && RenderData::BakesFromLanes &&
                                      requires(const Size& size) {
                                          Life::AgesParticleByParticle;
                                          Life::agedBy(0.0f, 0.0f);
                                          size.sizeOf(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
                                          size.SizeGrowthTime;
                                          size.SizeFadeTime;
                                          Motion::moveBy;
                                          Spin::spunBy;
                                      };

    // The lanes' update after the births; false (nothing done) when the records cannot be
    // taken into the lanes.
    bool updateLanes(video::SColor& colour)
    {
        ParticleRecords<P>& records = this->Particles;
        PCloudLanes& lanes = RenderData::Lanes;
        if (!records.isAhead()) {
            if (!lanes.take(records.unsettled()))
                return false;
            records.aheadOfRecords(&settleLanes, this, lanes.size());
        } else if (records.bornCount() != 0) {
            // Particles born past the records in use join the lanes at the end, as they would
            // have joined the records.
            if (!lanes.takeMore(records.unsettled(), records.bornFrom(), records.bornCount())) {
                records.begin();
                return false;
            }
            records.bornTaken();
        }
        const std::size_t n = lanes.size();
        lanes.Colour = colour;
        Forces::applyPForces(records.unsettledEnd(), records.unsettledEnd());
        RenderData::startPRenderDataFor(n);
        // Each particle's steps are its own: every particle is aged and stepped in one pass, a
        // block at a time, and only when some died are they taken out (the same walk as over the
        // records) and the live ones measured again. The dead ones' steps are thrown away.
        const std::size_t block = this->ApplyBlock > 0 ? static_cast<std::size_t>(this->ApplyBlock) : 1u;
        std::size_t dying = 0;
        for (std::size_t from = 0; from < n; from += block)
            dying += applyLanes(from, n - from > block ? from + block : n);
        std::size_t live = n;
        if (dying != 0) {
            live = removeDeadLanes();
            RenderData::startPRenderDataFor(live);
            for (std::size_t from = 0; from < live; from += block)
                RenderData::measureLanes(from, live - from > block ? from + block : live);
        }
        lanes.resize(live);
        records.setAheadCount(live);
        RenderData::finishLanes(live);
        return true;
    }
    // removeDead over the lanes, every particle already aged; answers the live count.
    std::size_t removeDeadLanes()
    {
        const PCloudLanes::Access a = RenderData::Lanes.access();
        SCloudMotionLane* m = a.M;
        auto visit = [](std::size_t) {};
        auto settled = [](std::size_t) {};
        auto dead = [&](std::size_t i) { return IParticleSystem<P>::isDead(m[i].Age, m[i].LifeTime); };
        std::size_t p = 0;
        std::size_t q = RenderData::Lanes.size();
        while (p < q) {
            visit(p);
            if (!dead(p)) {
                ++p;
                settled(p);
                continue;
            }
            --q;
            if (q > p)
                visit(q);
            while (q > p && dead(q)) {
                --q;
                if (q > p)
                    visit(q);
            }
            if (q == p)
                break;
            a.swap(p, q);
            ++p;
            settled(p);
        }
        return p;
    }
    // The steps on lanes [from, to): age, size, motion, spin, render data (the colour is every
    // particle's, kept once); answers how many of them died.
    std::size_t applyLanes(std::size_t from, std::size_t to)
    {
        // The models' settings taken into locals: stores to the lanes could otherwise change
        // them, so each would be read again for every particle.
        const PCloudLanes::Access a = RenderData::Lanes.access();
        const float step = this->Step;
        const float growthTime = Size::SizeGrowthTime;
        const float fadeTime = Size::SizeFadeTime;
        std::size_t dying = 0;
        for (std::size_t i = from; i < to; ++i) {
            SCloudDrawLane& d = a.D[i];
            SCloudMotionLane& m = a.M[i];
            m.Age = Life::agedBy(m.Age, step);
            dying += IParticleSystem<P>::isDead(m.Age, m.LifeTime) ? 1u : 0u;
            d.Size = Size::sizeOf(m.BaseSize, m.Age, m.LifeTime, growthTime, fadeTime);
            Motion::moveBy(d.Position, m.Velocity, step);
            d.SpinAngle = Spin::spunBy(d.SpinAngle, m.SpinPeriod, step);
        }
        RenderData::measureLanes(from, to);
        return dying;
    }
    // The records brought up to date from the lanes (the records' settle step).
    static void settleLanes(void* owner)
    {
        auto& self = *static_cast<Mixin*>(owner);
        self.Lanes.giveBack(self.Particles.unsettled(), self.Reordered.unsettled(), self.eye(),
                            self.Particles.bornFrom(), self.Particles.bornCount());
    }

    // Without a colour track (its search carries a hint from particle to particle) and without
    // forces (they draw random numbers in particle order).
    bool blockedStepsApply() const
    {
        if constexpr (StepsByBlock)
            return Color::appliesPerParticle() && Forces::appliesPerParticle();
        else
            return false;
    }
    void startBlockedSteps(iterator first, iterator last)
    {
        Forces::applyPForces(first, last);
        RenderData::startPRenderData(first, last);
    }
    // The steps after the deaths on [from, to) of the particles from first; answers to.
    iterator applyBlock(iterator first, iterator from, iterator to, video::SColor& colour)
    {
        Color::applyPColor(from, to, colour);
        Size::applyPSize(from, to);
        Motion::applyPMotion(from, to);
        Spin::applyPSpin(from, to);
        RenderData::measurePRenderData(first, from, to);
        return to;
    }
};

} // namespace lumora::ps
