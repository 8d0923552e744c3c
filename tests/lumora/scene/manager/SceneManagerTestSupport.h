/*
 * Gives a test both ends of the scene manager's work: it chooses what a node files for drawing,
 * then reads back what was asked of the node. A test node replays its list of filings into the
 * manager's registerer at every registration, and appends its name to an event log when registered
 * or drawn. Nodes sharing one log leave a common sequence, so order across nodes can be checked.
 * They hold the log by bare pointer, so it has to outlive their use of it.
 */
#pragma once
// Pieces shared by the scene manager's tests: a scene manager over a null driver, a node that
// registers where it is told and records what it is asked to do, and materials that blend or
// not.
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/scene/culling/ICullingDataConsumer.h"
#include "lumora/video/VideoTestSupport.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/MaterialTestSupport.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace scenetest {

using namespace lumora;
using namespace lumora::scene;

// Names parameterised cases by their "name" field.
struct ByName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const
    {
        return vntest::CaseName(info.param.name);
    }
};

// What nodes did, in order: "name" for a draw, "name@pass" when the pass is asked for.
struct EventLog {
    std::vector<std::string> Draws;
    std::vector<std::string> Registered;
};

class TestNode : public ISceneNode {
public:
    // One call to the registerer. Pass has no default and must be set; RenderData is a bare
    // pointer that the node doesn't own.
    struct SFiling {
        E_SCENE_NODE_RENDER_PASS Pass;
        boost::intrusive_ptr<video::CMaterial> Material;
        void* RenderData = nullptr;
    };

    TestNode(std::string name, EventLog* log, int id = -1) : ISceneNode(id), Log(log)
    {
        setName(name);
        Box = core::aabbox3df(-1, -1, -1, 1, 1, 1);
    }

    // A draw that must add to no list needs a null log as well as Record off, as the log is
    // written whatever Record says.
    void render(void*) override
    {
        if (Log)
            Log->Draws.push_back(getName());
        if (getSceneManager() && Record)
            SeenNext.push_back(getSceneManager()->getNextRenderedNode());
        ++Renders;
    }
    const core::aabbox3df& getBoundingBox() const override { return Box; }
    boost::intrusive_ptr<ISceneNode> clone() const override { return nullptr; }
    int getRenderVertexCount(void*) const override { return Vertices; }
    void getCullingData(ICullingDataConsumer& consumer) override { consumer.consume(this, nullptr); }
    // Two filings make two registerNode calls but count as one registration. Without a manager the
    // call is still logged and counted, and nothing is filed.
    bool onRegisterSceneNode(const void* context) override
    {
        if (Log)
            Log->Registered.push_back(getName());
        ++Registrations;
        if (CSceneManager* manager = getSceneManager())
            for (const SFiling& f : Filings)
                manager->getNodeRegisterer()->registerNode(this, context, f.Material, f.RenderData, f.Pass, nullptr,
                                                           ESNRP_NODE_LAYER);
        return true;
    }
    void onAnimate(float time) override
    {
        if (Record)
            AnimateTimes.push_back(time);
        ISceneNode::onAnimate(time);
    }
    void onUpdateTime(float time) override
    {
        if (Record)
            UpdateTimes.push_back(time);
        ISceneNode::onUpdateTime(time);
    }

    EventLog* Log;
    // Off where a test counts allocations.
    bool Record = true;
    core::aabbox3df Box;
    int Vertices = 0;
    int Renders = 0;
    int Registrations = 0;
    std::vector<SFiling> Filings;
    std::vector<ISceneNode*> SeenNext;
    std::vector<float> AnimateTimes;
    std::vector<float> UpdateTimes;
};

// With a null parent the returned pointer is the node's only owner.
inline boost::intrusive_ptr<TestNode> makeNode(const std::string& name, EventLog* log, ISceneNode* parent)
{
    boost::intrusive_ptr<TestNode> node(new TestNode(name, log));
    if (parent)
        parent->addChild(node);
    return node;
}

// Materials of one renderer with a float "value": materials with different values hash apart.
class Materials {
public:
    // Blending belongs to the renderer's single pass, so the materials of one object are all of
    // one kind; a test that mixes solid and blended ones needs two objects.
    explicit Materials(video::IVideoDriver* driver, bool blend = false)
    {
        materialtest::RendererBuilder builder;
        ValueId = builder.param("value", video::ESPT_CONSTANT, video::ESPVT_FLOAT);
        video::detail::renderpass::SRenderState state;
        state.setBlendEnable(blend);
        builder.technique("main", {materialtest::PassDesc(1, state)});
        Renderer = builder.build(driver, blend ? "Blended" : "Solid");
    }

    boost::intrusive_ptr<video::CMaterial> make(float value)
    {
        boost::intrusive_ptr<video::CMaterial> m = video::CMaterial::allocate(Renderer, nullptr);
        m->setParameter(ValueId, 0u, value);
        return m;
    }

    boost::intrusive_ptr<video::CMaterialRenderer> Renderer;
    unsigned short ValueId = 0xFFFF;
};

class SceneManagerFixture {
public:
    SceneManagerFixture()
        : Driver(videotest::makeDriver()),
          Culler(new CSceneGraphCuller()),
          Manager(new CSceneManager(Driver, nullptr, Culler, nullptr, nullptr, nullptr))
    {
    }
    ~SceneManagerFixture()
    {
        // Runs before any member is destroyed, so the log, which goes first as the last one
        // declared, is still there if clearing touches a node.
        if (Manager)
            Manager->clear();
    }

    ISceneNode* root() const { return Manager->getRootSceneNode(); }

    // Declaration order matters: the manager is constructed from the driver and the culler, so
    // both have to come before it.
    boost::intrusive_ptr<videotest::TestDriver> Driver;
    boost::intrusive_ptr<ICuller> Culler;
    boost::intrusive_ptr<CSceneManager> Manager;
    EventLog Log;
};

} // namespace scenetest
