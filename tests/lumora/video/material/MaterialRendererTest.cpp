/*
 * Builds small material renderers from hand-written tables and checks what they derive from them:
 * pass hash codes, look-ups by name and type, grouped shader bindings, the value block and the
 * attribute form. A test fills Parameters and Techniques, marks the passes that carry a binding
 * list, and hands all of it to build along with one flat array of bindings. Tests that bind global
 * parameters need a driver, since its manager holds those globals; the others pass a null driver.
 * Reference counts on shaders, lights and globals show who holds what and when it is given back.
 */
#include "lumora/core/CMatrix4.h"
#include "lumora/io/CAttributes.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/driver/CLight.h"
#include "lumora/video/material/CMaterialRenderer.h"

#include "lumora/video/material/MaterialRendererTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using detail::material_renderer_manager::STechniqueList;

namespace {

using renderertest::def;
using renderertest::TableShader;

// Definitions with value-block offsets laid out one after another.
struct Parameters {
    // Offsets are a running sum without padding: a one-byte value at offset 0 puts the next
    // element at offset 1. Size ends as the length of the whole block, which build passes on
    // together with the definitions.
    explicit Parameters(std::vector<SShaderParameterDef> list) : Defs(std::move(list))
    {
        for (SShaderParameterDef& d : Defs) {
            d.index = Size;
            Size += detail::SShaderParameterTypeInspection::ValueTypeSize[d.valueType] * d.arraySize;
        }
        // The pointers are taken in a second loop, once the definitions are final. Defs must not
        // be resized afterwards, or they would dangle.
        for (const SShaderParameterDef& d : Defs)
            Pointers.push_back(&d);
    }
    std::vector<SShaderParameterDef> Defs;
    std::vector<const SShaderParameterDef*> Pointers;
    std::uint32_t Size = 0;
};

// A technique over passes that live as long as the list.
struct Techniques {
    // The passes move into Storage first, because the technique keeps only a raw pointer to them
    // and a count cut to one byte, which is exact up to 255 passes.
    void add(const char* name, std::vector<SRenderPass> passes)
    {
        Storage.push_back(std::move(passes));
        STechnique t;
        t.Name = core::SSharedString(name);
        t.PassCount = static_cast<unsigned char>(Storage.back().size());
        t.Passes = Storage.back().data();
        List.push_back(t);
    }
    // A list leaves its nodes where they are when it grows, so the Passes pointers taken in
    // earlier add calls stay valid.
    std::list<std::vector<SRenderPass>> Storage;
    STechniqueList List;
};

// Marks a pass as carrying a binding list (its entries come from the bindings argument).
std::uint16_t HasList = 0;

// A non-null ParameterList asks the renderer for a list of the pass's own. Without the mark the
// pass takes no entries from the bindings and its ParameterList stays null.
SRenderPass pass(const boost::intrusive_ptr<const IShader>& shader, bool withList)
{
    SRenderPass p;
    p.Shader = shader;
    p.ParameterList = withList ? &HasList : nullptr;
    return p;
}

// The renderers get the ID 7, which the allocation test reads back. The block size must be the sum
// that the offsets in the definitions were made from, so both come from the same Parameters
// object.
boost::intrusive_ptr<CMaterialRenderer> build(IVideoDriver* driver, const Techniques& techniques, const Parameters& parameters,
                                              const std::vector<std::uint16_t>& bindings, const char* name = "R")
{
    return CMaterialRenderer::allocate(driver, 7, name, techniques.List, static_cast<unsigned short>(parameters.Defs.size()),
                                       parameters.Pointers.data(), parameters.Size,
                                       static_cast<unsigned short>(bindings.size()), bindings.data());
}

} // namespace

// The upper 16 bits of the hash word hold the program's ID and the lower 16 come from the render
// state: program 5 with the default state gives 0x0005 and 0x7E87. A change of state must move
// only the lower half.
TEST(MaterialRenderer, DefaultStateWithProgramFiveHashesTo57E87)
{
    boost::intrusive_ptr<const IShader> shader(new TableShader(5, {}, 0));
    Techniques t;
    t.add("main", {pass(shader, false)});
    Parameters none({});
    auto r = build(nullptr, t, none, {});

    EXPECT_EQ(r->getHashCode(0), 0x00057E87u);
    // Once the hash has been asked for, HashDirty is 0. Applied is still 1 from the start, so the
    // test clears it by hand to see which calls raise it.
    SRenderPass& p = r->getRenderPass(0, 0);
    EXPECT_EQ(p.HashDirty, 0);
    EXPECT_EQ(p.Applied, 1);

    // An equal state changes nothing; a different one marks the pass for both.
    p.Applied = 0;
    r->setRenderState(0, 0, detail::renderpass::SRenderState());
    EXPECT_EQ(p.Applied, 0);
    EXPECT_EQ(p.HashDirty, 0);
    detail::renderpass::SRenderState blended;
    blended.setBlendEnable(true);
    r->setRenderState(0, 0, blended);
    EXPECT_EQ(p.Applied, 1);
    EXPECT_EQ(p.HashDirty, 1);
    // The shift drops the state half and leaves the program's 5, while the whole word differs
    // because blending changed the state.
    const std::uint32_t h = r->getHashCode(0);
    EXPECT_EQ(h >> 16, 5u);
    EXPECT_NE(h, 0x00057E87u);
}

TEST(MaterialRenderer, MultiPassTechniquesRehashEveryTime)
{
    boost::intrusive_ptr<const IShader> a(new TableShader(5, {}, 0));
    boost::intrusive_ptr<const IShader> b(new TableShader(9, {}, 0));
    Techniques t;
    t.add("two", {pass(a, false), pass(b, false)});
    auto r = build(nullptr, t, Parameters({}), {});
    // The programs have the IDs 5 and 9, yet the technique's code is the word of its first pass
    // alone.
    EXPECT_EQ(r->getHashCode(0), 0x00057E87u);
    // The first pass's state changed behind the renderer's back: a single-pass technique would keep
    // its cached word, a multi-pass one recomputes it.
    r->getRenderPass(0, 0).RenderState.setBlendEnable(true);
    EXPECT_NE(r->getHashCode(0), 0x00057E87u);
}

// A failed look-up must not add its string to the shared table, or misses would make the table
// grow. A miss is 0xFFFF for parameters and 0xFF for techniques.
TEST(MaterialRenderer, NameLookUpsNeverIntern)
{
    Techniques t;
    t.add("main", {pass(boost::intrusive_ptr<const IShader>(new TableShader(1, {}, 0)), false)});
    Parameters p({def("tint", ESPT_COLOR, ESPVT_COLORF), def("tint", ESPT_COLOR, ESPVT_COLORF)});
    auto r = build(nullptr, t, p, {});
    const char* const unseen = "renderer test: a name nobody interned";
    EXPECT_EQ(r->getParameterID(unseen, 0), 0xFFFF);
    EXPECT_EQ(r->getTechniqueID(unseen), 0xFF);
    // Passing false looks the string up without creating it. Null here shows that the two misses
    // above left no entry behind.
    EXPECT_TRUE(core::SSharedString(unseen, false).isNull());

    EXPECT_EQ(r->getTechniqueID("main"), 0);
    // The search runs from the start index to the end. From 0 it meets the first tint, from 1 the
    // second, from 2 nothing, and a start far past the end, such as 0xFFFF, is an ordinary miss.
    EXPECT_EQ(r->getParameterID("tint", 0), 0);
    EXPECT_EQ(r->getParameterID("tint", 1), 1);
    EXPECT_EQ(r->getParameterID("tint", 2), 0xFFFF);
    EXPECT_EQ(r->getParameterID("tint", 0xFFFF), 0xFFFF);
}

// Parameter 0 is a texture and parameter 1 a depth buffer. A strict search for a framebuffer
// colour finds neither; a lenient one stops at parameter 0, because textures and framebuffer types
// then count as one kind. ESPT_COLOR is not of that kind, so leniency does not help it.
TEST(MaterialRenderer, LenientTypeLookUpTreatsTextureLikeTypesAlike)
{
    Techniques t;
    t.add("main", {pass(boost::intrusive_ptr<const IShader>(new TableShader(1, {}, 0)), false)});
    auto r = build(nullptr, t,
                   Parameters({def("tex", ESPT_TEXTURE, ESPVT_SAMPLER2D), def("depth", ESPT_FRAMEBUFFER_DEPTH, ESPVT_SAMPLER2D)}),
                   {});
    // With a start of 1, the lenient texture search skips the real texture at 0 and accepts the
    // depth parameter at 1.
    const struct {
        E_SHADER_PARAMETER_TYPE type;
        unsigned short start;
        bool lenient;
        unsigned short expected;
    } cases[] = {{ESPT_FRAMEBUFFER_COLOR, 0, true, 0},   {ESPT_FRAMEBUFFER_COLOR, 0, false, 0xFFFF},
                 {ESPT_FRAMEBUFFER_DEPTH, 0, false, 1},  {ESPT_FRAMEBUFFER_DEPTH, 1, true, 1},
                 {ESPT_TEXTURE, 1, true, 1},             {ESPT_COLOR, 0, true, 0xFFFF}};
    for (const auto& c : cases)
        EXPECT_EQ(r->getParameterID(c.type, c.start, c.lenient), c.expected) << c.type << " " << c.start;
}

// Bindings: the list keeps the program's order; the pairs are grouped plain, texture and light,
// global, each group in program order, and each pair names the program parameter with its stage.
TEST(MaterialRenderer, BindingPairsAreGroupedStablyAndNameTheirStage)
{
    // The fog entry refers to a global parameter, so this renderer needs a driver whose manager
    // knows it.
    auto driver = videotest::makeDriver();
    CGlobalMaterialParameterManager* globals = driver->getGlobalMaterialParameterManager();
    ASSERT_NE(globals, nullptr);
    const unsigned short fog = globals->addParameter("renderer test fog", ESPT_FOG_COLOR, ESPVT_COLOR, 1, 0);
    ASSERT_NE(fog, 0xFFFF);

    // Only mvp is automatic, and it takes no entry in the list. What remains is fog, diffuse and k
    // from the vertex stage, then light and tint from the fragment stage, which makes the five
    // bindings below.
    boost::intrusive_ptr<const IShader> shader(new TableShader(
        3,
        {def("mvp", ESPT_MODEL_VIEW_PROJECTION_MATRIX, ESPVT_FLOAT4X4), def("fog", ESPT_FOG_COLOR, ESPVT_FLOAT4),
         def("diffuse", ESPT_TEXTURE, ESPVT_SAMPLER2D), def("k", ESPT_CONSTANT, ESPVT_FLOAT)},
        1, {def("light", ESPT_LIGHT_POSITION, ESPVT_FLOAT4), def("tint", ESPT_COLOR, ESPVT_FLOAT4)}, 0));
    Parameters params({def("k", ESPT_CONSTANT, ESPVT_FLOAT), def("diffuse", ESPT_TEXTURE, ESPVT_SAMPLER2D),
                       def("light0", ESPT_LIGHT, ESPVT_LIGHT), def("tint", ESPT_COLOR, ESPVT_COLORF)});
    Techniques t;
    t.add("main", {pass(shader, true)});
    // Bit 0x8000 marks an entry as the ID of a global; the other entries are indices into params.
    // So diffuse takes parameter 1, k takes 0, light takes 2 and tint takes 3.
    const std::vector<std::uint16_t> bindings = {static_cast<std::uint16_t>(0x8000 | fog), 1, 0, 2, 3};
    auto r = build(driver.get(), t, params, bindings);

    const SRenderPass& p = r->getRenderPass(0, 0);
    ASSERT_NE(p.ParameterList, nullptr);
    for (unsigned i = 0; i < bindings.size(); ++i)
        EXPECT_EQ(p.ParameterList[i], bindings[i]) << i;
    EXPECT_EQ(p.PlainBindingCount, 2);
    EXPECT_EQ(p.TextureLightBindingCount, 2);
    // Here 0x8000 in ShaderParameter means the fragment stage, and the low bits index that stage's
    // table with automatic entries counted in: k is vertex entry 3, tint is fragment entry 1. The
    // fog pair holds the global's ID without its 0x8000 bit, as its place after the 2 plain and
    // the 2 texture and light pairs shows it to be global.
    const SShaderParameterBinding expected[] = {
        {3, 0}, {0x8001, 3}, {2, 1}, {0x8000, 2}, {1, fog}};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(p.Bindings[i].ShaderParameter, expected[i].ShaderParameter) << i;
        EXPECT_EQ(p.Bindings[i].Parameter, expected[i].Parameter) << i;
    }
}

// A list entry that names a global counts as one reference, even when several entries name the
// same one.
TEST(MaterialRenderer, GlobalBindingsHoldTheirGlobalsForTheRenderersLife)
{
    auto driver = videotest::makeDriver();
    CGlobalMaterialParameterManager* globals = driver->getGlobalMaterialParameterManager();
    const unsigned short fog = globals->addParameter("renderer test fog", ESPT_FOG_COLOR, ESPVT_COLOR, 1, 0);
    boost::intrusive_ptr<const IShader> shader(
        new TableShader(3, {def("fog", ESPT_FOG_COLOR, ESPVT_FLOAT4), def("fog2", ESPT_FOG_COLOR, ESPVT_FLOAT4)}, 0));
    Techniques t;
    // Neither shader parameter is automatic, so a marked pass takes two entries. The two marked
    // passes use up the four bindings, and the unmarked second pass of a takes none.
    t.add("a", {pass(shader, true), pass(shader, false)});
    t.add("b", {pass(shader, true)});
    const auto g = static_cast<std::uint16_t>(0x8000 | fog);
    // The unbound slot (0xFFFF) names nothing and holds nothing.
    auto r = build(driver.get(), t, Parameters({}), {g, g, g, 0xFFFF});
    // One reference belongs to the manager's own entry and three to the g bindings.
    EXPECT_EQ(globals->getReferenceCount(fog), 4);
    // Removal is refused while bindings still hold the global.
    EXPECT_FALSE(globals->remove(fog));
    r.reset();
    EXPECT_EQ(globals->getReferenceCount(fog), 1);

    // A renderer cut loose from its driver lets go of nothing more.
    auto loose = build(driver.get(), t, Parameters({}), {g, g, g, 0xFFFF});
    EXPECT_EQ(globals->getReferenceCount(fog), 4);
    // The driver link is cut before the release, so the destructor has no manager to return its
    // three references to and the count stays at 4.
    loose->setDriver(nullptr);
    loose.reset();
    EXPECT_EQ(globals->getReferenceCount(fog), 4);
}

TEST(MaterialRenderer, PassBindingSearchWalksTheAskedStagesOnly)
{
    auto driver = videotest::makeDriver();
    CGlobalMaterialParameterManager* globals = driver->getGlobalMaterialParameterManager();
    const unsigned short ambient = globals->addParameter("renderer test ambient", ESPT_SCENE_AMBIENT_LIGHT, ESPVT_COLORF, 1, 0);
    boost::intrusive_ptr<const IShader> shader(new TableShader(
        3, {def("mvp", ESPT_MODEL_VIEW_PROJECTION_MATRIX, ESPVT_FLOAT4X4), def("diffuse", ESPT_TEXTURE, ESPVT_SAMPLER2D)}, 1,
        {def("ambient", ESPT_SCENE_AMBIENT_LIGHT, ESPVT_FLOAT4), def("depth", ESPT_FRAMEBUFFER_DEPTH, ESPVT_SAMPLER2D)}, 0));
    Parameters params({def("diffuse", ESPT_TEXTURE, ESPVT_SAMPLER2D), def("depth", ESPT_FRAMEBUFFER_DEPTH, ESPVT_SAMPLER2D)});
    Techniques t;
    t.add("main", {pass(shader, true)});
    // The automatic mvp is skipped, so the entries belong to diffuse, ambient and depth in that
    // order.
    auto r = build(driver.get(), t, params, {0, static_cast<std::uint16_t>(0x8000 | ambient), 1});

    // Stages are given as a half-open range, the first included and the end excluded, so END is
    // one past the fragment stage.
    const auto V = ESS_VERTEX, F = ESS_FRAGMENT, END = static_cast<E_SHADER_STAGE>(2);
    EXPECT_EQ(r->getParameterID(0, 0, V, END, ESPT_FRAMEBUFFER_DEPTH, false), 1);
    // The lenient search stops at diffuse in the vertex stage before it reaches the exact match in
    // the fragment stage. Starting at the fragment stage, as the next line does, gives the depth
    // parameter.
    EXPECT_EQ(r->getParameterID(0, 0, V, END, ESPT_FRAMEBUFFER_DEPTH, true), 0);
    EXPECT_EQ(r->getParameterID(0, 0, F, END, ESPT_FRAMEBUFFER_DEPTH, true), 1);
    EXPECT_EQ(r->getParameterID(0, 0, V, F, ESPT_FRAMEBUFFER_DEPTH, false), 0xFFFF);
    // A range whose end lies before its start is empty and finds nothing.
    EXPECT_EQ(r->getParameterID(0, 0, F, V, ESPT_TEXTURE, true), 0xFFFF);
    EXPECT_EQ(r->getParameterID(0, 0, V, END, ESPT_SCENE_AMBIENT_LIGHT, false), 0x8000 | ambient);
    // The name compared is that of the bound global, not the shader's own name for it, which is
    // plain "ambient". A global result keeps its 0x8000 bit, so the caller can tell it from a
    // renderer parameter.
    EXPECT_EQ(r->getParameterID(0, 0, V, END, "renderer test ambient"), 0x8000 | ambient);
    EXPECT_EQ(r->getParameterID(0, 0, V, F, "depth"), 0xFFFF);
    EXPECT_EQ(r->getParameterID(0, 0, F, END, "depth"), 1);
    EXPECT_EQ(r->getParameterID(0, 0, V, END, "renderer test: never interned"), 0xFFFF);
}

// The entries 0, 0, 1, 2 name light0, light0, light1 and k. light0 is bound from both stages but
// counts once, and k is no light, which gives 2.
TEST(MaterialRenderer, LightCountCountsDistinctLightParametersOfBothStages)
{
    boost::intrusive_ptr<const IShader> shader(new TableShader(
        3, {def("light0Position", ESPT_LIGHT_POSITION, ESPVT_FLOAT4)}, 0,
        {def("light0Color", ESPT_LIGHT_DIFFUSE_COLOR, ESPVT_FLOAT4), def("light1Color", ESPT_LIGHT_DIFFUSE_COLOR, ESPVT_FLOAT4),
         def("k", ESPT_CONSTANT, ESPVT_FLOAT)},
        0));
    Parameters params({def("light0", ESPT_LIGHT, ESPVT_LIGHT), def("light1", ESPT_LIGHT, ESPVT_LIGHT),
                       def("k", ESPT_CONSTANT, ESPVT_FLOAT)});
    Techniques t;
    t.add("main", {pass(shader, true), pass(shader, false)});
    auto r = build(nullptr, t, params, {0, 0, 1, 2});
    EXPECT_EQ(r->getBindedLightCount(0, 0), 2);
    // A pass without a binding list has no lights to count.
    EXPECT_EQ(r->getBindedLightCount(0, 1), 0);
}

// Pointer-sized elements next to byte-sized ones: the sanitizers see every access.
TEST(MaterialRenderer, MixedValueBlockHoldsAndReleasesItsReferences)
{
    boost::intrusive_ptr<const IShader> shader(new TableShader(1, {}, 0));
    Techniques t;
    t.add("main", {pass(shader, false)});
    // The one-byte flag comes first and nothing is padded, so the larger values behind it lie off
    // their natural alignment. world has two elements so that the second can be reached by index.
    Parameters params({def("flag", ESPT_CONSTANT, ESPVT_UBYTE), def("world", ESPT_CONSTANT, ESPVT_FLOAT4X4, 2),
                       def("map", ESPT_TEXTURE, ESPVT_SAMPLER2D), def("light", ESPT_LIGHT, ESPVT_LIGHT),
                       def("tint", ESPT_COLOR, ESPVT_COLORF)});
    auto r = build(nullptr, t, params, {});
    ASSERT_EQ(r->getValueBlockSize(), params.Size);

    // The block starts as zero bytes: identity matrices, no light, transparent black.
    core::CMatrix4<float> m;
    EXPECT_TRUE(r->getParameter(1, 1, m));
    EXPECT_TRUE(m.getDefinitelyIdentityMatrix());
    // Starts as opaque white, so the zeros checked below can only come from the block.
    SColorf c(1, 1, 1, 1);
    EXPECT_TRUE(r->getParameter(4, 0, c));
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.a, 0.0f);

    EXPECT_TRUE(r->setParameterElement(0, 0, 0, static_cast<unsigned char>(200)));
    core::CMatrix4<float> moved;
    moved.setTranslation(core::vector3df(1, 2, 3));
    EXPECT_TRUE(r->setParameter(1, 1, moved));
    boost::intrusive_ptr<CLight> light = CLight::allocate();
    EXPECT_TRUE(r->setParameter(3, 0, light));
    // One reference is the local pointer's, the other the block's.
    EXPECT_EQ(light->getReferenceCount(), 2);
    EXPECT_TRUE(r->setParameter(4, 0, SColorf(0.5f, 0.25f, 0.0f, 1.0f)));

    // Index 12 is the x part of the translation. The flag's 200 is read after its neighbours were
    // written, which shows that those writes did not spill over it.
    EXPECT_TRUE(r->getParameter(1, 1, m));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(r->getParameterBlock()[params.Defs[0].index], 200);
    // Destroying the renderer must release the light that its block still holds.
    r.reset();
    EXPECT_EQ(light->getReferenceCount(), 1);
}

// The expected tree has Name at the root, then the groups Parameter Defaults and Techniques.
// setGroup enters a child by index and pop returns to its parent, so a group must be popped before
// its sibling is entered.
TEST(MaterialRenderer, WritesNameDefaultsAndOneGroupPerTechniqueAndPass)
{
    boost::intrusive_ptr<const IShader> shader(new TableShader(1, {}, 0));
    Techniques t;
    t.add("near", {pass(shader, false)});
    t.add("far", {pass(shader, false), pass(shader, false)});
    auto r = build(nullptr, t, Parameters({def("tint", ESPT_COLOR, ESPVT_COLORF)}), {}, "Renderer Test");

    boost::intrusive_ptr<io::CAttributes> a(new io::CAttributes());
    r->serializeAttributes(a.get(), nullptr);
    ASSERT_EQ(a->getAttributeCount(), 1);
    EXPECT_EQ(a->getString("Name"), "Renderer Test");
    ASSERT_EQ(a->getGroupsCount(), 2);
    a->setGroup(0);
    EXPECT_EQ(a->getGroupName(), "Parameter Defaults");
    ASSERT_EQ(a->getGroupsCount(), 1);
    a->setGroup(0);
    EXPECT_EQ(a->getGroupName(), "tint");
    // Two pops, out of tint and out of Parameter Defaults, lead back to the root.
    a->pop();
    a->pop();
    a->setGroup(1);
    EXPECT_EQ(a->getGroupName(), "Techniques");
    ASSERT_EQ(a->getGroupsCount(), 2);
    const struct {
        const char* name;
        int passes;
    } techniques[] = {{"near", 1}, {"far", 2}};
    for (unsigned i = 0; i < 2; ++i) {
        a->setGroup(i);
        EXPECT_EQ(a->getGroupName(), techniques[i].name);
        ASSERT_EQ(a->getGroupsCount(), techniques[i].passes);
        for (int p = 0; p < techniques[i].passes; ++p) {
            a->setGroup(p);
            EXPECT_EQ(a->getGroupName(), "Pass " + std::to_string(p));
            a->pop();
        }
        a->pop();
    }
}

// Only parameter values and render states travel from one renderer to the other; the copy keeps
// its own name B and its two techniques.
TEST(MaterialRenderer, ReadingRestoresDefaultsAndRenderStatesButNotTheShape)
{
    boost::intrusive_ptr<const IShader> shader(new TableShader(1, {}, 0));
    Techniques t;
    t.add("near", {pass(shader, false)});
    t.add("far", {pass(shader, false), pass(shader, false)});
    Parameters params({def("tint", ESPT_COLOR, ESPVT_COLORF), def("scale", ESPT_CONSTANT, ESPVT_FLOAT)});
    auto source = build(nullptr, t, params, {}, "A");
    source->setParameter(0, 0, SColorf(0.5f, 0.25f, 1.0f, 1.0f));
    source->setParameter(1, 0, 3.5f);
    detail::renderpass::SRenderState blended;
    blended.setBlendEnable(true);
    source->setRenderState(1, 1, blended);

    boost::intrusive_ptr<io::CAttributes> a(new io::CAttributes());
    source->serializeAttributes(a.get(), nullptr);
    auto copy = build(nullptr, t, params, {}, "B");
    // Cleared so that the read can be seen raising it along with the new state.
    copy->getRenderPass(1, 1).Applied = 0;
    copy->deserializeAttributes(a.get(), nullptr);

    SColorf c;
    EXPECT_TRUE(copy->getParameter(0, 0, c));
    EXPECT_EQ(c.g, 0.25f);
    float f = 0;
    EXPECT_TRUE(copy->getParameter(1, 0, f));
    EXPECT_EQ(f, 3.5f);
    EXPECT_EQ(copy->getRenderPass(1, 1).RenderState, blended);
    EXPECT_EQ(copy->getRenderPass(1, 1).Applied, 1);
    EXPECT_EQ(copy->getRenderPass(0, 0).RenderState, detail::renderpass::SRenderState());
    EXPECT_STREQ(copy->getName(), "B");
    EXPECT_EQ(copy->getTechniqueCount(), 2);
}

TEST(MaterialRenderer, AllocationCopiesDefinitionsNamesAndShaderReferences)
{
    boost::intrusive_ptr<const IShader> shader(new TableShader(4, {}, 0));
    Techniques t;
    t.add("only", {pass(shader, false)});
    Parameters params({def("tint", ESPT_COLOR, ESPVT_COLORF), def("scale", ESPT_CONSTANT, ESPVT_FLOAT, 3)});
    // Taken when the technique already holds the shader, so the one extra reference below is that
    // of the renderer's own pass.
    const int before = shader->getReferenceCount();
    auto r = build(nullptr, t, params, {}, "Copy Test");
    EXPECT_EQ(shader->getReferenceCount(), before + 1);
    EXPECT_EQ(r->getID(), 7);
    EXPECT_STREQ(r->getName(), "Copy Test");
    EXPECT_EQ(r->getParameterCount(), 2);
    ASSERT_NE(r->getParameterDef(1), nullptr);
    EXPECT_EQ(r->getParameterDef(1)->arraySize, 3);
    EXPECT_EQ(r->getParameterDef(1)->index, params.Defs[1].index);
    // An index past the last parameter gives null, not an entry beyond the table.
    EXPECT_EQ(r->getParameterDef(2), nullptr);
    EXPECT_EQ(r->getTechnique(0).Name, core::SSharedString("only"));
    EXPECT_EQ(r->getTechnique(0).PassCount, 1);
    // The pass was built without a list, so it has no pairs and no list pointer.
    EXPECT_EQ(r->getRenderPass(0, 0).PlainBindingCount, 0);
    EXPECT_EQ(r->getRenderPass(0, 0).ParameterList, nullptr);
    r.reset();
    EXPECT_EQ(shader->getReferenceCount(), before);
}
