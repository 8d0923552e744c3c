#pragma once
// The one process-wide keeper of particle systems. It creates systems of either particle type
// in one of four render compositions, lists them (active ones at the front, the longest idle at
// the back) and keeps a budget on their particle storage: a system that needs storage while the
// budget is used up takes it from systems that have stopped emitting. The budget is soft: it
// makes the manager reclaim idle storage but never refuses a reservation.
//
// The lists do not own the systems: a system's owner deletes it, and the system unlinks itself.
#include "lumora/particles/IParticleSystem.h"
#include "lumora/particles/nimbus/NimbusParticle.h"
#include "lumora/particles/cloud/SParticle.h"

#include <list>

namespace lumora::ps {

class PSManager {
public:
    // A system composed at compile time of the system interface, eight particle models and a
    // render-data model, all over one shared context.
    template <class P, class Generation, class Size, class Color, class Emitter, class Motion, class Forces,
              class Spin, class Life, class RenderData>
    class Mixin;

    PSManager() = default;
    ~PSManager();
    PSManager(const PSManager&) = delete;
    PSManager& operator=(const PSManager&) = delete;

    static PSManager* getInstance();

    void setMaxAllocatedParticleCount(int count) { MaxAllocatedParticleCount = count; }
    int getMaxAllocatedParticleCount() const { return MaxAllocatedParticleCount; }
    int getAllocatedParticleCount() const { return AllocatedParticleCount; }
    int getInactiveEmitterCount() const { return InactiveEmitterCount; }
    void increaseInactiveEmitterCount() { ++InactiveEmitterCount; }
    void decreaseInactiveEmitterCount() { --InactiveEmitterCount; }
    void addAllocatedParticleCount(int count) { AllocatedParticleCount += count; }

    template <class P>
    void activeEmitter(IParticleSystem<P>* system);
    template <class P>
    void inactiveEmitter(IParticleSystem<P>* system);
    // Takes whole storages from inactive systems, particle-cloud ones first, the longest idle
    // first, until wanted particles' worth was freed: 1 when done, 0 when there was not enough.
    int releaseInactivedEmitter(int wanted);

    IParticleSystem<SParticle>* createPCloudSystem(bool billboard, bool normals);
    IParticleSystem<NimbusParticle>* createNimbusSystem(bool billboard, bool normals);

    // Called by a system's destructor: unlinks it and settles the counts it held.
    template <class P>
    void removeSystem(IParticleSystem<P>* system);

    const std::list<IParticleSystem<SParticle>*>& getPCloudSystems() const { return PCloudSystems; }
    const std::list<IParticleSystem<NimbusParticle>*>& getNimbusSystems() const { return NimbusSystems; }

private:
    template <class P>
    std::list<IParticleSystem<P>*>& systems();
    template <class P>
    void link(IParticleSystem<P>* system);
    // Step 2.1 of the reclaiming loop for one list: -1 when its back holds no inactive system.
    template <class P>
    int releaseBack(int& wanted);

    int MaxAllocatedParticleCount = 0;
    int AllocatedParticleCount = 0;
    int InactiveEmitterCount = 0;
    std::list<IParticleSystem<SParticle>*> PCloudSystems;
    std::list<IParticleSystem<NimbusParticle>*> NimbusSystems;
};

template <>
inline std::list<IParticleSystem<SParticle>*>& PSManager::systems<SParticle>()
{
    return PCloudSystems;
}

template <>
inline std::list<IParticleSystem<NimbusParticle>*>& PSManager::systems<NimbusParticle>()
{
    return NimbusSystems;
}

template <class P>
void PSManager::link(IParticleSystem<P>* system)
{
    auto& list = systems<P>();
    list.push_front(system);
    system->ListPosition = list.begin();
    system->Listed = true;
    system->Manager = this;
}

template <class P>
void PSManager::activeEmitter(IParticleSystem<P>* system)
{
    if (system->Active)
        return;
    auto& list = systems<P>();
    if (system->Listed)
        list.erase(system->ListPosition);
    list.push_front(system);
    system->ListPosition = list.begin();
    system->Listed = true;
    system->Active = true;
    --InactiveEmitterCount;
}

template <class P>
void PSManager::inactiveEmitter(IParticleSystem<P>* system)
{
    if (!system->Active)
        return;
    auto& list = systems<P>();
    list.push_back(system);
    if (system->Listed)
        list.erase(system->ListPosition);
    system->ListPosition = std::prev(list.end());
    system->Listed = true;
    system->Active = false;
    ++InactiveEmitterCount;
}

template <class P>
void PSManager::removeSystem(IParticleSystem<P>* system)
{
    if (system->Listed)
        systems<P>().erase(system->ListPosition);
    system->Listed = false;
    // An idle system that goes away is no longer counted, and its storage is given back: left
    // counted, every level load would eat into the budget for good.
    if (!system->Active)
        --InactiveEmitterCount;
    system->Active = true;
    if (system->hasStorage())
        AllocatedParticleCount -= static_cast<int>(system->Particles.capacity());
}

template <class P>
int PSManager::releaseBack(int& wanted)
{
    auto& list = systems<P>();
    if (list.empty() || list.back() == nullptr || list.back()->Active)
        return -1;
    IParticleSystem<P>* system = list.back();
    activeEmitter(system);
    if (!system->hasStorage())
        return 0;
    const int capacity = static_cast<int>(system->Particles.capacity());
    AllocatedParticleCount -= capacity;
    typename IParticleSystem<P>::ParticleArray().swap(system->Particles);
    typename IParticleSystem<P>::ParticleArray().swap(system->Reordered);
    system->releaseParticleFields();
    wanted -= capacity;
    return 0;
}

template <class P>
void IParticleContext<P>::releaseStorage()
{
    if (Manager != nullptr && hasStorage())
        Manager->addAllocatedParticleCount(-static_cast<int>(Particles.capacity()));
    ParticleArray().swap(Particles);
    ParticleArray().swap(Reordered);
    releaseParticleFields();
}

template <class P>
void IParticleContext<P>::reserveStorage(int count)
{
    if (count <= 0)
        return;
    if (Manager != nullptr) {
        const int over = Manager->getAllocatedParticleCount() + count - Manager->getMaxAllocatedParticleCount();
        if (over > 0)
            Manager->releaseInactivedEmitter(over);
        Manager->addAllocatedParticleCount(count);
    }
    Particles.reserve(static_cast<std::size_t>(count));
}

template <class P>
IParticleSystem<P>::~IParticleSystem()
{
    if (this->Manager != nullptr)
        this->Manager->removeSystem(this);
}

template <class P>
void IParticleSystem<P>::init()
{
    Random.restart();
    this->Time = 0.0f;
    this->PrevTime = 0.0f;
    this->initGenerationModel();
    this->initPSizeModel();
    this->initPColorModel();
    this->initPEmitterModel();
    this->initPMotionModel();
    this->initPForcesModel();
    this->initPSpinModel();
    this->initPLifeModel();
    this->initPRenderDataModel();
}

template <class P>
void IParticleSystem<P>::update(float step, video::SColor& colour)
{
    if (step < 0.0f)
        init();
    this->PrevTime = this->Time;
    this->Time += step;
    this->Step = step;

    int count = 0;
    iterator first = this->generateParticles(&count);
    // The records are left as they are (the composition may be ahead of them).
    iterator end = first + count;
    this->initPLife(first, end);
    this->initPColor(first, end);
    this->initPSize(first, end);
    this->initPPosition(first, end, count);
    this->initPForces(first, end);
    this->initPMotion(first, end);
    this->initPSpin(first, end);
    this->initPRenderData(first, end);

    const bool applied = ageRemoveAndApply(colour);

    setSpeedScaleCalculated(false);
    const std::size_t live = this->Particles.size();
    if (live > 0) {
        if (this->Manager != nullptr)
            this->Manager->activeEmitter(this);
        if (readsSpeedScales())
            SpeedScales.assign(live, 1.0f);
        else
            SpeedScales.clear();
    } else {
        SpeedScales.clear();
        if (this->Manager != nullptr && this->hasStorage())
            this->Manager->inactiveEmitter(this);
    }

    if (!applied)
        applyModels(this->Particles.begin(), this->Particles.end(), colour);
}

template <class P>
bool IParticleSystem<P>::ageRemoveAndApply(video::SColor&)
{
    ageAndRemoveDead();
    return false;
}

template <class P>
void IParticleSystem<P>::ageAndRemoveDead()
{
    this->applyPLife(this->Particles.begin(), this->Particles.end());
    removeDead([](P&) {}, [](iterator) {});
}

template <class P>
template <class Visit, class Settled>
void IParticleSystem<P>::removeDead(Visit visit, Settled settled)
{
    // Dead particles are swapped with live ones from the back: the live ones end up in front.
    // Each particle is visited once, just before it is first judged.
    auto dead = [](const P& p) { return isDead(p.Age, p.LifeTime); };
    iterator p = this->Particles.begin();
    iterator q = this->Particles.end();
    while (p < q) {
        // The walk goes forward through memory: its loads start some records ahead.
        const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(&*p) + 32 * sizeof(P);
        __builtin_prefetch(reinterpret_cast<const void*>(ahead), 1);
        __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64), 1);
        visit(*p);
        if (!dead(*p)) {
            ++p;
            settled(p);
            continue;
        }
        --q;
        if (q > p)
            visit(*q);
        while (q > p && dead(*q)) {
            --q;
            if (q > p)
                visit(*q);
        }
        if (q == p)
            break;
        std::swap(*p, *q);
        ++p;
        settled(p);
    }
    this->Particles.resize(static_cast<std::size_t>(p - this->Particles.begin()));
}

template <class P>
void IParticleSystem<P>::applyModels(iterator first, iterator last, video::SColor& colour)
{
    this->applyPColor(first, last, colour);
    this->applyPSize(first, last);
    this->applyPForces(first, last);
    this->applyPMotion(first, last);
    this->applyPSpin(first, last);
    this->applyPRenderData(first, last);
}

} // namespace lumora::ps
