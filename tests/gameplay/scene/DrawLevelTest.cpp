// The level's draw on the null driver: detail levels of models and of batch segment groups,
// the normalisation cube map's texels, and where registration files special-layer nodes.
#include "lumora/scene/camera/ICameraSceneNode.h"

#include "gameplay/scene/NullScene.h"
#include "FakeParticles.h"

#include "Scene/Manager/BatchSegmentGroup.h"
#include "Scene/Engine/CustomLumoraFactory.h"
#include "Scene/Objects/LODSelector.h"
#include "Scene/Objects/SceneNodeChildren.h"
#include "Scene/Objects/SceneObject.h"
#include "Scene/Manager/SceneSettings.h"

#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/scene/animator/ISceneNodeAnimator.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/culling/ICullingDataConsumer.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/particles/node/IParticleSystemSceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/video/mesh/GeometryCreator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using lumora::core::vector3df;
using lumora::scene::ISceneNode;

namespace {

// A node that files one entry in a pass and, when drawn, notes its name and whether the
// driver's batching option was on.
class ProbeNode : public lumora::scene::CEmptySceneNode {
public:
    // The log is held by reference, so the vector has to outlive each draw of the probe; DrawLevel
    // passes its own drawn member.
    ProbeNode(std::vector<std::string>& log, lumora::scene::E_SCENE_NODE_RENDER_PASS pass, int layer)
        : m_log(log), m_pass(pass), m_layer(layer)
    {
        // With automatic culling off, whether a probe is drawn is left to its pass, layer,
        // visibility and game-data bits, which are what the tests vary.
        setAutomaticCulling(nullptr, lumora::scene::EAC_OFF);
    }
    bool onRegisterSceneNode(void const* context) override
    {
        // The pass and layer given at construction are handed on unchanged, so a test steers the
        // manager's sorting by these two values alone.
        SceneManager->registerNode(this, context, nullptr, nullptr, m_pass, nullptr, m_layer);
        return true;
    }
    void getCullingData(lumora::scene::ICullingDataConsumer& consumer) override
    {
        consumer.consume(this, nullptr);
    }
    void render(void*) override
    {
        // The option is read while drawing, not at registration, so the log catches a state the
        // manager sets around a run of nodes and takes back later. A node named "a" is noted as
        // "a+" with batching on and as "a" with it off.
        bool const batching = SceneManager->getVideoDriver()->getOption(lumora::video::EVDO_BATCHING);
        m_log.push_back(std::string(getName()) + (batching ? "+" : ""));
    }

private:
    std::vector<std::string>& m_log;
    lumora::scene::E_SCENE_NODE_RENDER_PASS m_pass;
    int m_layer;
};

// Fixture for the draw tests: helpers build small node trees, Probe adds nodes that report their
// own drawing, and Frame runs one complete draw whose result is then read from drawn.
class DrawLevel : public roomlevel::NullScene {
protected:
    boost::intrusive_ptr<ISceneNode> Empty(ISceneNode* parent, std::string const& name)
    {
        auto node = manager->addSceneNode("empty", parent);
        node->setName(name.c_str());
        return node;
    }
    // A scene database's mesh node: the kind detail levels look for.
    boost::intrusive_ptr<ISceneNode> DatabaseMesh(ISceneNode* parent, std::string const& name)
    {
        // The node is built without a mesh, because the tests look at its type and its place in
        // the tree and never at geometry.
        boost::intrusive_ptr<ISceneNode> node(new lumora::collada::CMeshSceneNode(nullptr));
        node->setName(name.c_str());
        parent->addChild(node);
        return node;
    }
    // The engine's own mesh node around a unit cube. It is a different class from the node of
    // DatabaseMesh, and the detail-level test relies on LODSelector telling the two apart.
    boost::intrusive_ptr<ISceneNode> Mesh(ISceneNode* parent, std::string const& name)
    {
        auto mesh = lumora::scene::createCubeMesh(1u, driver.get(), 1.0f, lumora::video::EBU_NONE);
        boost::intrusive_ptr<ISceneNode> node(new lumora::scene::CMeshSceneNode(mesh, -1, vector3df(0, 0, 0)));
        node->setName(name.c_str());
        parent->addChild(node);
        return node;
    }

    // A probe under the root (drawn while no room holds the camera and no world is loaded).
    boost::intrusive_ptr<ProbeNode> Probe(std::string const& name, lumora::scene::E_SCENE_NODE_RENDER_PASS pass,
                                          int layer = 0, std::uint32_t gameData = 0)
    {
        boost::intrusive_ptr<ProbeNode> node(new ProbeNode(drawn, pass, layer));
        node->setName(name.c_str());
        manager->getRootSceneNode()->addChild(node);
        // SetupSceneNode puts a fresh record with all bits zero on the node, so it has to come
        // before EnableGameData; the other way round the bits would be lost. A probe with gameData
        // 0 skips both calls.
        if (gameData) {
            SetupSceneNode(node.get());
            SceneObject::EnableGameData(node.get(), gameData, true);
        }
        return node;
    }
    // Draws one frame. The first call also creates the camera and makes it active, and later calls
    // reuse it, so a test that needs a camera outside of drawing calls this first.
    void Frame()
    {
        if (!camera) {
            // The camera stands at z -100 and looks at the origin, so a node with a larger z is
            // farther away: z 50 is at distance 150, z 30 at 130.
            camera = new lumora::scene::CCameraSceneNode(-1, vector3df(0, 0, -100), vector3df(0, 0, 0), false);
            manager->getRootSceneNode()->addChild(camera);
            manager->setActiveCamera(camera);
        }
        // Clearing before the draw makes drawn hold the entries of this one frame, in draw order.
        drawn.clear();
        manager->drawAll();
    }
    void TearDown() override
    {
        // The fixture lets go of its camera before the base class takes the scene down.
        camera.reset();
        // The mask is static and outlives the fixture, so a test that changed it would otherwise
        // affect the ones that run after it.
        CustomSceneManager::s_drawMask = 0x37;
        roomlevel::NullScene::TearDown();
    }

    // Names of the probes in the order they were drawn in the last Frame, with a "+" after those
    // drawn while batching was on.
    std::vector<std::string> drawn;
    // Null until the first Frame.
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera;
};

TEST_F(DrawLevel, ParticleRunsDrawWithTheDriversBatchingOn)
{
    // Used as the layer of four probes, while the glass has layer 0. The expected order shows this
    // layer drawing ahead of layer 0 within the transparent pass.
    constexpr int particles = 1111;
    auto a = Probe("a", lumora::scene::ESNRP_TRANSPARENT, particles);
    auto b = Probe("b", lumora::scene::ESNRP_TRANSPARENT, particles);
    auto c = Probe("c", lumora::scene::ESNRP_TRANSPARENT, particles);
    auto lone = Probe("lone", lumora::scene::ESNRP_TRANSPARENT, particles);
    Probe("glass", lumora::scene::ESNRP_TRANSPARENT, 0);
    a->setPosition(vector3df(0, 0, 50));
    b->setPosition(vector3df(0, 0, 40));
    c->setPosition(vector3df(0, 0, 30));
    // setPosition changes the relative position; the absolute one has to be brought up to date
    // before the nodes can be sorted by their distance from the camera.
    for (auto& node : ChildrenOf(manager->getRootSceneNode()))
        node->updateAbsolutePosition(false);
    // Hiding this node leaves a run of three particle nodes for the first frame. The second frame
    // turns that round and leaves a run of one, which is drawn with batching off.
    lone->setVisible(false);
    Frame();
    // Far to near within the particles' layer, then the glass.
    EXPECT_EQ(drawn, (std::vector<std::string>{"a+", "b+", "c+", "glass"}));
    for (auto* node : {a.get(), b.get(), c.get()})
        node->setVisible(false);
    lone->setVisible(true);
    Frame();
    EXPECT_EQ(drawn, (std::vector<std::string>{"lone", "glass"}));
    EXPECT_FALSE(driver->getOption(lumora::video::EVDO_BATCHING)) << "the option is back as it was";
}

// The probes are added in a different order from the one expected, solid before light for
// instance, so the result comes from the passes and bits and not from the order of creation.
TEST_F(DrawLevel, TheDrawPassDrawsEachListInItsPlace)
{
    Probe("solid", lumora::scene::ESNRP_SOLID);
    Probe("sky", lumora::scene::ESNRP_SKY_BOX);
    // Filed under the solid pass like "solid", but the sky bit moves it behind the sky box entry.
    // The overlay bit likewise takes "arms" to the end.
    Probe("skyflagged", lumora::scene::ESNRP_SOLID, 0, SceneObject::k_gameDataSky);
    Probe("light", lumora::scene::ESNRP_LIGHTS);
    Probe("distortion", lumora::scene::ESNRP_SOLID, 0, SceneObject::k_gameDataDistortion);
    Probe("arms", lumora::scene::ESNRP_SOLID, 0, SceneObject::k_gameDataOverlay);
    Probe("effect", lumora::scene::ESNRP_SOLID, 0, SceneObject::k_gameDataEffectOnly);
    Frame();
    // Lights, solid, sky, then the overlay; distortion-only and effect-only nodes never draw.
    EXPECT_EQ(drawn, (std::vector<std::string>{"light", "solid", "sky", "skyflagged", "arms"}));

    // Just the absence of the light is checked here; what else thermal vision draws is left open.
    manager->EnableThermalVision(true);
    Frame();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "light"), 0) << "no light pass in thermal vision";
    manager->EnableThermalVision(false);

    // With no bit set in the mask the solid, sky and overlay lists are not drawn, although all
    // seven probes are still in the scene.
    CustomSceneManager::s_drawMask = 0;
    Frame();
    EXPECT_EQ(drawn, std::vector<std::string>{"light"}) << "only lights and the bookkeeping";
    CustomSceneManager::s_drawMask = 0x37;
    Frame();
    // Five are light, solid, sky, skyflagged and arms. The frame before skipped four of them, so
    // entries left in the lists would be drawn now as well and push the count above five.
    EXPECT_EQ(drawn.size(), 5u) << "lists do not carry entries over from frame to frame";
}

TEST_F(DrawLevel, OrphanParticlesShowTheirLastParticlesWithoutEmittingAndThenLeave)
{
    // Creates the active camera, whose frustum is passed to the registration calls below.
    Frame();
    auto model = Empty(manager->getRootSceneNode(), "model");
    boost::intrusive_ptr<FakeParticles> dead(new FakeParticles);
    manager->AddOrphanParticleSystemSceneNode(dead.get());
    EXPECT_EQ(manager->GetOrphanParticleSystemCount(), 0u) << "a system without live particles is not kept";

    boost::intrusive_ptr<FakeParticles> smoke(new FakeParticles);
    smoke->live = 3;
    model->addChild(smoke);
    // Hidden on purpose, to show that being taken in as an orphan makes the system visible again
    // by the time it is registered.
    smoke->setVisible(false);
    manager->AddOrphanParticleSystemSceneNode(smoke.get());
    ASSERT_EQ(manager->GetOrphanParticleSystemCount(), 1u);

    // The birth rate is zero just while the system registers: the fake records the rate it sees
    // then, 0, and afterwards has its 5 back. Three particles are still alive, so the system stays
    // in the list.
    manager->ManuallyRegisterOrphanParticleSystemSceneNode(manager->GetCameraFrustum());
    EXPECT_EQ(smoke->seenBirthRates, std::vector<float>{0.0f}) << "registered emitting nothing";
    EXPECT_FLOAT_EQ(smoke->birthRate, 5.0f) << "the game sees its own birth rate again";
    EXPECT_TRUE(smoke->isVisible()) << "a hidden system is shown";
    EXPECT_EQ(manager->GetOrphanParticleSystemCount(), 1u);

    // With no live particles left, the next call still registers the system, which makes the
    // second recorded rate, and then drops it from the list.
    smoke->live = 0;
    manager->ManuallyRegisterOrphanParticleSystemSceneNode(manager->GetCameraFrustum());
    EXPECT_EQ(smoke->seenBirthRates.size(), 2u) << "drawn once more as its last particles die";
    EXPECT_EQ(manager->GetOrphanParticleSystemCount(), 0u);

    // A live system can also be taken out by hand, before its particles have died.
    smoke->live = 1;
    manager->AddOrphanParticleSystemSceneNode(smoke.get());
    manager->RemoveOrphanParticleSystemSceneNode(smoke.get());
    EXPECT_EQ(manager->GetOrphanParticleSystemCount(), 0u);
}

TEST_F(DrawLevel, TheCameraSitsOnTheSightWhileAttachedForTheFrameOnly)
{
    Frame();
    auto sight = Empty(manager->getRootSceneNode(), "sight");
    sight->setPosition(vector3df(10, 5, 20));
    // Brings the sight's absolute position to (10, 5, 20), the place where the attached camera is
    // expected.
    sight->updateAbsolutePosition(false);
    manager->SetCameraAttachNode(sight.get());

    // Pre and Post form a pair: Pre returns the matrix to keep, and Post needs that same matrix to
    // put the camera back. Having an attach node does not move the camera until
    // SetCameraAttached(true).
    lumora::core::matrix4 kept = manager->ManuallyRegisterCameraPre();
    EXPECT_EQ(camera->getAbsolutePosition(), vector3df(0, 0, -100)) << "neither attached nor blending: untouched";
    manager->ManuallyRegisterCameraPost(kept);

    manager->SetCameraAttached(true);
    kept = manager->ManuallyRegisterCameraPre();
    vector3df const during = camera->getAbsolutePosition();
    EXPECT_NEAR(during.X, 10.0f, 1e-3f);
    EXPECT_NEAR(during.Y, 5.0f, 1e-3f);
    EXPECT_NEAR(during.Z, 20.0f, 1e-3f);
    manager->ManuallyRegisterCameraPost(kept);
    EXPECT_EQ(camera->getAbsolutePosition(), vector3df(0, 0, -100)) << "back after the frame";
    // Cleared so that the manager does not go on referring to a node that belongs to this test.
    manager->SetCameraAttachNode(nullptr);
}

TEST_F(DrawLevel, LevelDiscoveryStopsAtTheFirstMissingNumber)
{
    auto root = Empty(nullptr, "model");
    auto l0 = Empty(root.get(), "l0_body");
    Empty(root.get(), "l2_body");
    // Levels are looked up by number from 0 on. "l0_body" is found and "l1_" is not, so the count
    // ends at 1 and "l2_body" is never reached. The current level -1 means that none is shown.
    LODSelector lod(root.get(), nullptr, 0);
    EXPECT_EQ(lod.GetNumLevels(), 1);
    EXPECT_EQ(lod.GetCurrentLevel(), -1);
    EXPECT_FALSE(l0->isVisible()) << "levels start hidden";
}

TEST_F(DrawLevel, TheCoarsestLevelTheDistanceReachesIsShown)
{
    auto root = Empty(nullptr, "model");
    boost::intrusive_ptr<ISceneNode> levels[3];
    for (int k = 0; k < 3; ++k)
        levels[k] = Empty(root.get(), "l" + std::to_string(k) + "_part");
    // Thresholds are plain distances while the selector is asked with squared ones: 150 is about
    // 12.2 squared, past 10 but short of 20, so level 1 shows. 160 gives the same level and
    // returns false. 400 is exactly 20 squared, and reaching a threshold is enough for level 2.
    float const distances[] = {0.0f, 10.0f, 20.0f};
    LODSelector lod(root.get(), distances, 3);
    ASSERT_EQ(lod.GetNumLevels(), 3);
    EXPECT_TRUE(lod.SelectLevelByDistanceSQ(150.0f));
    EXPECT_EQ(lod.GetCurrentLevel(), 1);
    EXPECT_TRUE(levels[1]->isVisible());
    EXPECT_FALSE(levels[0]->isVisible());
    EXPECT_FALSE(lod.SelectLevelByDistanceSQ(160.0f)) << "nothing changed";
    EXPECT_FALSE(lod.SelectLevel(1));
    EXPECT_TRUE(lod.SelectLevelByDistanceSQ(400.0f));
    EXPECT_EQ(lod.GetCurrentLevel(), 2);
    // Level -1 hides the level shown so far and counts as a change, hence true.
    EXPECT_TRUE(lod.SelectLevel(-1));
    EXPECT_FALSE(levels[2]->isVisible());
    // A value below the first threshold, 0, selects no level. None was shown already, so nothing
    // changes and the result is false.
    EXPECT_FALSE(lod.SelectLevelByDistanceSQ(-5.0f)) << "below every threshold";
    EXPECT_EQ(lod.GetCurrentLevel(), -1);
}

TEST_F(DrawLevel, LevelPrefixesMatchWholeNumbersAndMeshesComeFromTheNextNode)
{
    auto root = Empty(nullptr, "model");
    Empty(root.get(), "l0_a");
    // Begins with "l1" as well, but must count for level 10 and not for level 1.
    Empty(root.get(), "l10_x");
    auto first = Empty(root.get(), "l1_empty");
    auto second = Empty(root.get(), "l1_with_mesh");
    // This mesh is of the engine's own class, so the first level 1 node yields nothing and the
    // search goes on to the second, which holds a database mesh.
    Mesh(first.get(), "engine_mesh");
    auto mesh = DatabaseMesh(second.get(), "mesh");
    EXPECT_EQ(LODSelector::CountNodesForLevel(root.get(), 1), 2);
    EXPECT_EQ(LODSelector::CountNodesForLevel(root.get(), 10), 1);
    LODSelector lod(root.get(), nullptr, 0);
    EXPECT_EQ(lod.GetMeshForLevel(1), mesh.get());
    // Level 0 exists but has no mesh node below it, and the answer is null.
    EXPECT_EQ(lod.GetMeshForLevel(0), nullptr);
}

TEST_F(DrawLevel, AddingAChildTakesItsSegmentsFromEveryAncestor)
{
    BatchSegmentGroup top;
    BatchSegmentGroup middle;
    BatchSegmentGroup leaf;
    for (std::uint32_t s : {1u, 2u, 3u, 4u})
        top.AddSegment(s);
    for (std::uint32_t s : {2u, 3u})
        middle.AddSegment(s);
    leaf.AddSegment(3);
    // Middle holds 2 and 3, so top goes from {1, 2, 3, 4} to {1, 4}. Adding the leaf then takes 3
    // from middle and leaves {2}, so a segment ends up in its deepest group.
    top.AddChild(&middle);
    middle.AddChild(&leaf);
    EXPECT_EQ(top.GetSegments(), (std::vector<std::uint32_t>{1, 4}));
    EXPECT_EQ(middle.GetSegments(), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(leaf.GetParent(), &middle);
    // The second argument is the child's index. Middle sits at 0, so placing a null at 3 stretches
    // the list to four entries.
    top.AddChild(nullptr, 3);
    EXPECT_EQ(top.GetChildren().size(), 4u) << "a missing group keeps its index";
}

TEST_F(DrawLevel, ALevelGroupShowsTheLevelOfTheDistance)
{
    BatchSegmentGroupLOD lod(nullptr);
    BatchSegmentGroup level0;
    BatchSegmentGroup level2;
    level0.AddSegment(10);
    level2.AddSegment(12);
    lod.AddChild(&level0, 0);
    // Level 1 is left out, and its place in the list stays as a null so that an index still equals
    // its level.
    lod.AddChild(&level2, 2);
    ASSERT_EQ(lod.GetChildren().size(), 3u);
    EXPECT_EQ(lod.GetChildren()[1], nullptr);
    struct Case {
        float distanceSQ;
        int level;
    };
    // The cases run on one group in sequence, so the third also shows the way back from level 2 to
    // level 0. Level 1 has no group and is not the result at any of the three distances.
    for (Case c : {Case{500.0f * 500.0f, 0}, Case{700.0f * 700.0f, 2}, Case{600.0f * 600.0f, 0}}) {
        lod.SelectLevelByDistanceSQ(c.distanceSQ);
        EXPECT_EQ(lod.GetCurrentLevel(), c.level) << c.distanceSQ;
    }
    // Without a camera distance the most detailed level shows.
    auto begin = lod.SegmentsBegin();
    EXPECT_EQ(lod.GetCurrentLevel(), 0);
    EXPECT_EQ(std::vector<std::uint32_t>(begin, lod.SegmentsEnd()), std::vector<std::uint32_t>{10});
    EXPECT_EQ(lod.ChildrenBegin(), lod.ChildrenEnd()) << "a level group shows no children";
}

TEST_F(DrawLevel, TheFirstTexelOfThePlusZFacePointsUpLeftAndOut)
{
    std::vector<std::uint32_t> pixels(64 * 64);
    // The three vectors are the directions of rising columns, of rising rows and out of the face.
    // The first texel therefore points to (-1, 1, 1), about (-0.577, 0.577, 0.577) at unit length.
    // Mapped from -1..1 to 0..255 this gives 53.9 and 201.1, cut to 53 and 201. X lies in the
    // lowest byte, then Y, then Z, with 255 on top.
    CustomSceneManager::GenerateNormalCubeTextureFace(pixels.data(), 64, {1, 0, 0}, {0, -1, 0}, {0, 0, 1});
    std::uint32_t const texel = pixels[0];
    EXPECT_EQ(texel >> 24, 255u);
    EXPECT_EQ((texel >> 16) & 0xFF, 201u);
    EXPECT_EQ((texel >> 8) & 0xFF, 201u);
    EXPECT_EQ(texel & 0xFF, 53u);
    // The centre of the face is the face's own direction.
    std::uint32_t const middle = pixels[32 * 64 + 32];
    EXPECT_GE((middle >> 16) & 0xFF, 250u);
}

TEST_F(DrawLevel, SpecialLayerNodesStayOutOfThePassLists)
{
    struct Case {
        std::uint32_t bits;
        int layer;
    };
    // The second case sets two bits at once and must land in the combined layer, not in the layer
    // of either bit.
    for (Case c : {Case{SceneObject::k_gameDataOverlay, CustomSceneManager::ESL_OVERLAY},
                   Case{SceneObject::k_gameDataOverlay | SceneObject::k_gameDataDistortion,
                        CustomSceneManager::ESL_OVERLAY_DISTORTION},
                   Case{SceneObject::k_gameDataDistortion, CustomSceneManager::ESL_DISTORTION},
                   Case{SceneObject::k_gameDataPostDistortion, CustomSceneManager::ESL_POST_DISTORTION}}) {
        auto node = Mesh(manager->getRootSceneNode(), "n");
        SetupSceneNode(node.get());
        SceneObject::EnableGameData(node.get(), c.bits, true);
        // The node is registered for the solid pass and the call reports success, yet the entry
        // goes to the special layer named by its bits.
        EXPECT_TRUE(manager->registerNode(node.get(), nullptr, nullptr, nullptr, lumora::scene::ESNRP_SOLID, nullptr, 0));
        // Going through all layers shows that the entry is in the expected one and in no other.
        for (int l = 0; l < CustomSceneManager::ESL_COUNT; ++l)
            EXPECT_EQ(manager->hasSpecialLayerSolid(l), l == c.layer) << c.bits << " layer " << l;
        // The manager is shared by the four cases, so an entry left here would make the next case
        // find two filled layers.
        manager->clearSpecialLayerSolid(c.layer);
        node->remove();
    }
}

TEST_F(DrawLevel, OverlayDepthOfFieldNeedsTheDeviceSwitch)
{
    DeviceProfile profile;
    profile.overlayDepthOfField = false;
    // The settings keep the pointer and not a copy: the switch flipped below takes effect without
    // a second Install. The profile is local, so it has to be uninstalled before the test ends.
    SceneSettings::Install(&profile);
    manager->EnableOverlayDOF(true);
    EXPECT_FALSE(manager->IsOverlayDOF());
    profile.overlayDepthOfField = true;
    manager->EnableOverlayDOF(true);
    EXPECT_TRUE(manager->IsOverlayDOF());
    SceneSettings::Install(nullptr);
}

TEST_F(DrawLevel, UpdateWithTheTimerSentinelTakesTheTimersTime)
{
    manager->update(250.0f, false);
    EXPECT_FLOAT_EQ(manager->getTotalTime(), 250.0f);
    manager->update(-123456.0f, false);
    // Taken as an ordinary time step, the value would bring the total to 250 - 123456 = -123206.
    // The test rules that out and leaves the timer's real reading open, since it differs from run
    // to run.
    EXPECT_NE(manager->getTotalTime(), 250.0f - 123456.0f);
}

TEST_F(DrawLevel, IKAnimatorsRunOnceAtTheNextUpdate)
{
    struct Counting : lumora::scene::ISceneNodeAnimator {
        int runs = 0;
        void animateNode(ISceneNode*, float) override { ++runs; }
        boost::intrusive_ptr<lumora::scene::ISceneNodeAnimator> clone() const override { return nullptr; }
    };
    boost::intrusive_ptr<Counting> ik(new Counting);
    // Registration holds for a single update. The second update below finds the animator gone from
    // the list, so a caller has to register it again for each run.
    manager->registerCCDIKAnimator(ik);
    manager->update(16.0f, false);
    manager->update(16.0f, false);
    EXPECT_EQ(ik->runs, 1);
}

TEST_F(DrawLevel, VBOSizeIsZeroWithoutABatch)
{
    EXPECT_EQ(manager->GetVBOSize(), 0);
    // Compiling a null batch and clearing without one must both be harmless and leave the size at
    // zero.
    manager->CompileBatch(nullptr);
    manager->clear();
    EXPECT_EQ(manager->GetVBOSize(), 0);
}

TEST_F(DrawLevel, ExtraRoomNodesWithoutSkinnedMeshesStayOutOfTheBatch)
{
    auto plain = Empty(nullptr, "plain");
    Mesh(plain.get(), "engine mesh");
    EXPECT_FALSE(CustomSceneManager::QualifiesNodeForRoomBatching(plain.get()));
    auto mixed = Empty(nullptr, "mixed");
    // A database mesh node is not enough by itself: this one has no skinned mesh, so its root is
    // turned down just like the one with the engine's mesh.
    DatabaseMesh(mixed.get(), "mesh");
    EXPECT_FALSE(CustomSceneManager::QualifiesNodeForRoomBatching(mixed.get()));
}

TEST_F(DrawLevel, MuzzleFlashesAreHiddenBeforeBatching)
{
    auto root = Empty(nullptr, "gun");
    auto flash = Empty(root.get(), "muzzle_flash");
    auto body = Empty(root.get(), "body");
    // Nodes are picked by name below the given root; the sibling "body" has to stay visible.
    CustomSceneManager::HideAnnoyingNodesBeforeBatching(root.get());
    EXPECT_FALSE(flash->isVisible());
    EXPECT_TRUE(body->isVisible());
}

} // namespace
