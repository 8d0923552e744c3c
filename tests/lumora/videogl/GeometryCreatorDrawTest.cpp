// Meshes from the geometry creator drawn through a lit material on a real OpenGL ES 2.0
// implementation (Mesa on a pbuffer), read back: a cube and a sphere show their silhouettes,
// and the light falls on the faces turned towards it, which only holds when the triangles are
// wound outward (back faces are culled) and the normals point out.
#include "support/GLTestContext.h"

#include "lumora/core/Init.h"
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/gles2/CGLSLShaderCode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/material/SRenderPass.h"
#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/mesh/GeometryCreator.h"
#include "lumora/video/shader/IShaderManager.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace lumora;
using namespace lumora::video;

namespace {

// Lambert shading with the light coming from up front: direction (0, 0.6, -0.8) towards it.
const char* const kLitVertex = R"(attribute vec4 position;
attribute vec3 normal;
uniform mat4 WorldViewProjection;
varying vec3 n;
void main() { n = normal; gl_Position = WorldViewProjection * position; }
)";
const char* const kLitFragment = R"(precision mediump float;
varying vec3 n;
void main() {
    float d = max(dot(normalize(n), vec3(0.0, 0.6, -0.8)), 0.0);
    gl_FragColor = vec4(d, d, d, 1.0);
}
)";

int Grey(int x, int y)
{
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[0];
}

::testing::AssertionResult GreyNear(int x, int y, int expected, int tolerance)
{
    const int got = Grey(x, y);
    if (std::abs(got - expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << got << ", expected " << expected;
}

class GeometryCreatorDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = createOpenGLES2Driver(context.Device());
        ASSERT_TRUE(driver);
        const core::CMatrix4<float> identity;
        driver->setTransform(ETS_VIEW, identity);
        driver->setTransform(ETS_PROJECTION, identity);
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);

        const char* vs[] = {kLitVertex, nullptr};
        const char* fs[] = {kLitFragment, nullptr};
        boost::intrusive_ptr<CGLSLShaderCode> v(new CGLSLShaderCode("v", vs, EST_GLSL_ES_VERTEX, driver.get(), false, true));
        boost::intrusive_ptr<CGLSLShaderCode> f(new CGLSLShaderCode("f", fs, EST_GLSL_ES_FRAGMENT, driver.get(), false, true));
        IShaderManager* shaders = driver->getShaderManager();
        boost::intrusive_ptr<IShader> program(new CGLSLShader(shaders->getNextId(), "lit", v, f, driver.get(), true));
        ASSERT_TRUE(program->isValid());
        shaders->addShader(program);

        // Clip space looks along +z, where outward triangles turn clockwise; back faces go.
        detail::renderpass::SRenderState state;
        state.setCullFaceEnable(true);
        state.setCullFace(EFS_BACK);
        state.setFrontFace(EFW_CW);
        CMaterialRendererManager& m = *driver->getMaterialRendererManager();
        ASSERT_TRUE(m.beginMaterialRenderer("Lit", true));
        m.beginTechnique("main", true);
        ASSERT_TRUE(m.addRenderPass(program, state));
        m.endTechnique(true, 0);
        material = CMaterial::allocate(m.get(m.endMaterialRenderer()), "lit");
        ASSERT_TRUE(material);
    }
    void TearDown() override
    {
        material.reset();
        driver.reset();
        lumora::exit();
    }

    void Draw(const scene::IMesh& mesh, float x)
    {
        core::CMatrix4<float> world;
        world.setTranslation({x, 0, 0});
        driver->setTransform(ETS_WORLD, world);
        for (std::uint32_t i = 0; i < mesh.getMeshBufferCount(); ++i) {
            boost::intrusive_ptr<scene::CMeshBuffer> mb = mesh.getMeshBuffer(i);
            driver->setMaterial(material, 0);
            EXPECT_TRUE(driver->draw(mb->getVertexStreams(), mb->getPrimitiveStream()));
        }
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<CMaterial> material;
};

} // namespace

TEST_F(GeometryCreatorDraw, CubeAndSphereShowTheirSilhouettesAndShading)
{
    // Position, texture coordinates, normal and colour, as scene nodes ask for them.
    boost::intrusive_ptr<scene::IMesh> cube = scene::createCubeMesh(0x60003, driver.get(), 0.5f, EBU_STATIC);
    boost::intrusive_ptr<scene::IMesh> sphere = scene::createSphereMesh(0x60003, driver.get(), 0.25f, 48, 48, EBU_STATIC);
    ASSERT_TRUE(cube && sphere);
    Draw(*cube, -0.5f);
    Draw(*sphere, 0.5f);
    driver->endScene();

    // The window is 1024 x 600: clip x -0.5 is pixel 256, +0.5 pixel 768; a clip extent of
    // 0.25 is 128 pixels across and 75 up.
    // Cube: the face towards the viewer takes 0.8 of the light, and the square ends sharply.
    EXPECT_TRUE(GreyNear(256, 300, 204, 3));
    EXPECT_TRUE(GreyNear(256 - 120, 300 + 70, 204, 3));
    EXPECT_TRUE(GreyNear(256 + 120, 300 - 70, 204, 3));
    for (auto [x, y] : {std::pair{256 - 136, 300}, {256 + 136, 300}, {256, 300 + 82}, {256, 300 - 82}})
        EXPECT_TRUE(GreyNear(x, y, 0, 0)) << "outside the cube";

    // Sphere: brightest where the normal meets the light, darker below, round outline.
    EXPECT_TRUE(GreyNear(768, 300, 204, 10));
    EXPECT_TRUE(GreyNear(768, 300 + 45, 255, 10));
    EXPECT_TRUE(GreyNear(768, 300 - 45, 71, 12));
    EXPECT_GT(Grey(768 + 100, 300), 0) << "inside the outline";
    for (auto [x, y] : {std::pair{768 + 136, 300}, {768 - 136, 300}, {768, 300 + 82}, {768 + 100, 300 + 55}})
        EXPECT_TRUE(GreyNear(x, y, 0, 0)) << "outside the sphere";
}
