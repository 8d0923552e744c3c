// A scene object compiled into a room batch on the OpenGL ES 2.0 driver: every level's buffer
// is bound to the object's batch segment, and when the camera distance switches the level the
// segment takes the new level's vertices and triangles (and back); glow and heat of the object
// are those of the batch drawing it.
#include "FlatModels.h"
#include "support/GLTestContext.h"

#include "Scene/Manager/BatchSegmentGroup.h"
#include "Scene/Manager/ManualBatchSceneNode.h"
#include "Level/GraphicalPool.h"
#include "Scene/Objects/LODSelector.h"
#include "InGame/GameWorldScene.h"
#include "World/World.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/scene/batch/CBatchMesh.h"
#include "lumora/scene/batch/SBatchMeshCompiler.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/IMeshSceneNode.h"
#include "lumora/video/mesh/CMeshBuffer.h"
#include "lumora/video/mesh/IMesh.h"

using namespace lumora;
using namespace scenetest;

namespace {

// Two quads in one buffer: 8 vertices, 4 triangles.
lsdb::Mesh Pair()
{
    lsdb::Mesh m = lsdb::QuadsMesh(2);
    lsdb::Group group = m.Groups.front();
    group.MinVertex = 0;
    group.MaxVertex = 7;
    group.Indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    m.Groups = {group};
    return m;
}

lsdb::Node Level(std::string const& id, std::string const& geometry)
{
    lsdb::Node mesh = MeshNode(id + "_mesh");
    mesh.Instances = {lsdb::GeometryInstance("#" + geometry, {0})};
    return Node(id, {mesh});
}

class SceneObjectLODMesa : public SceneWorld {
protected:
    void SetUp() override
    {
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        lsdb::Database crate = Model({Level("l0_pair", "pair"), Level("l1_one", "quad")}, {flatmodels::Green()});
        crate.Geometries.push_back(lsdb::Geometry{"pair", 0, Pair()});
        auto files = flatmodels::Shaders();
        files.push_back({"data/models/crate.lsdb", lsdb::WriteDatabase(crate)});
        files.push_back({"data/models/sign.lsdb", lsdb::WriteDatabase(Model({MeshNode("sign")}, {flatmodels::Green()}))});
        WriteData(WithDefaultEffects(files));
        StartEngine(&flatmodels::MakeGL);
        camera = new scene::CCameraSceneNode(0, core::vector3df(0, 0, -10), core::vector3df(0, 0, 0));
        camera->setFOV(1.2f);
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
    }

    void TearDown() override
    {
        if (batch)
            batch->remove();
        batch.reset();
        camera.reset();
        SceneWorld::TearDown();
    }

    void CameraAt(float distance)
    {
        camera->setPosition(core::vector3df(0, 0, -distance));
        manager->getRootSceneNode()->updateAbsolutePosition(true);
    }

    // Compiles the object's tree as it is shown into a batch node of the manager.
    void Compile(SceneObject& object)
    {
        boost::intrusive_ptr<scene::CBatchMesh> mesh(new scene::CBatchMesh);
        batch = new ManualBatchSceneNode(-1, manager->getVideoDriver(), mesh);
        {
            ManualBatchCompileCallback callback(manager.get(), batch.get());
            scene::SBatchMeshCompiler compiler(manager->getVideoDriver(), manager.get(), mesh.get(), 0x100000, 0x40000,
                                               &callback);
            scene::CSceneManager::NodeList nodes{object.GetRootNode()};
            manager->compile(nodes, &compiler);
        }
        batch->setup();
        manager->getRootSceneNode()->addChild(batch);
        object.InitBatch(batch.get(), manager.get());
        object.InitSegmentGroup();
        batch->EndCompilation();
    }

    static std::uint32_t VertexCount(scene::ISceneNode* node)
    {
        auto const* meshNode = dynamic_cast<scene::IMeshSceneNode*>(node);
        return meshNode->getMesh()->getMeshBuffer(0)->getVertexStreams()->getVertexCount();
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<scene::CCameraSceneNode> camera;
    boost::intrusive_ptr<ManualBatchSceneNode> batch;
};

TEST_F(SceneObjectLODMesa, TheSegmentTakesTheGeometryOfTheLevelShown)
{
    SceneObject crate(Id("crate_lsdb"), false);
    ASSERT_TRUE(crate.IsLoaded());
    crate.InitLOD();
    // Compiled at its biggest level: the segment's storage holds any level.
    crate.SelectBiggestLOD();
    ASSERT_EQ(crate.GetCurrentLOD(), 0);
    Compile(crate);
    ASSERT_NE(crate.GetSegmentGroup(), nullptr);
    ASSERT_FALSE(crate.GetSegmentGroup()->GetSegments().empty());
    const std::uint32_t segment = crate.GetSegmentGroup()->GetSegments().front();
    scene::CBatchMesh const& mesh = *batch->getBatchMesh();

    std::vector<float> thresholds = {0.0f, 20.0f};
    crate.InitLOD(true, thresholds.data(), 2);
    LODSelector const* lod = crate.GetLODSelector();
    ASSERT_NE(lod, nullptr);
    ASSERT_EQ(VertexCount(lod->GetMeshForLevel(0)), 8u);
    ASSERT_EQ(VertexCount(lod->GetMeshForLevel(1)), 4u);
    // Every level's first buffer draws into the object's segment.
    for (int level = 0; level < 2; ++level) {
        SCOPED_TRACE(level);
        auto* node = dynamic_cast<scene::IMeshSceneNode*>(lod->GetMeshForLevel(level));
        video::CDriverBinding const* binding = node->getMesh()->getMeshBuffer(0)->getDriverBinding();
        ASSERT_NE(binding, nullptr);
        EXPECT_EQ(binding->getSegmentedMesh(), batch->getBatchMesh().get());
        EXPECT_EQ(binding->getSegmentId(), segment);
    }

    // Distance -> level -> the segment's vertex and index counts.
    struct Case {
        float distance;
        int level;
        std::uint32_t vertices, indices;
    } const cases[] = {{10.0f, 0, 8, 12}, {30.0f, 1, 4, 6}, {25.0f, 1, 4, 6}, {15.0f, 0, 8, 12}, {40.0f, 1, 4, 6}};
    scene::SSegmentInfo info;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.distance);
        CameraAt(c.distance);
        crate.UpdateLOD();
        EXPECT_EQ(crate.GetCurrentLOD(), c.level);
        ASSERT_TRUE(mesh.getSegmentInfo(segment, info));
        EXPECT_EQ(info.VertexEnd - info.VertexStart, c.vertices);
        EXPECT_EQ(info.IndexEnd - info.IndexStart, c.indices);
        EXPECT_GE(info.VertexStorageEnd - info.VertexStart, 8) << "the storage stays the biggest level's";
    }

    // Glow and heat of a batched object are the bytes of the batch drawing its segment.
    const std::uint32_t index = mesh.getHandle(segment)->Batch;
    crate.EnableGlow(true, true);
    crate.EnableHeat(true);
    EXPECT_TRUE(batch->IsBatchGlow(index));
    EXPECT_TRUE(batch->IsBatchHeat(index));
    EXPECT_EQ(SceneObject::GetGameData(crate.GetRootNode()) & (SceneObject::k_gameDataGlow | SceneObject::k_gameDataHeat |
                                                               SceneObject::k_gameDataEffectOnly),
              0u)
        << "not the nodes' flags";
    crate.EnableGlow(false, false);
    crate.EnableHeat(false);
    EXPECT_FALSE(batch->IsBatchGlow(index));
    EXPECT_FALSE(batch->IsBatchHeat(index));
}

} // namespace

// The level batch keeps the detail distances an object's record gave it at load: near the
// camera the fine level fills the object's segment, far away the coarse one. Without distances
// of its own the object takes the selector's, which show the coarsest level at any distance.
TEST_F(SceneObjectLODMesa, ABatchedObjectKeepsItsRecordsDetailDistances)
{
    struct Case {
        std::vector<float> recordDistances;  // empty: none given
        float distance;
        int level;
        std::uint32_t vertices;
    } const cases[] = {
        {{0.0f, 20.0f}, 10.0f, 0, 8}, {{0.0f, 20.0f}, 30.0f, 1, 4}, {{0.0f, 20.0f}, 15.0f, 0, 8},
        {{}, 10.0f, 1, 4},            {{}, 30.0f, 1, 4},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recordDistances.size() << " distances, camera at " << c.distance);
        SceneObject crate(Id("crate_lsdb"), false);
        ASSERT_TRUE(crate.IsLoaded());
        manager->getRootSceneNode()->addChild(boost::intrusive_ptr<scene::ISceneNode>(crate.GetRootNode()));
        std::vector<float> distances = c.recordDistances;
        crate.InitLOD(true, distances.empty() ? nullptr : distances.data(), static_cast<int>(distances.size()));
        manager->CompileBatch(nullptr, {&crate});
        ASSERT_EQ(crate.GetBatchNode(), manager->GetBatchNode());
        ASSERT_NE(crate.GetSegmentGroup(), nullptr);
        ASSERT_FALSE(crate.GetSegmentGroup()->GetSegments().empty());
        CameraAt(c.distance);
        crate.UpdateLOD();
        EXPECT_EQ(crate.GetCurrentLOD(), c.level);
        scene::SSegmentInfo info;
        ASSERT_TRUE(manager->GetBatchNode()->getBatchMesh()->getSegmentInfo(crate.GetSegmentGroup()->GetSegments().front(), info));
        EXPECT_EQ(info.VertexEnd - info.VertexStart, c.vertices);
        crate.GetRootNode()->remove();
    }
}

// A shared model the level marks for batching: the world's pool holds it as a scene object, and
// the level's batch takes its geometry into a segment of its own.
TEST_F(SceneObjectLODMesa, APooledModelMarkedForBatchingJoinsTheLevelsBatch)
{
    GameWorldScene scene(*manager);
    World world(scene);
    std::string error;
    ASSERT_TRUE(scene.InitWorld(world, 1.0f, error)) << error;
    world.AddShared3DObject(Id("crate_lsdb"), 2, 0, true);
    world.AddShared3DObject(Id("crate_lsdb"), 2, 0, true);
    world.AddShared3DObject(Id("sign_lsdb"), 1, 0, false);
    scene.CompileBatch();
    std::vector<GraphicalPool::Instance> const* crates = world.GetGraphicalPool().Instances(Id("crate_lsdb"));
    ASSERT_TRUE(crates);
    ASSERT_EQ(crates->size(), 2u);
    std::vector<std::uint32_t> segments;
    for (GraphicalPool::Instance const& instance : *crates) {
        auto* model = dynamic_cast<SceneLevelObject*>(instance.object.get());
        ASSERT_TRUE(model);
        EXPECT_TRUE(model->m_batched);
        ASSERT_TRUE(model->HasSegmentGroup());
        SceneObject const& crate = model->Object();
        EXPECT_EQ(crate.GetBatchNode(), manager->GetBatchNode());
        ASSERT_FALSE(crate.GetSegmentGroup()->GetSegments().empty());
        segments.push_back(crate.GetSegmentGroup()->GetSegments().front());
        EXPECT_EQ(crate.GetCurrentLOD(), -1) << "compiled at its biggest level, then left to the distance";
        model->UpdateLOD();
        EXPECT_GE(crate.GetCurrentLOD(), 0);
    }
    EXPECT_NE(segments[0], segments[1]) << "each instance draws through its own segment";
    std::vector<GraphicalPool::Instance> const* signs = world.GetGraphicalPool().Instances(Id("sign_lsdb"));
    ASSERT_TRUE(signs && signs->size() == 1u);
    EXPECT_FALSE(signs->front().object->m_batched) << "not marked: drawn by itself";
    EXPECT_FALSE(signs->front().object->HasSegmentGroup());
    scene.Clear();
}
