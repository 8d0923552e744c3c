// Material records become instances of a renderer; images load from beside their database;
// texture transforms; atlas rules.
#include "EffectTestSupport.h"

#include "lumora/collada/effect/MaterialConstruction.h"
#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/core/TextureTransform.h"
#include "lumora/scene/manager/CAtlasRules.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/texture/ITexture.h"

#include "vntools/LsdbScenes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace effecttest {
namespace {

// Runs the builder with a rotation of 0 throughout, so the results can be checked against plain
// scale and translation.
TEST(TextureTransform, IdentityAndScaleAboutTheCentre)
{
    using V = core::vector2d<float>;
    // With no rotation, no offset and unit scale the centre has to cancel out, so even a centre
    // outside the unit square such as (3, -2) must give the identity.
    for (V centre : {V(0, 0), V(0.5f, 0.5f), V(3, -2)}) {
        const core::CMatrix4<float> m = core::buildTextureTransform<float>(0, centre, V(0, 0), V(1, 1));
        // Elements 0, 5, 10 and 15 are the diagonal of the 4x4 matrix, the indices divisible by 5.
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(m[static_cast<unsigned>(i)], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    }
    const core::CMatrix4<float> m = core::buildTextureTransform<float>(0, V(0.5f, 0.5f), V(0, 0), V(2, 2));
    EXPECT_FLOAT_EQ(m[0], 2);
    EXPECT_FLOAT_EQ(m[5], 2);
    // Scaling by 2 about 0.5 needs a translation of 0.5 - 2 * 0.5 = -0.5. It sits in elements 8
    // and 9, not in 12 and 13 where a 3D translation would be.
    EXPECT_FLOAT_EQ(m[8], -0.5f);
    EXPECT_FLOAT_EQ(m[9], -0.5f);
    // (0.5, 0.5) stays in place.
    EXPECT_FLOAT_EQ(m[0] * 0.5f + m[8], 0.5f);
    EXPECT_FLOAT_EQ(m[5] * 0.5f + m[9], 0.5f);
}

// Values are raw 32-bit words, so float components have to be converted with F() first. Count
// stays 1 however many words there are: the four words of a colour are one value.
lsdb::Param Setting(const std::string& name, std::int32_t type, std::vector<std::uint32_t> values)
{
    lsdb::Param p;
    p.Name = name;
    p.Type = type;
    p.Values = std::move(values);
    p.Count = 1;
    return p;
}

// Tests open level/scene.lsdb with &Factory, and the materials they get are instances of
// Factory.Renderer. SetUp rebuilds the files and the renderer for each test.
class MaterialTest : public EffectTest {
protected:
    // A database in a sub-folder with its image beside it, and a renderer with a texture, a
    // colour and two techniques.
    void SetUp() override
    {
        lsdb::Database d;
        d.Images = {{"stone", std::string("stone.tga")}, {"moss", std::string("moss.tga")}};
        lsdb::Material m;
        m.Id = "wall";
        // The database lists no effects, so there is no index to give here; the renderer comes
        // from the factory.
        m.Effect = -1;
        lsdb::Param texture;
        texture.Name = "Texture";
        texture.Type = 13;
        // An index into d.Images: 0 is "stone".
        texture.SamplerImages = {0};
        lsdb::Param technique;
        technique.Name = "technique";
        technique.Type = 22;
        technique.Technique = "Shadow";
        // The technique setting has to stay last, because the two variants below change it through
        // Params.back(). "Unknown" matches no parameter of the renderer, and the materials must
        // still be built with it present.
        m.Params = {texture, Setting("Tint", 7, {F(0), F(1), F(0), F(1)}), Setting("Unknown", 4, {F(2)}), technique};
        lsdb::Material unknownTechnique = m;
        unknownTechnique.Id = "odd";
        unknownTechnique.Params.back().Technique = "Missing";
        // A "technique" setting named like a parameter is a value.
        lsdb::Material named = m;
        named.Id = "named";
        // The list now holds two settings called "Tint": the float4 colour and this one of
        // technique type. Since the name matches a parameter, it is handled as a value and fails
        // on its type instead of selecting "Shadow".
        named.Params.back().Name = "Tint";
        d.Materials = {m, unknownTechnique, named};
        std::filesystem::create_directories(Data.Path() + "/level");
        Write("level/scene.lsdb", d);
        // The image records say "stone.tga" without a folder while the file goes into level/, so
        // only a look-up relative to the database finds it.
        Write("level/stone.tga", Tga(255, 0, 0));
        Write("level/moss.tga", Tga(0, 0, 255));
        Factory.Renderer = HandBuilt("Wall", {renderertest::def("Texture", ESPT_TEXTURE, ESPVT_SAMPLER2D),
                                              renderertest::def("Tint", ESPT_CONSTANT, ESPVT_FLOAT4)},
                                     {"Main", "Shadow"});
        // A fatal failure in SetUp keeps the test body from running, so the bodies use
        // Factory.Renderer without checking it.
        ASSERT_TRUE(Factory.Renderer);
    }
};

TEST_F(MaterialTest, SettingsTechniqueAndTextureFromBesideTheDatabase)
{
    CColladaDatabase db("level/scene.lsdb", &Factory);
    ASSERT_TRUE(db.isLoaded());
    // With a null root there is no scene to share instances through.
    boost::intrusive_ptr<CMaterial> wall = db.constructMaterial(Driver.get(), "wall", nullptr);
    ASSERT_TRUE(wall);
    EXPECT_STREQ(wall->getName(), "wall");
    EXPECT_EQ(wall->getState().Technique, Factory.Renderer->getTechniqueID("Shadow"));
    core::vector4d<float> tint;
    ASSERT_TRUE(wall->getParameter(wall->getMaterialRenderer()->getParameterID("Tint"), 0u, tint));
    EXPECT_EQ(tint, core::vector4d<float>(0, 1, 0, 1));
    boost::intrusive_ptr<ITexture> texture;
    // A true result only says that the parameter was read; the texture in it can still be null, so
    // it gets a check of its own before getWidth().
    ASSERT_TRUE(wall->getParameter(wall->getMaterialRenderer()->getParameterID("Texture"), 0u, texture));
    ASSERT_TRUE(texture) << "stone.tga lies next to the database, not in the working folder";
    EXPECT_EQ(texture->getWidth(), 2u);

    boost::intrusive_ptr<CMaterial> odd = db.constructMaterial(Driver.get(), "odd", nullptr);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->getState().Technique, 0) << "an unknown technique name leaves technique 0";
    boost::intrusive_ptr<CMaterial> named = db.constructMaterial(Driver.get(), "named", nullptr);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->getState().Technique, 0) << "a setting named like a parameter is a value";
    // The message names the setting as material/parameter, which tells this failure apart from one
    // on the "Tint" of another material.
    EXPECT_TRUE(Log->has(ELL_ERROR, "parameter type mismatch when setting \"named/Tint\": want float4, got technique"));
    EXPECT_FALSE(db.constructMaterial(Driver.get(), "nothing", nullptr));
}

TEST_F(MaterialTest, RootHoldingTheIdAnswersItsInstance)
{
    CColladaDatabase db("level/scene.lsdb", &Factory);
    CRootSceneNode root;
    boost::intrusive_ptr<CMaterial> first = db.constructMaterial(Driver.get(), "wall", &root);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getRootSceneNode(), &root);
    // The instance is registered under its material record, the key by which the next
    // constructMaterial call finds it.
    root.addMaterial(db.getMaterial("wall"), first);
    // The pointer returned here is a temporary that lets go at the end of the statement, so
    // `first` is again the only outside reference when it is reset below.
    EXPECT_EQ(db.constructMaterial(Driver.get(), "wall", &root), first);
    EXPECT_EQ(root.getCachedMaterialCount(), 1u);
    // The root's reference alone does not keep it.
    first.reset();
    EXPECT_EQ(root.getCachedMaterialCount(), 0u);
}

// A scene whose meshes wear "wall" of level/scene.lsdb: two nodes, each instancing the quad with
// the material named by file and URL.
TEST_F(MaterialTest, MaterialOfAnotherFileIsBuiltFromThatFile)
{
    // This database has no materials of its own, so an instance named "wall" can only come from
    // scene.lsdb.
    lsdb::Database d;
    d.Geometries = {lsdb::Geometry{"quad", 0, lsdb::QuadsMesh(1)}};
    lsdb::InstanceMaterial wall;
    // Given without a folder: it is resolved beside main.lsdb, in level/.
    wall.File = std::string("scene.lsdb");
    wall.Url = std::string("#wall");
    lsdb::Instance instance = lsdb::GeometryInstance("#quad", {});
    instance.Materials = {wall};
    lsdb::VisualScene scene;
    scene.Id = "scene";
    for (const char* id : {"a", "b"}) {
        lsdb::Node node;
        node.Id = id;
        node.Instances = {instance};
        scene.Nodes.push_back(node);
    }
    d.VisualScenes = {scene};
    Write("level/main.lsdb", d);

    // The material's file either stays open beside the scene or is opened only for the lookup;
    // the default factory makes the second quad's mesh on first use, a custom one makes both now.
    for (CColladaFactory* factory : {static_cast<CColladaFactory*>(&Factory), static_cast<CColladaFactory*>(nullptr)})
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(factory ? "custom factory, " : "default factory, ") +
                         (held ? "material file held" : "material file opened for the lookup"));
            // Declared before `db` and `root`, so a held file stays open until both are gone. In
            // the other case this is an empty handle and nothing keeps scene.lsdb open beforehand.
            CColladaDatabase keep = held ? CColladaDatabase("level/scene.lsdb", factory) : CColladaDatabase();
            CColladaDatabase db("level/main.lsdb", factory);
            ASSERT_TRUE(db.isLoaded());
            boost::intrusive_ptr<CRootSceneNode> root = db.constructScene(Driver.get(), 0);
            ASSERT_TRUE(root);
            std::vector<boost::intrusive_ptr<CMaterial>> worn;
            // Nodes "a" and "b" are direct children of the root and their mesh nodes hang one
            // level lower, hence two loops; the cast skips children of other kinds.
            for (const scene::ISceneNode& node : root->getChildren())
                for (const scene::ISceneNode& child : node.getChildren())
                    if (const auto* mesh = dynamic_cast<const CMeshSceneNode*>(&child))
                        worn.push_back(mesh->getMaterial(0));
            // Fatal, because the lines below index both entries.
            ASSERT_EQ(worn.size(), 2u);
            ASSERT_TRUE(worn[0]);
            EXPECT_EQ(worn[1], worn[0]) << "one instance shared through the root";
            EXPECT_EQ(root->getCachedMaterialCount(), 1u);
            EXPECT_STREQ(worn[0]->getName(), "wall");
            EXPECT_EQ(root->hasMaterial("wall"), worn[0].get());
            if (factory == nullptr)
                continue; // the default factory's renderer on the null driver has no parameters
            core::vector4d<float> tint;
            ASSERT_TRUE(worn[0]->getParameter(worn[0]->getMaterialRenderer()->getParameterID("Tint"), 0u, tint));
            EXPECT_EQ(tint, core::vector4d<float>(0, 1, 0, 1));
            boost::intrusive_ptr<ITexture> texture;
            ASSERT_TRUE(
                worn[0]->getParameter(worn[0]->getMaterialRenderer()->getParameterID("Texture"), 0u, texture));
            ASSERT_TRUE(texture) << "stone.tga of the material's own file";
            EXPECT_EQ(texture->getWidth(), 2u);
        }
}

TEST_F(MaterialTest, ImagesOneByOneAndAll)
{
    CColladaDatabase db("level/scene.lsdb", &Factory);
    boost::intrusive_ptr<ITexture> stone = db.constructImage(Driver.get(), "stone");
    ASSERT_TRUE(stone);
    // Index 0 and the id "stone" name the same record, so both calls must give the same texture
    // object.
    EXPECT_EQ(db.constructImage(Driver.get(), 0), stone) << "shared through the texture manager";
    // The library has two images, so 5 is past the end and gives a null texture.
    EXPECT_FALSE(db.constructImage(Driver.get(), 5));
    // The cast selects the overload that takes a record; a null record gives a null texture.
    EXPECT_FALSE(db.constructImage(Driver.get(), static_cast<const SImage*>(nullptr)));
    boost::intrusive_ptr<ITexture> all[2];
    // Fills one slot per image in library order, so the array must have as many slots as the
    // database has images, two here.
    db.constructAllImages(Driver.get(), all);
    EXPECT_EQ(all[0], stone);
    ASSERT_TRUE(all[1]);
    EXPECT_NE(all[1], stone);
}

TEST_F(EffectTest, AtlasRulesFromTheDatabase)
{
    lsdb::Database d;
    // "ui" appears twice; a repeated name must do no harm.
    d.AtlasExcluded = {"ui", "sky", "ui"};
    lsdb::AtlasRule rule;
    rule.Effect = "Lit";
    rule.Technique = "Main";
    rule.Target = "MainAtlas";
    // Each pair is a source set and one target. Pairs with the same source are gathered in order:
    // 0 gets {2, 3} and 1 gets {1}.
    rule.Copies = {{0, 2}, {0, 3}, {1, 1}};
    // Each pair is a table position and its value, and the table is as long as the list of pairs.
    // {1, 5} and {0, 7} fill positions 1 and 0, {4, 1} falls outside three entries and is dropped,
    // and position 2 keeps 0, which gives {7, 5, 0}.
    rule.Indices = {{1, 5}, {0, 7}, {4, 1}};
    d.AtlasRuleList = {rule};
    Write("atlas.lsdb", d);
    Write("plain.lsdb", lsdb::Database{});
    CColladaDatabase db("atlas.lsdb");
    // The caller owns the returned object.
    std::unique_ptr<scene::CAtlasRules> rules(db.constructAtlasRules());
    ASSERT_TRUE(rules);
    EXPECT_TRUE(rules->isExcluded("ui"));
    EXPECT_TRUE(rules->isExcluded("sky"));
    EXPECT_FALSE(rules->isExcluded("Lit"));
    // A rule is found by its effect together with its source technique.
    const scene::CAtlasRules::SEffectRule* r = rules->getEffectRule("Lit", "Main");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->SourceTechnique, "Main");
    EXPECT_EQ(r->TargetTechnique, "MainAtlas");
    EXPECT_EQ(r->CoordinateRemap.at(0), (std::vector<std::uint8_t>{2, 3}));
    EXPECT_EQ(r->CoordinateRemap.at(1), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(r->TextureTable, (std::vector<std::uint8_t>{7, 5, 0})) << "entry 4 is past the three entries";

    std::unique_ptr<scene::CAtlasRules> empty(CColladaDatabase::constructAtlasRules("plain.lsdb", nullptr));
    ASSERT_TRUE(empty) << "no rules is an empty object";
    EXPECT_EQ(empty->getEffectRule("Lit", "Main"), nullptr);
    // A file that can't be opened gives null, unlike a file without rules, so callers can tell the
    // two apart.
    EXPECT_FALSE(CColladaDatabase::constructAtlasRules("missing.lsdb", nullptr));
}

} // namespace
} // namespace effecttest
