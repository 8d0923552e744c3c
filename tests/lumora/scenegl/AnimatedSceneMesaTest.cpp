// An animated scene database drawn on a real OpenGL ES 2.0 implementation (Mesa on a pbuffer)
// and read back: a player bound to the root of a tree moves a red square along the keys of a
// generated database as the scene manager's frames advance, wraps at the end of the
// animation, and holds the last key once looping is off.
#include "support/GLSLRenderer.h"
#include "support/GLTestContext.h"

#include "../collada/animation/PlayerFixture.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/collada/animation/IAnimationTargetRoot.h"
#include "lumora/core/Init.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/driver/CPrimitiveStream.h"
#include "lumora/video/driver/CVertexStreams.h"
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/gles2/CGLSLShaderCode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/mesh/CMesh.h"
#include "lumora/video/mesh/CMeshBuffer.h"
#include "lumora/video/shader/IShaderManager.h"

#include <GLES2/gl2.h>
#include "support/MesaPixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace lumora;
using namespace lumora::video;
using namespace lumora::scene;

namespace {

using Pixel = std::array<int, 3>;

Pixel ReadPixel(int x, int y)
{
    return vntest::ReadGLPixel(x, y);
}

// The position attribute is a vec4 fed with three floats per vertex; OpenGL ES fills in 1 for the
// missing w, so the matrix's translation takes effect.
const char* const kVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)";
// The alpha written is a constant 1, so the tint's fourth component has no effect. The precision
// line is required: ES 2.0 fragment shaders have no default precision for floats.
const char* const kFragment = R"(precision mediump float;
uniform vec4 tint;
void main() { gl_FragColor = vec4(tint.rgb, 1.0); }
)";

// The root of the animated tree: its nodes found by UID.
class AnimatedRoot : public CEmptySceneNode, public collada::IAnimationTargetRoot {
public:
    // Answers with the one animated node for the UID "square" and with null for any other. The
    // null check comes first because building a std::string from a null pointer is undefined.
    scene::ISceneNode* findAnimatedNode(const char* uid) override
    {
        return uid && std::string(uid) == "square" ? Square : nullptr;
    }
    // A plain pointer that holds no reference: the test keeps the node alive through its own
    // intrusive_ptr. Until it is set, the lookup finds nothing.
    scene::ISceneNode* Square = nullptr;
};

class SquareNode : public CMeshSceneNode {
public:
    using CMeshSceneNode::CMeshSceneNode;
    // The same string has to appear here, in findAnimatedNode and in the key track, since it is
    // what ties the track to this node.
    const char* getUID() const override { return "square"; }
};

// Each test gets its own context, driver, scene manager and flat-colour renderer. The usual path
// is to build a mesh with redSquare, step time with advance, then read back the pixel that project
// gives for a world position.
class AnimatedSceneMesa : public animtest::AnimationSetTest {
protected:
    // A skip or a failed assertion leaves this method early. The test body is then not run but
    // TearDown still is, possibly with the later members null.
    void SetUp() override
    {
        lumora::init();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = createOpenGLES2Driver(context.Device());
        ASSERT_TRUE(driver);
        manager = new CSceneManager(driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr);
        renderer = testsupport::makeGLSLRenderer(*driver, "Flat", kVertex, kFragment);
        ASSERT_TRUE(renderer);
        tintId = renderer->getParameterID("tint");
    }
    void TearDown() override
    {
        // The manager is null when SetUp stopped before creating it.
        if (manager) {
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        // References are dropped from user to used: the scene first, then the renderer its
        // materials were made with, then the driver that made the buffers. The GL context is a
        // member and outlasts them all.
        manager.reset();
        renderer.reset();
        driver.reset();
        lumora::exit();
    }

    boost::intrusive_ptr<IMesh> redSquare()
    {
        // 48 bytes are four corners of three 4-byte floats, which also gives the stride of 12. The
        // source array is a fixture member, so it stays valid for as long as the mesh can be
        // drawn.
        boost::intrusive_ptr<IBuffer> buffer = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 48, corners, false);
        boost::intrusive_ptr<CVertexStreams> streams = CVertexStreams::allocate(1u << EVA_POSITION);
        SVertexStream* position = streams->getStream(EVA_POSITION);
        position->Buffer = buffer;
        position->Offset = 0;
        position->ValueType = EVAVT_FLOAT;
        position->ComponentCount = 3;
        position->Stride = 12;
        streams->setVertexCount(4);
        // There is no index buffer: the four vertices are taken in order as a strip, giving two
        // triangles that share the edge between corners 1 and 2.
        boost::intrusive_ptr<CMeshBuffer> meshBuffer(new CMeshBuffer(
            streams, CPrimitiveStream(nullptr, 0, 4, 0, 4, static_cast<E_INDEX_TYPE>(255), EPT_TRIANGLE_STRIP)));
        boost::intrusive_ptr<CMaterial> material = CMaterial::allocate(renderer, nullptr);
        material->setParameter(tintId, 0u, core::vector4d<float>(1, 0, 0, 1));
        boost::intrusive_ptr<CMesh> mesh(new CMesh());
        mesh->addMeshBuffer(meshBuffer, material);
        // The box reaches 1 to each side while the drawn square reaches only 0.5, so it encloses
        // the geometry with room to spare.
        mesh->setBoundingBox(core::aabbox3df(-1, -1, 0, 1, 1, 0));
        return mesh;
    }

    // Repeats on the CPU what the vertex shader does to a point, then maps the result to a pixel
    // of the 1024 by 600 surface with y counted up from the bottom, as GL reads it. It needs an
    // active camera and a point in view. The point the camera looks at has x and y of 0 after the
    // transform, so it lands on (512, 300).
    std::array<int, 2> project(const core::vector3df& p) const
    {
        const ICameraSceneNode& camera = *manager->getActiveCamera();
        core::matrix4 vp = camera.getProjectionMatrix();
        vp *= camera.getViewMatrix();
        // The matrix is stored by columns, so a row's factors lie four apart and the translation
        // sits in elements 12 to 15. The row for z is left out because only the pixel position is
        // wanted.
        const float* m = vp.pointer();
        const float x = m[0] * p.X + m[4] * p.Y + m[8] * p.Z + m[12];
        const float y = m[1] * p.X + m[5] * p.Y + m[9] * p.Z + m[13];
        const float w = m[3] * p.X + m[7] * p.Y + m[11] * p.Z + m[15];
        return {static_cast<int>((x / w + 1.0f) * 0.5f * 1024.0f), static_cast<int>((y / w + 1.0f) * 0.5f * 600.0f)};
    }

    // The scene manager takes at most 100 ms per frame: longer spans take several frames.
    void advance(float ms)
    {
        // The body runs before the test, so a span of 0 still draws one frame. A span of 250
        // becomes steps of 100, 100 and 50.
        do {
            const float step = ms > 100.0f ? 100.0f : ms;
            drawFrame(step);
            ms -= step;
        } while (ms > 0.0f);
    }

    void drawFrame(float ms)
    {
        // Clearing to black is what lets the test recognise a place the square has left. The
        // update comes before drawAll so the frame shows the animation at its new time.
        driver->setClearColor(SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
        manager->update(ms, false);
        manager->drawAll();
        driver->endScene();
    }

    // Bottom left, bottom right, top left, top right: the order a triangle strip needs to fill the
    // square.
    float corners[12] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0};
    // Declared before the driver and everything made from it, so it is destroyed after them.
    vntest::GLTestContext context;
    boost::intrusive_ptr<COpenGLES2Driver> driver;
    boost::intrusive_ptr<CSceneManager> manager;
    boost::intrusive_ptr<CMaterialRenderer> renderer;
    unsigned short tintId = 0xFFFF;
};

TEST_F(AnimatedSceneMesa, PlayedDatabaseMovesTheSquareWrapsAndClamps)
{
    // From the left edge to the right and up, over one second.
    const animtest::KeyTrack move{"square", 1, 3, {0, 500, 1000}, {{4, -2, 0}, {0, 2, 0}, {-4, -2, 0}}};
    // Read in place from memory: the context's device brings a database cache of its own.
    collada::CColladaDatabase db(
        iotest::MemoryFile(vntools::lsdb::WriteDatabase(animtest::KeyedDatabase({move}, true, 0, 1000)), "moving.lsdb"),
        true);
    ASSERT_TRUE(db.isLoaded());

    boost::intrusive_ptr<CCameraSceneNode> camera(
        new CCameraSceneNode(-1, core::vector3df(0, 0, -10), core::vector3df(0, 0, 0), false));
    manager->getRootSceneNode()->addChild(camera);
    manager->setActiveCamera(camera);
    boost::intrusive_ptr<AnimatedRoot> root(new AnimatedRoot);
    boost::intrusive_ptr<SquareNode> square(new SquareNode(redSquare()));
    // The lookup is filled in before the player is attached to the root, so the name "square" can
    // already be resolved.
    root->Square = square.get();
    root->addChild(square);
    manager->getRootSceneNode()->addChild(root);
    boost::intrusive_ptr<collada::CSceneNodeAnimatorSet> player(new collada::CSceneNodeAnimatorSet(db));
    root->addAnimator(player);

    struct Frame {
        float step;
        float time;
    };
    float last = 0;
    // Each entry holds the time to add and the clip time expected afterwards. The steps add up to
    // 1250 ms in a clip of 1000 ms, so the last one passes the end and lands on 250.
    for (Frame frame : {Frame{0, 0}, Frame{250, 250}, Frame{250, 500}, Frame{400, 900}, Frame{350, 250}}) {
        SCOPED_TRACE(frame.time);
        advance(frame.step);
        EXPECT_FLOAT_EQ(player->getTimelineCtrl()->getCurrentTime(), frame.time);
        const auto expected = animtest::Expected(move, frame.time);
        const auto at = project(core::vector3df(expected[0], expected[1], expected[2]));
        EXPECT_EQ(ReadPixel(at[0], at[1]), (Pixel{255, 0, 0})) << "the square where the keys put it";
        // Where the square was a frame ago (far enough away) is background now.
        const auto before = animtest::Expected(move, last);
        // The square is 1 unit wide, so after a move of more than 1.5 along either axis it no
        // longer covers its old centre. The first frame compares a position with itself and skips
        // this check.
        if (std::fabs(before[0] - expected[0]) > 1.5f || std::fabs(before[1] - expected[1]) > 1.5f) {
            const auto old = project(core::vector3df(before[0], before[1], before[2]));
            EXPECT_EQ(ReadPixel(old[0], old[1]), (Pixel{0, 0, 0})) << "the square left its old place";
        }
        last = frame.time;
    }
    // Without looping the square stops on the last key.
    player->getTimelineCtrl()->setLoop(false);
    // The clip stands at 250 ms here. With looping, 2000 ms more would bring it back to 250, so
    // red at the last key's position shows that it stopped there.
    advance(2000);
    const auto end = project(core::vector3df(-4, -2, 0));
    EXPECT_EQ(ReadPixel(end[0], end[1]), (Pixel{255, 0, 0}));
    // One more frame past the end shows that the pose is held, not just passed through.
    drawFrame(16);
    EXPECT_EQ(ReadPixel(end[0], end[1]), (Pixel{255, 0, 0}));
    // The root stays in the scene until TearDown, but the database is local to this test. Taking
    // the player off now keeps the scene from holding it after the database is gone.
    root->removeAnimators();
}

} // namespace
