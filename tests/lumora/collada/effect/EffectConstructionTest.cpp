// Effects become renderers on the null driver: the stored-type tables, the render-state
// unpacking, defaults and their refusals with their messages, merged effects, platform maps.
#include "EffectTestSupport.h"

#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/MaterialRendererTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace effecttest {
namespace {

TEST(EffectTables, StoredTypesNamesStridesAndValueTypes)
{
    struct Row {
        int Type;
        const char* Name;
        // Bytes per element: float3x3 takes 9 * 4 = 36, the packed color 4 and colorf 4 * 4 = 16.
        // A stride of 0 does not mean that there is no value type: matrixTexture has none of its
        // own size, yet feeds a 4x4 matrix.
        std::uint32_t Stride;
        E_SHADER_PARAMETER_VALUE_TYPE Value;
    };
    const Row rows[] = {
        {0, "int", 4, ESPVT_INT},          {1, "int2", 8, ESPVT_INT2},
        {2, "int3", 12, ESPVT_INT3},       {3, "int4", 16, ESPVT_INT4},
        {4, "float", 4, ESPVT_FLOAT},      {5, "float2", 8, ESPVT_FLOAT2},
        {6, "float3", 12, ESPVT_FLOAT3},   {7, "float4", 16, ESPVT_FLOAT4},
        {8, "float2x2", 16, ESPVT_FLOAT2X2}, {9, "float3x3", 36, ESPVT_FLOAT3X3},
        {10, "float4x4", 64, ESPVT_FLOAT4X4}, {11, "matrixTexture", 0, ESPVT_FLOAT4X4},
        {12, "sampler1D", 0, ESPVT_SAMPLER1D}, {13, "sampler2D", 0, ESPVT_SAMPLER2D},
        {14, "sampler3D", 0, ESPVT_SAMPLER3D}, {15, "samplerCube", 0, ESPVT_SAMPLERCUBE},
        {16, "samplerRect", 0, ESPVT_SAMPLERRECT}, {17, "color", 4, ESPVT_COLOR},
        {18, "colorf", 16, ESPVT_COLORF},  {19, "light", 0, ESPVT_LIGHT},
        {20, "surface", 0, ESPVT_NONE},    {21, "url", 0, ESPVT_NONE},
        {22, "technique", 0, ESPVT_NONE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const auto t = static_cast<SParam::E_TYPE>(r.Type);
        EXPECT_STREQ(getParameterString(r.Type), r.Name);
        EXPECT_EQ(getParameterStride(t), r.Stride);
        EXPECT_EQ(getParameterValueType(t), r.Value);
    }
    // The names end at 22, so 23 is the first number past them and -1 the first below; both must
    // give a printable text, because the error messages print type names.
    EXPECT_STREQ(getParameterString(23), "unknown");
    EXPECT_STREQ(getParameterString(-1), "unknown");
}

TEST(EffectTables, ValidityOfStoredTypesForValueTypes)
{
    using P = SParam;
    // The outer index is the number of the value type, the inner list the stored types that may
    // feed it. A source may have more components than wanted but not fewer: entry 2 takes int2,
    // int3 and int4 and refuses int. Entry 0 is empty, so nothing feeds it.
    const std::vector<std::vector<P::E_TYPE>> accepted = {
        {},
        {P::EPT_INT, P::EPT_INT2, P::EPT_INT3, P::EPT_INT4, P::EPT_FLOAT},
        {P::EPT_INT2, P::EPT_INT3, P::EPT_INT4},
        {P::EPT_INT3, P::EPT_INT4},
        {P::EPT_INT4},
        {P::EPT_INT, P::EPT_FLOAT, P::EPT_FLOAT2, P::EPT_FLOAT3, P::EPT_FLOAT4},
        {P::EPT_FLOAT2, P::EPT_FLOAT3, P::EPT_FLOAT4},
        {P::EPT_FLOAT3, P::EPT_FLOAT4},
        {P::EPT_FLOAT4, P::EPT_COLOR, P::EPT_COLORF},
        {P::EPT_FLOAT2X2},
        {P::EPT_FLOAT3X3},
        {P::EPT_FLOAT4X4, P::EPT_MATRIX_TEXTURE},
        {P::EPT_SAMPLER1D},
        {P::EPT_SAMPLER2D},
        {P::EPT_SAMPLER3D},
        {P::EPT_SAMPLERCUBE},
        {P::EPT_SAMPLERRECT},
        {P::EPT_INT3, P::EPT_INT4, P::EPT_FLOAT3, P::EPT_FLOAT4, P::EPT_COLOR, P::EPT_COLORF},
        {P::EPT_INT3, P::EPT_INT4, P::EPT_FLOAT3, P::EPT_FLOAT4, P::EPT_COLOR, P::EPT_COLORF},
        {P::EPT_LIGHT, P::EPT_URL},
    };
    // Goes through every pair instead of the listed ones only, so a stored type that is accepted
    // without being in the table fails as well.
    for (unsigned v = 0; v < accepted.size(); ++v)
        for (int t = 0; t <= P::EPT_TECHNIQUE; ++t) {
            const bool want = std::find(accepted[v].begin(), accepted[v].end(), t) != accepted[v].end();
            EXPECT_EQ(isParameterTypeValidSourceFor(static_cast<P::E_TYPE>(t), static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(v)),
                      want)
                << "value type " << v << ", stored type " << t;
        }
    EXPECT_FALSE(isParameterTypeValidSourceFor(P::EPT_INT, ESPVT_NONE));
    // The table has entries 0 to 19, which makes 20 the first value type past it; an unknown
    // number must be refused, whatever the source.
    EXPECT_FALSE(isParameterTypeValidSourceFor(P::EPT_INT, static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(20)));
}

TEST(EffectTables, RenderStateUnpacking)
{
    using detail::renderpass::SRenderState;
    struct Row {
        const char* Field;
        SRenderStates Stored;
        // Converts each getter's result to unsigned, so that enums, flags and bytes fit the same
        // table and compare against a plain number.
        std::function<unsigned(const SRenderState&)> Get;
        unsigned Want;
    };
    // Makes a zeroed record and lets the row change one member of it, so a row describes exactly
    // the bits it is about.
    auto with = [](auto set) {
        // The braces zero the record. Without them the bits a row does not set would be
        // indeterminate.
        SRenderStates s{};
        set(s);
        return s;
    };
    // Each row places a value at its bit position and expects it back shifted down. In 0x5E the
    // low four bits give source factor 14 and the high four destination factor 5; 7u << 21 fills
    // all three bits of the stencil fail operation. The u suffix matters for 2u << 30, which does
    // not fit a signed int.
    const Row rows[] = {
        {"BlendFactorSrc", with([](SRenderStates& s) { s.BlendFactors = 0x5E; }),
         [](const SRenderState& r) { return unsigned(r.getBlendFactorSrc()); }, 14},
        {"BlendFactorDest", with([](SRenderStates& s) { s.BlendFactors = 0x5E; }),
         [](const SRenderState& r) { return unsigned(r.getBlendFactorDest()); }, 5},
        {"StencilFuncRef", with([](SRenderStates& s) { s.StencilReference = 0xA7; }),
         [](const SRenderState& r) { return unsigned(r.getStencilFuncRef()); }, 0xA7},
        {"StencilFuncMask", with([](SRenderStates& s) { s.StencilMask = 0x3C; }),
         [](const SRenderState& r) { return unsigned(r.getStencilFuncMask()); }, 0x3C},
        {"BlendEquation", with([](SRenderStates& s) { s.States0 = 4u << 12; }),
         [](const SRenderState& r) { return unsigned(r.getBlendEquation()); }, 4},
        {"StencilFunc", with([](SRenderStates& s) { s.States0 = 6u << 18; }),
         [](const SRenderState& r) { return unsigned(r.getStencilFunc()); }, 6},
        {"StencilOpFail", with([](SRenderStates& s) { s.States0 = 7u << 21; }),
         [](const SRenderState& r) { return unsigned(r.getStencilOpFail()); }, 7},
        {"StencilOpZFail", with([](SRenderStates& s) { s.States0 = 3u << 24; }),
         [](const SRenderState& r) { return unsigned(r.getStencilOpZFail()); }, 3},
        {"StencilOpZPass", with([](SRenderStates& s) { s.States0 = 5u << 27; }),
         [](const SRenderState& r) { return unsigned(r.getStencilOpZPass()); }, 5},
        {"CullFace", with([](SRenderStates& s) { s.States0 = 2u << 30; }),
         [](const SRenderState& r) { return unsigned(r.getCullFace()); }, 2},
        {"DepthFunc", with([](SRenderStates& s) { s.States1 = 5u << 12; }),
         [](const SRenderState& r) { return unsigned(r.getDepthFunc()); }, 5},
        {"PolygonModeFront", with([](SRenderStates& s) { s.States1 = 2u << 15; }),
         [](const SRenderState& r) { return unsigned(r.getPolygonModeFront()); }, 2},
        {"PolygonModeBack", with([](SRenderStates& s) { s.States1 = 1u << 17; }),
         [](const SRenderState& r) { return unsigned(r.getPolygonModeBack()); }, 1},
        {"BlendEnable", with([](SRenderStates& s) { s.States1 = 1u << 19; }),
         [](const SRenderState& r) { return unsigned(r.getBlendEnable()); }, 1},
        {"CullFaceEnable", with([](SRenderStates& s) { s.States1 = 1u << 20; }),
         [](const SRenderState& r) { return unsigned(r.getCullFaceEnable()); }, 1},
        {"FrontFace", with([](SRenderStates& s) { s.States1 = 1u << 21; }),
         [](const SRenderState& r) { return unsigned(r.getFrontFace()); }, 1},
        {"DepthTestEnable", with([](SRenderStates& s) { s.States1 = 1u << 22; }),
         [](const SRenderState& r) { return unsigned(r.getDepthTestEnable()); }, 1},
        {"DepthMask", with([](SRenderStates& s) { s.States1 = 1u << 23; }),
         [](const SRenderState& r) { return unsigned(r.getDepthMask()); }, 1},
        {"PolygonOffsetFillEnable", with([](SRenderStates& s) { s.States1 = 1u << 25; }),
         [](const SRenderState& r) { return unsigned(r.getPolygonOffsetFillEnable()); }, 1},
        {"PolygonOffsetLineEnable", with([](SRenderStates& s) { s.States1 = 1u << 26; }),
         [](const SRenderState& r) { return unsigned(r.getPolygonOffsetLineEnable()); }, 1},
        {"PolygonOffsetPointEnable", with([](SRenderStates& s) { s.States1 = 1u << 27; }),
         [](const SRenderState& r) { return unsigned(r.getPolygonOffsetPointEnable()); }, 1},
        {"SampleAlphaToCoverageEnable", with([](SRenderStates& s) { s.States1 = 1u << 28; }),
         [](const SRenderState& r) { return unsigned(r.getSampleAlphaToCoverageEnable()); }, 1},
        {"SampleCoverageEnable", with([](SRenderStates& s) { s.States1 = 1u << 29; }),
         [](const SRenderState& r) { return unsigned(r.getSampleCoverageEnable()); }, 1},
        {"SampleCoverageInvert", with([](SRenderStates& s) { s.States1 = 1u << 30; }),
         [](const SRenderState& r) { return unsigned(r.getSampleCoverageInvert()); }, 1},
        {"StencilTestEnable", with([](SRenderStates& s) { s.StencilTest = 1; }),
         [](const SRenderState& r) { return unsigned(r.getStencilTestEnable()); }, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Field);
        EXPECT_EQ(row.Get(unpackRenderState(row.Stored)), row.Want);
        // Nothing else is set: every other field of the same record reads zero.
        EXPECT_EQ(row.Get(unpackRenderState(SRenderStates{})), 0u);
    }
    // These members take a whole word or float and are passed on unshifted. The four bytes of the
    // colour differ, so a swapped order would show, and the floats are exact in binary, so plain
    // equality is enough.
    SRenderStates s{};
    s.BlendColor = 0x11223344u;
    s.LineWidth = 2.5f;
    s.PointSize = 3.5f;
    s.PolygonOffsetFactor = 4.5f;
    s.PolygonOffsetUnits = 5.5f;
    s.SampleCoverage = 0.25f;
    const SRenderState r = unpackRenderState(s);
    EXPECT_EQ(r.BlendColor.color, 0x11223344u);
    EXPECT_EQ(r.LineWidth, 2.5f);
    EXPECT_EQ(r.PointSize, 3.5f);
    EXPECT_EQ(r.PolygonOffsetFactor, 4.5f);
    EXPECT_EQ(r.PolygonOffsetUnits, 5.5f);
    EXPECT_EQ(r.SampleCoverageValue, 0.25f);
}

// An effect of two techniques and parameters of every kind the defaults handle.
lsdb::Effect ParameterEffect()
{
    lsdb::Effect e;
    e.Id = "Params";
    e.Name = std::string("Params");
    lsdb::RenderStates blend;
    // The low four bits hold source factor 4 and the high four destination factor 5, which the
    // renderer test reads back as EBF_SRC_ALPHA and EBF_ONE_MINUS_SRC_ALPHA.
    blend.BlendFactors = 0x54;
    // Bit 19 enables blending and bit 22 the depth test, at the positions checked in
    // RenderStateUnpacking.
    blend.States1 = (1u << 19) | (1u << 22);
    // The pass counts differ, 1 and 2, so a test can tell the techniques apart. The second pass of
    // "Twice" keeps the default states.
    e.Profiles[0].Techniques = {FixedTechnique("Main", {blend}), FixedTechnique("Twice", {blend, {}})};
    lsdb::Param light = NewParam("Lights", 19, 26, {}, 3);
    // Lights carry URLs in place of values, one for each of the 3 elements. The bare "#" in the
    // middle ends the list, so "#moon" is there to be left out.
    light.Urls = {"#sun", "#", "#moon"};
    lsdb::Param grid = NewParam("Grid", 4, 0, {F(1), F(2), F(3), F(4)}, 2);
    // More than one dimension is what draws the "not supported yet" warning; the values themselves
    // are ordinary floats.
    grid.Dimensions = 2;
    // The order is part of the contract: ParameterRulesWriteDefaultsAndRefuseWithTheirTexts
    // expects eight entries and picks them by index, "Tint" at 0 up to "Wrong" at 6. Add new ones
    // at the end and raise the count there. Values are raw 32-bit words, so floats go through F()
    // while integers stand as they are.
    e.Profiles[0].NewParams = {
        NewParam("Tint", 7, 1, {F(0.25f), F(0.5f), F(0.75f), F(1)}),
        NewParam("Counts", 3, 0, {1, 2, 3, 4}),
        NewParam("Identity", 10, 3, {F(1), 0, 0, 0, 0, F(1), 0, 0, 0, 0, F(1), 0, 0, 0, 0, F(1)}),
        NewParam("Rotate", 11, 3, {0, 0, F(90), F(1), F(1)}),
        light,
        NewParam("Short", 4, 0, {F(1)}, 1),
        NewParam("Wrong", 4, 0, {F(1)}),
        grid,
    };
    return e;
}

TEST_F(EffectTest, RendererFromOneEffectWithItsDefaultsAndRefusals)
{
    lsdb::Database d;
    d.Effects = {ParameterEffect()};
    // The second effect declares what the first refuses: "Short" wider than its value, "Wrong"
    // as an int3 fed by a float.
    lsdb::Effect widen;
    widen.Id = "Widen";
    widen.Profiles[0].Techniques = {FixedTechnique("Main", {{}})};
    lsdb::Param shortWide = NewParam("Short", 4, 0, {F(1), F(2), F(3)}, 3);
    lsdb::Param wrong = NewParam("Wrong", 2, 0, {1, 2, 3});
    widen.Profiles[0].NewParams = {shortWide, wrong};
    d.Effects.push_back(widen);
    Write("params.lsdb", d);
    // Handing over the fixture's factory is what yields real renderers; with the default factory
    // the null driver would answer "NULL".
    CColladaDatabase db("params.lsdb", &Factory);
    ASSERT_TRUE(db.isLoaded());
    CRootSceneNode root;
    // Factory.Additional is still empty here, so this renderer comes from "Params" alone, with its
    // two techniques.
    boost::intrusive_ptr<CMaterialRenderer> r = db.constructEffect(Driver.get(), "Params", &root);
    ASSERT_TRUE(r);
    EXPECT_STREQ(r->getName(), "Params");
    EXPECT_EQ(r->getTechniqueCount(), 2);
    EXPECT_EQ(r->getTechnique(r->getTechniqueID("Twice")).PassCount, 2);
    const auto& pass = r->getRenderPass(r->getTechniqueID("Main"), 0);
    EXPECT_TRUE(pass.RenderState.getBlendEnable());
    EXPECT_TRUE(pass.RenderState.getDepthTestEnable());
    EXPECT_EQ(pass.RenderState.getBlendFactorSrc(), EBF_SRC_ALPHA);
    EXPECT_EQ(pass.RenderState.getBlendFactorDest(), EBF_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(Log->has(ELL_WARNING, "Params/Grid: multidimensional parameters not supported yet"));

    // The factory looks for a renderer of the name before it gathers additional effects. "Widen"
    // is therefore not merged by the next call, which hands back the renderer built above.
    Factory.Additional = {"Widen"};
    boost::intrusive_ptr<CMaterialRenderer> merged = db.constructEffect(Driver.get(), d.Effects[0].Id.c_str(), nullptr);
    EXPECT_EQ(merged, r) << "a renderer of that name exists already";
}

TEST_F(EffectTest, ExactRefusalTexts)
{
    lsdb::Database d;
    lsdb::Effect e;
    e.Id = "Strict";
    e.Profiles[0].Techniques = {FixedTechnique("Main", {{}})};
    // Both names are declared again by "More" below, "Short" with two elements instead of one and
    // "Wrong" as a float instead of an int3.
    e.Profiles[0].NewParams = {NewParam("Short", 4, 0, {F(1)}, 1), NewParam("Wrong", 2, 0, {1, 2, 3})};
    // Fixed-function binding of a type the null program lacks.
    e.Profiles[0].Techniques[0].Passes[0].Bindings = {lsdb::Binding{2, std::nullopt, 0, 0, std::nullopt, 0},
                                                      lsdb::Binding{255, std::nullopt, 0, 0, std::nullopt, 1}};
    lsdb::Effect more;
    more.Id = "More";
    more.Profiles[0].Techniques = {FixedTechnique("Main", {{}})};
    more.Profiles[0].NewParams = {NewParam("Short", 4, 0, {F(1), F(2)}, 2), NewParam("Wrong", 4, 0, {F(1)})};
    d.Effects = {e, more};
    Write("strict.lsdb", d);
    CColladaDatabase db("strict.lsdb", &Factory);
    // Setting this after the database was opened is early enough, since the factory reads the list
    // each time it builds a renderer.
    Factory.Additional = {"More"};
    boost::intrusive_ptr<CMaterialRenderer> r = db.constructEffect(Driver.get(), "Strict", nullptr);
    // A refused binding costs a logged error, not the renderer.
    ASSERT_TRUE(r);
    EXPECT_TRUE(Log->has(ELL_ERROR, "Strict/Main: invalid bind symbol: Texture")) << "type 2 by its name";
    // Binding type 255 has no name, so the message falls back to "unknown".
    EXPECT_TRUE(Log->has(ELL_ERROR, "Strict/Main: invalid bind symbol: unknown"));

}

// A technique count larger than the file's list is damage: no allocation or walk per claimed
// technique, one logged error, and the other effects still build.
TEST_F(EffectTest, TechniqueCountPastTheFileBuildsNoTechniques)
{
    lsdb::Database d;
    lsdb::Effect e;
    e.Id = "Claims";
    e.Profiles[0].Techniques = {FixedTechnique("Main", {{}})};
    // Overrides the count written to the file while the list keeps its single technique.
    // 0x10000000 is the 268435456 that the expected message quotes.
    e.Profiles[0].TechniqueCount = 0x10000000;
    lsdb::Effect more;
    more.Id = "More";
    more.Profiles[0].Techniques = {FixedTechnique("Main", {{}})};
    d.Effects = {e, more};
    Write("claims.lsdb", d);
    CColladaDatabase db("claims.lsdb", &Factory);
    // The database still loads: the false count affects the techniques of this effect, not the
    // file as a whole.
    ASSERT_TRUE(db.isLoaded());
    // "More" is merged into the same renderer to show that building goes on after the damaged
    // effect; it supplies the one technique counted below.
    Factory.Additional = {"More"};
    boost::intrusive_ptr<CMaterialRenderer> r = db.constructEffect(Driver.get(), "Claims", nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getTechniqueCount(), 1) << "only the second effect's technique";
    EXPECT_TRUE(Log->has(ELL_ERROR, "Claims: the 268435456 techniques of effect Claims lie outside the database"));
}

// Renderer defaults through the parameter rules, on a renderer whose program has the inputs.
TEST_F(EffectTest, ParameterRulesWriteDefaultsAndRefuseWithTheirTexts)
{
    lsdb::Database d;
    d.Effects = {ParameterEffect()};
    Write("rules.lsdb", d);
    CColladaDatabase db("rules.lsdb", &Factory);
    const SEffect* effect = db.getEffect("Params");
    ASSERT_NE(effect, nullptr);
    auto params = db.get(effect->FixedFunction.NewParams, effect->FixedFunction.NewParamCount);
    // An ASSERT because the calls below index up to params[6].
    ASSERT_EQ(params.size(), 8u);
    // The program declares inputs under the names the effect uses. Two are made to clash with the
    // stored data: "Short" wants 2 elements where 1 is stored, and "Wrong" wants an int3 where a
    // float is stored. "Grid" gets no input and is not set.
    boost::intrusive_ptr<CMaterialRenderer> r =
        HandBuilt("Direct", {renderertest::def("Tint", ESPT_CONSTANT, ESPVT_FLOAT4),
                             renderertest::def("Counts", ESPT_CONSTANT, ESPVT_INT4),
                             renderertest::def("Identity", ESPT_TEXTURE_MATRIX, ESPVT_FLOAT4X4),
                             renderertest::def("Rotate", ESPT_TEXTURE_MATRIX, ESPVT_FLOAT4X4),
                             renderertest::def("Lights", ESPT_CONSTANT, ESPVT_LIGHT, 3),
                             renderertest::def("Short", ESPT_CONSTANT, ESPVT_FLOAT, 2),
                             renderertest::def("Wrong", ESPT_CONSTANT, ESPVT_INT3)});
    ASSERT_TRUE(r);
    CRootSceneNode root;
    auto id = [&](const char* name) { return r->getParameterID(name); };
    EXPECT_TRUE(setMaterialParameter(db, *r, id("Tint"), params[0], &root));
    EXPECT_TRUE(setMaterialParameter(db, *r, id("Counts"), params[1], &root));
    // A stored identity leaves the default alone.
    core::CMatrix4<float> scaled;
    // The 3 marks the current default. It must still be there after the stored identity has been
    // applied, which shows that the identity was skipped and not written.
    scaled[0] = 3;
    ASSERT_TRUE(r->setParameter(id("Identity"), 0u, scaled));
    EXPECT_TRUE(setMaterialParameter(db, *r, id("Identity"), params[2], &root));
    EXPECT_TRUE(setMaterialParameter(db, *r, id("Rotate"), params[3], &root));
    // Lights cannot be set yet, as they are only known by URL. The call succeeds by queuing the
    // reference on the root node, whose list is checked at the end.
    EXPECT_TRUE(setMaterialParameter(db, *r, id("Lights"), params[4], &root));
    EXPECT_FALSE(setMaterialParameter(db, *r, id("Short"), params[5], &root));
    EXPECT_TRUE(Log->has(ELL_ERROR, "Not enough elements in parameter array \"Direct/Short\""));
    // An int3 accepts only int3 and int4 as stored types, as the validity table above lists, so
    // the float is refused before any value is written.
    EXPECT_FALSE(setMaterialParameter(db, *r, id("Wrong"), params[6], &root));
    EXPECT_TRUE(Log->has(ELL_ERROR, "parameter type mismatch when setting \"Direct/Wrong\": want int3, got float"));

    core::vector4d<float> tint;
    ASSERT_TRUE(r->getParameter(id("Tint"), 0u, tint));
    EXPECT_EQ(tint, core::vector4d<float>(0.25f, 0.5f, 0.75f, 1.0f));
    core::vector4d<int> counts;
    ASSERT_TRUE(r->getParameter(id("Counts"), 0u, counts));
    EXPECT_EQ(counts, core::vector4d<int>(1, 2, 3, 4)) << "all four components";
    core::CMatrix4<float> identity;
    ASSERT_TRUE(r->getParameter(id("Identity"), 0u, identity));
    EXPECT_EQ(identity[0], 3.0f);
    core::CMatrix4<float> rotate;
    ASSERT_TRUE(r->getParameter(id("Rotate"), 0u, rotate));
    // 90 degrees about (0.5, 0.5).
    EXPECT_NEAR(rotate[0], 0.0f, 1e-5f);
    // Elements 0 and 1 hold cosine and sine, 4 and 5 minus sine and cosine. For 90 degrees that is
    // 0, 1, -1, 0, within a tolerance because the float cosine is not exactly zero.
    EXPECT_NEAR(rotate[1], 1.0f, 1e-5f);
    EXPECT_NEAR(rotate[4], -1.0f, 1e-5f);
    EXPECT_NEAR(rotate[5], 0.0f, 1e-5f);
    // The offset that keeps the centre in place. Rotation alone takes (0.5, 0.5) to (-0.5, 0.5),
    // so (1, 0) must be added to return it; a 2D texture matrix has this offset in elements 8 and
    // 9.
    EXPECT_NEAR(rotate[8], 1.0f, 1e-5f);
    EXPECT_NEAR(rotate[9], 0.0f, 1e-5f);
    // The light list ends at "#".
    ASSERT_EQ(root.getURLsToResolve().size(), 1u);
    EXPECT_EQ(root.getURLsToResolve().front().URL, "#sun");
    EXPECT_EQ(root.getURLsToResolve().front().Parameter, id("Lights"));
    EXPECT_EQ(root.getURLsToResolve().front().Element, 0u);
}

TEST_F(EffectTest, SecondEffectBindsIntoTheFirstsTechniquesAndAddsNewOnes)
{
    lsdb::Database d;
    lsdb::Effect a;
    a.Id = "A";
    a.Profiles[0].Techniques = {FixedTechnique("Main", {{}, {}})};
    a.Profiles[0].NewParams = {NewParam("Colour", 7, 1, {F(1), F(0), F(0), F(1)})};
    lsdb::Effect b;
    b.Id = "B";
    // "Main" exists in both effects but has one pass here against two in A, so the pass count
    // tells whose passes the renderer kept. "Shadow" is new and has to be added.
    b.Profiles[0].Techniques = {FixedTechnique("Main", {{}}), FixedTechnique("Shadow", {{}})};
    b.Profiles[0].NewParams = {NewParam("Colour", 7, 1, {F(0), F(1), F(0), F(1)}),
                               NewParam("Depth", 4, 0, {F(0.5f)})};
    d.Effects = {a, b};
    Write("merge.lsdb", d);
    CColladaDatabase db("merge.lsdb", &Factory);
    Factory.Additional = {"B"};
    boost::intrusive_ptr<CMaterialRenderer> r = db.constructEffect(Driver.get(), "A", nullptr);
    ASSERT_TRUE(r);
    // Techniques are matched by name: "Main" counts once and "Shadow" is added, which makes 2 and
    // not 3.
    EXPECT_EQ(r->getTechniqueCount(), 2);
    EXPECT_EQ(r->getTechnique(r->getTechniqueID("Main")).PassCount, 2) << "the first effect's passes stay";
    EXPECT_EQ(r->getTechnique(r->getTechniqueID("Shadow")).PassCount, 1);
}

TEST_F(EffectTest, PlatformMapBuildsVirtualTechniquesFromTheLowEndRow)
{
    lsdb::Database d;
    lsdb::Effect e;
    e.Id = "Mapped";
    // Three passes against one, so the pass count of a virtual technique reveals which real one it
    // was built from.
    e.Profiles[0].Techniques = {FixedTechnique("Rich", {{}, {}, {}}), FixedTechnique("Cheap", {{}})};
    e.Profiles[0].Platforms = {"HighEnd", "LowEnd"};
    e.Profiles[0].VirtualTechniques = {"Main", "Glow"};
    e.Profiles[0].MapEnabled = true;
    // One row per platform with one technique index per virtual technique. HighEnd is {0, 0} and
    // LowEnd {1, 0}, so on LowEnd "Main" takes index 1, "Cheap", and "Glow" takes index 0, "Rich".
    e.Profiles[0].Map = {0, 0, 1, 0};
    // A copy that differs only in its id and the disabled flag, so any difference in the result is
    // due to the map.
    lsdb::Effect plain = e;
    plain.Id = "Plain";
    plain.Profiles[0].MapEnabled = false;
    d.Effects = {e, plain};
    Write("mapped.lsdb", d);
    CColladaDatabase db("mapped.lsdb", &Factory);
    boost::intrusive_ptr<CMaterialRenderer> r = db.constructEffect(Driver.get(), "Mapped", nullptr);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->getTechniqueCount(), 2);
    EXPECT_EQ(r->getTechnique(r->getTechniqueID("Main")).PassCount, 1) << "LowEnd row: Cheap";
    EXPECT_EQ(r->getTechnique(r->getTechniqueID("Glow")).PassCount, 3) << "LowEnd row: Rich";
    // 255 is the id for no such technique. With the map enabled the real techniques serve as
    // sources only and are not reachable by their own names.
    EXPECT_EQ(r->getTechniqueID("Rich"), 255);
    boost::intrusive_ptr<CMaterialRenderer> p = db.constructEffect(Driver.get(), "Plain", nullptr);
    ASSERT_TRUE(p);
    EXPECT_NE(p->getTechniqueID("Rich"), 255) << "a disabled map builds the techniques under their own names";
    EXPECT_NE(p->getTechniqueID("Cheap"), 255);
}

TEST_F(EffectTest, DefaultFactoryOnTheNullDriverAnswersOneNullRenderer)
{
    lsdb::Database d;
    d.Effects = {ParameterEffect()};
    Write("plain.lsdb", d);
    // No factory is passed, so the default one answers: on the null driver it gives the same
    // renderer for an effect that exists and for one that does not.
    CColladaDatabase db("plain.lsdb");
    boost::intrusive_ptr<CMaterialRenderer> a = db.constructEffect(Driver.get(), "Params", nullptr);
    boost::intrusive_ptr<CMaterialRenderer> b = db.constructEffect(Driver.get(), "Missing", nullptr);
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->getName(), "NULL");
    EXPECT_EQ(a, b);
    // The message has the path of the database in its middle. Checking the text before and after
    // it keeps the test independent of the temporary folder.
    EXPECT_TRUE(Log->has(ELL_ERROR, "Effect \"Missing\" not found in databease \""));
    EXPECT_TRUE(Log->has(ELL_ERROR, "plain.lsdb\", using pink wireframe."));
}

} // namespace
} // namespace effecttest
