#pragma once
// A particle system stub for the scene tests.
#include "vnf/base/FourCC.h"

#include "lumora/particles/node/IParticleSystemSceneNode.h"

#include <string>
#include <vector>

// A newer-kind particle system with a settable number of live particles; registering notes the
// birth rate it had then.
class FakeParticles : public lumora::ps::IParticleSystemSceneNode {
public:
    FakeParticles() : IParticleSystemSceneNode({}) { setAutomaticCulling(nullptr, lumora::scene::EAC_OFF); }
    lumora::scene::E_SCENE_NODE_TYPE getType() const override
    {
        return static_cast<lumora::scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daeg"));
    }
    void initParticleSystem(lumora::video::IVideoDriver*, bool, std::uint32_t,
                            boost::intrusive_ptr<lumora::scene::CMeshBuffer const> const&) override
    {
    }
    int getParticleCount() const override { return live; }
    void* getParticleSystemParameter(char const* name) override
    {
        return std::string(name) == "BirthRate" ? &birthRate : nullptr;
    }
    bool init() override { return true; }
    void attach(ISceneNode*) override {}
    void updateRenderData(int) override {}
    bool onRegisterSceneNode(void const*) override
    {
        seenBirthRates.push_back(birthRate);
        return true;
    }
    void render(void*) override {}

    int live = 0;
    float birthRate = 5.0f;
    std::vector<float> seenBirthRates;
};
