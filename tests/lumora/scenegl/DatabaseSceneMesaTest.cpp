// A scene database drawn on Mesa and read back: a textured, lit quad mesh instanced by two
// nodes with two materials of one effect (each with its own light direction), seen through
// the camera of the file, gives each node its own colour where the camera projects it.
#include "support/GLTestContext.h"
#include "support/MesaScene.h"

#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/core/Init.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/os/Printer.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "vntools/LsdbScenes.h"
#include "vntools/LsdbWriter.h"

#include <GLES2/gl2.h>
#include "support/MesaPixels.h"

#include <gtest/gtest.h>

#include <array>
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

// Builds the image in memory: an 18-byte header, then w x h pixels of one colour in blue, green,
// red, alpha order. The sizes go into their low bytes alone, so w and h must stay below 256. The
// 0x28 puts the first row at the top and declares 8 alpha bits.
std::string Tga(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(w);
    t[14] = static_cast<char>(h);
    t[16] = 32;
    t[17] = 0x28;
    for (int i = 0; i < w * h; ++i)
        t += std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r), static_cast<char>(255)};
    return t;
}

// Returns the float's bit pattern, as parameter values are stored in 32-bit words: F(1) gives
// 0x3F800000, where a plain conversion would give 1.
std::uint32_t F(float f)
{
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// The texture lit by one directional light given as a material parameter.
const char* const LitVertex = R"(attribute vec4 position;
attribute vec3 normal;
attribute vec2 texcoord0;
uniform mat4 WorldViewProjection;
varying vec3 vNormal;
varying vec2 vUV;
void main() { vNormal = normal; vUV = texcoord0; gl_Position = WorldViewProjection * position; }
)";
// The light is the cosine between normal and sunDirection, cut off at 0 for surfaces turned away.
// sunDirection is not normalised here, so the materials must give unit vectors. The normal arrives
// untransformed, so a rotated node would be lit as if it were not rotated.
const char* const LitFragment = R"(precision mediump float;
uniform sampler2D texture;
uniform vec4 sunDirection;
varying vec3 vNormal;
varying vec2 vUV;
void main()
{
    float light = max(dot(normalize(vNormal), sunDirection.xyz), 0.0);
    gl_FragColor = vec4(texture2D(texture, vUV).rgb * light, 1.0);
}
)";

lsdb::Param Sun(float y, float z)
{
    lsdb::Param sun;
    sun.Name = "Sun";
    sun.Type = 7;
    sun.Values = {F(0), F(y), F(z), F(0)};
    sun.Count = 1;
    return sun;
}

// A quad mesh, a lit textured effect with two materials, a camera node at (0, 0, 10) and the
// quad instanced at x = -2 (full light) and x = +2 (light at 60 degrees: half).
lsdb::Database LitScene()
{
    lsdb::Database d;
    d.Images = {{"tex", std::string("tex.tga")}};
    lsdb::Effect e;
    e.Id = "Lit";
    lsdb::Pass pass;
    pass.VertexProgram = std::string("lit.vert");
    pass.FragmentProgram = std::string("lit.frag");
    lsdb::Binding texture;
    texture.Symbol = std::string("texture");
    texture.Index = 0;
    lsdb::Binding sun;
    sun.Symbol = std::string("sunDirection");
    sun.Index = 1;
    // Index 0 and 1 follow the order of NewParams below, sampler first and sun second; the two
    // lists have to be reordered together.
    pass.Bindings = {texture, sun};
    e.Profiles[1].Techniques = {lsdb::Technique{"Main", {pass}}};
    lsdb::Param sampler;
    sampler.Name = "Texture";
    sampler.Type = 13;
    sampler.ShaderParameterType = 2;
    sampler.SamplerImages = {0};
    // The effect's own sun equals that of the bright material, so the left quad alone could not
    // show whether material values are used. The dim one differs: if it were ignored, the right
    // quad would be at full light too.
    e.Profiles[1].NewParams = {sampler, Sun(0, 1)};
    d.Effects = {e};
    // The dim direction (0, 0.8660254, 0.5) has length 1, and its dot product with a normal of (0,
    // 0, 1) is 0.5.
    d.Materials = {lsdb::Material{"bright", {}, std::string("#Lit"), 0, {Sun(0, 1)}},
                   lsdb::Material{"dim", {}, std::string("#Lit"), 0, {Sun(0.8660254f, 0.5f)}}};
    d.Geometries = {lsdb::Geometry{"quad", 0, lsdb::QuadsMesh(1)}};
    lsdb::Camera camera;
    camera.Id = "cam";
    camera.FieldOfView = 0.8f;
    camera.Near = 1;
    camera.Far = 100;
    d.Cameras = {camera};
    lsdb::VisualScene scene;
    scene.Id = "scene";
    lsdb::Node eye;
    eye.Id = "eye";
    eye.Position[2] = 10;
    lsdb::Instance cameraInstance;
    cameraInstance.Kind = 1;
    cameraInstance.Url = std::string("#cam");
    eye.Instances = {cameraInstance};
    lsdb::Node left;
    left.Id = "left";
    left.Position[0] = -2;
    left.Instances = {lsdb::GeometryInstance("#quad", {0})};
    // Copied once left is complete, so the two nodes differ just in Id, x and the instance, whose
    // {1} picks the second material.
    lsdb::Node right = left;
    right.Id = "right";
    right.Position[0] = 2;
    right.Instances = {lsdb::GeometryInstance("#quad", {1})};
    scene.Nodes = {eye, left, right};
    d.VisualScenes = {scene};
    return d;
}

using CameraFactory = testsupport::FileCameraFactory;

using testsupport::FileDevice;

class DatabaseSceneMesa : public ::testing::Test {
protected:
    // The device takes the file system, the driver takes the device and the manager takes the
    // driver, which fixes the order of creation. When SetUp skips or fails, TearDown still runs
    // and finds the later pointers null.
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
        if (manager) {
            // The camera and the nodes are let go while the manager and the driver still exist;
            // after that users are released before what they were built on, so the device goes
            // last.
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        manager.reset();
        driver.reset();
        cache.reset();
        device.reset();
        lumora::exit();
    }

    std::array<int, 2> project(const core::vector3df& p) const
    {
        return testsupport::ProjectToScreen(*manager->getActiveCamera(), p);
    }

    void drawFrame()
    {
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
    CameraFactory factory;
};

TEST_F(DatabaseSceneMesa, TexturedLitMeshThroughTheFilesCameraShowsEachMaterialsColour)
{
    // The database names its image as plain "tex.tga" and the file lies beside it in level/, while
    // the shaders lie at the root of the data folder. The test thus needs images looked up next to
    // the database and shaders from the root.
    data.Write("level/scene.lsdb", lsdb::WriteDatabase(LitScene()));
    data.Write("level/tex.tga", Tga(2, 2, 200, 100, 50));
    data.Write("lit.vert", LitVertex);
    data.Write("lit.frag", LitFragment);
    boost::intrusive_ptr<collada::CRootSceneNode> root =
        collada::CColladaDatabase::constructScene(driver.get(), "level/scene.lsdb", 0, &factory);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->getCameras().size(), 1u);
    manager->getRootSceneNode()->addChild(root);
    manager->setActiveCamera(root->getCameras().front());

    drawFrame();
    const auto left = project(core::vector3df(-2, 0, 0));
    const auto right = project(core::vector3df(2, 0, 0));
    EXPECT_LT(left[0], 512);
    EXPECT_GT(right[0], 512);
    EXPECT_TRUE(PixelIs(left[0], left[1], {200, 100, 50})) << "full light";
    EXPECT_TRUE(PixelIs(right[0], right[1], {100, 50, 25})) << "the second material's own light direction";
    EXPECT_TRUE(PixelIs(512, 300, {0, 0, 0})) << "between the quads";
    // A point 1.5 above the left node's centre lies past the quad's edge, so the colour found at
    // the centre is not a fill of the whole screen.
    const auto above = project(core::vector3df(-2, 1.5f, 0));
    EXPECT_TRUE(PixelIs(above[0], above[1], {0, 0, 0})) << "above the left quad";
    // A second frame with nothing changed draws the same.
    drawFrame();
    EXPECT_TRUE(PixelIs(right[0], right[1], {100, 50, 25}));
    EXPECT_TRUE(PixelIs(left[0], left[1], {200, 100, 50}));
}

} // namespace
