// Particle-cloud emitters seen on a real OpenGL ES 2.0 implementation (Mesa on a pbuffer), read
// back: after a scripted step the particles are drawn as quads exactly where the test computes
// them from the system's seeded random sequence, in the colour their track gives, and a step of
// a minute clears them.
#include "support/GLSLRenderer.h"
#include "support/GLTestContext.h"

#include "lumora/core/Init.h"
#include "lumora/particles/node/CLumoraNewParticleSystemSceneNode.h"
#include "lumora/particles/node/CParticleSystemSceneNode.h"
#include "lumora/particles/IParticleTrack.h"
#include "lumora/particles/PSManager.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/collision/ISceneCollisionManager.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using namespace lumora::scene;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 600;

std::array<int, 3> ReadPixel(int x, int y)
{
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

const char* const kVertex = R"(attribute vec4 position;
attribute vec4 color;
uniform mat4 WorldViewProjection;
varying vec4 c;
void main() { c = color; gl_Position = WorldViewProjection * position; }
)";
const char* const kFragment = "precision mediump float;\nvarying vec4 c;\nvoid main() { gl_FragColor = c; }\n";

// A colour track that is red at every time.
class RedTrack : public ps::IParticleTrack {
public:
    void getValue(float, void* out, int&) const override { *static_cast<SColor*>(out) = SColor(255, 255, 0, 0); }
    float getDurationMs() const override { return 1000.0f; }
};

class ParticlesMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = createOpenGLES2Driver(context.Device());
        ASSERT_TRUE(driver);
        manager = new CSceneManager(driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr);
        renderer = testsupport::makeGLSLRenderer(*driver, "Particles", kVertex, kFragment);
        ASSERT_TRUE(renderer);
        camera = new CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, -100), false);
        manager->getRootSceneNode()->addChild(camera);
        manager->setActiveCamera(camera);
    }
    void TearDown() override
    {
        node.reset();
        nimbus.reset();
        if (manager) {
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        camera.reset();
        manager.reset();
        renderer.reset();
        driver.reset();
        lumora::exit();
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

    // The pixel a world position is drawn on, in read-back rows (which run up).
    std::array<int, 2> pixelOf(const core::vector3df& p)
    {
        const core::vector2d<int> at = manager->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(p, nullptr);
        return {at.X, kHeight - 1 - at.Y};
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<CSceneManager> manager;
    boost::intrusive_ptr<CMaterialRenderer> renderer;
    boost::intrusive_ptr<CCameraSceneNode> camera;
    boost::intrusive_ptr<ps::CParticleSystemSceneNode> node;
    boost::intrusive_ptr<ps::CLumoraNewParticleSystemSceneNode> nimbus;
    ps::PSManager systems;
    RedTrack red;
};

TEST_F(ParticlesMesa, ParticlesAreDrawnWhereTheSeededSequencePutsThem)
{
    ps::SEmitterDesc emitter;
    emitter.Id = "sparks";
    emitter.EmitterType = 0;
    // Depth, width, height of the box.
    emitter.Shape[0] = 0.5f;
    emitter.Shape[1] = 8.0f;
    emitter.Shape[2] = 4.0f;
    emitter.MaxParticles = 12;
    emitter.BirthRate = 120.0f;
    emitter.Life = 30.0f;
    emitter.TargetSize = 0.5f;
    node = new ps::CParticleSystemSceneNode(emitter, {}, &systems);
    const core::vector3df T(1.0f, -0.5f, -20.0f);
    node->setPosition(T);
    manager->getRootSceneNode()->addChild(node);
    node->initParticleSystem(driver.get(), true, ps::IParticleSystemSceneNode::BillboardParticleFlags, nullptr);
    node->addMaterial(CMaterial::allocate(renderer, nullptr));
    *static_cast<const ps::IParticleTrack**>(node->getParticleSystemParameter("DiffuseColorTrack")) = &red;
    ASSERT_TRUE(node->init());

    // A first frame of step 0 places the box; the next, of a tenth of a second, births all twelve.
    drawFrame(0.0f);
    EXPECT_EQ(node->getParticleCount(), 0);
    drawFrame(100.0f);
    ASSERT_EQ(node->getParticleCount(), 12);

    // Per particle the life and size steps draw one number each, then the box three.
    ps::PSRandom random;
    for (int i = 0; i < 24; ++i)
        random.Randf();
    std::vector<core::vector3df> expected;
    for (int k = 0; k < 12; ++k) {
        const float r1 = random.Randf();
        const float r2 = random.Randf();
        const float r3 = random.Randf();
        expected.push_back(T + core::vector3df(-4.0f + 8.0f * r1, -2.0f + 4.0f * r2, -0.25f + 0.5f * r3));
    }
    for (const core::vector3df& p : expected) {
        const std::array<int, 2> at = pixelOf(p);
        EXPECT_EQ(ReadPixel(at[0], at[1]), (std::array<int, 3>{255, 0, 0})) << p.X << " " << p.Y << " " << p.Z;
    }
    // Outside the box, beyond half a particle, nothing is drawn.
    for (const core::vector3df& p : {T + core::vector3df(-5.0f, 0, 0), T + core::vector3df(5.0f, 0, 0),
                                     T + core::vector3df(0, 3.0f, 0), T + core::vector3df(0, -3.0f, 0)}) {
        const std::array<int, 2> at = pixelOf(p);
        EXPECT_EQ(ReadPixel(at[0], at[1]), (std::array<int, 3>{0, 0, 0})) << p.X << " " << p.Y;
    }
    // Lit pixels cover about twelve quads of side 0.5 (overlaps make it less).
    std::vector<unsigned char> image(std::size_t{kWidth} * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    int lit = 0;
    for (std::size_t i = 0; i < image.size(); i += 4)
        lit += image[i] > 128 ? 1 : 0;
    const std::array<int, 2> a = pixelOf(T);
    const std::array<int, 2> b = pixelOf(T + core::vector3df(0.5f, 0.0f, 0.0f));
    const int side = std::abs(b[0] - a[0]);
    EXPECT_LE(lit, 12 * (side + 2) * (side + 2));
    EXPECT_GE(lit, (side - 2) * (side - 2));

    // A step of zero draws them again in place; a minute's step kills them all.
    drawFrame(0.0f);
    const std::array<int, 2> first = pixelOf(expected[0]);
    EXPECT_EQ(ReadPixel(first[0], first[1]), (std::array<int, 3>{255, 0, 0}));
    // The scene manager caps its own steps: the game animates the node itself to clear it.
    node->onAnimate(60000.0f);
    EXPECT_EQ(node->getParticleCount(), 0);
    drawFrame(0.0f);
    EXPECT_EQ(ReadPixel(first[0], first[1]), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(ParticlesMesa, NimbusQuadsTakeTheirSizePerAxisAndTheirPivot)
{
    ps::SNimbusEmitterDesc emitter;
    emitter.Id = "flare";
    // An unknown shape starts the particle at the emitter.
    emitter.EmitterType = 9;
    emitter.MaxParticles = 1;
    emitter.BirthRate = 20.0f;
    emitter.Life = 30.0f;
    emitter.TargetSize[0] = 2.0f;
    emitter.TargetSize[1] = 1.0f;
    emitter.SpinPivotPoint[0] = 1.0f;
    emitter.StartAngleType = 1;
    nimbus = new ps::CLumoraNewParticleSystemSceneNode(emitter, {}, &systems);
    const core::vector3df at(-1.0f, 0.5f, -10.0f);
    nimbus->setPosition(at);
    manager->getRootSceneNode()->addChild(nimbus);
    nimbus->initParticleSystem(driver.get(), true, ps::IParticleSystemSceneNode::BillboardParticleFlags, nullptr);
    nimbus->addMaterial(CMaterial::allocate(renderer, nullptr));
    ASSERT_TRUE(nimbus->init());
    drawFrame(100.0f);
    ASSERT_EQ(nimbus->getParticleCount(), 1);

    // Two wide and one high, moved one unit to the right by its pivot: x from 0 to 2 about the
    // emitter's x of -1, y within a half of it.
    auto lit = [&](float dx, float dy) {
        const std::array<int, 2> p = pixelOf(at + core::vector3df(dx, dy, 0.0f));
        return ReadPixel(p[0], p[1]) == std::array<int, 3>{255, 255, 255};
    };
    EXPECT_TRUE(lit(0.1f, 0.4f));
    EXPECT_TRUE(lit(1.9f, -0.4f));
    EXPECT_TRUE(lit(1.0f, 0.0f));
    EXPECT_FALSE(lit(-0.2f, 0.0f)) << "left of the pivoted quad";
    EXPECT_FALSE(lit(2.2f, 0.0f));
    EXPECT_FALSE(lit(1.0f, 0.7f)) << "above its height";
}

// A particle-cloud system kept in the emitter's space: its billboards are baked in world space,
// so the draw adds no second translation.
TEST_F(ParticlesMesa, ALocalSpaceBillboardIsMovedByItsEmitterOnce)
{
    ps::SEmitterDesc emitter;
    emitter.Id = "glow";
    // An unknown shape starts the particle at the emitter.
    emitter.EmitterType = 9;
    emitter.MaxParticles = 1;
    emitter.BirthRate = 20.0f;
    emitter.Life = 30.0f;
    emitter.TargetSize = 1.0f;
    node = new ps::CParticleSystemSceneNode(emitter, {}, &systems);
    const core::vector3df at(-1.0f, 0.5f, -10.0f);
    node->setPosition(at);
    manager->getRootSceneNode()->addChild(node);
    node->initParticleSystem(driver.get(), true, ps::IParticleSystemSceneNode::BillboardParticleFlags, nullptr);
    node->getParticleSystem()->LocalSpace = true;
    node->addMaterial(CMaterial::allocate(renderer, nullptr));
    ASSERT_TRUE(node->init());
    drawFrame(100.0f);
    ASSERT_EQ(node->getParticleCount(), 1);
    auto lit = [&](const core::vector3df& p) {
        const std::array<int, 2> q = pixelOf(p);
        return ReadPixel(q[0], q[1]) == std::array<int, 3>{255, 255, 255};
    };
    // A unit quad about the emitter. Moved twice it would lie at twice the distance on the same
    // line of sight, half as large on screen: its corners would stay dark.
    EXPECT_TRUE(lit(at));
    EXPECT_TRUE(lit(at + core::vector3df(0.4f, -0.4f, 0.0f)));
    EXPECT_TRUE(lit(at + core::vector3df(-0.4f, 0.4f, 0.0f)));
    EXPECT_FALSE(lit(at + core::vector3df(0.7f, 0.0f, 0.0f)));
    EXPECT_FALSE(lit(core::vector3df(0.0f, 0.0f, -10.0f)));
}

} // namespace
