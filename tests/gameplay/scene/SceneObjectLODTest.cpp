// Detail levels of scene objects: the level chosen by the camera distance against the squared
// thresholds (a table the test computes), level 0 without a camera or in a cutscene, boxes of
// the level shown and the biggest level for batching.
#include "SceneTestWorld.h"

#include "Scene/Manager/ManualBatchSceneNode.h"
#include "Scene/Objects/LODSelector.h"

#include "lumora/collada/mesh/CModularSkinnedMesh.h"
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/scene/batch/CBatchMesh.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/scene/camera/CCameraSceneNode.h"

using namespace lumora;
using namespace scenetest;

namespace {

lsdb::Node GeometryNode(std::string const& id, std::string const& geometry, float x)
{
    lsdb::Node n = MeshNode(id, x);
    n.Instances = {lsdb::GeometryInstance("#" + geometry, {0})};
    return n;
}

// Level 0: three quads; level 1: one quad at x = 10; level 2: one quad at x = 20.
lsdb::Database Levels()
{
    lsdb::Database d = Model({Node("l0_high", {GeometryNode("high", "quads3", 0)}),
                              Node("l1_low", {MeshNode("low", 10)}), Node("l2_lowest", {MeshNode("lowest", 20)})});
    d.Geometries.push_back(lsdb::Geometry{"quads3", 0, lsdb::QuadsMesh(3)});
    return d;
}

// The modular character twice, as levels 0 and 1.
lsdb::Database TwoLevelTrooper()
{
    lsdb::Database d = lsdb::ModularCharacterDatabase(2, 0);
    auto& nodes = d.VisualScenes.front().Nodes;
    lsdb::Node character = nodes.back();
    nodes.pop_back();
    lsdb::Node second = character;
    second.Id = "character1";
    nodes.push_back(Node("l0_a", {character}));
    nodes.push_back(Node("l1_b", {second}));
    return d;
}

collada::CModularSkinnedMesh* ModularMesh(scene::ISceneNode* node)
{
    auto* meshNode = dynamic_cast<collada::CMeshSceneNode*>(node);
    return meshNode ? dynamic_cast<collada::CModularSkinnedMesh*>(meshNode->getMesh().get()) : nullptr;
}

class SceneObjectLOD : public SceneWorld {
protected:
    void SetUp() override
    {
        lsdb::Database twins = Model({Node("l0_a", {MeshNode("a")}), Node("l1_b", {MeshNode("b", 5)})});
        WriteData({{"data/models/crate.lsdb", lsdb::WriteDatabase(Levels())},
                   {"data/models/twins.lsdb", lsdb::WriteDatabase(twins)},
                   {"data/models/trooper.lsdb", lsdb::WriteDatabase(TwoLevelTrooper())},
                   {"data/models/rock.lsdb", lsdb::WriteDatabase(Model({MeshNode("rock")}))}});
        StartEngine();
    }
    void TearDown() override
    {
        if (camera)
            camera->remove();
        camera.reset();
        SceneWorld::TearDown();
    }

    // A camera on the -z axis looking at the origin, at that distance.
    void CameraAt(float distance)
    {
        if (!camera) {
            camera = new scene::CCameraSceneNode(-1, core::vector3df(0, 0, -distance), core::vector3df(0, 0, 0), false);
            // Wide enough for the field-of-view factor to be 1.
            camera->setFOV(1.2f);
            manager->getRootSceneNode()->addChild(camera);
            manager->setActiveCamera(camera);
        }
        camera->setPosition(core::vector3df(0, 0, -distance));
        manager->getRootSceneNode()->updateAbsolutePosition(true);
    }

    boost::intrusive_ptr<scene::CCameraSceneNode> camera;
};

// The level the thresholds give: the highest whose squared threshold the squared distance reaches.
int ExpectedLevel(float distance, std::vector<float> const& thresholds)
{
    int level = -1;
    for (std::size_t k = 0; k < thresholds.size(); ++k)
        if (distance * distance >= thresholds[k] * thresholds[k])
            level = static_cast<int>(k);
    return level;
}

TEST_F(SceneObjectLOD, TheLevelFollowsTheCameraDistance)
{
    SceneObject crate(Id("crate_lsdb"), false);
    std::vector<float> thresholds = {0.0f, 100.0f, 300.0f};
    crate.InitLOD(true, thresholds.data(), 3);
    ASSERT_NE(crate.GetLODSelector(), nullptr);
    EXPECT_EQ(crate.GetLODSelector()->GetNumLevels(), 3);
    EXPECT_EQ(crate.GetCurrentLOD(), -1) << "nothing shown before the first update";
    scene::ISceneNode* nodes[] = {crate.FindNodeByNameInThisLSDBOnly("l0_high"),
                                  crate.FindNodeByNameInThisLSDBOnly("l1_low"),
                                  crate.FindNodeByNameInThisLSDBOnly("l2_lowest")};
    // Each level's mesh lies under its level node; there is none outside the levels.
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(crate.GetLODMesh(k), nullptr) << k;
        EXPECT_EQ(crate.GetLODMesh(k), crate.GetLODSelector()->GetMeshForLevel(k));
        bool under = false;
        for (scene::ISceneNode* n = crate.GetLODMesh(k); n && !under; n = n->getParent())
            under = n == nodes[k];
        EXPECT_TRUE(under) << k;
    }
    EXPECT_EQ(crate.GetLODMesh(-1), nullptr);
    EXPECT_EQ(crate.GetLODMesh(3), nullptr);
    for (float distance : {50.0f, 99.0f, 101.0f, 299.0f, 301.0f, 1000.0f, 150.0f, 20.0f, 400.0f}) {
        SCOPED_TRACE(distance);
        CameraAt(distance);
        EXPECT_FLOAT_EQ(crate.GetDistanceSQForLOD(), distance * distance);
        crate.UpdateLOD();
        const int expected = ExpectedLevel(distance, thresholds);
        EXPECT_EQ(crate.GetCurrentLOD(), expected);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(nodes[k]->isVisible(), k == expected) << "level " << k;
    }
    // The box is the shown level's: level 2's quad sits at x = 20.
    crate.GetRootNode()->updateAbsolutePosition(true);
    EXPECT_NEAR(crate.GetBoundingBox().getCenter().X, 20.0f, 1e-3f);
    crate.ResetLOD();
    EXPECT_EQ(crate.GetCurrentLOD(), -1);
    // Back to the state after load: no level shown until the next update.
    crate.UpdateLOD();
    crate.ResetToInitialState();
    EXPECT_EQ(crate.GetCurrentLOD(), -1);
    for (scene::ISceneNode* node : nodes)
        EXPECT_FALSE(node->isVisible());
}

TEST_F(SceneObjectLOD, WithoutACameraOrInACutsceneLevelZeroShows)
{
    SceneObject crate(Id("crate_lsdb"), false);
    std::vector<float> thresholds = {0.0f, 100.0f, 300.0f};
    crate.InitLOD(false, thresholds.data(), 3);
    CameraAt(500.0f);
    crate.UpdateLOD();
    EXPECT_EQ(crate.GetCurrentLOD(), 2);
    // Behind the camera the distance is -1: level 0.
    camera->setTarget(core::vector3df(0, 0, -1000));
    manager->getRootSceneNode()->updateAbsolutePosition(true);
    crate.UpdateLOD();
    EXPECT_EQ(crate.GetCurrentLOD(), 0);
    camera->setTarget(core::vector3df(0, 0, 0));
    crate.UpdateLOD();
    EXPECT_EQ(crate.GetCurrentLOD(), 2);
    manager->setActiveCamera(nullptr);
    crate.UpdateLOD();
    EXPECT_EQ(crate.GetCurrentLOD(), 0);
    // A hidden object keeps its level.
    manager->setActiveCamera(camera);
    crate.GetRootNode()->setVisible(false);
    crate.UpdateLOD();
    EXPECT_EQ(crate.GetCurrentLOD(), 0);
    crate.GetRootNode()->setVisible(true);
    crate.UpdateLOD();
    EXPECT_EQ(crate.GetCurrentLOD(), 2);
    // In a cutscene.
    SceneObject director(Id("rock_lsdb"), false);
    crate.SwitchAnim(director.GetRootNode());
    crate.UpdateLOD();
    EXPECT_EQ(crate.GetCurrentLOD(), 0);
}

TEST_F(SceneObjectLOD, ObjectsWithoutLevelsHaveNoSelector)
{
    SceneObject rock(Id("rock_lsdb"), false);
    rock.InitLOD(true, nullptr, 0);
    rock.InitLOD();
    EXPECT_EQ(rock.GetLODSelector(), nullptr);
    CameraAt(100.0f);
    rock.UpdateLOD();
    rock.SelectBiggestLOD();
    EXPECT_EQ(rock.GetCurrentLOD(), -1);
    EXPECT_EQ(rock.GetLODMesh(0), nullptr);
    EXPECT_EQ(rock.GetBoundingBox().getCenter(), rock.GetMeshNode()->getTransformedBoundingBox().getCenter());
}

TEST_F(SceneObjectLOD, TheBiggestLevelWinsAndEqualSumsKeepTheLowerLevel)
{
    SceneObject crate(Id("crate_lsdb"), false);
    crate.InitLOD();
    crate.GetLODSelector()->SelectLevel(2);
    crate.SelectBiggestLOD();
    EXPECT_EQ(crate.GetCurrentLOD(), 0) << "three quads";
    SceneObject twins(Id("twins_lsdb"), false);
    twins.InitLOD();
    twins.GetLODSelector()->SelectLevel(1);
    twins.SelectBiggestLOD();
    EXPECT_EQ(twins.GetCurrentLOD(), 0);
}

TEST_F(SceneObjectLOD, ModularLevelsAllTakeTheModules)
{
    SceneObject trooper(Id("trooper_lsdb"), false);
    ASSERT_EQ(trooper.GetMeshNode(), nullptr) << "two mesh nodes: no single one";
    EXPECT_EQ(trooper.ResolveModules(0), -1) << "no levels known yet";
    trooper.InitLOD();
    ASSERT_NE(trooper.GetLODSelector(), nullptr);
    collada::CModularSkinnedMesh* first = ModularMesh(trooper.GetLODSelector()->GetMeshForLevel(0));
    collada::CModularSkinnedMesh* second = ModularMesh(trooper.GetLODSelector()->GetMeshForLevel(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(trooper.ResolveModules(1 | (0 << 4)), 1) << "level 0's categories";
    // Every level takes the modules.
    trooper.UpdateModules(1 | (1 << 4));
    for (auto* mesh : {first, second}) {
        EXPECT_EQ(mesh->getCurrentModuleId(0), 1);
        EXPECT_EQ(mesh->getCurrentModuleId(1), 1);
    }

    // Batched, a modular level switches through its own buffers: no segment to re-point.
    boost::intrusive_ptr<scene::CBatchMesh> mesh(new scene::CBatchMesh);
    boost::intrusive_ptr<ManualBatchSceneNode> batch(new ManualBatchSceneNode(-1, manager->getVideoDriver(), mesh));
    trooper.InitBatch(batch.get(), manager.get());
    trooper.InitLOD(true, nullptr, 0);
    CameraAt(10.0f);
    trooper.UpdateLOD();
    EXPECT_EQ(trooper.GetCurrentLOD(), 1);
}

} // namespace
