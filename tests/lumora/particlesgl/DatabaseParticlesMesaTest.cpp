// An emitter of a scene database written by the project's writer, built through the default
// construction factory and drawn on Mesa: after one scripted step its particles are drawn with
// the instance's material exactly where the test computes them from the seeded sequence.
#include "support/GLTestContext.h"
#include "support/MesaScene.h"

#include "lumora/collada/animation/CAnimationStreamingManager.h"
#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/core/Init.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/particles/node/CLumoraNewParticleSystemSceneNode.h"
#include "lumora/particles/node/CParticleSystemSceneNode.h"
#include "lumora/particles/PSManager.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "vntools/LsdbScenes.h"
#include "vntools/LsdbWriter.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace lumora;
using namespace lumora::video;
namespace lsdb = vntools::lsdb;

namespace {

const char* const kVertex = R"(attribute vec4 position;
attribute vec4 color;
uniform mat4 WorldViewProjection;
varying vec4 c;
void main() { c = color; gl_Position = WorldViewProjection * position; }
)";
const char* const kFragment = "precision mediump float;\nvarying vec4 c;\nvoid main() { gl_FragColor = c; }\n";

// Ten particles of size 0.4 in a flat box 6 wide and 3 high, seen from 10 units away.
lsdb::Database EmitterScene()
{
    lsdb::Database d;
    lsdb::Effect e;
    e.Id = "Colour";
    lsdb::Pass pass;
    pass.VertexProgram = std::string("particles.vert");
    pass.FragmentProgram = std::string("particles.frag");
    e.Profiles[1].Techniques = {lsdb::Technique{"Main", {pass}}};
    d.Effects = {e};
    d.Materials = {lsdb::Material{"white", {}, std::string("#Colour"), 0, {}}};
    lsdb::Emitter sparks;
    sparks.Id = "sparks";
    sparks.Shape = {0.1f, 6.0f, 3.0f};
    lsdb::setEmitterWord(sparks, 24, 10);
    lsdb::setEmitterFloat(sparks, 32, 100.0f);
    lsdb::setEmitterFloat(sparks, 40, 30.0f);
    lsdb::setEmitterFloat(sparks, 48, 0.4f);
    d.Emitters = {sparks};
    lsdb::Camera camera;
    camera.Id = "cam";
    camera.FieldOfView = 0.8f;
    camera.Near = 1;
    camera.Far = 100;
    d.Cameras = {camera};
    lsdb::Node eye;
    eye.Id = "eye";
    eye.Position[2] = 10;
    lsdb::Instance cameraInstance;
    cameraInstance.Kind = 1;
    cameraInstance.Url = std::string("#cam");
    eye.Instances = {cameraInstance};
    lsdb::Node emitterNode;
    emitterNode.Id = "emitter";
    lsdb::Instance emitter;
    emitter.Kind = 8;
    emitter.Url = std::string("#sparks");
    emitter.Materials.resize(1);
    emitter.Materials[0].Url = std::string("#white");
    emitter.Materials[0].Index = 0;
    emitterNode.Instances = {emitter};
    lsdb::VisualScene scene;
    scene.Id = "scene";
    scene.Nodes = {eye, emitterNode};
    d.VisualScenes = {scene};
    return d;
}

// The emitter's material animates its colour by the engine's diffuse-colour name: red from 0
// ms, green from 200 ms, held from key to key. Particles sample it at their own age (the
// record's mapping type 0), so each particle turns green 0.2 s after its birth.
lsdb::Database ColourOverLifeScene()
{
    lsdb::Database d = EmitterScene();
    d.DefaultClip = {"all", 0, 1000};
    d.Animations = {lsdb::MaterialColorAnimation("white-colour", "white", 0, 1)};
    const auto [times, colours] = lsdb::ColorKeyArrays({0, 200}, {{255, 0, 0, 255}, {0, 255, 0, 255}});
    d.Segments = {{0, 1000, 2, {times, colours}}};
    return d;
}

// Mesh particles: one particle of size 0.5 drawn as a copy of a quad of side 2 (positions,
// texture coordinates and normals interleaved as the bakers write them) that an invisible node
// instances.
const char* const kPlainVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)";
const char* const kWhiteFragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";

lsdb::Database MeshParticleScene()
{
    lsdb::Database d = EmitterScene();
    d.Geometries = {lsdb::Geometry{"quad", 0, lsdb::ParticleQuadMesh()}};
    lsdb::Emitter& e = d.Emitters[0];
    e.RenderKind = 2;
    e.NodeUrl = std::string("#template");
    e.Shape = {0.001f, 0.001f, 0.001f};
    lsdb::setEmitterWord(e, 24, 1);
    lsdb::setEmitterFloat(e, 48, 0.5f);
    lsdb::Node holder;
    holder.Id = "template";
    holder.Visible = 0;
    holder.Position[2] = -50.0f;
    holder.Instances = {lsdb::GeometryInstance("#quad", {})};
    d.VisualScenes[0].Nodes.push_back(holder);
    return d;
}

// A Nimbus emitter in local space on a node moved to (2, 1, 0): one particle at the emitter,
// drawn as the quad template (of side 2, at half size) or as a billboard of size 1.
lsdb::Database LocalSpaceNimbusScene(bool mesh)
{
    lsdb::Database d = MeshParticleScene();
    d.Emitters.clear();
    lsdb::NimbusEmitter nimbus;
    nimbus.Id = "puff";
    nimbus.Flags = mesh ? 3 : 2;
    if (mesh)
        nimbus.NodeUrl = std::string("#template");
    nimbus.Shape = {0.001f, 0.001f, 0.001f};
    // Billboards with free axes: facing the camera.
    nimbus.Mode = 2;
    lsdb::setNimbusField(nimbus, 24, 1);
    lsdb::setNimbusFloat(nimbus, 16, 100.0f);
    lsdb::setNimbusFloat(nimbus, 32, 30.0f);
    const float size = mesh ? 0.5f : 1.0f;
    for (std::uint32_t axis = 0; axis < 3; ++axis) {
        lsdb::setNimbusFloat(nimbus, 48 + 4 * axis, size); // target size
        lsdb::setNimbusFloat(nimbus, 72 + 4 * axis, 1.0f); // size scale
    }
    d.NimbusEmitters = {nimbus};
    lsdb::Node& node = d.VisualScenes[0].Nodes[1];
    node.Position[0] = 2.0f;
    node.Position[1] = 1.0f;
    node.Instances[0].Kind = 9;
    node.Instances[0].Url = std::string("#puff");
    return d;
}

using CameraFactory = testsupport::FileCameraFactory;

using testsupport::FileDevice;

class DatabaseParticlesMesa : public ::testing::Test {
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
    }
    void TearDown() override
    {
        if (manager)
            closeScene();
        manager.reset();
        driver.reset();
        cache.reset();
        device.reset();
        lumora::exit();
    }

    // Writes the database with its shaders, builds its scene into the manager with the file's
    // camera, and answers its one particle-cloud node (null, with failures, otherwise).
    ps::CParticleSystemSceneNode* loadEmitter(const lsdb::Database& database, const char* vertex = kVertex,
                                              const char* fragment = kFragment)
    {
        return loadParticleNode<ps::CParticleSystemSceneNode>(database, vertex, fragment);
    }
    // The same for a scene whose one emitter is of node type Node.
    template <class Node>
    Node* loadParticleNode(const lsdb::Database& database, const char* vertex, const char* fragment)
    {
        data.Write("level/scene.lsdb", lsdb::WriteDatabase(database));
        data.Write("particles.vert", vertex);
        data.Write("particles.frag", fragment);
        root = collada::CColladaDatabase::constructScene(driver.get(), "level/scene.lsdb", 0, &factory);
        if (!root || root->getCameras().size() != 1u || root->getParticleSystems().size() != 1u) {
            ADD_FAILURE() << "the scene has no camera and emitter";
            return nullptr;
        }
        auto* node = dynamic_cast<Node*>(root->getParticleSystems().front());
        if (node == nullptr || node->getMaterialCount() != 1u) {
            ADD_FAILURE() << "the emitter is not a particle node of the expected type with one material";
            return nullptr;
        }
        manager->getRootSceneNode()->addChild(root);
        manager->setActiveCamera(root->getCameras().front());
        return node;
    }
    // Where the emitter's ten particles are born: the seeded sequence, after the 20 draws of
    // the system's start, gives three per particle over the flat box.
    static std::vector<core::vector3df> seededPositions()
    {
        std::vector<core::vector3df> at;
        ps::PSRandom random;
        for (int i = 0; i < 20; ++i)
            random.Randf();
        for (int k = 0; k < 10; ++k) {
            const float r1 = random.Randf();
            const float r2 = random.Randf();
            const float r3 = random.Randf();
            at.emplace_back(-3.0f + 6.0f * r1, -1.5f + 3.0f * r2, -0.05f + 0.1f * r3);
        }
        return at;
    }
    // Closes the scene: what it held goes with it.
    void closeScene()
    {
        manager->setActiveCamera(nullptr);
        manager->clear();
        root.reset();
    }

    std::array<int, 2> project(const core::vector3df& p) const
    {
        return testsupport::ProjectToScreen(*manager->getActiveCamera(), p);
    }
    std::array<int, 3> pixel(const std::array<int, 2>& at) const
    {
        unsigned char p[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(at[0], at[1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
    void drawFrame(float stepMs)
    {
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
        manager->update(stepMs, false);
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
    CameraFactory factory;
    boost::intrusive_ptr<collada::CRootSceneNode> root;
};

TEST_F(DatabaseParticlesMesa, TheFilesEmitterDrawsWhereTheSeededSequencePutsItsParticles)
{
    ps::CParticleSystemSceneNode* node = loadEmitter(EmitterScene());
    ASSERT_NE(node, nullptr);

    // A tenth of a second at 100 a second: all ten are born in this frame.
    drawFrame(100.0f);
    ASSERT_EQ(node->getParticleCount(), 10);
    for (const core::vector3df& p : seededPositions())
        EXPECT_EQ(pixel(project(p)), (std::array<int, 3>{255, 255, 255})) << p.X << " " << p.Y;
    // Beyond the box nothing is drawn.
    for (const core::vector3df& p : {core::vector3df(-3.5f, 0, 0), core::vector3df(3.5f, 0, 0),
                                     core::vector3df(0, 2.0f, 0), core::vector3df(0, -2.0f, 0)})
        EXPECT_EQ(pixel(project(p)), (std::array<int, 3>{0, 0, 0})) << p.X << " " << p.Y;

    // The system goes with its scene: unlinked from the manager, its storage given back.
    const int before = ps::PSManager::getInstance()->getAllocatedParticleCount();
    closeScene();
    EXPECT_TRUE(ps::PSManager::getInstance()->getPCloudSystems().empty());
    EXPECT_EQ(ps::PSManager::getInstance()->getAllocatedParticleCount(), before - 10);
}

TEST_F(DatabaseParticlesMesa, AMaterialColourAnimationColoursEachParticleByItsAge)
{
    ps::CParticleSystemSceneNode* node = loadEmitter(ColourOverLifeScene());
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->getMaterial(0)->getName(), "white");
    ps::IParticleSystem<ps::SParticle>& system = *node->getParticleSystem();
    ASSERT_TRUE(system.hasColorAnimationTrack());
    EXPECT_NE(*static_cast<const void* const*>(system.getParameter("AnimationDatabase")), nullptr);

    // The same births as without the animation: the track draws no random numbers.
    const std::vector<core::vector3df> at = seededPositions();
    // Born within the first tenth of a second: younger than 200 ms, red.
    drawFrame(100.0f);
    ASSERT_EQ(node->getParticleCount(), 10);
    for (const core::vector3df& p : at)
        EXPECT_EQ(pixel(project(p)), (std::array<int, 3>{255, 0, 0})) << p.X << " " << p.Y;
    // 0.3 s later every particle is between 0.3 and 0.4 s old: green (a step of 0 re-bakes
    // them where they are).
    drawFrame(300.0f);
    drawFrame(0.0f);
    ASSERT_EQ(node->getParticleCount(), 10);
    for (const core::vector3df& p : at)
        EXPECT_EQ(pixel(project(p)), (std::array<int, 3>{0, 255, 0})) << p.X << " " << p.Y;

    // The key data stays held while the system can sample it, and goes with the scene.
    ASSERT_NE(device->getAnimationStreamingManager(), nullptr);
    EXPECT_FALSE(device->getAnimationStreamingManager()->getBlocks().empty());
    closeScene();
    EXPECT_TRUE(device->getAnimationStreamingManager()->getBlocks().empty());
}

TEST_F(DatabaseParticlesMesa, AMeshEmitterDrawsCopiesOfItsTemplateMesh)
{
    ps::CParticleSystemSceneNode* node = loadEmitter(MeshParticleScene(), kPlainVertex, kWhiteFragment);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->getParticleSystem(), nullptr);
    EXPECT_FALSE(node->isBillboardParticle());
    drawFrame(100.0f);
    ASSERT_EQ(node->getParticleCount(), 1);
    // The quad of side 2 at half size covers one unit square about the emitter.
    for (const core::vector3df& p : {core::vector3df(0, 0, 0), core::vector3df(0.4f, 0.4f, 0),
                                     core::vector3df(-0.4f, -0.4f, 0)})
        EXPECT_EQ(pixel(project(p)), (std::array<int, 3>{255, 255, 255})) << p.X << " " << p.Y;
    for (const core::vector3df& p : {core::vector3df(0.7f, 0, 0), core::vector3df(0, -0.7f, 0)})
        EXPECT_EQ(pixel(project(p)), (std::array<int, 3>{0, 0, 0})) << p.X << " " << p.Y;
}

// Particles in the emitter's space go where the emitter is, drawn as meshes or as billboards
// alike: moved by its translation once, not left at the origin nor moved twice.
TEST_F(DatabaseParticlesMesa, LocalSpaceNimbusParticlesAreDrawnAtTheEmitter)
{
    for (const bool mesh : {true, false}) {
        auto* node = loadParticleNode<ps::CLumoraNewParticleSystemSceneNode>(LocalSpaceNimbusScene(mesh), kPlainVertex,
                                                                            kWhiteFragment);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->isBillboardParticle(), !mesh);
        drawFrame(100.0f);
        ASSERT_EQ(node->getParticleCount(), 1) << mesh;
        const core::vector3df at(2.0f, 1.0f, 0.0f);
        // Within half a unit of the centre, however the start angle turned the square.
        for (const core::vector3df& d : {core::vector3df(0, 0, 0), core::vector3df(0.3f, 0.3f, 0),
                                         core::vector3df(-0.3f, -0.3f, 0)})
            EXPECT_EQ(pixel(project(at + d)), (std::array<int, 3>{255, 255, 255})) << (mesh ? "mesh " : "billboard ") << d.X;
        // Neither at the origin of the emitter's space nor moved by its translation twice.
        for (const core::vector3df& p : {core::vector3df(0, 0, 0), at * 2.0f})
            EXPECT_EQ(pixel(project(p)), (std::array<int, 3>{0, 0, 0})) << (mesh ? "mesh " : "billboard ") << p.X;
        closeScene();
    }
}

} // namespace
