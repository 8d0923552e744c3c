#include "lumora/particles/PSManager.h"

#include "lumora/particles/PCloudModels.h"

#include <cstring>

namespace lumora::ps {

PSManager::~PSManager()
{
    // Systems still alive outlive the lists: they must not reach back into them.
    for (IParticleSystem<SParticle>* system : PCloudSystems) {
        system->Listed = false;
        system->Manager = nullptr;
    }
}

PSManager* PSManager::getInstance()
{
    static PSManager instance;
    return &instance;
}

int PSManager::releaseInactivedEmitter(int wanted)
{
    if (InactiveEmitterCount <= 0)
        return 0;
    while (wanted > 0)
        if (releaseBack<SParticle>(wanted) < 0)
            return 0;
    return 1;
}

IParticleSystem<SParticle>* PSManager::createPCloudSystem(bool billboard, bool normals)
{
    IParticleSystem<SParticle>* system;
    if (billboard)
        system = normals ? static_cast<IParticleSystem<SParticle>*>(new PCloudBillboardNormalsSystem())
                         : new PCloudBillboardSystem();
    else
        system = normals ? static_cast<IParticleSystem<SParticle>*>(new PCloudMeshNormalsSystem())
                         : new PCloudMeshSystem();
    link(system);
    return system;
}

namespace detail {

void sortByDecreasingKey(const std::vector<float>& keys, std::vector<std::uint32_t>& order,
                         std::vector<std::uint32_t>& scratch)
{
    const std::size_t n = keys.size();
    order.resize(n);
    scratch.resize(n);
    // Non-negative floats order like their bit patterns; the complement puts the largest first
    // (a negative key, which a distance never is, goes last). Four stable passes of 8 bits.
    auto bits = [&keys](std::uint32_t i) {
        std::uint32_t b;
        std::memcpy(&b, &keys[i], 4);
        return (b & 0x80000000u) != 0 ? 0xFFFFFFFFu : ~b;
    };
    for (std::uint32_t i = 0; i < n; ++i)
        order[i] = i;
    for (unsigned shift = 0; shift < 32; shift += 8) {
        std::size_t counts[257] = {};
        for (std::uint32_t i : order)
            ++counts[((bits(i) >> shift) & 0xFFu) + 1];
        bool single = n == 0;
        for (unsigned d = 1; d <= 256; ++d)
            single = single || counts[d] == n;
        if (single)
            continue;
        for (unsigned d = 1; d <= 256; ++d)
            counts[d] += counts[d - 1];
        for (std::uint32_t i : order)
            scratch[counts[(bits(i) >> shift) & 0xFFu]++] = i;
        order.swap(scratch);
    }
}

} // namespace detail

} // namespace lumora::ps
