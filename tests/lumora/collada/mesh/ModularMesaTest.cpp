// An animated skinned character on a real OpenGL ES 2.0 implementation (Mesa on a pbuffer): a
// generated database whose scene holds a modular skin and key-framed joints; the animation
// player moves the joints, the modules are skinned into their combined buffer, and the pixels
// read back at two times lie where the keys put the quads.
#include "../animation/PlayerFixture.h"
#include "ModularFixture.h"
#include "support/GLTestContext.h"

#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/collada/node/CModularSkinnedMeshSceneNode.h"
#include "lumora/core/Init.h"
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/gles2/CGLSLShaderCode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/shader/IShaderManager.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>

namespace modulartest {
namespace {

// World positions shrunk by ten into clip space; everything drawn white.
const char* const kVertex = R"(attribute vec4 position;
void main() {
    gl_Position = vec4(position.xyz * 0.1, 1.0);
}
)";
const char* const kFragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0); }\n";

constexpr int kWidth = 1024, kHeight = 600;

bool Lit(float worldX, float worldY)
{
    const int x = static_cast<int>(std::floor((worldX * 0.1f + 1.0f) * 0.5f * kWidth));
    const int y = static_cast<int>(std::floor((worldY * 0.1f + 1.0f) * 0.5f * kHeight));
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

// The hip walks right, the knee (under the hip) stretches the quads' upper corners up.
const animtest::KeyTrack kHip{"hip", 1, 3, {0, 1000}, {{-6, -3, 0}, {-2, -3, 0}}};
const animtest::KeyTrack kKnee{"knee", 1, 3, {0, 1000}, {{0, 1, 0}, {0, 3, 0}}};

class ModularMesa : public lsdbtest::CacheTest {
protected:
    void SetUp() override
    {
        lumora::init();
        if (!Context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        // The context's device made a cache of its own; databases here come from the test's.
        ContextCache = CResFileManager::Inst;
        CResFileManager::Inst = Cache.get();
        Driver = video::createOpenGLES2Driver(Context.Device());
        ASSERT_TRUE(Driver);
        Device->setVideoDriver(Driver);
        const core::CMatrix4<float> identity;
        for (video::E_TRANSFORMATION_STATE s : {video::ETS_WORLD, video::ETS_VIEW, video::ETS_PROJECTION})
            Driver->setTransform(s, identity);
        Driver->setClearColor(video::SColor(255, 0, 0, 0));
    }
    void TearDown() override
    {
        Player.reset();
        Root.reset();
        Material.reset();
        Db = CColladaDatabase();
        Device->setVideoDriver(nullptr);
        Driver.reset();
        if (ContextCache != nullptr)
            CResFileManager::Inst = ContextCache;
        lumora::exit();
    }

    boost::intrusive_ptr<video::CMaterial> WhiteMaterial()
    {
        const char* vs[] = {kVertex, nullptr};
        const char* fs[] = {kFragment, nullptr};
        boost::intrusive_ptr<video::CGLSLShaderCode> v(
            new video::CGLSLShaderCode("v", vs, video::EST_GLSL_ES_VERTEX, Driver.get(), false, true));
        boost::intrusive_ptr<video::CGLSLShaderCode> f(
            new video::CGLSLShaderCode("f", fs, video::EST_GLSL_ES_FRAGMENT, Driver.get(), false, true));
        video::IShaderManager* shaders = Driver->getShaderManager();
        boost::intrusive_ptr<video::IShader> program(
            new video::CGLSLShader(shaders->getNextId(), "white", v, f, Driver.get(), true));
        EXPECT_TRUE(program->isValid());
        shaders->addShader(program);
        video::CMaterialRendererManager& m = *Driver->getMaterialRendererManager();
        EXPECT_TRUE(m.beginMaterialRenderer("White", true));
        m.beginTechnique("main", true);
        EXPECT_TRUE(m.addRenderPass(program, {}));
        m.endTechnique(true, 0);
        return video::CMaterial::allocate(m.get(m.endMaterialRenderer()), "white");
    }

    // One frame: the player at its next time, joints placed, modules skinned, buffer 0 drawn.
    void Frame(CModularSkinnedMesh& mesh, float step)
    {
        Player->animateNode(Root.get(), step);
        Root->updateAbsolutePosition(true);
        mesh.onAnimate(step);
        const auto code = mesh.onPrepareBufferForRendering(EPBS_RENDERING, Driver.get(), 0);
        EXPECT_TRUE((code & video::EDAR_SUCCESS) != 0) << code;
        boost::intrusive_ptr<scene::CMeshBuffer> buffer = mesh.getMeshBuffer(0);
        Driver->beginScene();
        Driver->clearBuffers(video::COpenGLES2Driver::ECF_COLOR | video::COpenGLES2Driver::ECF_DEPTH);
        Driver->setMaterial(Material, Material->getTechnique());
        EXPECT_TRUE(Driver->draw(buffer->getVertexStreams(), buffer->getPrimitiveStream()));
        Driver->endScene();
        mesh.releaseProcessBuffer(Driver.get(), 0);
    }

    vntest::GLTestContext Context;
    CResFileManager* ContextCache = nullptr;
    boost::intrusive_ptr<video::COpenGLES2Driver> Driver;
    boost::intrusive_ptr<video::CMaterial> Material;
    CColladaDatabase Db;
    boost::intrusive_ptr<CRootSceneNode> Root;
    boost::intrusive_ptr<CSceneNodeAnimatorSet> Player;
};

TEST_F(ModularMesa, AnimatedCharacterMovesAsItsKeys)
{
    vntools::lsdb::Database db = CharacterDatabase();
    const vntools::lsdb::Database keyed = animtest::KeyedDatabase({kHip, kKnee}, false, 0, 1000);
    db.Animations = keyed.Animations;
    db.Segments = keyed.Segments;
    db.DefaultClip = keyed.DefaultClip;
    // By its full path: the context's framework set-up moved the data folder's root.
    const std::string path = Write("character.lsdb", db);
    Db = CColladaDatabase(path.c_str());
    ASSERT_TRUE(Db.isLoaded());
    Root = Db.constructScene(Driver.get(), 0);
    ASSERT_TRUE(Root);
    boost::intrusive_ptr<scene::ISceneNode> character = Root->getSceneNodeFromUID("character");
    ASSERT_TRUE(character && character->getChildren().size() == 1u);
    auto& node = const_cast<CModularSkinnedMeshSceneNode&>(
        static_cast<const CModularSkinnedMeshSceneNode&>(*character->getChildren().begin()));
    ASSERT_EQ(static_cast<std::uint32_t>(node.getType()), 0x4D656164u);
    CModularSkinnedMesh& mesh = node.getModularMesh();

    // Both modules drawn with one program that reads positions: one combined buffer.
    Material = WhiteMaterial();
    for (int c = 0; c < mesh.getCategoryCount(); ++c)
        if (mesh.getModule(c))
            mesh.getModule(c)->setMaterial(0, Material, nullptr);
    mesh.updateBuffer(true);
    ASSERT_EQ(mesh.getMeshBufferCount(), 1u);
    ASSERT_EQ(mesh.getModularBuffer(0).Entries.size(), 2u);

    Player = new CSceneNodeAnimatorSet(Db);
    Root->addAnimator(Player);
    float now = 0.0f;
    for (float time : {250.0f, 750.0f}) {
        SCOPED_TRACE(time);
        Frame(mesh, time - now);
        now = time;
        ASSERT_FLOAT_EQ(Player->getTimelineCtrl()->getCurrentTime(), time);
        const std::vector<float> hip = animtest::Expected(kHip, time);
        const std::vector<float> knee = animtest::Expected(kKnee, time);
        const float other = time == 250.0f ? 750.0f : 250.0f;
        const std::vector<float> hipThen = animtest::Expected(kHip, other);
        // The head (the unit quad at the origin) and the arm (three quads from x 5), each moved
        // by the hip, their tops raised by the knee.
        const float top = hip[1] + 1.0f + knee[1];
        EXPECT_TRUE(Lit(hip[0] + 0.5f, hip[1] + 0.2f)) << "head, lower part";
        EXPECT_TRUE(Lit(hip[0] + 0.5f, top - 0.2f)) << "head, stretched top";
        EXPECT_FALSE(Lit(hip[0] + 0.5f, top + 0.3f)) << "above the head";
        EXPECT_TRUE(Lit(hip[0] + 6.5f, hip[1] + 0.5f)) << "arm";
        EXPECT_FALSE(Lit(hipThen[0] + 0.5f, hip[1] + 0.2f)) << "where the head is at the other time";
        EXPECT_FALSE(Lit(hip[0] + 3.0f, hip[1] + 0.5f)) << "between head and arm";
    }
}

} // namespace
} // namespace modulartest
