// The game's database factory on Mesa: a material whose images include a "1bit" one compiles
// its shaders with ALPHATEST; names choose the technique and polygon offset; every material
// carries the game's record and every texture the game's filtering; a material's diffuse
// texture name gives its collision material.
#include "gameplay/scene/SceneTestWorld.h"
#include "support/GLTestContext.h"
#include "support/ImageFiles.h"
#include "support/MesaPixels.h"

#include "Scene/Rooms/CollisionMaterialTexture.h"
#include "Scene/Engine/CustomColladaFactory.h"
#include "Scene/Engine/CustomMaterialUserData.h"
#include "Scene/Objects/SceneNodeChildren.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/texture/ITexture.h"

#include <array>

using namespace lumora;
using namespace scenetest;

namespace {

// Passes the texture coordinate through and places the quad with the camera's matrix, so a world
// point projected through the same camera lands on the pixel that shows it.
char const* const Vertex = R"(attribute vec4 position;
attribute vec2 texcoord0;
uniform mat4 WorldViewProjection;
varying vec2 vUV;
void main() { vUV = texcoord0; gl_Position = WorldViewProjection * position; }
)";
// Red when compiled for an alpha-tested material, green otherwise (the texture, opaque, is
// sampled so that its parameter stays in the program).
char const* const Fragment = R"(precision mediump float;
uniform sampler2D texture;
varying vec2 vUV;
void main()
{
    float opaque = texture2D(texture, vUV).a;
#ifdef ALPHATEST
    gl_FragColor = vec4(opaque, 0.0, 0.0, 1.0);
#else
    gl_FragColor = vec4(0.0, opaque, 0.0, 1.0);
#endif
}
)";

// One textured material per image, named as given, of an effect whose techniques are "t0",
// "lighting", "Soft" and "SoftFacing"; each material's quad at x = 3i.
lsdb::Database Textured(std::vector<std::pair<std::string, std::string>> const& materials,
                        std::string const& effect = "Tex")
{
    lsdb::Database d;
    lsdb::Effect e;
    e.Id = effect;
    // All four techniques run the same two programs, so a drawn pixel cannot tell them apart; the
    // tests compare technique ids instead.
    for (char const* name : {"t0", "lighting", "Soft", "SoftFacing"}) {
        lsdb::Pass pass;
        pass.VertexProgram = std::string("tex.vert");
        pass.FragmentProgram = std::string("tex.frag");
        lsdb::Binding texture;
        texture.Symbol = std::string("texture");
        // Index 0 matches the effect's only parameter, the sampler put into NewParams below.
        texture.Index = 0;
        pass.Bindings = {texture};
        e.Profiles[1].Techniques.push_back(lsdb::Technique{name, {pass}});
    }
    lsdb::Param sampler;
    sampler.Name = "Texture";
    sampler.Type = 13;
    sampler.ShaderParameterType = 2;
    // The effect's own sampler names image 0; each material below overrides it with a copy that
    // names its own image.
    sampler.SamplerImages = {0};
    e.Profiles[1].NewParams = {sampler};
    d.Effects = {e};
    lsdb::VisualScene scene;
    scene.Id = "scene";
    // One index ties the parts together: for i = 1, image "img1", material 1 and node "n1" at x =
    // 3 belong to each other. The tests find a material again through its node's name.
    for (std::size_t i = 0; i < materials.size(); ++i) {
        d.Images.push_back({"img" + std::to_string(i), materials[i].second});
        lsdb::Param setting = sampler;
        setting.SamplerImages = {static_cast<std::int32_t>(i)};
        d.Materials.push_back(lsdb::Material{materials[i].first, {}, "#" + effect, 0, {setting}});
        lsdb::Node node = Node("n" + std::to_string(i));
        node.Position[0] = 3.0f * static_cast<float>(i);
        // Every node shows the same quad; only the material index in the instance differs.
        node.Instances = {lsdb::GeometryInstance("#quad", {static_cast<std::int32_t>(i)})};
        scene.Nodes.push_back(node);
    }
    d.Geometries = {lsdb::Geometry{"quad", 0, lsdb::QuadsMesh(1)}};
    d.VisualScenes = {scene};
    return d;
}

boost::intrusive_ptr<video::IVideoDriver> MakeGL(IDevice* device)
{
    return video::createOpenGLES2Driver(device);
}

class ColladaFactoryMesa : public SceneWorld {
protected:
    // Starts no engine, because each test passes its own materials to Start. After a skip the test
    // body does not run but TearDown still does, so TearDown has to cope with a camera that was
    // never made.
    void SetUp() override
    {
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    }
    // Writes the materials as thing.lsdb, which the tests load as "thing_lsdb", together with
    // their textures and any extra files. The files are written before the engine starts on them.
    void Start(std::vector<std::pair<std::string, std::string>> const& materials,
               std::vector<std::pair<std::string, std::string>> extra = {})
    {
        std::vector<std::pair<std::string, std::string>> files = {
            {"data/shaders/tex.vert", Vertex},
            {"data/shaders/tex.frag", Fragment},
            {"data/models/thing.lsdb", lsdb::WriteDatabase(Textured(materials))}};
        // Every texture has the same size and colour, so differences between materials come from
        // their names and file names, not from the image content.
        for (auto const& [name, file] : materials)
            files.push_back({"data/textures/" + file, vntest::SolidTga(2, 2, 200, 100, 50)});
        files.insert(files.end(), extra.begin(), extra.end());
        WriteData(files);
        StartEngine(&MakeGL);
    }
    void TearDown() override
    {
        // The camera is a node of the scene, so the fixture drops its reference before the base
        // class takes the engine down.
        camera.reset();
        CollisionMaterialTexture::FreeAllCollisionMaterialTextures();
        SceneWorld::TearDown();
    }
    // Draws one frame. The first call makes the camera and later calls reuse it.
    void Draw()
    {
        if (!camera) {
            // Looks straight at x = 1.5, midway between the quads at x = 0 and x = 3, so both are
            // in view.
            camera = new scene::CCameraSceneNode(0, core::vector3df(1.5f, 0, 10), core::vector3df(1.5f, 0, 0));
            camera->setAspectRatio(float(testsupport::kMesaScreenWidth) / float(testsupport::kMesaScreenHeight));
            manager->getRootSceneNode()->addChild(camera);
            manager->setActiveCamera(camera);
        }
        driver->beginScene();
        // Black is neither of the fragment shader's results, so a quad that was not drawn cannot
        // pass for a red or a green one.
        driver->setClearColor(video::SColor(255, 0, 0, 0));
        driver->clearBuffers(video::COpenGLES2Driver::ECF_COLOR | video::COpenGLES2Driver::ECF_DEPTH);
        manager->update(16.0f, false);
        manager->drawAll();
        driver->endScene();
    }
    // Needs a Draw first, since that is what makes the camera it projects through.
    vntest::Pixel Pixel(core::vector3df const& p) const
    {
        // Projected rows count from the bottom, screen rows from the top.
        const auto at = testsupport::ProjectToScreen(*camera, p);
        return vntest::ReadScreenPixel(at[0], testsupport::kMesaScreenHeight - 1 - at[1]);
    }
    // The mesh hangs as the first child under the named node, and its material 0 is the one the
    // instance chose. Gives null when the node or its child is not there, so callers assert on the
    // result before using it.
    video::CMaterial* MaterialOf(SceneObject const& o, char const* node) const
    {
        scene::ISceneNode* n = o.FindNodeByNameInThisLSDBOnly(node);
        scene::ISceneNode* mesh = n ? FirstChildOf(n) : nullptr;
        return mesh ? mesh->getMaterial(0).get() : nullptr;
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<scene::CCameraSceneNode> camera;
};

TEST_F(ColladaFactoryMesa, OneBitImagesCompileTheAlphaTestVariant)
{
    // Shaders compile with their renderer, which every material of an effect of that name
    // shares: the plain material has an effect of its own.
    Start({{"leaves", "leaves_1bit.tga"}},
          {{"data/models/wall.lsdb", lsdb::WriteDatabase(Textured({{"wall", "wall.tga"}}, "Plain"))},
           {"data/textures/wall.tga", vntest::SolidTga(2, 2, 10, 20, 30)}});
    SceneObject leaves(Id("thing_lsdb"), false);
    SceneObject wall(Id("wall_lsdb"), false);
    ASSERT_TRUE(leaves.IsLoaded() && wall.IsLoaded());
    // The wall's only quad sits at x = 0 in its own file, just where the leaves stand; moving its
    // root to x = 3 sets the two side by side.
    wall.GetRootNode()->setPosition({3, 0, 0});
    Draw();
    // The shader writes only the texture's alpha, here 1, into red or green, so the image's own
    // colour never shows.
    EXPECT_EQ(Pixel({0, 0, 0}), (vntest::Pixel{255, 0, 0})) << "alpha tested";
    EXPECT_EQ(Pixel({3, 0, 0}), (vntest::Pixel{0, 255, 0})) << "not alpha tested";
    EXPECT_FALSE(CustomColladaFactory::factory.IsAlphaTest()) << "flags end with the material";
}

TEST_F(ColladaFactoryMesa, NamesChooseTechniqueAndPolygonOffsetAndEveryMaterialGetsTheGamesRecord)
{
    Start({{"plain", "a.tga"}, {"decal_LowOffset_HighOffset", "b.tga"}});
    SceneObject thing(Id("thing_lsdb"), false);
    video::CMaterial* plain = MaterialOf(thing, "n0");
    video::CMaterial* decal = MaterialOf(thing, "n1");
    ASSERT_TRUE(plain && decal);
    EXPECT_STREQ(plain->getName(), "plain");
    video::CMaterialRenderer& renderer = *plain->getMaterialRenderer();
    // "t0" comes first in the effect, so a material merely left at the first technique would fail
    // here.
    EXPECT_EQ(plain->getState().Technique, renderer.getTechniqueID("lighting"));
    ASSERT_EQ(decal->getMaterialRenderer(), plain->getMaterialRenderer()) << "one renderer per effect";
    // The pass state belongs to the renderer both materials share, so the offset asked for by the
    // decal's name can be read through the plain one's renderer.
    auto const& state = renderer.getRenderPass(0, 0).RenderState;
    EXPECT_TRUE(state.getPolygonOffsetFillEnable());
    EXPECT_FLOAT_EQ(state.PolygonOffsetFactor, -0.5f) << "the low offset comes first";
    EXPECT_FLOAT_EQ(state.PolygonOffsetUnits, -1.0f);
    for (video::CMaterial* m : {plain, decal})
        EXPECT_NE(CustomMaterialUserData::Of(m), nullptr);
    boost::intrusive_ptr<video::ITexture> texture;
    ASSERT_TRUE(plain->getParameter(renderer.getParameterID("Texture", 0), 0u, texture));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getMagFilter(), video::ETFT_LINEAR);
}

TEST_F(ColladaFactoryMesa, SoftParticleMaterialsTakeTheSoftTechniqueOnlyWithPostEffects)
{
    Start({{"smoke_Soft", "smoke.tga"}});
    struct Case {
        bool postEffects;
        bool facing;
        const char* technique;
    } const cases[] = {{true, false, "Soft"}, {true, true, "SoftFacing"}, {false, false, "lighting"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.technique);
        profile.postEffects = c.postEffects;
        // The technique is chosen while the object loads, so the cached database has to go and the
        // profile and factory have to be set before the next SceneObject is made.
        cache->unloadAll();
        CustomColladaFactory::factory.SetSoftParticles(true, c.facing);
        SceneObject smoke(Id("thing_lsdb"), false);
        video::CMaterial* m = MaterialOf(smoke, "n0");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getState().Technique, m->getMaterialRenderer()->getTechniqueID(c.technique));
    }
    // The factory is one shared object, so its flags would otherwise carry over into later tests.
    CustomColladaFactory::factory.SetSoftParticles(false, false);
}

TEST_F(ColladaFactoryMesa, DiffuseTextureNamesGiveCollisionMaterials)
{
    Start({{"m0", "crate_woo.tga"}, {"m1", "crate_wood.tga"}, {"m2", "Wall_Brick.tga"}, {"m3", "pool_wat.tga"}},
          {{"data/collision/wall_brick_col", gd::CollisionMap(1, 1, std::string(1, '\x04'))}});
    for (bool surfaces : {true, false}) {
        SCOPED_TRACE(surfaces);
        profile.surfaceMaterials = surfaces;
        SceneObject thing(Id("thing_lsdb"), false);
        // "_woo" gives Wood while "_wood" gives only Generic, so a longer ending does not count.
        // Wall_Brick has no such ending and takes Glass from its one-texel map, found under the
        // lower-case name; "_wat" gives Water.
        int const expected[4] = {CollisionMaterial::Wood, CollisionMaterial::Generic, CollisionMaterial::Glass,
                                 CollisionMaterial::Water};
        for (int i = 0; i < 4; ++i) {
            video::CMaterial* m = MaterialOf(thing, ("n" + std::to_string(i)).c_str());
            ASSERT_NE(m, nullptr);
            CustomMaterialUserData::ConstructCollisionMaterial(m);
            CustomMaterialUserData* data = CustomMaterialUserData::Of(m);
            ASSERT_NE(data, nullptr);
            EXPECT_TRUE(data->WasCollisionInitialized());
            // With surface materials off in the profile every name comes out Generic, though the
            // record still counts as initialised.
            EXPECT_EQ(data->GetCollisionId(0.5f, 0.5f), surfaces ? expected[i] : CollisionMaterial::Generic) << i;
            // Only the third material has a map; the others get their type from the name alone.
            EXPECT_EQ(data->m_collisionTexture != nullptr, surfaces && i == 2);
            // Once assigned, it stays.
            data->InitCollisionFromType(CollisionMaterial::Soft);
            // Soft is none of the expected types, so working the type out again from the name
            // would show.
            CustomMaterialUserData::ConstructCollisionMaterial(m);
            EXPECT_EQ(data->m_collisionType, CollisionMaterial::Soft);
        }
        // The second pass needs materials loaded afresh; cached ones could still carry the Soft
        // set above.
        cache->unloadAll();
    }
}

} // namespace
