// Level-of-detail, morphing and skinned meshes of a constructed database drawn on Mesa and read
// back: the LOD mesh node shows the colour of the level its camera distance selects, a morphing
// quad moves on screen as its target weight is set, also once it is compiled into a batch,
// which then draws the morphed vertices in place of the node, and a batched skinned quad
// follows its bone.
#include "support/GLTestContext.h"
#include "support/MesaScene.h"

#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/mesh/CMorphingMesh.h"
#include "lumora/collada/node/CLODMeshSceneNode.h"
#include "lumora/core/Init.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/os/Timer.h"
#include "lumora/scene/batch/CBatchSceneNode.h"
#include "lumora/scene/batch/SBatchMeshCompiler.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "support/CaseName.h"
#include "vntools/LsdbLevels.h"
#include "vntools/LsdbScenes.h"
#include "vntools/LsdbWriter.h"

#include <GLES2/gl2.h>
#include "support/MesaPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cstring>
#include <string>

using namespace lumora;
using namespace lumora::video;
namespace lsdb = vntools::lsdb;

namespace {

using Pixel = std::array<int, 3>;

::testing::AssertionResult PixelIs(int x, int y, Pixel want, int tolerance = 4)
{
    return vntest::GLPixelIs(x, y, want, tolerance);
}

std::uint32_t F(float f)
{
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

const char* const FlatVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)";
const char* const FlatFragment = R"(precision mediump float;
uniform vec4 colour;
void main() { gl_FragColor = colour; }
)";

lsdb::Param Colour(float r, float g, float b)
{
    lsdb::Param colour;
    colour.Name = "Colour";
    colour.Type = 7;
    colour.Values = {F(r), F(g), F(b), F(1)};
    colour.Count = 1;
    return colour;
}

// An effect of one flat colour and the materials "red", "green" and "blue".
void AddFlatMaterials(lsdb::Database& d)
{
    lsdb::Effect e;
    e.Id = "Flat";
    lsdb::Pass pass;
    pass.VertexProgram = std::string("flat.vert");
    pass.FragmentProgram = std::string("flat.frag");
    lsdb::Binding colour;
    colour.Symbol = std::string("colour");
    colour.Index = 0;
    pass.Bindings = {colour};
    e.Profiles[1].Techniques = {lsdb::Technique{"Main", {pass}}};
    e.Profiles[1].NewParams = {Colour(1, 1, 1)};
    d.Effects = {e};
    d.Materials = {lsdb::Material{"red", {}, std::string("#Flat"), 0, {Colour(1, 0, 0)}},
                   lsdb::Material{"green", {}, std::string("#Flat"), 0, {Colour(0, 1, 0)}},
                   lsdb::Material{"blue", {}, std::string("#Flat"), 0, {Colour(0, 0, 1)}}};
}

// One quad at the origin per level, red, green and blue; distance thresholds 10 and 30.
lsdb::Database LevelsScene()
{
    lsdb::Database d;
    AddFlatMaterials(d);
    d.Geometries = {lsdb::Geometry{"q0", 0, lsdb::QuadsMesh(1)}, lsdb::Geometry{"q1", 0, lsdb::QuadsMesh(1)},
                    lsdb::Geometry{"q2", 0, lsdb::QuadsMesh(1)}};
    lsdb::Controller lod;
    lod.Kind = 3;
    lod.Id = "lod";
    lod.LodData = lsdb::Lod{0, 3, {10, 30}, {1, 2}};
    d.Controllers = {lod};
    lsdb::Instance instance;
    instance.Kind = 14;
    instance.Url = std::string("#lod");
    instance.Entries = {lsdb::GeometryInstance("#q0", {0}), lsdb::GeometryInstance("#q1", {1}),
                        lsdb::GeometryInstance("#q2", {2})};
    lsdb::Node node;
    node.Id = "object";
    node.Instances = {instance};
    lsdb::VisualScene scene;
    scene.Id = "scene";
    scene.Nodes = {node};
    d.VisualScenes = {scene};
    return d;
}

// Where the morphing quad's node stands: position and rotation (x, y, z, w).
struct Placement {
    const char* Name;
    float Position[3];
    float Rotation[4];
};

const Placement kAtOrigin = {"AtOrigin", {0, 0, 0}, {0, 0, 0, 1}};

// A red quad at x = -3 whose one target is the same quad at x = +3 (normalised).
lsdb::Database MorphScene(const Placement& placement = kAtOrigin)
{
    lsdb::Database d;
    AddFlatMaterials(d);
    d.Geometries = {lsdb::Geometry{"left", 0, lsdb::MovedQuadsMesh(1, -3, 0, 0)},
                    lsdb::Geometry{"right", 0, lsdb::MovedQuadsMesh(1, 3, 0, 0)}};
    lsdb::Controller morph;
    morph.Kind = 1;
    morph.Id = "slide";
    morph.MorphData = lsdb::Morph();
    morph.MorphData->BaseUrl = std::string("#left");
    morph.MorphData->Targets = {1};
    morph.MorphData->DefaultWeights = {0.0f};
    d.Controllers = {morph};
    lsdb::Instance instance = lsdb::GeometryInstance("#slide", {0});
    instance.Kind = 2;
    lsdb::Node node;
    node.Id = "object";
    std::copy(std::begin(placement.Position), std::end(placement.Position), node.Position);
    std::copy(std::begin(placement.Rotation), std::end(placement.Rotation), node.Rotation);
    node.Instances = {instance};
    lsdb::VisualScene scene;
    scene.Id = "scene";
    scene.Nodes = {node};
    d.VisualScenes = {scene};
    return d;
}

// A red quad at x = -3 (lsdb::MovedQuadsMesh) skinned wholly to the joint node "bone", placed
// under the scene root beside the skinned node "object".
lsdb::Database SkinScene()
{
    lsdb::Database d;
    AddFlatMaterials(d);
    d.Geometries = {lsdb::Geometry{"quad", 0, lsdb::MovedQuadsMesh(1, -3, 0, 0)}};
    lsdb::Skin skin;
    skin.InverseBindMatrices = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    skin.Source = std::string("#quad");
    skin.Joints = {"bone"};
    skin.WeightVertexCount = 4;
    for (int v = 0; v < 4; ++v) {
        skin.Weights.append(4, '\0'); // joint 0 in every slot
        lsdb::PutFloats(skin.Weights, {1.0f});
    }
    skin.MaxInfluences = 1;
    lsdb::Controller controller;
    controller.Kind = 0;
    controller.Id = "skin";
    controller.SkinData = skin;
    d.Controllers = {controller};
    lsdb::Instance instance = lsdb::GeometryInstance("#skin", {0});
    instance.Kind = 2;
    lsdb::Node bone;
    bone.Id = "bone";
    bone.ScopeId = "bone";
    lsdb::Node node;
    node.Id = "object";
    node.Instances = {instance};
    lsdb::VisualScene scene;
    scene.Id = "scene";
    scene.Nodes = {bone, node};
    d.VisualScenes = {scene};
    return d;
}

using testsupport::FileDevice;

class LodMorphMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        fs = new io::CVnfFileSystem(data.Fs());
        device = new FileDevice(fs.get());
        cache = new collada::CResFileManager(device.get());
        driver = createOpenGLES2Driver(device.get());
        ASSERT_TRUE(driver);
        manager = new scene::CSceneManager(driver, nullptr, new scene::CSceneGraphCuller(), nullptr, nullptr, nullptr);
        data.Write("flat.vert", FlatVertex);
        data.Write("flat.frag", FlatFragment);
    }
    void TearDown() override
    {
        if (manager) {
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        root.reset();
        camera.reset();
        manager.reset();
        driver.reset();
        cache.reset();
        device.reset();
        lumora::exit();
    }

    void Load(const lsdb::Database& d)
    {
        data.Write("scene.lsdb", lsdb::WriteDatabase(d));
        root = collada::CColladaDatabase::constructScene(driver.get(), "scene.lsdb", 0, nullptr);
        ASSERT_TRUE(root);
        manager->getRootSceneNode()->addChild(root);
    }
    void Look(float z)
    {
        camera = new scene::CCameraSceneNode(0, core::vector3df(0, 0, z), core::vector3df(0, 0, 0));
        camera->setFOV(0.8f);
        camera->setNearValue(1.0f);
        camera->setFarValue(1000.0f);
        camera->setAspectRatio(1024.0f / 600.0f);
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
    }
    std::array<int, 2> Project(const core::vector3df& p) const
    {
        core::matrix4 vp = camera->getProjectionMatrix();
        vp *= camera->getViewMatrix();
        const float* m = vp.pointer();
        const float x = m[0] * p.X + m[4] * p.Y + m[8] * p.Z + m[12];
        const float y = m[1] * p.X + m[5] * p.Y + m[9] * p.Z + m[13];
        const float w = m[3] * p.X + m[7] * p.Y + m[11] * p.Z + m[15];
        return {static_cast<int>((x / w + 1.0f) * 0.5f * 1024.0f), static_cast<int>((y / w + 1.0f) * 0.5f * 600.0f)};
    }
    // Compiles the loaded scene into a batch of one buffer holding one dynamic segment (the
    // scene's one animated buffer) and adds the batch's node to the scene.
    void BatchTheScene(boost::intrusive_ptr<scene::CBatchSceneNode>& batch)
    {
        boost::intrusive_ptr<scene::CBatchMesh> mesh(new scene::CBatchMesh);
        {
            scene::SBatchMeshCompiler compiler(driver.get(), manager.get(), mesh.get(), 5u << 20, 1u << 20);
            manager->compile(root, &compiler);
        }
        ASSERT_EQ(mesh->getMeshBufferCount(), 1u);
        ASSERT_EQ(mesh->getHandleCount(), 1u);
        scene::SSegmentInfo segment;
        ASSERT_TRUE(mesh->getSegmentInfo(0, segment));
        ASSERT_NE(segment.Source, nullptr) << "an animated buffer compiles into a dynamic segment";
        batch = new scene::CBatchSceneNode(-1, driver.get(), EBU_NONE, mesh, false, true);
        batch->setup();
        manager->getRootSceneNode()->addChild(batch);
    }
    void DrawFrame()
    {
        os::Timer::tick();
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
        manager->update(16.0f, false);
        manager->drawAll();
        driver->endScene();
    }

    vntest::GLTestContext context;
    iotest::DataFolder data;
    boost::intrusive_ptr<io::CVnfFileSystem> fs;
    boost::intrusive_ptr<FileDevice> device;
    boost::intrusive_ptr<collada::CResFileManager> cache;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<scene::CSceneManager> manager;
    boost::intrusive_ptr<collada::CRootSceneNode> root;
    boost::intrusive_ptr<scene::CCameraSceneNode> camera;
};

struct LevelCase {
    const char* Name;
    float CameraZ;
    Pixel Colour;
};

class LodMorphMesaLevels : public LodMorphMesa, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LodMorphMesaLevels, ShowsOnlyTheLevelItsCameraDistanceSelects)
{
    const LevelCase& c = GetParam();
    Load(LevelsScene());
    Look(c.CameraZ);
    DrawFrame();
    // The level is chosen in the frame's animation; the second frame draws it.
    DrawFrame();
    EXPECT_TRUE(PixelIs(512, 300, c.Colour));
    EXPECT_TRUE(PixelIs(5, 5, {0, 0, 0})) << "outside the quad";
}

const LevelCase kLevels[] = {
    {"NearIsRed", 5, {255, 0, 0}},
    {"MiddleIsGreen", 20, {0, 255, 0}},
    {"FarIsBlue", 60, {0, 0, 255}},
};
INSTANTIATE_TEST_SUITE_P(Cases, LodMorphMesaLevels, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return vntest::CaseName(info.param.Name); });

TEST_F(LodMorphMesa, MorphingQuadMovesWithItsTargetWeight)
{
    Load(MorphScene());
    auto* morph = dynamic_cast<collada::CMorphingMesh*>(root->getMorphingMesh("slide"));
    ASSERT_NE(morph, nullptr);
    Look(10);
    DrawFrame(); // the camera's matrices
    const auto left = Project(core::vector3df(-3, 0, 0));
    const auto middle = Project(core::vector3df(0, 0, 0));
    const auto right = Project(core::vector3df(3, 0, 0));
    const struct {
        float Weight;
        Pixel Left, Middle, Right;
    } steps[] = {
        {0.0f, {255, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {0.5f, {0, 0, 0}, {255, 0, 0}, {0, 0, 0}},
        {1.0f, {0, 0, 0}, {0, 0, 0}, {255, 0, 0}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Weight);
        *morph->getWeightPtr(1) = step.Weight;
        DrawFrame();
        EXPECT_TRUE(PixelIs(left[0], left[1], step.Left));
        EXPECT_TRUE(PixelIs(middle[0], middle[1], step.Middle));
        EXPECT_TRUE(PixelIs(right[0], right[1], step.Right));
    }
}

// The morphing quad compiled into a batch becomes a dynamic segment: the node stays in the scene
// to morph, its vertices are written into the segment's place in the batch buffer, and the batch
// draws them where the weight puts them, not at the bind pose it was compiled from. The batch
// holds world-space vertices: a node moved and turned has its morphed quad drawn where the node
// puts it.
class LodMorphMesaBatched : public LodMorphMesa, public ::testing::WithParamInterface<Placement> {};

TEST_P(LodMorphMesaBatched, MorphingQuadIsDrawnByTheBatchWhereItsWeightAndNodePutIt)
{
    Load(MorphScene(GetParam()));
    auto* morph = dynamic_cast<collada::CMorphingMesh*>(root->getMorphingMesh("slide"));
    ASSERT_NE(morph, nullptr);
    const boost::intrusive_ptr<scene::ISceneNode> node = root->getSceneNodeFromUID("object");
    ASSERT_TRUE(node);
    Look(10);
    DrawFrame();
    const core::matrix4 world = node->getAbsoluteTransformation();
    // A point along the quad's slide axis, in the world.
    const auto at = [&](float x) {
        core::vector3df p(x, 0, 0);
        world.transformVect(p);
        return Project(p);
    };
    ASSERT_TRUE(PixelIs(at(-3)[0], at(-3)[1], {255, 0, 0}));

    boost::intrusive_ptr<scene::CBatchSceneNode> batch;
    ASSERT_NO_FATAL_FAILURE(BatchTheScene(batch));

    const struct {
        float Weight;
        float X;
    } steps[] = {{1.0f, 3}, {0.5f, 0}, {0.25f, -1.5f}, {0.0f, -3}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Weight);
        *morph->getWeightPtr(1) = step.Weight;
        DrawFrame();
        // The quad is 2 units wide: its centre is red, 1.5 units beside it is not.
        const auto centre = at(step.X);
        const auto before = at(step.X - 1.5f);
        const auto after = at(step.X + 1.5f);
        EXPECT_TRUE(PixelIs(centre[0], centre[1], {255, 0, 0}));
        EXPECT_TRUE(PixelIs(before[0], before[1], {0, 0, 0}));
        EXPECT_TRUE(PixelIs(after[0], after[1], {0, 0, 0}));
    }

    // Without the batch nothing is drawn: the node leaves its vertices to the batch.
    batch->remove();
    *morph->getWeightPtr(1) = 0.5f;
    DrawFrame();
    const auto middle = at(0);
    EXPECT_TRUE(PixelIs(middle[0], middle[1], {0, 0, 0}));
}

// Turned a quarter about z and moved off the axis: the slide runs along y on screen.
const Placement kPlacements[] = {
    kAtOrigin,
    {"MovedAndTurned", {0.5f, -0.5f, 0}, {0, 0, 0.70710678f, 0.70710678f}},
    {"Moved", {0, 1.5f, 0}, {0, 0, 0, 1}},
};
INSTANTIATE_TEST_SUITE_P(Placements, LodMorphMesaBatched, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return vntest::CaseName(info.param.Name); });

// A skinned quad compiled into a batch is a dynamic segment too: the skin writes its vertices
// into the segment's place, so moving its bone moves the quad the batch draws.
TEST_F(LodMorphMesa, BatchedSkinnedQuadFollowsItsBone)
{
    Load(SkinScene());
    const boost::intrusive_ptr<scene::ISceneNode> bone = root->getSceneNodeFromUID("bone");
    ASSERT_TRUE(bone);
    Look(10);
    DrawFrame();
    const auto bind = Project(core::vector3df(-3, 0, 0));
    ASSERT_TRUE(PixelIs(bind[0], bind[1], {255, 0, 0})) << "the node draws the quad at its bind pose";

    boost::intrusive_ptr<scene::CBatchSceneNode> batch;
    ASSERT_NO_FATAL_FAILURE(BatchTheScene(batch));

    // The bone moved along x and y: the quad's centre goes with it, its bind place empties.
    const struct {
        float X, Y;
    } moves[] = {{0, 0}, {3, 0}, {6, 1}, {1.5f, -2}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.X);
        bone->setPosition(core::vector3df(move.X, move.Y, 0));
        DrawFrame();
        const auto centre = Project(core::vector3df(-3 + move.X, move.Y, 0));
        EXPECT_TRUE(PixelIs(centre[0], centre[1], {255, 0, 0}));
        if (move.X != 0 || move.Y != 0) {
            EXPECT_TRUE(PixelIs(bind[0], bind[1], {0, 0, 0}));
        }
    }

    // Without the batch nothing is drawn: the node leaves its vertices to the batch.
    batch->remove();
    DrawFrame();
    const auto last = Project(core::vector3df(-1.5f, -2, 0));
    EXPECT_TRUE(PixelIs(last[0], last[1], {0, 0, 0}));
}

} // namespace
