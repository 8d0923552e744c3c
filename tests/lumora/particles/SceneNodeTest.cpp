// The particle scene nodes in a scene on the null driver: they register for the transparent
// pass only while they have particles and a material (the Nimbus node also only while visible),
// turn the scene's milliseconds into the system's seconds, keep their box, and draw through a
// process buffer.
#include "lumora/core/Init.h"
#include "lumora/particles/node/CLumoraNewParticleSystemSceneNode.h"
#include "lumora/particles/node/CParticleSystemSceneNode.h"
#include "lumora/particles/PSManager.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/shader/CNullShaderManager.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::ps;

namespace {

// Particle nodes are driven by hand through animate, register and render in a scene without a
// window or a camera. The manager here replaces the render queue: it notes the pass and material
// of each registration, and the tests judge a node by what was noted. The first fixture builds a
// node with a small emitter but leaves adding a material and calling init() to the test, since
// some behaviour depends on the material being absent. The second fixture adds a ready Nimbus node
// to the same scene.
class RecordingManager : public scene::CSceneManager {
public:
    explicit RecordingManager(const boost::intrusive_ptr<video::IVideoDriver>& driver)
        : CSceneManager(driver, nullptr, new scene::CSceneGraphCuller(), nullptr, nullptr, nullptr)
    {
    }
    // Answers true as if the node had been queued, but does not call the base class, so nothing is
    // drawn from here.
    bool registerNode(scene::ISceneNode* node, const void*, const boost::intrusive_ptr<video::CMaterial>& material,
                      void*, scene::E_SCENE_NODE_RENDER_PASS pass, const core::vector3df*, int) override
    {
        Passes.push_back(pass);
        Materials.push_back(material.get());
        return true;
    }
    // Entries at the same index belong to one registration. The lists are not cleared during a
    // test, so sizes are running totals. The material pointers own nothing and serve for comparing
    // identity.
    std::vector<scene::E_SCENE_NODE_RENDER_PASS> Passes;
    std::vector<video::CMaterial*> Materials;
};

class SceneNode : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        driver = new video::CNullDriver(static_cast<video::IDriverHost*>(nullptr));
        manager = new RecordingManager(driver);
        // At 10 a second, half a second yields 5 births, exactly the limit. One onAnimate(500)
        // therefore fills the emitter, and the 30 second life keeps the particles through short
        // steps.
        SEmitterDesc e;
        e.Id = "dust";
        e.MaxParticles = 5;
        e.BirthRate = 10.0f;
        e.Life = 30.0f;
        e.TargetSize = 1.0f;
        node = new CParticleSystemSceneNode(e, {}, &systems);
        manager->getRootSceneNode()->addChild(node);
        // The node's init() is left to the tests, which call it after adding a material or
        // deliberately without one.
        node->initParticleSystem(driver.get(), true, IParticleSystemSceneNode::BillboardParticleFlags, nullptr);
    }
    // References are dropped from the inside out: the test's node, the scene's nodes, the manager,
    // the driver, and the library last. The scene holds its own reference to the node, so
    // resetting the member alone would not free it.
    void TearDown() override
    {
        node.reset();
        manager->clear();
        manager.reset();
        driver.reset();
        lumora::exit();
    }
    boost::intrusive_ptr<video::CMaterial> material()
    {
        video::CMaterialRendererManager& m = *driver->getMaterialRendererManager();
        // The technique and its pass are described only when this answers true.
        // endMaterialRenderer() below runs either way, and its result is what looks the renderer
        // up.
        if (m.beginMaterialRenderer("flat", true)) {
            m.beginTechnique("main", true);
            boost::intrusive_ptr<video::IShader> shader;
            // createShader() is called on the null driver's own manager type, hence the cast. With
            // another type the shader would stay null.
            if (auto* shaders = dynamic_cast<video::CNullShaderManager*>(driver->getShaderManager()))
                shader = shaders->createShader("NULL");
            m.addRenderPass(boost::intrusive_ptr<const video::IShader>(shader), {});
            m.endTechnique(false, 0);
        }
        return video::CMaterial::allocate(m.get(m.endMaterialRenderer()), nullptr);
    }

    // Held by value and declared first, so it outlives the nodes whose systems it manages.
    PSManager systems;
    boost::intrusive_ptr<video::CNullDriver> driver;
    boost::intrusive_ptr<RecordingManager> manager;
    boost::intrusive_ptr<CParticleSystemSceneNode> node;
};

TEST_F(SceneNode, RegistersForTheTransparentPassWhileParticlesLive)
{
    boost::intrusive_ptr<video::CMaterial> m = material();
    node->addMaterial(m);
    ASSERT_TRUE(node->init());
    node->onRegisterSceneNode(nullptr);
    EXPECT_TRUE(manager->Passes.empty()) << "no particle yet";
    node->onAnimate(500.0f);
    EXPECT_EQ(node->getParticleCount(), 5);
    node->onRegisterSceneNode(nullptr);
    ASSERT_EQ(manager->Passes.size(), 1u);
    EXPECT_EQ(manager->Passes[0], scene::ESNRP_TRANSPARENT);
    EXPECT_EQ(manager->Materials[0], m.get());
    // A minute's step removes every particle that lives less than a minute (the emitter is full,
    // so none is born in that step).
    node->onAnimate(60000.0f);
    EXPECT_EQ(node->getParticleCount(), 0);
    node->onRegisterSceneNode(nullptr);
    // Still the one entry from before: a registration of the empty node would have made it two.
    EXPECT_EQ(manager->Passes.size(), 1u);
}

TEST_F(SceneNode, WithoutAMaterialItAnimatesButIsNeitherRegisteredNorDrawn)
{
    ASSERT_TRUE(node->init());
    node->onAnimate(500.0f);
    EXPECT_EQ(node->getParticleCount(), 5);
    node->onRegisterSceneNode(nullptr);
    EXPECT_TRUE(manager->Passes.empty());
    // Has no expectation of its own; the call just has to return when there is no material to draw
    // with.
    node->render(nullptr);
}

TEST_F(SceneNode, RenderBakesIntoAProcessBufferWithTheIdentityViewWithoutACamera)
{
    node->addMaterial(material());
    ASSERT_TRUE(node->init());
    node->setPosition(core::vector3df(0, 0, 5));
    // A step of 0 takes the box to the node; births of later steps start there.
    node->onAnimate(0.0f);
    node->onAnimate(500.0f);
    auto& view = *static_cast<core::matrix4*>(node->getParticleSystemParameter("ViewMatrix"));
    // A deliberately wrong value, so finding the identity afterwards proves that render() wrote
    // the matrix.
    view[12] = 99.0f;
    const std::size_t pooled = driver->getProcessBufferPoolSize();
    node->render(nullptr);
    EXPECT_TRUE(view.isIdentity());
    // The buffer went back to the driver's pool.
    EXPECT_EQ(driver->getProcessBufferPoolSize(), std::max<std::size_t>(pooled, 1u));
    // The system's box is in world space; the node's box takes the node's translation off.
    const core::aabbox3df& world = node->getTransformedBoundingBox();
    // Born in the box of side 2 around the node, half a particle more each way.
    EXPECT_GE(world.MinEdge.Z, 3.5f);
    // The node is at Z = 5: 5 + 1 + 0.5 = 6.5 at the far end and 5 - 1 - 0.5 = 3.5 at the near
    // one.
    EXPECT_LE(world.MaxEdge.Z, 6.5f);
    // Rules out an empty box, whose minimum lies above its maximum.
    EXPECT_LT(world.MinEdge.Z, world.MaxEdge.Z);
    const core::aabbox3df& local = node->getBoundingBox();
    EXPECT_FLOAT_EQ(local.MinEdge.Z, world.MinEdge.Z - 5.0f);
}

TEST_F(SceneNode, StepZeroReBakesWithoutAgeing)
{
    node->addMaterial(material());
    ASSERT_TRUE(node->init());
    node->onAnimate(500.0f);
    const float age = node->getParticleSystem()->getDrawnParticle(0).Age;
    node->onAnimate(0.0f);
    // Compared exactly, since adding a step of 0 must leave the age bit for bit the same.
    EXPECT_EQ(node->getParticleSystem()->getDrawnParticle(0).Age, age);
    EXPECT_EQ(node->getParticleCount(), 5);
}

} // namespace


namespace {

// The base fixture's node stays in the scene, without a material. Registrations in these tests
// come from the Nimbus node, on which the calls are made.
class NimbusNode : public SceneNode {
protected:
    void SetUp() override
    {
        SceneNode::SetUp();
        SNimbusEmitterDesc e;
        e.Id = "mist";
        // Half a second at 8 a second gives 4 births, again exactly the limit.
        e.MaxParticles = 4;
        e.BirthRate = 8.0f;
        e.Life = 30.0f;
        nimbus = new CLumoraNewParticleSystemSceneNode(e, {}, &systems);
        manager->getRootSceneNode()->addChild(nimbus);
        nimbus->initParticleSystem(driver.get(), true, IParticleSystemSceneNode::BillboardParticleFlags, nullptr);
        nimbus->addMaterial(material());
        ASSERT_TRUE(nimbus->init());
    }
    void TearDown() override
    {
        // This reference has to go before the base fixture clears the scene and shuts the library
        // down.
        nimbus.reset();
        SceneNode::TearDown();
    }
    boost::intrusive_ptr<CLumoraNewParticleSystemSceneNode> nimbus;
};

TEST_F(NimbusNode, AnInvisibleNodeUpdatesButIsNotRegistered)
{
    nimbus->setVisible(false);
    nimbus->onAnimate(500.0f);
    EXPECT_EQ(nimbus->getParticleCount(), 4);
    nimbus->onRegisterSceneNode(nullptr);
    EXPECT_TRUE(manager->Passes.empty());
    nimbus->setVisible(true);
    // Registers without another onAnimate(): the particles born while hidden are enough.
    nimbus->onRegisterSceneNode(nullptr);
    ASSERT_EQ(manager->Passes.size(), 1u);
    EXPECT_EQ(manager->Passes[0], scene::ESNRP_TRANSPARENT);
}

TEST_F(NimbusNode, WithoutACameraBothViewsAreTheIdentityAndBoxesShareOneStorage)
{
    auto& rotation = *static_cast<core::matrix4*>(nimbus->getParticleSystemParameter("ViewRotMatrix"));
    // Spoiled on purpose, as the rotation must be rewritten by onAnimate(). The full view matrix
    // is looked at after render().
    rotation[12] = 7.0f;
    nimbus->onAnimate(500.0f);
    EXPECT_TRUE(rotation.isIdentity());
    nimbus->render(nullptr);
    EXPECT_TRUE(static_cast<core::matrix4*>(nimbus->getParticleSystemParameter("ViewMatrix"))->isIdentity());

    SNimbusEmitterDesc e;
    e.Id = "other";
    // Not added to the scene and not animated, so it has no particles and its box is empty.
    boost::intrusive_ptr<CLumoraNewParticleSystemSceneNode> other(new CLumoraNewParticleSystemSceneNode(e, {}, &systems));
    other->initParticleSystem(driver.get(), true, IParticleSystemSceneNode::BillboardParticleFlags, nullptr);
    const core::aabbox3df& first = nimbus->getBoundingBox();
    // This call refills the storage that the first reference also points to, so both now show the
    // second node's box. Copy a box before asking another node for its own.
    const core::aabbox3df& second = other->getBoundingBox();
    EXPECT_EQ(&first, &second);
    EXPECT_GT(second.MinEdge.X, second.MaxEdge.X) << "the second node's box: empty";
}

} // namespace
