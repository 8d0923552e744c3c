/*
 * Creates particle systems, keeps them in one list per particle type and releases inactive
 * emitters on request. The lists only refer to the systems, whose callers delete them; if the
 * manager is destroyed first, it detaches the ones that are left.
 */
#include "lumora/particles/PSManager.h"

#include "lumora/particles/cloud/PCloudModels.h"
#include "lumora/particles/nimbus/NimbusModels.h"

namespace lumora::ps {

PSManager::~PSManager()
{
    // Systems still alive outlive the lists: they must not reach back into them.
    for (IParticleSystem<SParticle>* system : PCloudSystems) {
        system->Listed = false;
        system->Manager = nullptr;
    }
    for (IParticleSystem<NimbusParticle>* system : NimbusSystems) {
        system->Listed = false;
        system->Manager = nullptr;
    }
}

PSManager* PSManager::getInstance()
{
    static PSManager instance;
    return &instance;
}

// Returns 1 once the wanted amount is met, or 0 if nothing is inactive or both lists run out
// first. The loop doesn't change wanted itself, so releaseBack() has to lower it for the request
// to be met.
int PSManager::releaseInactivedEmitter(int wanted)
{
    if (InactiveEmitterCount <= 0)
        return 0;
    // Particle-cloud systems are drained first.
    while (wanted > 0)
        if (releaseBack<SParticle>(wanted) < 0 && releaseBack<NimbusParticle>(wanted) < 0)
            return 0;
    return 1;
}

IParticleSystem<SParticle>* PSManager::createPCloudSystem(bool billboard, bool normals)
{
    IParticleSystem<SParticle>* system;
    // The cast gives both arms of the conditional a common type, as pointers to two sibling
    // classes have none of their own.
    if (billboard)
        system = normals ? static_cast<IParticleSystem<SParticle>*>(new PCloudBillboardNormalsSystem())
                         : new PCloudBillboardSystem();
    else
        system = normals ? static_cast<IParticleSystem<SParticle>*>(new PCloudMeshNormalsSystem())
                         : new PCloudMeshSystem();
    link(system);
    return system;
}

IParticleSystem<NimbusParticle>* PSManager::createNimbusSystem(bool billboard, bool normals)
{
    IParticleSystem<NimbusParticle>* system;
    if (billboard)
        system = normals ? static_cast<IParticleSystem<NimbusParticle>*>(new NimbusBillboardNormalsSystem())
                         : new NimbusBillboardSystem();
    else
        system = normals ? static_cast<IParticleSystem<NimbusParticle>*>(new NimbusMeshNormalsSystem())
                         : new NimbusMeshSystem();
    link(system);
    return system;
}

} // namespace lumora::ps
