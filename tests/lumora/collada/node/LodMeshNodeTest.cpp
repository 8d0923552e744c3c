// Level-of-detail instances of a constructed database: LOD mesh nodes hold one mesh per level,
// choose the level by the camera's distance once per tick and register and draw only that
// level; the compiled path registers every level and switches per buffer drawn; LOD nodes get
// their tree of levels.
#include "lumora/collada/construction/ConstructionTestSupport.h"
#include "lumora/collada/construction/DrawRecordingDriver.h"

#include "lumora/collada/node/CLODMeshSceneNode.h"
#include "lumora/os/Timer.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/lod/CLODSceneNode.h"
#include "support/CaseName.h"
#include "vntools/LsdbLevels.h"

#include <string>

namespace constructiontest {
namespace {

// Answers a fixed level and counts its calls.
class CountingSelector : public scene::ILODSelector {
public:
    // Ignores the camera, the box and the current level it is handed, so a test knows the answer
    // beforehand and can tell from Calls how often the node asked.
    std::uint32_t selectLOD(const boost::intrusive_ptr<const scene::ICameraSceneNode>&, const core::aabbox3d<float>&,
                            std::uint32_t) const override
    {
        ++Calls;
        return Level;
    }
    std::uint32_t getLODCount() const override { return 3; }
    std::uint32_t getType() const override { return 0; }
    void serialize(io::IWriteFile*) const override {}

    // Mutable because selectLOD is const and still has to count.
    mutable int Calls = 0;
    // Starts at 2 so that the first answer differs from level 1, where the node of the
    // once-per-tick test begins. A test may change it between ticks.
    std::uint32_t Level = 2;
};

class LodConstruction : public ConstructionTest {
protected:
    // Replaces the fixture's driver by a recording one. The manager is released before the driver
    // is exchanged and then rebuilt on the new one, so that manager, scene and recorder all work
    // on the same driver. The database has to be written before constructScene opens it by name.
    LodConstruction()
    {
        Recorder = new DrawRecordingDriver(Device.get());
        Manager.reset();
        Driver = Recorder;
        Manager = new RecordingSceneManager(Driver);
        Write("levels.lsdb", lsdb::LodDatabase());
        Root = CColladaDatabase::constructScene(Driver.get(), "levels.lsdb", 0, nullptr);
    }
    // Releases the scene before any member or base part is destroyed, so the nodes do not wait for
    // the member order to let go of the camera, the manager and the driver.
    ~LodConstruction() override { Root.reset(); }

    // The first child of the top node `uid`.
    scene::ISceneNode* Content(const char* uid) const
    {
        boost::intrusive_ptr<scene::ISceneNode> top = Root->getSceneNodeFromUID(uid);
        if (!top || top->getChildren().empty())
            return nullptr;
        // The result is a plain pointer without a reference of its own. It stays valid after `top`
        // is released because the tree under Root holds the node, so it must not be used once Root
        // is reset.
        return const_cast<scene::ISceneNode*>(&*top->getChildren().begin());
    }
    // Null both when there is no child and when the child is of another type, so callers assert on
    // it before use.
    CLODMeshSceneNode* LodMesh(const char* uid) const { return dynamic_cast<CLODMeshSceneNode*>(Content(uid)); }
    // Puts a camera on the z axis looking at the origin. It is not added to the tree, so its
    // absolute position is updated by hand before the manager gets it; the Camera member keeps it
    // alive until the next call replaces it.
    void Look(float z)
    {
        Camera = new scene::CCameraSceneNode(-1, core::vector3df(0, 0, z), core::vector3df(0, 0, 0), false);
        Camera->updateAbsolutePosition(false);
        Manager->setActiveCamera(Camera);
    }
    static std::string MeshId(const boost::intrusive_ptr<scene::IMesh>& mesh)
    {
        // The cast is unchecked and holds only because the meshes in these tests come out of the
        // database.
        return mesh ? static_cast<IMesh*>(mesh.get())->getId() : "";
    }

    boost::intrusive_ptr<DrawRecordingDriver> Recorder;
    boost::intrusive_ptr<CRootSceneNode> Root;
    boost::intrusive_ptr<scene::CCameraSceneNode> Camera;
};

TEST_F(LodConstruction, InstancesBuildTheirLevelsAndShareTheSelectorOfTheirController)
{
    ASSERT_TRUE(Root);
    CLODMeshSceneNode* lod = LodMesh("lodmesh");
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->getType(), static_cast<scene::E_SCENE_NODE_TYPE>(0x6C656164u)) << "\"dael\"";
    ASSERT_EQ(lod->getLevelCount(), 3u);
    EXPECT_EQ(MeshId(lod->getLevelMesh(0)), "near");
    EXPECT_EQ(MeshId(lod->getLevelMesh(1)), "mid");
    EXPECT_EQ(MeshId(lod->getLevelMesh(2)), "far");
    EXPECT_EQ(lod->getCurrentLevel(), 0u);
    EXPECT_EQ(MeshId(lod->getMesh()), "near");
    EXPECT_STREQ(lod->getUID(), "near") << "no node record: the current mesh's id";

    // The first entry yields nothing: the node starts at level 1.
    CLODMeshSceneNode* late = LodMesh("lodlate");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->getLevelMesh(0), nullptr);
    EXPECT_EQ(late->getCurrentLevel(), 1u);
    EXPECT_EQ(MeshId(late->getMesh()), "mid");

    // One selector per controller record, held by the root under the record's own id text.
    CColladaDatabase db("levels.lsdb");
    // This second database object has to give the id at the same address that construction used,
    // since the root finds selectors by address. The lookup with `name` below would otherwise
    // miss.
    const char* name = db.text(db.getController("lod")->Id);
    ASSERT_TRUE(lod->getSelector());
    EXPECT_EQ(lod->getSelector(), late->getSelector());
    EXPECT_EQ(Root->getLodSelector(name), lod->getSelector());
    // The same characters in storage of their own, hence another address, which the root must not
    // find.
    const std::string copy = name;
    EXPECT_EQ(Root->getLodSelector(copy.c_str()), nullptr) << "keyed by address, not by characters";
    EXPECT_EQ(lod->getSelector()->getLODCount(), 3u);

    // Four levels but one threshold: refused with an error, no node.
    EXPECT_EQ(Content("lodbad"), nullptr);
    EXPECT_TRUE(Log->has(ELL_ERROR, "LOD controller \"lodbad\""));

    // The level node: the root level's main node, its extra node and the child level's node.
    auto* tree = dynamic_cast<scene::CLODSceneNode*>(Content("lodnode"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getSelector(), lod->getSelector());
    // Taken by reference because the child's Parent is compared with the address of this very
    // record; a copy would have a different one.
    const scene::CLODSceneNode::SLodNode& top = tree->getRoot();
    ASSERT_TRUE(top.MainNode);
    EXPECT_STREQ(top.MainNode->getUID(), "coarse");
    ASSERT_EQ(top.ExtraNodes.size(), 1u);
    EXPECT_STREQ(top.ExtraNodes[0]->getUID(), "fine");
    ASSERT_EQ(top.Children.size(), 1u);
    EXPECT_EQ(top.Children[0]->Parent, &top);
    ASSERT_TRUE(top.Children[0]->MainNode);
    EXPECT_STREQ(top.Children[0]->MainNode->getUID(), "middle");
    // One main node and one extra node at the root level plus the main node of its child level:
    // coarse, fine and middle.
    EXPECT_EQ(tree->getChildren().size(), 3u) << "every representation hangs under the LOD node";
}

struct DistanceCase {
    const char* Name;
    // The order matters because the level reached at one distance affects the choice at the next.
    // With {50, 9.5} the first tick gives level 1, and 9.5 is below the threshold 10 but not below
    // 10 - 1 = 9, so level 1 stays; 8.5 is below 9 and gives level 0.
    std::vector<float> CameraZ; // one tick each
    std::uint32_t Level;
    const char* Mesh;
};

class LodMeshDistance : public LodConstruction, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(LodMeshDistance, ChoosesItsLevelAndDrawsOnlyThatLevel)
{
    const DistanceCase& c = GetParam();
    CLODMeshSceneNode* lod = LodMesh("lodmesh");
    ASSERT_NE(lod, nullptr);
    // Reaches the LOD node through the root. The node needs the manager for the active camera set
    // by Look and for the entries it registers.
    Root->setSceneManager(Manager.get());
    for (float z : c.CameraZ) {
        Look(z);
        // Without a new tick the node would keep the level of the previous distance, and the cases
        // with two distances would test only their first.
        os::Timer::tick();
        lod->onAnimate(0.0f);
    }
    EXPECT_EQ(lod->getCurrentLevel(), c.Level);
    EXPECT_EQ(MeshId(lod->getMesh()), c.Mesh);

    // Drops earlier entries so that the count below covers this one registration.
    Manager->Entries.clear();
    lod->onRegisterSceneNode(nullptr);
    IMesh& shown = *lod->getDatabaseMesh();
    ASSERT_EQ(Manager->Entries.size(), shown.getMeshBufferCount());
    Recorder->Draws.clear();
    for (const auto& entry : Manager->Entries) {
        EXPECT_EQ(entry.Node, lod);
        // Hands back the value the node registered, as the manager would when drawing. Each call
        // is expected to draw one buffer, in the order of registration.
        lod->render(reinterpret_cast<void*>(entry.RenderData));
    }
    ASSERT_EQ(Recorder->Draws.size(), shown.getMeshBufferCount());
    for (std::uint32_t j = 0; j < shown.getMeshBufferCount(); ++j)
        EXPECT_EQ(Recorder->Draws[j].Buffer, shown.getMeshBuffer(j).get()) << "buffer " << j << " of the level";
}

// Thresholds 10 and 100 from the camera to the nearest point of the box (z = 0); going finer
// waits for hysteresis 1 (level 0) and 5 (level 1).
const DistanceCase kDistances[] = {
    {"Near", {5}, 0, "near"},
    {"Middle", {50}, 1, "mid"},
    {"Far", {500}, 2, "far"},
    {"OnTheThresholdGoesCoarser", {10}, 1, "mid"},
    {"FinerWaitsForTheHysteresis", {50, 9.5f}, 1, "mid"},
    {"FinerPastTheHysteresis", {50, 8.5f}, 0, "near"},
    {"CoarserAtOnce", {5, 10.5f}, 1, "mid"},
};
INSTANTIATE_TEST_SUITE_P(Cases, LodMeshDistance, ::testing::ValuesIn(kDistances),
                         [](const auto& info) { return vntest::CaseName(info.param.Name); });

TEST_F(LodConstruction, LevelIsChosenOncePerTickAndOnlyWithACamera)
{
    CColladaDatabase db("levels.lsdb");
    boost::intrusive_ptr<CountingSelector> selector(new CountingSelector);
    // Built directly on the selector instead of from an instance, so the test decides which levels
    // get a mesh. Level 0 stays without one, which the last part relies on.
    boost::intrusive_ptr<CLODMeshSceneNode> lod(new CLODMeshSceneNode(selector));
    lod->setLevelMesh(1, db.constructGeometry(Driver.get(), "mid"));
    lod->setLevelMesh(2, db.constructGeometry(Driver.get(), "far"));
    EXPECT_EQ(lod->getCurrentLevel(), 1u) << "the first level given a mesh";
    Root->addChild(lod);
    Root->setSceneManager(Manager.get());

    os::Timer::tick();
    lod->onAnimate(0.0f);
    EXPECT_EQ(selector->Calls, 0);
    EXPECT_EQ(lod->getCurrentLevel(), 1u) << "no active camera: the level stays";

    // The distance has no influence here, as the selector answers a fixed level; what counts is
    // that a camera is now active.
    Look(1);
    os::Timer::tick();
    lod->onAnimate(0.0f);
    lod->onAnimate(0.0f);
    EXPECT_EQ(selector->Calls, 1) << "twice in one tick asks once";
    EXPECT_EQ(lod->getCurrentLevel(), 2u);
    os::Timer::tick();
    lod->onAnimate(0.0f);
    EXPECT_EQ(selector->Calls, 2);

    // A level without a mesh can be current: nothing registered, drawn or boxed.
    selector->Level = 0;
    // The changed answer is only fetched in a new tick, so without this the node would stay at
    // level 2.
    os::Timer::tick();
    lod->onAnimate(0.0f);
    EXPECT_EQ(lod->getMesh(), nullptr);
    Manager->Entries.clear();
    lod->onRegisterSceneNode(nullptr);
    EXPECT_TRUE(Manager->Entries.empty());
    EXPECT_EQ(lod->getBoundingBox(), core::aabbox3df(0, 0, 0, 0, 0, 0));
}

TEST_F(LodConstruction, CompiledPathRegistersEveryLevelAndSwitchesPerBuffer)
{
    CLODMeshSceneNode* lod = LodMesh("lodmesh");
    ASSERT_NE(lod, nullptr);
    Root->setSceneManager(Manager.get());
    Manager->Entries.clear();
    // Registers the buffers of all three levels, whatever level is current, so that the choice can
    // be left to the time of drawing.
    EXPECT_TRUE(lod->onRegisterSceneNodeCompile(nullptr));
    std::vector<std::uintptr_t> data;
    for (const auto& entry : Manager->Entries)
        data.push_back(entry.RenderData);
    // The upper part of the render data is the level plus one and the lower 16 bits are the buffer
    // plus one. Level 0 with two buffers gives 65537 and 65538, level 1 gives 131073 and level 2
    // gives 196609.
    const std::uintptr_t L = 65536;
    EXPECT_EQ(data, (std::vector<std::uintptr_t>{L + 1, L + 2, 2 * L + 1, 3 * L + 1}));
    EXPECT_EQ(Manager->Entries[1].Material, lod->getLevelMesh(0)->getMaterial(1).get());

    EXPECT_EQ(lod->getRenderVertexCount(reinterpret_cast<void*>(3 * L + 1)), 4);
    EXPECT_EQ(lod->getCurrentLevel(), 0u) << "counting vertices does not switch";
    Recorder->Draws.clear();
    // 3 * L + 1 means level 2, buffer 0. Unlike the vertex count above, drawing makes that level
    // current.
    lod->renderCompile(reinterpret_cast<void*>(3 * L + 1));
    EXPECT_EQ(lod->getCurrentLevel(), 2u);
    ASSERT_EQ(Recorder->Draws.size(), 1u);
    EXPECT_EQ(Recorder->Draws[0].Buffer, lod->getLevelMesh(2)->getMeshBuffer(0).get());
    // L + 2 means level 0, buffer 1, so the node has to switch back from level 2 before it draws.
    lod->renderCompile(reinterpret_cast<void*>(L + 2));
    EXPECT_EQ(lod->getCurrentLevel(), 0u);
    ASSERT_EQ(Recorder->Draws.size(), 2u);
    EXPECT_EQ(Recorder->Draws[1].Buffer, lod->getLevelMesh(0)->getMeshBuffer(1).get());

    // The box over all levels: near spans x -1..4, far 9..11; the current level stays.
    const core::aabbox3df own = lod->getTransformedBoundingBox();
    EXPECT_EQ(lod->getGlobalTransformedBoundingBox(), core::aabbox3df(-1, -1, 0, 11, 1, 0));
    EXPECT_EQ(lod->getCurrentLevel(), 0u);
    EXPECT_EQ(lod->getTransformedBoundingBox(), own);
}

TEST_F(LodConstruction, CloneAndEmptyNodeHaveNoMeshes)
{
    CLODMeshSceneNode* lod = LodMesh("lodmesh");
    ASSERT_NE(lod, nullptr);
    boost::intrusive_ptr<scene::ISceneNode> copy = lod->clone();
    auto* twin = dynamic_cast<CLODMeshSceneNode*>(copy.get());
    ASSERT_NE(twin, nullptr);
    // A clone shares the selector and keeps the number of levels, but its meshes have to be set
    // anew.
    EXPECT_EQ(twin->getSelector(), lod->getSelector());
    ASSERT_EQ(twin->getLevelCount(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(twin->getLevelMesh(i), nullptr);
    EXPECT_EQ(twin->getMesh(), nullptr);
    EXPECT_STREQ(twin->getUID(), "");
    // With no mesh to add, the box stays in its inverted starting state, its minimum at the
    // largest float. The current level's box differs: without a mesh that one is all zeros.
    EXPECT_EQ(twin->getGlobalTransformedBoundingBox().MinEdge.X, std::numeric_limits<float>::max())
        << "no level adds a box";
}

TEST_F(LodConstruction, LevelsNestedTooDeepAreDroppedWithAnError)
{
    lsdb::Database d = lsdb::LodDatabase();
    lsdb::Instance level;
    level.Kind = 15;
    // Builds the nesting from the inside out: each pass wraps what exists so far as the only child
    // of a new level. Forty passes around the first instance give 41 levels, with level39
    // outermost.
    for (int i = 0; i < 40; ++i) {
        lsdb::Instance outer;
        outer.Kind = 15;
        lsdb::Node n;
        n.Id = "level" + std::to_string(i);
        outer.LodNode = {n};
        outer.ChildLevels = {level};
        level = outer;
    }
    // Set after the loop, so only the outermost instance names the controller.
    level.Url = std::string("#lod");
    lsdb::Node deep;
    deep.Id = "deep";
    deep.Instances = {level};
    d.VisualScenes[0].Nodes = {deep};
    Write("deep.lsdb", d);
    boost::intrusive_ptr<CRootSceneNode> root = CColladaDatabase::constructScene(Driver.get(), "deep.lsdb", 0, nullptr);
    ASSERT_TRUE(root);
    EXPECT_TRUE(Log->has(ELL_ERROR, "LOD levels nest too deep"));
    boost::intrusive_ptr<scene::ISceneNode> top = root->getSceneNodeFromUID("deep");
    ASSERT_TRUE(top);
    // The node itself survives the error; only the levels beyond the limit are missing.
    ASSERT_EQ(top->getChildren().size(), 1u);
    auto* tree = dynamic_cast<const scene::CLODSceneNode*>(&*top->getChildren().begin());
    ASSERT_NE(tree, nullptr);
    // Starts at 1 for the root record. Each level has at most one child, so following the first
    // child visits the whole chain.
    int depth = 1;
    for (const auto* record = &tree->getRoot(); !record->Children.empty(); record = record->Children[0])
        ++depth;
    EXPECT_EQ(depth, 32) << "the levels up to the limit stay";
}

} // namespace
} // namespace constructiontest
