/*
 * Keeps raw pointers to the forces it owns and runs them one after another over the whole particle
 * range. Adding only marks the list as unsorted; the sort happens at init or at the next apply, so
 * an index can come to mean another force in between. Forces are deleted on removal or in the
 * destructor.
 */
#pragma once
// The forces bound to a system, owned by it and applied to every particle each update in
// ascending priority (deflectors last).
#include "lumora/particles/forces/PForce.h"

#include <algorithm>
#include <vector>

namespace lumora::ps {

template <class P>
class PForcesModel : public virtual IParticleContext<P> {
public:
    using typename IParticleContext<P>::iterator;

    PForcesModel() = default;
    // A copy would delete the same forces a second time.
    PForcesModel(const PForcesModel&) = delete;
    PForcesModel& operator=(const PForcesModel&) = delete;
    ~PForcesModel() override
    {
        for (PForce<P>* force : Forces)
            delete force;
    }

    int addPForce(PForce<P>* force) override
    {
        Forces.push_back(force);
        NeedsSorting = true;
        return static_cast<int>(Forces.size());
    }
    void removePForce(PForce<P>* force) override
    {
        for (auto it = Forces.begin(); it != Forces.end(); ++it)
            if ((*it)->Identifier == force->Identifier) {
                // The match is by parameter block, so this may be the argument itself; returning
                // at once avoids reading it again.
                delete *it;
                Forces.erase(it);
                NeedsSorting = true;
                return;
            }
    }
    void removePForce(int index) override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= Forces.size())
            return;
        delete Forces[static_cast<std::size_t>(index)];
        // Erasing keeps the others in order, so no new sort is asked for.
        Forces.erase(Forces.begin() + index);
    }
    // Removes every force that reads the given parameter block.
    void removePForcesOf(const void* identifier)
    {
        for (auto it = Forces.begin(); it != Forces.end();)
            if ((*it)->Identifier == identifier) {
                delete *it;
                it = Forces.erase(it);
            } else {
                ++it;
            }
    }
    void initPForcesModel() override { sortForces(); }
    void initPForces(iterator, iterator) override {}
    void applyPForces(iterator first, iterator last) override
    {
        sortForces();
        for (PForce<P>* force : Forces)
            force->apply(first, last, *this);
    }
    void* getParameter(const char*) override { return nullptr; }
    std::size_t getForceCount() const { return Forces.size(); }
    // Forces draw random numbers and speed scales in particle order; without any, nothing.
    bool appliesPerParticle() const { return Forces.empty(); }

    std::vector<PForce<P>*> Forces;
    bool NeedsSorting = false;

private:
    void sortForces()
    {
        if (!NeedsSorting)
            return;
        // Stable, so equal priorities keep their order: priorities 1, 0, 0 as added run as the
        // second, the third, then the first.
        std::stable_sort(Forces.begin(), Forces.end(),
                         [](const PForce<P>* a, const PForce<P>* b) { return a->Priority < b->Priority; });
        NeedsSorting = false;
    }
};

} // namespace lumora::ps
