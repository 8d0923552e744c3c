/*
 * Checks how CAtlasRules::applyAtlasRules turns a material, its vertex streams and an optional
 * rule set into new streams plus a texture table. material() and Streams build the two inputs with
 * a chosen number of textures and coordinate sets, and the tests pass them to the static call.
 * Null rules exercise the defaults; otherwise a rule is registered under the effect and technique
 * names that material() uses, "Effect" and "Plain", so that the lookup matches. A null Streams in
 * the result shows that nothing was done.
 */
#include "lumora/scene/manager/CAtlasRules.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/driver/CNullDriver.h"

#include <gtest/gtest.h>

#include <list>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using lumora::scene::CAtlasRules;

namespace {

// A material of a renderer with the given number of "Texture" parameters and two techniques.
boost::intrusive_ptr<CMaterial> material(unsigned textures, const char* name = nullptr)
{
    std::vector<SShaderParameterDef> defs;
    for (unsigned i = 0; i < textures; ++i)
        defs.emplace_back(("map" + std::to_string(i)).c_str(), ESPT_TEXTURE, ESPVT_SAMPLER2D, 1,
                          static_cast<unsigned>(i * sizeof(void*)), 0xFF);
    // Texture parameters take one pointer-sized slot each and the colour follows them. With two
    // textures and 8-byte pointers the offsets are 0, 8 and 16, and the block size passed below is
    // 16 + 4 = 20.
    defs.emplace_back("tint", ESPT_COLOR, ESPVT_COLOR, 1, static_cast<unsigned>(textures * sizeof(void*)), 0xFF);
    // Addresses are taken only once defs is full, because a growing vector moves its elements and
    // would leave earlier pointers dangling.
    std::vector<const SShaderParameterDef*> pointers;
    for (const auto& d : defs)
        pointers.push_back(&d);
    // Static because the techniques keep only its address, which must stay valid after this
    // function returns. Both techniques share it.
    static SRenderPass pass;
    detail::material_renderer_manager::STechniqueList techniques;
    // The order fixes the indices that the tests compare with the material's state: "Plain" is 0
    // and "Atlas" is 1.
    for (const char* t : {"Plain", "Atlas"}) {
        STechnique technique;
        technique.Name = core::SSharedString(t);
        technique.PassCount = 1;
        technique.Passes = &pass;
        techniques.push_back(technique);
    }
    auto renderer = CMaterialRenderer::allocate(nullptr, 0, "Effect", techniques, static_cast<unsigned short>(defs.size()),
                                                pointers.data(), static_cast<std::uint32_t>(textures * sizeof(void*) + 4), 0,
                                                nullptr);
    return CMaterial::allocate(renderer, name);
}

// A position, a normal and the requested number of coordinate streams, each with a buffer of its
// own, so that a copied stream can be traced back to its source.
struct Streams {
    explicit Streams(unsigned texCoords)
        : driver(new CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr))),
          streams(CVertexStreams::allocate(static_cast<std::uint8_t>(texCoords), 1u << EVA_NORMAL))
    {
        streams->setVertexCount(4);
        for (SVertexStream* s = streams->getStreamsBegin(); s != streams->getStreamsEnd(); ++s) {
            s->Buffer = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 64, nullptr, true);
            s->ValueType = EVAVT_FLOAT;
            s->ComponentCount = s->Attribute == EVA_POSITION || s->Attribute == EVA_NORMAL ? 3 : 2;
            s->Stride = static_cast<std::uint16_t>(s->ComponentCount * 4);
            // The attribute number serves as the offset to make every stream's value different;
            // expectCopied would then notice a copy of the wrong one.
            s->Offset = static_cast<std::uint32_t>(s->Attribute);
        }
    }
    const SVertexStream& texCoord(unsigned k) const { return *streams->getStream(static_cast<E_VERTEX_ATTRIBUTE>(EVA_TEXCOORD0 + k)); }

    // Declared before streams, so this reference is taken first and released last.
    boost::intrusive_ptr<CNullDriver> driver;
    boost::intrusive_ptr<CVertexStreams> streams;
};

// Leaves Attribute out of the comparison, since a copied coordinate set may sit under another
// attribute than its source.
void expectCopied(const SVertexStream& to, const SVertexStream& from)
{
    EXPECT_EQ(to.Buffer, from.Buffer);
    EXPECT_EQ(to.Offset, from.Offset);
    EXPECT_EQ(to.ValueType, from.ValueType);
    EXPECT_EQ(to.ComponentCount, from.ComponentCount);
    EXPECT_EQ(to.Stride, from.Stride);
}

} // namespace

TEST(AtlasRules, NothingToDoWithoutTexturesOrCoordinates)
{
    Streams withCoords(2), without(0);
    EXPECT_FALSE(CAtlasRules::applyAtlasRules(material(0), withCoords.streams, nullptr).Streams);
    const auto r = CAtlasRules::applyAtlasRules(material(2), without.streams, nullptr);
    EXPECT_FALSE(r.Streams);
    EXPECT_TRUE(r.TextureTable.empty());
}

TEST(AtlasRules, DefaultsWithoutARule)
{
    // One texture over two coordinate sets: a clone and a table of zeros.
    Streams two(2);
    const auto cloned = CAtlasRules::applyAtlasRules(material(1), two.streams, nullptr);
    ASSERT_TRUE(cloned.Streams);
    EXPECT_NE(cloned.Streams.get(), two.streams.get());
    // The table's length follows the two coordinate sets, not the single texture.
    EXPECT_EQ(cloned.TextureTable, (std::vector<std::uint8_t>{0, 0}));
    expectCopied(*cloned.Streams->getStream(EVA_TEXCOORD1), two.texCoord(1));

    // Three textures over one coordinate set: three sets copying it, table 0, 1, 2.
    Streams one(1);
    const auto spread = CAtlasRules::applyAtlasRules(material(3), one.streams, nullptr);
    ASSERT_TRUE(spread.Streams);
    EXPECT_EQ(spread.TextureTable, (std::vector<std::uint8_t>{0, 1, 2}));
    EXPECT_EQ(spread.Streams->getTexCoordCount(), 3);
    EXPECT_EQ(spread.Streams->getVertexCount(), 4u);
    for (unsigned k = 0; k < 3; ++k)
        expectCopied(*spread.Streams->getStream(static_cast<E_VERTEX_ATTRIBUTE>(EVA_TEXCOORD0 + k)), one.texCoord(0));
    // Streams other than texture coordinates must come through the rebuild unchanged.
    expectCopied(*spread.Streams->getStream(EVA_NORMAL), *one.streams->getStream(EVA_NORMAL));
    expectCopied(*spread.Streams->getStream(EVA_POSITION), *one.streams->getStream(EVA_POSITION));

    // Several textures over several sets: nothing.
    EXPECT_FALSE(CAtlasRules::applyAtlasRules(material(2), two.streams, nullptr).Streams);
}

TEST(AtlasRules, RuleRemapsCoordinatesAndSwitchesTheTechnique)
{
    CAtlasRules rules;
    CAtlasRules::SEffectRule rule;
    rule.SourceTechnique = "Plain";
    rule.TargetTechnique = "Atlas";
    // The key is the source set and the list holds its targets: set 0 is written to both 0 and 1.
    // Below, source 5 and target 7 do not exist, so neither entry affects the result.
    rule.CoordinateRemap[0] = {0, 1};
    // Indices the streams do not have are skipped.
    rule.CoordinateRemap[5] = {0};
    rule.CoordinateRemap[1] = {7};
    rule.TextureTable = {0, 1};
    rules.addEffectRule("Effect", "Plain", rule);

    Streams two(2);
    auto m = material(2);
    const auto r = CAtlasRules::applyAtlasRules(m, two.streams, &rules);
    ASSERT_TRUE(r.Streams);
    EXPECT_EQ(r.TextureTable, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(r.Streams->getTexCoordCount(), 2);
    expectCopied(*r.Streams->getStream(EVA_TEXCOORD0), two.texCoord(0));
    expectCopied(*r.Streams->getStream(EVA_TEXCOORD1), two.texCoord(0));
    // The switch is made on the material passed in, not on a copy.
    EXPECT_EQ(m->getState().Technique, 1);
}

// The rule would match this material's effect and technique, so only the exclusion by material
// name can explain the missing streams and the unchanged technique 0.
TEST(AtlasRules, ExcludedMaterialKeepsEverything)
{
    CAtlasRules rules;
    CAtlasRules::SEffectRule rule;
    rule.TargetTechnique = "Atlas";
    rule.TextureTable = {0};
    rules.addEffectRule("Effect", "Plain", rule);
    rules.addExclude("Keep");
    EXPECT_TRUE(rules.isExcluded("Keep"));
    Streams one(1);
    auto m = material(1, "Keep");
    EXPECT_FALSE(CAtlasRules::applyAtlasRules(m, one.streams, &rules).Streams);
    EXPECT_EQ(m->getState().Technique, 0);
}

TEST(AtlasRules, LaterRuleForThePairReplacesTheEarlier)
{
    CAtlasRules rules;
    CAtlasRules::SEffectRule first, second;
    first.TargetTechnique = "A";
    second.TargetTechnique = "B";
    rules.addEffectRule("Effect", "Plain", first);
    rules.addEffectRule("Effect", "Plain", second);
    ASSERT_NE(rules.getEffectRule("Effect", "Plain"), nullptr);
    EXPECT_EQ(rules.getEffectRule("Effect", "Plain")->TargetTechnique, "B");
    // A rule is found only if both parts of the pair match; here the technique differs, below the
    // effect does.
    EXPECT_EQ(rules.getEffectRule("Effect", "Atlas"), nullptr);
    EXPECT_EQ(static_cast<const CAtlasRules&>(rules).getEffectRule("Other", "Plain"), nullptr);
}
