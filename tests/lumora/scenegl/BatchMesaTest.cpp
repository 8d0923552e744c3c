// A compiled scene on a real OpenGL ES 2.0 implementation (Mesa on a pbuffer), read back: a
// scene of mesh nodes drawn node by node, then the same scene compiled into a batch mesh and
// drawn by one batch scene node, gives the same image; a close-up draws only what it sees.
#include "support/GLSLRenderer.h"
#include "support/GLTestContext.h"

#include "lumora/core/Init.h"
#include "lumora/os/Timer.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/batch/CBatchSceneNode.h"
#include "lumora/scene/batch/SBatchMeshCompiler.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/gles2/CGLSLShaderCode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/shader/IShaderManager.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <list>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using namespace lumora::scene;

namespace {

constexpr int W = 1024;
constexpr int H = 600;

const char* const kVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)";
const char* const kFragment = R"(precision mediump float;
uniform vec4 tint;
void main() { gl_FragColor = vec4(tint.rgb, 1.0); }
)";

std::vector<unsigned char> readFrame()
{
    std::vector<unsigned char> p(std::size_t(W) * H * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

class BatchMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = createOpenGLES2Driver(context.Device());
        ASSERT_TRUE(driver);
        manager = new CSceneManager(driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr);
        renderer = testsupport::makeGLSLRenderer(*driver, "Tinted", kVertex, kFragment);
        ASSERT_TRUE(renderer);
        tintId = renderer->getParameterID("tint");
        ASSERT_NE(tintId, 0xFFFF);
        camera = new CCameraSceneNode(-1, core::vector3df(0, 0, -10), core::vector3df(0, 0, 0), false);
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
    }
    void TearDown() override
    {
        if (manager) {
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        nodes.clear();
        materials.clear();
        camera.reset();
        manager.reset();
        renderer.reset();
        keep.clear();
        driver.reset();
        lumora::exit();
    }

    boost::intrusive_ptr<CMaterial> tinted(float r, float g, float b)
    {
        boost::intrusive_ptr<CMaterial> material = CMaterial::allocate(renderer, nullptr);
        material->setParameter(tintId, 0u, core::vector4d<float>(r, g, b, 1));
        materials.push_back(material);
        return material;
    }

    // A unit quad (indexed triangles) around the node's origin, turned and scaled by the node.
    void place(const boost::intrusive_ptr<CMaterial>& material, core::vector3df at, float angle, float scale)
    {
        keep.push_back({-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0});
        keepIndices.push_back({0, 1, 2, 0, 2, 3});
        boost::intrusive_ptr<IBuffer> vb = driver->createBuffer(EBT_VERTEX, EBU_NONE, 48, keep.back().data(), false);
        boost::intrusive_ptr<IBuffer> ib =
            driver->createBuffer(EBT_INDEX, EBU_NONE, 12, keepIndices.back().data(), false);
        boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(1u << EVA_POSITION);
        SVertexStream* position = streams->getStream(EVA_POSITION);
        position->Buffer = vb;
        position->ValueType = EVAVT_FLOAT;
        position->ComponentCount = 3;
        position->Stride = 12;
        streams->setVertexCount(4);
        boost::intrusive_ptr<CMeshBuffer> mb(
            new CMeshBuffer(streams, CPrimitiveStream(ib, 0, 6, 0, 4, EIT_16BIT, EPT_TRIANGLES)));
        boost::intrusive_ptr<CMesh> mesh(new CMesh());
        mesh->addMeshBuffer(mb, material);
        mesh->setBoundingBox(core::aabbox3df(-0.5f, -0.5f, 0, 0.5f, 0.5f, 0));
        const core::quaternion q(0.0f, 0.0f, angle);
        boost::intrusive_ptr<CMeshSceneNode> node(new CMeshSceneNode(mesh, -1, at, q, core::vector3df(scale, scale, 1)));
        manager->getRootSceneNode()->addChild(node);
        nodes.push_back(node);
    }

    std::vector<unsigned char> drawFrame()
    {
        os::Timer::tick();
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
        manager->update(16.0f, false);
        manager->drawAll();
        driver->endScene();
        return readFrame();
    }

    // Compiles every mesh node into one batch node that takes their place.
    boost::intrusive_ptr<CBatchSceneNode> compile()
    {
        boost::intrusive_ptr<CBatchMesh> mesh(new CBatchMesh);
        {
            SBatchMeshCompiler compiler(driver.get(), manager.get(), mesh.get(), 5u << 20, 1u << 20);
            manager->compile(nullptr, &compiler);
        }
        for (auto& n : nodes)
            n->remove();
        boost::intrusive_ptr<CBatchSceneNode> batch(new CBatchSceneNode(-1, driver.get(), EBU_NONE, mesh, false, true));
        batch->setup();
        manager->getRootSceneNode()->addChild(batch);
        return batch;
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<CSceneManager> manager;
    boost::intrusive_ptr<CMaterialRenderer> renderer;
    boost::intrusive_ptr<CCameraSceneNode> camera;
    unsigned short tintId = 0xFFFF;
    std::list<std::vector<float>> keep;
    std::list<std::vector<std::uint16_t>> keepIndices;
    std::vector<boost::intrusive_ptr<CMaterial>> materials;
    std::vector<boost::intrusive_ptr<CMeshSceneNode>> nodes;
};

// Pixels that differ by more than tolerance in any channel.
int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tolerance = 2)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(int(a[i + c]) - int(b[i + c])) > tolerance) {
                ++n;
                break;
            }
        }
    }
    return n;
}

int countColour(const std::vector<unsigned char>& f, int r, int g, int b)
{
    int n = 0;
    for (std::size_t i = 0; i < f.size(); i += 4)
        n += (std::abs(f[i] - r) <= 2 && std::abs(f[i + 1] - g) <= 2 && std::abs(f[i + 2] - b) <= 2) ? 1 : 0;
    return n;
}

TEST_F(BatchMesa, CompiledSceneRendersLikeTheUncompiledScene)
{
    const boost::intrusive_ptr<CMaterial> red = tinted(1, 0, 0);
    const boost::intrusive_ptr<CMaterial> green = tinted(0, 1, 0);
    const boost::intrusive_ptr<CMaterial> blue = tinted(0, 0, 1);
    // A grid of turned, scaled quads in three colours at several depths, some overlapping.
    int k = 0;
    for (int y = -3; y <= 3; ++y) {
        for (int x = -5; x <= 5; ++x, ++k) {
            const boost::intrusive_ptr<CMaterial>& m = k % 3 == 0 ? red : (k % 3 == 1 ? green : blue);
            place(m, core::vector3df(x * 1.6f, y * 1.5f, float(k % 4) * 0.5f), 0.3f * float(k), 1.2f + 0.1f * float(k % 5));
        }
    }
    const std::vector<unsigned char> plain = drawFrame();
    const int covered = W * H - countColour(plain, 0, 0, 0);
    ASSERT_GT(covered, W * H / 10) << "the scene covers the frame";
    ASSERT_GT(countColour(plain, 255, 0, 0), 1000);

    const boost::intrusive_ptr<CBatchSceneNode> batch = compile();
    ASSERT_EQ(batch->getBatchMesh()->getHandleCount(), 77u);
    // Nodes reach the batch driver in the solid list's order, so colours may interleave and
    // open new batches; what matters here is that every quad is in one of them.
    EXPECT_GE(batch->getBatchMesh()->getMeshBufferCount(), 3u);
    const std::vector<unsigned char> compiled = drawFrame();
    // Positions are baked into world space on the CPU: rasterisation may differ on a few edge
    // pixels, nowhere else.
    const int differing = differingPixels(plain, compiled);
    RecordProperty("differing_pixels", differing);
    EXPECT_LE(differing, W * H / 1000);
    EXPECT_EQ(countColour(compiled, 0, 0, 0), W * H - covered) << "nothing more, nothing less covered";

    // A close-up: the batch draws only the segments in view and the image still matches.
    camera->setPosition(core::vector3df(2, 1, -4));
    camera->setTarget(core::vector3df(2, 1, 0));
    const std::vector<unsigned char> closeCompiled = drawFrame();
    EXPECT_LT(batch->getVisibilityInfo(0).VisibleSegments.size(), 26u);
    batch->remove();
    for (auto& n : nodes)
        manager->getRootSceneNode()->addChild(n);
    const std::vector<unsigned char> closePlain = drawFrame();
    const int differingClose = differingPixels(closePlain, closeCompiled);
    RecordProperty("differing_pixels_close", differingClose);
    EXPECT_LE(differingClose, W * H / 1000);
}

} // namespace
