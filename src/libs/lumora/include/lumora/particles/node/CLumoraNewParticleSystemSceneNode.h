#pragma once
// The scene node that runs one Nimbus system built from a Nimbus emitter: every frame it hands
// the system the camera's view and advances it by the frame's step with its material's colour;
// while visible (with its ancestors) and holding particles it registers for the transparent
// pass, and draws them baked into a driver process buffer with material 0.
#include "lumora/particles/IParticleSystem.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/particles/nimbus/NimbusParticle.h"
#include "lumora/particles/node/SNimbusEmitterDesc.h"

namespace lumora::ps {

class PSManager;

class CLumoraNewParticleSystemSceneNode : public IParticleSystemSceneNode {
public:
    // Systems come from manager (the process-wide one when null).
    CLumoraNewParticleSystemSceneNode(SNimbusEmitterDesc emitter, std::vector<std::string> forceIds,
                                      PSManager* manager = nullptr);
    ~CLumoraNewParticleSystemSceneNode() override;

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

    IParticleSystem<NimbusParticle>* getParticleSystem() const { return System; }
    const SNimbusEmitterDesc& getEmitter() const { return Emitter; }

private:
    // The over-life curves of the system: tracks named after the emitter's identifier.
    void findOverLifeTracks();

    core::matrix4* ViewRotMatrixParam = nullptr;
    IParticleSystem<NimbusParticle>* System = nullptr;
    SNimbusEmitterDesc Emitter;
    PSManager* Manager;
};

} // namespace lumora::ps
