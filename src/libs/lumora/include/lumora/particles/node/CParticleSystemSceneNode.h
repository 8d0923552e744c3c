#pragma once
// The scene node that runs one particle-cloud system built from an emitter: every frame it
// advances the system by the frame's step (in seconds) with its material's colour, registers
// for the transparent pass while particles live, and draws them baked into a driver process
// buffer with material 0. Animating by 60000 ms removes every particle shorter-lived than a
// minute; a step of 0 re-bakes the particles where they are.
#include "lumora/particles/IParticleSystem.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/particles/node/SEmitterDesc.h"
#include "lumora/particles/cloud/SParticle.h"

namespace lumora::ps {

class PSManager;

class CParticleSystemSceneNode : public IParticleSystemSceneNode {
public:
    // Systems come from manager (the process-wide one when null).
    CParticleSystemSceneNode(SEmitterDesc emitter, std::vector<std::string> forceIds, PSManager* manager = nullptr);
    ~CParticleSystemSceneNode() override;

    const char* getUID() const override { return Emitter.Id.c_str(); }
    scene::E_SCENE_NODE_TYPE getType() const override;
    void initParticleSystem(video::IVideoDriver* driver, bool billboard, std::uint32_t flags,
                            const boost::intrusive_ptr<const scene::CMeshBuffer>& mesh) override;
    int getParticleCount() const override;
    void* getParticleSystemParameter(const char* name) override;
    bool init() override;
    void attach(scene::ISceneNode* root) override;
    void updateRenderData(int count) override;
    void onAnimate(float timeMs) override;
    bool onRegisterSceneNode(const void* context) override;
    void render(void* context) override;

    IParticleSystem<SParticle>* getParticleSystem() const { return System; }
    const SEmitterDesc& getEmitter() const { return Emitter; }

private:
    IParticleSystem<SParticle>* System = nullptr;
    SEmitterDesc Emitter;
    PSManager* Manager;
};

} // namespace lumora::ps
