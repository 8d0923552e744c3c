// Point lights and the light manager: influence and dominance, and what a lit material receives
// (irradiance, the dominant light and its technique, lightmaps and their blend, thermal vision),
// on a material of the project's own lit effect on Mesa.
#include "gameplay/scene/SceneTestWorld.h"
#include "support/GLTestContext.h"

#include "Effects/IrradianceShaderHelper.h"
#include "Effects/LightManager.h"
#include "Scene/Engine/CustomMaterialUserData.h"

#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/scene/node/CEmptySceneNode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"
#include "vntools/LsdbEffectSpec.h"

#include <cmath>
#include <limits>

using namespace lumora;
using core::vector3d;
using core::vector4d;
namespace lsdb = vntools::lsdb;

namespace {

TEST(PointLights, InfluenceFallsWithDistanceInsideTheRange)
{
    const PointLightInfo white({0, 0, 0}, {1, 1, 1});
    EXPECT_FLOAT_EQ(white.GetLuminosity(), 1.0f);
    EXPECT_FLOAT_EQ(white.GetRange(), 100.0f);
    // For white light the influence is (100 / distance)^2: at 999 that is 10000 / 998001 = 1 /
    // 99.8001. It is cut to 0 from 1000 on, ten times what GetRange() returns.
    EXPECT_NEAR(white.GetInfluence({999, 0, 0}), 1.0f / 99.8001f, 1e-6f);
    EXPECT_EQ(white.GetInfluence({1000, 0, 0}), 0.0f);
    // At the light itself the distance is 0 and the influence infinite, so no light at a distance
    // can beat it.
    EXPECT_EQ(white.GetInfluence({0, 0, 0}), std::numeric_limits<float>::infinity());

    const PointLightInfo black({0, 0, 0}, {0, 0, 0});
    EXPECT_TRUE(black.IsEmpty());
    EXPECT_EQ(black.GetInfluence({1, 0, 0}), 0.0f);
    // Zero brightness over zero distance would be NaN, which loses every comparison, so an exact 0
    // is required.
    EXPECT_EQ(black.GetInfluence({0, 0, 0}), 0.0f) << "no range, no influence even at the light";

    boost::intrusive_ptr<scene::CEmptySceneNode> node(new scene::CEmptySceneNode);
    node->setPosition({5, 0, 0});
    // The attached light takes its position from the node, so the node's absolute transform is
    // refreshed first.
    node->updateAbsolutePosition(false);
    EXPECT_TRUE(PointLightInfo(node.get(), {0, 0, 0}).IsEmpty()) << "a black attached light is empty";
    EXPECT_EQ(PointLightInfo(node.get(), {1, 0, 0}).GetPosition(), vector3d<float>(5, 0, 0));
}

TEST(PointLights, TheStrongestLightDominatesAndTiesKeepTheFirst)
{
    LightManager lights(nullptr);
    // With no lights the answer is an empty info and not a null pointer, so callers test
    // IsEmpty().
    EXPECT_TRUE(lights.GetDominantLight({0, 0, 0}).IsEmpty());
    // Seen from the origin the two red lights are equally strong at distance 100, and the blue one
    // is weaker at 300. Keeping the first on a tie makes the choice depend on the order of
    // registration.
    lights.RegisterPointLight(vector3d<float>(100, 0, 0), {1, 0, 0});
    lights.RegisterPointLight(vector3d<float>(-100, 0, 0), {1, 0, 0});
    lights.RegisterPointLight(vector3d<float>(0, 300, 0), {0, 0, 1});
    EXPECT_EQ(lights.GetDominantLight({0, 0, 0}).GetPosition(), vector3d<float>(100, 0, 0)) << "tie";
    // From x = -90 the second light is 10 away and the first 190, so the later one wins when it is
    // truly stronger.
    EXPECT_EQ(lights.GetDominantLight({-90, 0, 0}).GetPosition(), vector3d<float>(-100, 0, 0));
    EXPECT_TRUE(lights.GetDominantLight({0, 5000, 0}).IsEmpty()) << "out of every range";
    lights.UnregisterAll();
    EXPECT_EQ(lights.GetPointLightCount(), 0u);
}

char const* const LitVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)";
// The output depends on all the uniforms because a GLSL compiler may drop unused ones, and a
// dropped uniform has no location to bind. The factor 0.001 merely keeps their sum small.
char const* const LitFragment = R"(precision mediump float;
uniform sampler2D lightMap;
uniform sampler2D lightMap2;
uniform vec4 cAr;
uniform vec4 cAg;
uniform vec4 cAb;
uniform vec4 cBr;
uniform vec4 cBg;
uniform vec4 cBb;
uniform vec3 cC;
uniform vec3 specDirection;
uniform vec3 specIntensity;
uniform vec3 pointLightPosition;
uniform vec3 pointLightIntensity;
uniform float lightMapSetFactor;
uniform vec4 lightmapFactor;
void main()
{
    vec4 sum = cAr + cAg + cAb + cBr + cBg + cBb + lightmapFactor + vec4(cC + specDirection + specIntensity
               + pointLightPosition + pointLightIntensity, lightMapSetFactor);
    gl_FragColor = texture2D(lightMap, vec2(0.5)) + texture2D(lightMap2, vec2(0.5)) + sum * 0.001;
}
)";

// An effect with every parameter the light manager writes and the techniques "Default" and
// "PointLight".
lsdb::Database LitDatabase()
{
    using namespace lsdb::spec;
    lsdb::spec::EffectSpec spec{"Lit", "lit.vert", "lit.frag", 0, {}, {}};
    // The order in which parameters are added fixes their indices, and the bindings below refer to
    // them by index. The samplers come first, as parameters 0 and 1.
    spec.Params = {SamplerParam("LightMapSampler"), SamplerParam("LightMapSampler2")};
    for (char const* name : {"cAr", "cAg", "cAb", "cBr", "cBg", "cBb", "lightmapFactor"})
        spec.Params.push_back(FloatsParam(name, {0, 0, 0, 0}));
    for (char const* name : {"cC", "specDirection", "specIntensity", "pointLightPosition", "pointLightIntensity"})
        spec.Params.push_back(FloatsParam(name, {0, 0, 0}));
    spec.Params.push_back(FloatsParam("lightMapSetFactor", {0}));
    // Must list the shader names in the order the parameters were added: 2 samplers, 7 vec4, 5
    // vec3 and 1 float, 15 in all. A swapped pair would bind a uniform to another parameter's
    // value.
    char const* const symbols[] = {"lightMap", "lightMap2", "cAr", "cAg", "cAb", "cBr", "cBg", "cBb",
                                   "lightmapFactor", "cC", "specDirection", "specIntensity",
                                   "pointLightPosition", "pointLightIntensity", "lightMapSetFactor"};
    // The first two bindings are marked as textures to match the two samplers.
    for (std::uint32_t i = 0; i < 15; ++i)
        spec.Bindings.push_back(Bind(symbols[i], i, i < 2 ? static_cast<std::uint16_t>(TextureType) : 0));
    lsdb::Effect effect = MakeEffect(spec);
    for (auto& profile : effect.Profiles) {
        // A profile without techniques has nothing to copy, and reading index 0 would go out of
        // bounds.
        if (profile.Techniques.empty())
            continue;
        // Works on a copy, so the first technique stays under its own name. The two are otherwise
        // alike, which leaves the technique index as the thing the tests can tell them apart by.
        lsdb::Technique point = profile.Techniques[0];
        point.Name = "PointLight";
        profile.Techniques.push_back(point);
    }
    lsdb::Database d;
    d.Effects = {effect};
    return d;
}

// Handed to StartEngine() so that the scene runs on a real OpenGL ES 2 driver, which the effect's
// shaders need.
boost::intrusive_ptr<video::IVideoDriver> MakeGL(IDevice* device)
{
    return video::createOpenGLES2Driver(device);
}

class LightManagerMesa : public scenetest::SceneWorld {
protected:
    void SetUp() override
    {
        // Leaves before the engine starts. GoogleTest still calls TearDown() after a skip, so the
        // pointers there may be null.
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        // The effect database and its shaders are written before the engine starts and before the
        // database is opened by name.
        WriteData({{"data/lit.lsdb", lsdb::WriteDatabase(LitDatabase())},
                   {"data/shaders/lit.vert", LitVertex},
                   {"data/shaders/lit.frag", LitFragment}});
        StartEngine(&MakeGL);
        collada::CColladaDatabase db("lit.lsdb");
        material = video::CMaterial::allocate(db.constructEffect(driver.get(), "Lit"));
        ASSERT_TRUE(material);
        // Has to run before the user data is fetched, as the ids checked below are looked up
        // through that data.
        SetupMaterial(material.get());
        data = CustomMaterialUserData::Of(material.get());
        ASSERT_NE(data, nullptr);
        // Makes sure the effect's parameters and its second technique were recognised; without
        // them the tests would fail later and less clearly.
        ASSERT_NE(data->m_irradianceIds[0], CustomMaterialUserData::k_noParameter);
        ASSERT_NE(data->m_pointLightTechnique, CustomMaterialUserData::k_noTechnique);
        for (int i = 0; i < 2; ++i) {
            maps[i] = driver->getTextureManager()->addTexture({1, 1}, i ? "room_set2_lm" : "room_set1_lm",
                                                              video::EPF_R8G8B8A8, false);
            ASSERT_TRUE(maps[i]);
        }
        // Set by hand, so the tests know which texture belongs to which set: maps[0] to the first
        // and maps[1] to the second.
        data->m_lightMapSet = {maps[0], maps[1]};
        lights = std::make_unique<LightManager>(manager.get());
    }
    void TearDown() override
    {
        // The light manager goes first, then the textures and the material, and the engine last,
        // because they were created through its driver and scene manager.
        lights.reset();
        maps[0].reset();
        maps[1].reset();
        material.reset();
        SceneWorld::TearDown();
    }
    // Reads a material parameter back by name. The value starts out zeroed, so one that cannot be
    // read shows as 0 or null and not as garbage.
    template <class T>
    T Get(char const* name) const
    {
        T out{};
        material->getParameter(material->getMaterialRenderer()->getParameterID(name, 0), 0u, out);
        return out;
    }
    boost::intrusive_ptr<video::ITexture> Texture(char const* name) const { return Get<boost::intrusive_ptr<video::ITexture>>(name); }

    // Built with the fixture, so SetUp() can ask whether it is ready, and destroyed after the
    // members declared below it.
    vntest::GLTestContext context;
    boost::intrusive_ptr<video::CMaterial> material;
    // Not owned here; it was obtained from the material and is used only while that lives.
    CustomMaterialUserData* data = nullptr;
    boost::intrusive_ptr<video::ITexture> maps[2];
    std::unique_ptr<LightManager> lights;
};

TEST_F(LightManagerMesa, TheDominantLightChoosesThePointLightTechnique)
{
    // The technique must be picked even with no light registered, so the default is checked before
    // the first light as well as after the last one.
    lights->SetMaterialParameters(*material, {0, 0, 0}, false);
    EXPECT_EQ(material->getState().Technique, data->m_defaultTechnique) << "no light this frame";
    lights->RegisterPointLight(vector3d<float>(10, 20, 30), {2, 1, 0.5f});
    lights->SetMaterialParameters(*material, {0, 0, 0}, false);
    EXPECT_EQ(material->getState().Technique, data->m_pointLightTechnique);
    EXPECT_EQ(Get<vector3d<float>>("pointLightPosition"), vector3d<float>(10, 20, 30));
    EXPECT_EQ(Get<vector3d<float>>("pointLightIntensity"), vector3d<float>(2, 1, 0.5f));
    lights->UnregisterAll();
    // The material still carries the point light technique from the call before, so the manager
    // has to set the default again and not just leave it.
    lights->SetMaterialParameters(*material, {0, 0, 0}, false);
    EXPECT_EQ(material->getState().Technique, data->m_defaultTechnique);
}

TEST_F(LightManagerMesa, FactorChoosesOneLightmapOrTheBlendOfTwo)
{
    struct Case {
        float factor;
        bool withSecondSampler;
        video::ITexture* first;
        video::ITexture* second; // null: not written
        float setFactor;
    };
    // Only the exact ends 0 and 1 use a single map; 0.999 still blends. Without a second sampler
    // the nearer set is taken alone, with 0.5 going to the second. The row after 0.999 also shows
    // that the set factor is written back to 0.
    const Case cases[] = {
        {0.0f, true, maps[0].get(), nullptr, 0.0f},
        {1.0f, true, maps[1].get(), nullptr, 0.0f},
        {0.999f, true, maps[0].get(), maps[1].get(), 0.999f},
        {0.5f, false, maps[1].get(), nullptr, 0.0f},
        {0.25f, false, maps[0].get(), nullptr, 0.0f},
    };
    // The id is saved because the loop overwrites the field to stand for a material without a
    // second sampler.
    const std::uint16_t second = data->m_lightMapSampler2Id;
    for (Case const& c : cases) {
        // Clears the second map through the saved id, so a null afterwards means it was not
        // written in this case and not that an earlier one left it.
        material->setParameter(second, 0u, boost::intrusive_ptr<video::ITexture>());
        data->m_lightMapSampler2Id = c.withSecondSampler ? second : CustomMaterialUserData::k_noParameter;
        lights->SetFactor(c.factor);
        lights->SetMaterialParameters(*material, {0, 0, 0}, false);
        EXPECT_EQ(Texture("LightMapSampler").get(), c.first) << c.factor;
        EXPECT_EQ(Texture("LightMapSampler2").get(), c.second) << c.factor;
        EXPECT_FLOAT_EQ(Get<float>("lightMapSetFactor"), c.setFactor) << c.factor;
    }
}

TEST_F(LightManagerMesa, ThermalVisionFlattensTheLight)
{
    // At 0.7 two maps would normally be blended. Thermal vision takes the nearer set, the second,
    // and leaves the blend factor at 0.
    lights->SetFactor(0.7f);
    lights->m_thermalVision = true;
    lights->SetMaterialParameters(*material, {0, 0, 0}, false);
    // W is the constant term of the red light, so 0.3 there is a flat level that does not depend
    // on the normal.
    EXPECT_NEAR(Get<vector4d<float>>("cAr").W, 0.3f, 1e-6f);
    EXPECT_EQ(Get<vector4d<float>>("lightmapFactor"), vector4d<float>(0.3f, 0.3f, 0.3f, 1.0f));
    EXPECT_EQ(Texture("LightMapSampler").get(), maps[1].get()) << "the nearest set alone";
    EXPECT_FLOAT_EQ(Get<float>("lightMapSetFactor"), 0.0f);
    // The last argument marks the object as hot, which raises the flat level from 0.3 to 5.
    lights->SetMaterialParameters(*material, {0, 0, 0}, true);
    EXPECT_NEAR(Get<vector4d<float>>("cAg").W, 5.0f, 1e-5f) << "hot objects glow";
    // Clear() also switches thermal vision off, so the mode does not outlast the level.
    lights->Clear();
    EXPECT_FALSE(lights->m_thermalVision);
}

TEST_F(LightManagerMesa, IrradianceComesFromThePositionWithAFlatterHighlight)
{
    lights->SetMaterialParameters(*material, {0, 0, 0}, false);
    IrradianceShaderHelper::Parameters want;
    // No volume is loaded, so any position gives the default point, and the expected constants can
    // be computed from it directly.
    IrradianceShaderHelper::GetParameters(lights->GetIrradianceManager().GetDefaultPoint(), want);
    EXPECT_EQ(Get<vector4d<float>>("cBr"), want.cBr);
    EXPECT_EQ(Get<vector3d<float>>("cC"), want.cC);
    // (0.577, 0.577, 0.577) with y halved is (2, 1, 2) / 3; the shader takes z mirrored.
    const vector3d<float> d = Get<vector3d<float>>("specDirection");
    // Halving y leaves a direction in proportion to (1, 0.5, 1), which has length 1.5; dividing by
    // it gives the thirds.
    EXPECT_NEAR(d.X, 2.0f / 3, 1e-5f);
    EXPECT_NEAR(d.Y, 1.0f / 3, 1e-5f);
    EXPECT_NEAR(d.Z, -2.0f / 3, 1e-5f);
    EXPECT_EQ(Get<vector3d<float>>("specIntensity"), vector3d<float>(0.5f, 0.5f, 0.45f));
}

TEST_F(LightManagerMesa, FlatLightmapIsOneOpaqueGreyPixel)
{
    video::ITexture* flat = lights->GetFlatLightMap();
    ASSERT_NE(flat, nullptr);
    auto const* p = static_cast<unsigned char const*>(flat->map(video::EBMA_READ_WRITE));
    ASSERT_NE(p, nullptr);
    std::uint32_t word;
    // Copies the four bytes into a word instead of casting the pointer, which avoids any alignment
    // or aliasing trouble.
    std::memcpy(&word, p, 4);
    flat->unmap();
    // The colour bytes are 0x4C = 76, which is 0.3 * 255 = 76.5 cut to an integer, and the alpha
    // byte is 0xFF.
    EXPECT_EQ(word, 0xFF4C4C4Cu);
}

TEST_F(LightManagerMesa, ShadowPassRendersIntoItsOwnTargetAndGivesTheCameraBack)
{
    lights->InitShadowRenderTarget();
    ASSERT_NE(lights->GetShadowRenderTarget(), nullptr);
    // The number of render targets is noted before the pass. BeginShadow() makes the shadow target
    // current and EndShadow() must take it off again, or later drawing would still go to it.
    const std::size_t depth = driver->getRenderTargetCount();
    lights->BeginShadow();
    EXPECT_EQ(driver->getCurrentRenderTarget(), lights->GetShadowRenderTarget());
    EXPECT_EQ(driver->getCurrentRenderTarget()->getViewport(), (core::rect<int>(0, 0, 512, 512)));
    lights->EndShadow();
    EXPECT_EQ(driver->getRenderTargetCount(), depth);
}

} // namespace

namespace {

// Starts the engine without the OpenGL driver, so it does not depend on a context as the fixture
// above does.
class DebugSpheres : public scenetest::SceneWorld {
};

TEST_F(DebugSpheres, AProbeShowsTheSphereModelUntilClearedAndNothingWithoutIt)
{
    WriteData({{"data/debug_irradiance_sphere.lsdb", lsdb::WriteDatabase(scenetest::Model({scenetest::MeshNode("sphere")}))}});
    StartEngine();
    // Local to the test, so it is gone before the fixture takes down the scene manager it uses.
    LightManager lights(manager.get());
    boost::intrusive_ptr<scene::CEmptySceneNode> parent(new scene::CEmptySceneNode);
    lights.CreateDebugSphere(parent.get(), {1, 2, 3});
    ASSERT_EQ(lights.GetDebugSphereCount(), 1u);
    ASSERT_EQ(parent->getChildren().size(), 1u);
    EXPECT_EQ(parent->getChildren().front().getPosition(), vector3d<float>(1, 2, 3));
    EXPECT_TRUE(parent->getChildren().front().isVisible(nullptr));
    // Must empty both sides: the manager's own list and the parent's children. A sphere left under
    // the parent would go on being shown.
    lights.Clear();
    EXPECT_EQ(lights.GetDebugSphereCount(), 0u);
    EXPECT_TRUE(parent->getChildren().empty());

    // Data without the model: no sphere, nothing hung.
    WriteData({});
    lights.CreateDebugSphere(parent.get(), {1, 2, 3});
    // Both counts are checked, so a failed load may neither register a sphere nor leave an empty
    // node under the parent.
    EXPECT_EQ(lights.GetDebugSphereCount(), 0u);
    EXPECT_TRUE(parent->getChildren().empty());
}

} // namespace
