/*
 * Exercises the life of a material renderer under construction: one is begun by name, techniques
 * and passes are added, parameters are declared and bound through temporary handles, and ending it
 * lays out the values, builds each pass's parameter table and gives the id. The fixture shares a
 * driver, a manager and captured log lines with its tests, which compare both return values and
 * messages. Order matters: a technique needs an open renderer, a pass needs an open technique, and
 * handles are used before the renderer is ended. The tests without the fixture take the manager
 * from the driver and look at lifetimes, sweeping and shared material instances.
 */
#include "lumora/core/Init.h"
#include "lumora/core/SSharedString.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/shader/IShaderManager.h"

#include "lumora/video/material/MaterialRendererTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <thread>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using renderertest::def;
using renderertest::TableShader;
using ID = CMaterialRendererManager::STemporaryID;
using detail::renderpass::SRenderState;

namespace {

// Holds one manager of its own, built on a test driver, so names and ids start afresh for each
// test. The tests clear the log right before the step they examine, so that a message from the
// preparation cannot satisfy a check.
class Construction : public ::testing::Test {
protected:
    // Binding reads the name dictionaries, which exist between the engine's start-up and shut-down.
    Construction() : started(lumora::init()), driver(videotest::makeDriver()), manager(driver.get()) {}
    ~Construction() override
    {
        // A test that stopped half-way leaves no state to the next.
        manager.endMaterialRenderer();
    }
    void TearDown() override { lumora::exit(); }

    // The tests look up global ids by name through this at run time instead of assuming numbers,
    // since a table entry for a global contains the id that was given at registration.
    CGlobalMaterialParameterManager& globals() { return *driver->getGlobalMaterialParameterManager(); }

    // The driver's globals that automatic binding looks for.
    void registerDriverGlobals(unsigned short dynamicLights) { driver->init(8, dynamicLights, 8, 2); }

    // Builds a shader from plain lists of parameter definitions. vertexAutomatic is the number of
    // leading vertex definitions that get no slot in a pass's table: the layout test passes 1 for
    // its matrix, and its table starts with the second definition. Parameter numbers used for
    // binding still count those leading ones.
    static boost::intrusive_ptr<TableShader> program(std::vector<SShaderParameterDef> vertex,
                                                     std::vector<SShaderParameterDef> fragment = {},
                                                     unsigned short vertexAutomatic = 0, const char* name = "table")
    {
        return boost::intrusive_ptr<TableShader>(new TableShader(3, std::move(vertex), vertexAutomatic,
                                                                 std::move(fragment), 0, name));
    }

    // Fixes the last argument to true, so a second declaration of a name is refused instead of
    // returning the first. The default array size means "not stated": it is then taken from the
    // shader parameter that gets bound, while a stated size must match it.
    ID declare(const char* name, E_SHADER_PARAMETER_TYPE type, E_SHADER_PARAMETER_VALUE_TYPE valueType,
               std::uint32_t arraySize = 0xFFFFFFFFu)
    {
        return manager.addParameterInternal(core::SSharedString(name), type, valueType, arraySize, true);
    }

    // Makes the smallest technique that survives, since one without passes is dropped. Ending with
    // false and 0 leaves light parameters unbound, so a test can bind them itself. The checks are
    // EXPECT because the ASSERT macros return without a value and cannot be used in a function
    // that returns a handle.
    ID onePassTechnique(const boost::intrusive_ptr<TableShader>& shader, const char* name = "main")
    {
        EXPECT_TRUE(manager.beginTechnique(name, true));
        EXPECT_TRUE(manager.addRenderPass(shader, SRenderState()));
        return manager.endTechnique(false, 0);
    }

    // Members are built in this order and destroyed in reverse. The driver must come before the
    // manager, which is constructed from its plain pointer, and so it also outlives the manager.
    bool started;
    boost::intrusive_ptr<videotest::TestDriver> driver;
    CMaterialRendererManager manager;
    videotest::LogLines log;
};

} // namespace

// Each row brings a manager into a wrong state and makes one call that must fail with the given
// message. The last call's result is what the row returns; the earlier calls are preparation and
// their results are ignored.
TEST_F(Construction, ProtocolMisuseIsRefusedWithItsMessage)
{
    auto shader = program({});
    struct Case {
        const char* message;
        lumora::E_LOG_LEVEL level;
        // A plain function pointer takes only lambdas without captures, so the manager and the
        // shader are handed in as arguments.
        bool (*run)(CMaterialRendererManager&, const boost::intrusive_ptr<TableShader>&);
    };
    const Case cases[] = {
        {"Trying to create a technique with no renderer in construction", ELL_ERROR,
         [](CMaterialRendererManager& m, const boost::intrusive_ptr<TableShader>&) { return m.beginTechnique("t", true); }},
        {"Trying to create a newly material renderer while already creating one", ELL_ERROR,
         [](CMaterialRendererManager& m, const boost::intrusive_ptr<TableShader>&) {
             m.beginMaterialRenderer("a", false);
             return m.beginMaterialRenderer("b", true);
         }},
        {"Trying to create a technique while already creating one", ELL_ERROR,
         [](CMaterialRendererManager& m, const boost::intrusive_ptr<TableShader>&) {
             // The name "a" is already registered by the previous row, because ending an empty
             // renderer still registers one. Passing false asks for a free name derived from it;
             // with true this call would be refused and the technique calls would report a missing
             // renderer instead.
             m.beginMaterialRenderer("a", false);
             m.beginTechnique("t", true);
             return m.beginTechnique("u", true);
         }},
        {"Empty technique name", ELL_ERROR,
         [](CMaterialRendererManager& m, const boost::intrusive_ptr<TableShader>&) {
             m.beginMaterialRenderer("a", false);
             return m.beginTechnique("", true);
         }},
        {"Technique name exists already in material renderer under construction", ELL_ERROR,
         [](CMaterialRendererManager& m, const boost::intrusive_ptr<TableShader>& s) {
             m.beginMaterialRenderer("a", false);
             m.beginTechnique("t", true);
             // The pass is needed: a technique ended without one is dropped, and then the name "t"
             // would not be taken.
             m.addRenderPass(s, SRenderState());
             m.endTechnique(false, 0);
             return m.beginTechnique("t", true);
         }},
        {"Adding a renderpass outside of technique definition", ELL_ERROR,
         [](CMaterialRendererManager& m, const boost::intrusive_ptr<TableShader>& s) {
             m.beginMaterialRenderer("a", false);
             return m.addRenderPass(s, SRenderState());
         }},
        {"Ending a technique when none is begun", ELL_ERROR,
         [](CMaterialRendererManager& m, const boost::intrusive_ptr<TableShader>&) {
             m.beginMaterialRenderer("a", false);
             // endTechnique gives a handle and not a bool, so it is converted explicitly to fit
             // the signature of the table.
             return static_cast<bool>(m.endTechnique(false, 0));
         }},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_FALSE(c.run(manager, shader)) << c.message;
        EXPECT_TRUE(log.contains(c.message, c.level)) << c.message;
        // Ends whatever the row left open, including a half-made technique, so that the next row
        // starts with nothing under construction. After the first row nothing is open and the call
        // has no effect.
        manager.endMaterialRenderer();
    }
}

// A refused begin still remembers the id of the existing renderer, and the next end returns it.
// Callers can therefore pair begin and end and get a usable id either way, skipping the building
// when begin returns false.
TEST_F(Construction, TakenExactNameGivesTheExistingRendererWithoutBuilding)
{
    auto shader = program({});
    ASSERT_TRUE(manager.beginMaterialRenderer("Taken", true));
    onePassTechnique(shader);
    const unsigned short id = manager.endMaterialRenderer();
    ASSERT_NE(id, 0xFFFF);
    const unsigned short before = manager.size();

    log.clear();
    EXPECT_FALSE(manager.beginMaterialRenderer("Taken", true));
    // Logged as information and not as an error: asking for a name that exists is a normal way to
    // reach the renderer.
    EXPECT_TRUE(log.contains("Material renderer name exists already: Taken", ELL_INFORMATION));
    EXPECT_EQ(manager.endMaterialRenderer(), id);
    EXPECT_EQ(manager.size(), before);
    // The id is handed out once.
    EXPECT_EQ(manager.endMaterialRenderer(), 0xFFFF);
}

// With exact set to false, a free name is used as it stands and a taken one gets letters appended.
// The last letter runs from A to Z; on a wrap the letters roll over like a counter and one more is
// appended.
TEST_F(Construction, GeneratedNamesAppendLettersThatGrowOnEveryWrap)
{
    auto shader = program({});
    auto build = [&](const char* name, bool exact) {
        EXPECT_TRUE(manager.beginMaterialRenderer(name, exact));
        onePassTechnique(shader);
        return manager.get(manager.endMaterialRenderer());
    };
    build("R", true);
    for (char c = 'A'; c <= 'Z'; ++c)
        build((std::string("R") + c).c_str(), true);
    // R and RA to RZ are taken here. The single letter wraps from Z to A and a second one is
    // added, which gives RAA.
    EXPECT_STREQ(build("R", false)->getName(), "RAA");
    for (char c = 'B'; c <= 'Z'; ++c)
        build((std::string("RA") + c).c_str(), true);
    // RAA to RAZ are now taken as well. The wrap carries into the letter before, turning AZ into
    // BA, and appends another A. The result is RBAA although RBA is still free, so names grow in
    // length on each wrap.
    EXPECT_STREQ(build("R", false)->getName(), "RBAA");
    // A null name stands for the base "MaterialRenderer", which is free here and so gets no
    // letter.
    EXPECT_STREQ(build(nullptr, false)->getName(), "MaterialRenderer");

    // Techniques are named the same way within the renderer.
    ASSERT_TRUE(manager.beginMaterialRenderer("T", true));
    // Takes the base name that a null technique name falls back to, so the next technique has to
    // get a letter.
    onePassTechnique(shader, "Technique");
    ASSERT_TRUE(manager.beginTechnique(nullptr, false));
    ASSERT_TRUE(manager.addRenderPass(shader, SRenderState()));
    const ID second = manager.endTechnique(false, 0);
    ASSERT_TRUE(second);
    // The handle is resolved while the renderer is still under construction; the finished renderer
    // is addressed by technique number instead.
    EXPECT_STREQ(manager.getTechnique(second)->Name.c_str(), "TechniqueA");
    manager.endMaterialRenderer();
}

// The limit is checked when a technique is begun, not when it is ended. The sixteen techniques
// before it stay intact, and the renderer can still be ended normally.
TEST_F(Construction, TheSixteenthTechniqueIsTakenAndTheSeventeenthRefused)
{
    auto shader = program({});
    ASSERT_TRUE(manager.beginMaterialRenderer("Sixteen", true));
    // A technique without passes is dropped silently and does not count.
    ASSERT_TRUE(manager.beginTechnique("empty", true));
    log.clear();
    // The empty handle is the sole sign that the technique was dropped, as nothing is logged.
    EXPECT_FALSE(manager.endTechnique(false, 0));
    EXPECT_TRUE(log.lines().empty());
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(onePassTechnique(shader, ("t" + std::to_string(i)).c_str())) << i;
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(manager.beginTechnique("t16", true));
    EXPECT_TRUE(log.contains(
        "creating material renderer Sixteen: can not add technique t16, maximum number of techniques reached (16)",
        static_cast<lumora::E_LOG_LEVEL>(5)));
    auto r = manager.get(manager.endMaterialRenderer());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getTechniqueCount(), 16);
    // Technique numbers follow the order of adding. The dropped "empty" leaves no gap, so t0 has
    // number 0.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r->getTechniqueID(("t" + std::to_string(i)).c_str()), i);
    // 0xFF means that there is no technique of that name. Renderer ids use 0xFFFF for the same
    // purpose.
    EXPECT_EQ(r->getTechniqueID("empty"), 0xFF);
}

// A sampler value type goes with a texture type and the reverse, except that a texture may leave
// its value type open. Light components and types that get their value automatically belong to
// shaders and are refused for a material. The order of the rows matters: the last one is a
// duplicate because the earlier "d" was accepted.
TEST_F(Construction, DeclarationsAreCheckedByTypeAndValueType)
{
    ASSERT_TRUE(manager.beginMaterialRenderer("Declarations", true));
    const struct {
        const char* name;
        E_SHADER_PARAMETER_TYPE type;
        E_SHADER_PARAMETER_VALUE_TYPE valueType;
        const char* message; // null: accepted
    } cases[] = {
        {"a", ESPT_NONE, ESPVT_SAMPLER2D, "texture parameter type and value type mismatch"},
        {"b", ESPT_TEXTURE, ESPVT_FLOAT4, "texture parameter type and value type mismatch"},
        {"c", ESPT_COLOR, ESPVT_SAMPLERCUBE, "texture parameter type and value type mismatch"},
        {"d", ESPT_TEXTURE, ESPVT_NONE, nullptr},
        {"e", ESPT_FRAMEBUFFER_DEPTH, ESPVT_SAMPLER2D, nullptr},
        {"f", ESPT_LIGHT_POSITION, ESPVT_FLOAT4, "Light parameter subtypes not allowed in materials, only in shaders."},
        {"g", ESPT_LIGHT, ESPVT_LIGHT, nullptr},
        {"h", ESPT_TIME, ESPVT_FLOAT, "Can not add automatic parameters to materials."},
        {"i", ESPT_TEXTURE_WIDTH, ESPVT_FLOAT, "Can not add automatically bound parameters to materials."},
        {"d", ESPT_TEXTURE, ESPVT_NONE, "Duplicate parameter name : d"},
    };
    for (const auto& c : cases) {
        log.clear();
        const ID id = declare(c.name, c.type, c.valueType);
        if (c.message == nullptr) {
            ASSERT_TRUE(id) << c.name;
            EXPECT_EQ(manager.getParameterDef(id)->type, c.type);
            // A fresh declaration has neither a texture unit nor a place in the value block. The
            // unit comes with a binding, the offset when the renderer is ended.
            EXPECT_EQ(manager.getParameterDef(id)->subID, 0xFF);
            EXPECT_EQ(manager.getParameterDef(id)->index, 0xFFFFFFFFu);
        } else {
            EXPECT_FALSE(id) << c.name;
            EXPECT_TRUE(log.contains(c.message, ELL_ERROR)) << c.name;
        }
    }
    // Without failIfExists the existing declaration comes back unchanged.
    const ID again = manager.addParameterInternal(core::SSharedString("d"), ESPT_COLOR, ESPVT_COLOR, 4, false);
    EXPECT_EQ(again, manager.getParameterIDInternal(core::SSharedString("d")));
    EXPECT_EQ(manager.getParameterDef(again)->type, ESPT_TEXTURE);
    manager.endMaterialRenderer();
    // Nothing under construction: no declaration.
    EXPECT_FALSE(declare("late", ESPT_COLOR, ESPVT_COLOR));
}

// Every row breaks one rule that bindParameter checks: the shader parameter number, texture
// against non-texture, the subtype against the material parameter's type, the subtype against the
// shader parameter's type, the value type, and the array size. The shader parameters are numbered
// 0 to 4 in the order of this list.
TEST_F(Construction, BindingChecksRefuseWithTheirMessages)
{
    auto shader = program({def("diffuseMap", ESPT_TEXTURE, ESPVT_SAMPLER2D), def("tint", ESPT_COLOR, ESPVT_FLOAT4, 1),
                           def("lightPos", ESPT_LIGHT_POSITION, ESPVT_FLOAT4), def("pal", ESPT_CONSTANT, ESPVT_FLOAT4, 4),
                           def("tintColor", ESPT_DIFFUSE_COLOR, ESPVT_FLOAT4)});
    ASSERT_TRUE(manager.beginMaterialRenderer("Checks", true));
    const ID t = onePassTechnique(shader);
    ASSERT_TRUE(t);
    // Parameters may be declared after a technique as well as before it; what counts is that the
    // renderer is still open.
    const ID colour = declare("colour", ESPT_COLOR, ESPVT_COLORF);
    const ID scalar = declare("scalar", ESPT_CONSTANT, ESPVT_FLOAT2);
    const ID palette = declare("palette", ESPT_CONSTANT, ESPVT_FLOAT4, 3);
    const ID light = declare("light0", ESPT_LIGHT, ESPVT_LIGHT);
    // An untyped parameter has no subtypes, so naming one is refused even for a colour. It is
    // bound with ESPT_NONE and then takes its type from the shader.
    const ID deduced = declare("deduced", ESPT_NONE, ESPVT_NONE);
    const struct {
        ID parameter;
        E_SHADER_PARAMETER_TYPE subtype;
        unsigned short shaderParameter;
        const char* message;
    } cases[] = {
        {colour, ESPT_COLOR, 9, "Checks/main: binding parameter \"colour\": invalid shader parameter id (9)"},
        {colour, ESPT_COLOR, 0,
         "Checks/main: binding parameter \"colour\": texture parameter type mismatch with shader parameter \"diffuseMap\""},
        {colour, ESPT_DIFFUSE_COLOR, 1, "Checks/main: binding parameter \"colour\": type 'Diffuse Color' is not a subtype of 'Color'"},
        {deduced, ESPT_COLOR, 1, "Checks/main: binding parameter \"deduced\": type 'Color' is not a subtype of 'unknown'"},
        {light, ESPT_TEXTURE_WIDTH, 2, "Checks/main: binding parameter \"light0\": type 'Texture Width' is not a subtype of 'Light'"},
        {scalar, ESPT_CONSTANT, 1,
         "Checks/main: binding parameter \"scalar\": subtype 'Constant' mismatches shader parameter \"tint\"'s type ('Color')"},
        {colour, ESPT_COLOR, 4,
         "Checks/main: binding parameter \"colour\": subtype 'Color' mismatches shader parameter \"tintColor\"'s type ('Diffuse Color')"},
        {scalar, ESPT_CONSTANT, 3,
         "Checks/main: binding parameter \"scalar\": value type 'float2' mismatches shader parameter \"pal\"'s value type ('float4')"},
        {palette, ESPT_CONSTANT, 3,
         "Checks/main: binding parameter \"palette\": array size 3 mismatches shader parameter \"pal\"'s array size (4)"},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_FALSE(manager.bindParameter(c.parameter, c.subtype, t, 0, c.shaderParameter, ESS_VERTEX)) << c.message;
        EXPECT_TRUE(log.contains(c.message, ELL_ERROR)) << c.message;
    }
    // A refused binding leaves the declaration as it was.
    EXPECT_EQ(manager.getParameterDef(colour)->subID, 0xFF);
    log.clear();
    // Passes count from 0 and the technique has one, so pass 1 is the first invalid number. The
    // other arguments are valid, so the pass alone causes the refusal.
    EXPECT_FALSE(manager.bindParameter(colour, ESPT_COLOR, t, 1, 1, ESS_VERTEX));
    EXPECT_TRUE(log.contains("invalid pass", ELL_ERROR));
    // A "Light" parameter feeds a light component; a texture feeds a framebuffer sampler.
    EXPECT_TRUE(manager.bindParameter(light, ESPT_LIGHT_POSITION, t, 0, 2, ESS_VERTEX));
    // The same pair of parameters that failed above with the subtype 'Diffuse Color' is accepted
    // with 'Color'. A COLORF parameter may feed a FLOAT4 one, so value types need not be
    // identical.
    EXPECT_TRUE(manager.bindParameter(colour, ESPT_COLOR, t, 0, 1, ESS_VERTEX));
    manager.endMaterialRenderer();
}

// A shader parameter whose type equals what its name gives counts as a guess and adopts the
// subtype of a binding. One whose type differs from its name's counts as a decision and must
// match. "shade" is such a case: its name does not suggest a specular colour, so binding it as
// 'Color' fails.
TEST_F(Construction, SubtypeRetypesAParameterWhoseTypeOnlyCameFromItsName)
{
    // "tint" and "specularColor" carry the types their names give; "shade" was typed explicitly.
    auto shader = program({def("tint", ESPT_CONSTANT, ESPVT_FLOAT4), def("specularColor", ESPT_SPECULAR_COLOR, ESPVT_FLOAT4),
                           def("shade", ESPT_SPECULAR_COLOR, ESPVT_FLOAT4)});
    ASSERT_TRUE(manager.beginMaterialRenderer("Retype", true));
    const ID t = onePassTechnique(shader);
    const ID colour = declare("colour", ESPT_COLOR, ESPVT_COLORF);
    EXPECT_TRUE(manager.bindParameter(colour, ESPT_COLOR, t, 0, 0, ESS_VERTEX));
    // The change is made in the shader object itself and not in the binding, so other techniques
    // that use the same program see the new type too.
    EXPECT_EQ(shader->getParameterDefs(ESS_VERTEX)[0].type, ESPT_COLOR);
    EXPECT_TRUE(manager.bindParameter(colour, ESPT_COLOR, t, 0, 1, ESS_VERTEX));
    EXPECT_EQ(shader->getParameterDefs(ESS_VERTEX)[1].type, ESPT_COLOR);
    log.clear();
    EXPECT_FALSE(manager.bindParameter(colour, ESPT_COLOR, t, 0, 2, ESS_VERTEX));
    EXPECT_TRUE(log.contains("Retype/main: binding parameter \"colour\": subtype 'Color' mismatches shader parameter "
                             "\"shade\"'s type ('Specular Color')",
                             ELL_ERROR));
    EXPECT_EQ(shader->getParameterDefs(ESS_VERTEX)[2].type, ESPT_SPECULAR_COLOR);
    // The retyping stays even when a later check refuses the binding.
    const ID narrow = declare("narrow", ESPT_COLOR, ESPVT_FLOAT2);
    auto other = program({def("glow", ESPT_CONSTANT, ESPVT_FLOAT4)}, {}, 0, "other");
    const ID u = onePassTechnique(other, "second");
    // "glow" is first retyped from constant to colour, then the value types float2 and float4 are
    // compared and the binding fails. The definition therefore changes although the call returns
    // false.
    EXPECT_FALSE(manager.bindParameter(narrow, ESPT_COLOR, u, 0, 0, ESS_VERTEX));
    EXPECT_EQ(other->getParameterDefs(ESS_VERTEX)[0].type, ESPT_COLOR);
    manager.endMaterialRenderer();
}

// The subID of a material texture is the unit of the sampler it was bound to last. The last
// argument of def is that unit: map0 has 0 and map1 has 1. It goes back to 0xFF once no shader
// parameter is bound to the texture.
TEST_F(Construction, SubIdFollowsTheLastBindingAndReturnsWhenUnbound)
{
    auto shader = program({def("map0", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 0, 0), def("map1", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 0, 1)});
    ASSERT_TRUE(manager.beginMaterialRenderer("SubIds", true));
    const ID t = onePassTechnique(shader, "a");
    const ID t2 = onePassTechnique(shader, "b");
    const ID map = declare("map", ESPT_TEXTURE, ESPVT_SAMPLER2D);
    const ID other = declare("other", ESPT_TEXTURE, ESPVT_SAMPLER2D);
    EXPECT_TRUE(manager.bindParameter(map, ESPT_TEXTURE, t, 0, 0, ESS_VERTEX));
    EXPECT_TRUE(manager.bindParameter(map, ESPT_TEXTURE, t2, 0, 1, ESS_VERTEX));
    EXPECT_EQ(manager.getParameterDef(map)->subID, 1);
    // Takes over the slot in the first technique. "map" loses that binding but still has the one
    // in the second technique, so its unit stays 1.
    EXPECT_TRUE(manager.bindParameter(other, ESPT_TEXTURE, t, 0, 0, ESS_VERTEX));
    EXPECT_EQ(manager.getParameterDef(map)->subID, 1);
    // Takes the last slot that "map" had, so its unit is cleared, while "other" now follows map1
    // and has unit 1.
    EXPECT_TRUE(manager.bindParameter(other, ESPT_TEXTURE, t2, 0, 1, ESS_VERTEX));
    EXPECT_EQ(manager.getParameterDef(map)->subID, 0xFF);
    EXPECT_EQ(manager.getParameterDef(other)->subID, 1);
    manager.endMaterialRenderer();
}

// Ending the renderer drops parameters that nothing uses, deduces open types, declares what the
// shader still needs, assigns offsets and writes the table. The shader has one parameter for each
// way of being fed: left out as automatic, declared automatically, bound by hand, taken from a
// driver global, and derived from a texture.
TEST_F(Construction, ClosingNumbersBoundParametersLaysOutValuesAndBuildsTheTable)
{
    registerDriverGlobals(2);
    // The number in the shader definition selects the global: fogColor has index 1 and therefore
    // gets FogColor1.
    const unsigned short fog1 = globals().getId("FogColor1");
    const int fogUsers = globals().getReferenceCount(fog1);
    auto shader = program({def("mvp", ESPT_MODEL_VIEW_PROJECTION_MATRIX, ESPVT_FLOAT4X4),
                           def("diffuseMap", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 0, 0),
                           def("tint", ESPT_COLOR, ESPVT_FLOAT4, 2), def("fogColor", ESPT_FOG_COLOR, ESPVT_FLOAT4, 1, 0, 1)},
                          {def("diffuseMap_size", ESPT_TEXTURE_SIZE, ESPVT_FLOAT2, 1, 0, 0)}, 1);
    ASSERT_TRUE(manager.beginMaterialRenderer("Layout", true));
    // Declared first on purpose: when it is dropped, the parameters after it must move down, so
    // tint ends up as number 0.
    const ID unused = declare("unused", ESPT_COLOR, ESPVT_COLOR);
    const ID tint = declare("tint", ESPT_NONE, ESPVT_NONE);
    const ID t = onePassTechnique(shader);
    ASSERT_TRUE(unused);
    // Parameter 2 is tint, because the matrix at 0 counts here although it has no slot in the
    // table. Binding with ESPT_NONE lets tint take type, value type and array size from the
    // shader.
    EXPECT_TRUE(manager.bindParameter(tint, ESPT_NONE, t, 0, 2, ESS_VERTEX));
    log.clear();
    const unsigned short id = manager.endMaterialRenderer();
    auto r = manager.get(id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getID(), id);
    EXPECT_TRUE(log.contains("finalizing renderer Layout: unused parameter: unused", ELL_WARNING));
    EXPECT_TRUE(log.contains("finalizing renderer Layout: unbound parameter \"diffuseMap\" for shader \"table\" in "
                             "technique \"main\"",
                             ELL_WARNING));
    // The fog colour is fed by the driver without a warning.
    for (const auto& l : log.lines())
        EXPECT_EQ(l.text.find("fogColor"), std::string::npos) << l.text;

    // Declaration order, without the dropped one: tint, then the automatically declared map.
    ASSERT_EQ(r->getParameterCount(), 2);
    const SShaderParameterDef* p0 = r->getParameterDef(0);
    const SShaderParameterDef* p1 = r->getParameterDef(1);
    EXPECT_STREQ(p0->name.c_str(), "tint");
    EXPECT_EQ(p0->type, ESPT_COLOR);
    EXPECT_EQ(p0->valueType, ESPVT_FLOAT4);
    EXPECT_EQ(p0->arraySize, 2);
    EXPECT_EQ(p0->index, 0u);
    EXPECT_STREQ(p1->name.c_str(), "diffuseMap");
    EXPECT_EQ(p1->type, ESPT_TEXTURE);
    EXPECT_EQ(p1->valueType, ESPVT_SAMPLER2D);
    // tint takes two float4 values of 16 bytes each, so it fills bytes 0 to 31 and the texture
    // starts at 32. The texture needs the room of one pointer, which gives the block size checked
    // below.
    EXPECT_EQ(p1->index, 32u);
    EXPECT_EQ(r->getValueBlockSize(), 32u + sizeof(void*));

    // Table in slot order: diffuseMap, tint, fogColor (FogColor1), then the size of unit 0's texture.
    const SRenderPass& pass = r->getRenderPass(0, 0);
    ASSERT_NE(pass.ParameterList, nullptr);
    // Plain entries are parameter numbers of the renderer; the bit 0x8000 marks the rest of the
    // entry as a global id. The fragment slots follow the vertex slots. The last entry names
    // diffuseMap again, because the size is computed from the texture on unit 0.
    const std::uint16_t expected[] = {1, 0, static_cast<std::uint16_t>(0x8000 | fog1), 1};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(pass.ParameterList[i], expected[i]) << i;
    // The renderer holds the global it binds.
    EXPECT_EQ(globals().getReferenceCount(fog1), fogUsers + 1);
    // The local reference has to go first, since it would keep the renderer, and with it the hold
    // on the global, alive past removeAll.
    r.reset();
    manager.removeAll(true);
    EXPECT_EQ(globals().getReferenceCount(fog1), fogUsers);
}

// A derived value is looked up by texture unit and not by name: the width asks for unit 3 and the
// only texture is on unit 0. The clip plane has no source either. Both slots get NoBinding, and
// the renderer is still built.
TEST_F(Construction, TextureDerivedParameterOnAUnitWithoutTextureNamesNothing)
{
    auto shader = program({def("map", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 0, 0),
                           def("other_width", ESPT_TEXTURE_WIDTH, ESPVT_FLOAT, 1, 0, 3),
                           def("plane", ESPT_CLIP_PLANE, ESPVT_FLOAT4, 1, 0, 0)});
    ASSERT_TRUE(manager.beginMaterialRenderer("Derived", true));
    onePassTechnique(shader);
    auto r = manager.get(manager.endMaterialRenderer());
    ASSERT_TRUE(r);
    const SRenderPass& pass = r->getRenderPass(0, 0);
    EXPECT_EQ(pass.ParameterList[0], 0);
    EXPECT_EQ(pass.ParameterList[1], CMaterialRenderer::NoBinding);
    EXPECT_EQ(pass.ParameterList[2], CMaterialRenderer::NoBinding);
}

// Both bindings are accepted because k has no type of its own; the conflict shows when the
// renderer is ended. The first shader wants a constant float4 with 2 elements, the second a
// shininess float with 3. Each property is compared separately and gets its own warning.
TEST_F(Construction, DeductionConflictsKeepTheFirstValueAndWarn)
{
    auto a = program({def("k", ESPT_CONSTANT, ESPVT_FLOAT4, 2)}, {}, 0, "a");
    auto b = program({def("k", ESPT_SHININESS, ESPVT_FLOAT, 3)}, {}, 0, "b");
    ASSERT_TRUE(manager.beginMaterialRenderer("Ambiguous", true));
    const ID t = onePassTechnique(a, "first");
    const ID u = onePassTechnique(b, "second");
    const ID k = declare("k", ESPT_NONE, ESPVT_NONE);
    EXPECT_TRUE(manager.bindParameter(k, ESPT_NONE, t, 0, 0, ESS_VERTEX));
    EXPECT_TRUE(manager.bindParameter(k, ESPT_NONE, u, 0, 0, ESS_VERTEX));
    log.clear();
    auto r = manager.get(manager.endMaterialRenderer());
    ASSERT_TRUE(r);
    EXPECT_TRUE(log.contains("finalizing renderer Ambiguous: type deduction ambiguous for parameter \"k\" (was assigned "
                             "'Constant', now want 'Shininess')",
                             ELL_WARNING));
    EXPECT_TRUE(log.contains("finalizing renderer Ambiguous: value type deduction ambiguous for parameter \"k\" (was "
                             "assigned 'float4', now want 'float')",
                             ELL_WARNING));
    EXPECT_TRUE(log.contains("finalizing renderer Ambiguous: parameter k array size deduction ambiguous (was assigned 2, "
                             "now want 3)",
                             ELL_WARNING));
    ASSERT_EQ(r->getParameterCount(), 1);
    EXPECT_EQ(r->getParameterDef(0)->type, ESPT_CONSTANT);
    EXPECT_EQ(r->getParameterDef(0)->valueType, ESPVT_FLOAT4);
    EXPECT_EQ(r->getParameterDef(0)->arraySize, 2);
}

// Ending a technique with true binds lights automatically, and the number after it says how many
// come from the material. With 2, light numbers 0 and 1 become the declared parameters light0 and
// light1, and number 2 becomes 2 - 2 = 0 among the driver's dynamic lights.
TEST_F(Construction, MaterialLightsFirstThenTheDriversDynamicLights)
{
    registerDriverGlobals(2);
    auto shader = program({def("light0Position", ESPT_LIGHT_POSITION, ESPVT_FLOAT4, 1, 0, 0),
                           def("light1Position", ESPT_LIGHT_POSITION, ESPVT_FLOAT4, 1, 0, 1),
                           def("light2Position", ESPT_LIGHT_POSITION, ESPVT_FLOAT4, 1, 0, 2),
                           def("plane", ESPT_CLIP_PLANE, ESPVT_FLOAT4, 1, 0, 0)});
    shader->setLowestLightIndex(0);
    ASSERT_TRUE(manager.beginMaterialRenderer("Lights", true));
    ASSERT_TRUE(manager.beginTechnique("main", true));
    ASSERT_TRUE(manager.addRenderPass(shader, SRenderState()));
    log.clear();
    ASSERT_TRUE(manager.endTechnique(true, 2));
    auto r = manager.get(manager.endMaterialRenderer());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->getParameterCount(), 2);
    EXPECT_STREQ(r->getParameterDef(0)->name.c_str(), "light0");
    EXPECT_EQ(r->getParameterDef(0)->type, ESPT_LIGHT);
    EXPECT_EQ(r->getParameterDef(0)->valueType, ESPVT_LIGHT);
    EXPECT_STREQ(r->getParameterDef(1)->name.c_str(), "light1");
    const SRenderPass& pass = r->getRenderPass(0, 0);
    EXPECT_EQ(pass.ParameterList[0], 0);
    EXPECT_EQ(pass.ParameterList[1], 1);
    EXPECT_EQ(pass.ParameterList[2], 0x8000 | globals().getId("DynamicLight0"));
    // A clip plane gets no source even with the driver's globals registered.
    EXPECT_EQ(pass.ParameterList[3], CMaterialRenderer::NoBinding);
    // The pass reads three lights, but the dynamic one is not counted.
    EXPECT_EQ(r->getBindedLightCount(0, 0), 2);
}

TEST_F(Construction, DynamicLightNumbersAreClampedWithAWarning)
{
    registerDriverGlobals(2);
    // Light numbers 3 and 2 with the lowest at 1: lights 2 and 1 of the driver, and 2 is past its count.
    auto shader = program({def("light3Color", ESPT_LIGHT_DIFFUSE_COLOR, ESPVT_FLOAT4, 1, 0, 3),
                           def("light2Color", ESPT_LIGHT_DIFFUSE_COLOR, ESPVT_FLOAT4, 1, 0, 2)});
    shader->setLowestLightIndex(1);
    ASSERT_TRUE(manager.beginMaterialRenderer("Clamp", true));
    ASSERT_TRUE(manager.beginTechnique("main", true));
    ASSERT_TRUE(manager.addRenderPass(shader, SRenderState()));
    log.clear();
    // With no material lights, the numbers less the lowest go straight to the dynamic lights: 3 -
    // 1 = 2 is past the last one and becomes 1, and 2 - 1 = 1 fits. The warning comes at this
    // call, before the renderer is ended.
    ASSERT_TRUE(manager.endTechnique(true, 0));
    EXPECT_TRUE(log.contains("light3Color: light ID exceeds max dynamic light count", ELL_WARNING));
    auto r = manager.get(manager.endMaterialRenderer());
    ASSERT_TRUE(r);
    const SRenderPass& pass = r->getRenderPass(0, 0);
    EXPECT_EQ(pass.ParameterList[0], 0x8000 | globals().getId("DynamicLight1"));
    EXPECT_EQ(pass.ParameterList[1], 0x8000 | globals().getId("DynamicLight1"));
}

// Globals can also be bound by hand through their ids. The technique is ended without automatic
// lights, so the light slot is still open for the binding made here.
TEST_F(Construction, GlobalBindingThroughHandles)
{
    registerDriverGlobals(1);
    auto shader = program({def("ambient", ESPT_SCENE_AMBIENT_LIGHT, ESPVT_FLOAT4), def("lightColor", ESPT_LIGHT_DIFFUSE_COLOR, ESPVT_FLOAT4, 1, 0, 0)});
    ASSERT_TRUE(manager.beginMaterialRenderer("Globals", true));
    const ID t = onePassTechnique(shader);
    const unsigned short ambient = globals().getId("SceneAmbientLight");
    const unsigned short light = globals().getId("DynamicLight0");
    const struct {
        unsigned short global;
        unsigned char pass;
        unsigned short parameter;
        const char* message;
    } refused[] = {{0x7FF0, 0, 0, "invalid global parameter"}, {ambient, 1, 0, "invalid pass"}};
    for (const auto& c : refused) {
        log.clear();
        EXPECT_FALSE(manager.bindGlobalParameter(c.global, t, c.pass, c.parameter, ESS_VERTEX)) << c.message;
        EXPECT_TRUE(log.contains(c.message, ELL_ERROR)) << c.message;
    }
    log.clear();
    // The shader has two parameters, so number 7 does not exist, while the global, technique and
    // pass are valid.
    EXPECT_FALSE(manager.bindGlobalParameter(light, t, 0, 7, ESS_VERTEX));
    EXPECT_TRUE(log.contains("invalib global bind parameters", ELL_ERROR));
    log.clear();
    // This overload names the subtype explicitly. The default-made handle refers to no technique,
    // which is refused before anything is bound.
    EXPECT_FALSE(manager.bindGlobalParameter(ambient, ESPT_SCENE_AMBIENT_LIGHT, ID{}, 0, 0, ESS_VERTEX));
    EXPECT_TRUE(log.contains("invalid technique", ELL_ERROR));

    EXPECT_TRUE(manager.bindGlobalParameter(ambient, t, 0, 0, ESS_VERTEX));
    // The global is a whole light while the shader parameter reads its diffuse colour; the pair is
    // accepted without naming the component.
    EXPECT_TRUE(manager.bindGlobalParameter(light, t, 0, 1, ESS_VERTEX));
    auto r = manager.get(manager.endMaterialRenderer());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getRenderPass(0, 0).ParameterList[0], 0x8000 | ambient);
    EXPECT_EQ(r->getRenderPass(0, 0).ParameterList[1], 0x8000 | light);
}

// Ending a renderer without techniques is logged as an error but still registers one under the
// requested name, with a single fallback technique. The caller gets a valid id and something that
// can be drawn.
TEST_F(Construction, EmptyRendererGetsAPinkTechnique)
{
    ASSERT_TRUE(manager.beginMaterialRenderer("Nothing", true));
    log.clear();
    const unsigned short id = manager.endMaterialRenderer();
    EXPECT_TRUE(log.contains("finalizing renderer Nothing: empty technique list", ELL_ERROR));
    auto r = manager.get(id);
    ASSERT_TRUE(r);
    EXPECT_STREQ(r->getName(), "Nothing");
    ASSERT_EQ(r->getTechniqueCount(), 1);
    EXPECT_STREQ(r->getTechnique(0).Name.c_str(), "**invalid**");
    const SRenderPass& pink = r->getRenderPass(0, 0);
    ASSERT_TRUE(pink.Shader);
    EXPECT_EQ(pink.Shader->getName(), "Pink Bad Shader");
    EXPECT_EQ(pink.RenderState.Word0, 0x18FF0001u);
    EXPECT_EQ(pink.RenderState.Word1, 0x00185007u);
}

TEST_F(Construction, MissingProgramGivesAPinkPass)
{
    ASSERT_TRUE(manager.beginMaterialRenderer("Missing", true));
    ASSERT_TRUE(manager.beginTechnique("main", true));
    log.clear();
    // The result is false, yet a pass with the fallback program has been added. That is why ending
    // the technique afterwards succeeds instead of dropping it as empty.
    EXPECT_FALSE(manager.addRenderPass("no such program", SRenderState()));
    EXPECT_TRUE(log.contains("Could not find shader, using pink wireframe...", ELL_ERROR));
    ASSERT_TRUE(manager.endTechnique(false, 0));
    auto r = manager.get(manager.endMaterialRenderer());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getRenderPass(0, 0).RenderState.getPolygonModeFront(), EPM_LINE);
    // The name is taken, so the existing renderer comes back and no second one is made.
    EXPECT_EQ(manager.createPinkWireFrameMaterialRenderer("Missing"), r);
}

TEST_F(Construction, EachThreadHasItsOwnRendererUnderConstruction)
{
    auto shader = program({def("tint", ESPT_COLOR, ESPVT_FLOAT4)});
    ASSERT_TRUE(manager.beginMaterialRenderer("main thread", true));
    ASSERT_TRUE(manager.beginTechnique("mine", true));
    ASSERT_TRUE(manager.addRenderPass(shader, SRenderState()));

    // While this thread is half-way, another builds a whole renderer of its own.
    unsigned short otherId = 0xFFFF;
    // The thread uses the locals by reference, which holds because it is joined before any of them
    // goes out of scope. It makes no test checks itself: if it fails to begin, otherId stays
    // 0xFFFF and the check after the join reports it.
    std::thread other([&] {
        if (!manager.beginMaterialRenderer("other thread", true))
            return;
        manager.beginTechnique("theirs", true);
        manager.addRenderPass(shader, SRenderState());
        manager.endTechnique(true, 0);
        otherId = manager.endMaterialRenderer();
    });
    other.join();
    ASSERT_NE(otherId, 0xFFFF);

    // The technique "mine" must still be open here. If the state were shared between threads, the
    // other thread's begin would have been refused or its end would have closed this renderer.
    ASSERT_TRUE(manager.endTechnique(true, 0));
    const unsigned short mine = manager.endMaterialRenderer();
    ASSERT_NE(mine, 0xFFFF);
    EXPECT_NE(mine, otherId);
    EXPECT_EQ(manager.get(otherId)->getTechniqueID("theirs"), 0);
    EXPECT_EQ(manager.get(otherId)->getTechniqueID("mine"), 0xFF);
    EXPECT_EQ(manager.get(mine)->getTechniqueID("mine"), 0);
    EXPECT_STREQ(manager.getName(mine), "main thread");
}

// The parameter name alone selects the default value; the test sets none. The parameter is
// declared without a type and becomes a float4 diffuse colour through the binding, and
// getParameterCvt converts that to the SColor compared here.
TEST_F(Construction, PinkParameterGetsThePinkDefault)
{
    auto shader = program({def("diffuseColor", ESPT_DIFFUSE_COLOR, ESPVT_FLOAT4)});
    ASSERT_TRUE(manager.beginMaterialRenderer("Pinkish", true));
    const ID t = onePassTechnique(shader);
    const ID pink = declare("invalid pink stuff", ESPT_NONE, ESPVT_NONE);
    ASSERT_TRUE(manager.bindParameter(pink, ESPT_NONE, t, 0, 0, ESS_VERTEX));
    auto r = manager.get(manager.endMaterialRenderer());
    ASSERT_TRUE(r);
    SColor c;
    EXPECT_TRUE(r->getParameterCvt(r->getParameterID("invalid pink stuff", 0), 0, c));
    EXPECT_EQ(c, SColor(255, 204, 76, 127));
}

namespace {

// A driver of a kind for which no fallback program can be made here.
class ProgrammableDriver : public videotest::TestDriver {
public:
    // Reporting this type makes the making of the fallback technique fail too, which leads to the
    // last resort tested below.
    E_DRIVER_TYPE getDriverType() const override { return EDT_OGLES2; }
};

} // namespace

// Ending first tries to add a fallback technique to the empty renderer. When that fails as well,
// the whole renderer is replaced by a fallback one of the same name. The size of 1 shows that the
// failed attempt is not registered beside it.
TEST_F(Construction, RendererLeftWithoutTechniqueIsReplacedOnce)
{
    boost::intrusive_ptr<ProgrammableDriver> other(new ProgrammableDriver());
    // A second manager is needed because the fixture's is tied to the fixture's driver. It is
    // declared after its driver and so is destroyed before it.
    CMaterialRendererManager m(other.get());
    ASSERT_TRUE(m.beginMaterialRenderer("Hopeless", true));
    log.clear();
    const unsigned short id = m.endMaterialRenderer();
    EXPECT_TRUE(log.contains("MaterialRenderer is not valid, using pink wireframe.", ELL_ERROR));
    ASSERT_NE(id, 0xFFFF);
    EXPECT_EQ(m.size(), 1);
    EXPECT_STREQ(m.getName(id), "Hopeless");
    // Nothing is left under construction.
    EXPECT_TRUE(m.beginMaterialRenderer("Next", true));
    // The fixture's destructor cleans up its own manager and not this one, so the renderer is
    // ended here.
    m.endMaterialRenderer();
}

TEST(MaterialRendererManagerOwnership, DriverMakesItsManagerAndRenderersOutliveIt)
{
    auto driver = videotest::makeDriver();
    CMaterialRendererManager* m = driver->getMaterialRendererManager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getDriver(), driver.get());
    ASSERT_TRUE(m->beginMaterialRenderer("Kept", true));
    // Ended empty on purpose: it gets the one fallback technique that is counted at the end.
    const unsigned short id = m->endMaterialRenderer();
    boost::intrusive_ptr<CMaterialRenderer> kept = m->get(id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->getDriver(), driver.get());
    // m is a plain pointer obtained from the driver, so it is not used after this point. The
    // renderer lives on through the reference in kept.
    driver.reset();
    // Cut loose: the renderer no longer reaches the driver that went away.
    EXPECT_EQ(kept->getDriver(), nullptr);
    EXPECT_EQ(kept->getTechniqueCount(), 1);
}

// Unlike the letters appended on building, getUniqueName adds an underscore and random characters.
// The length is fixed: 6 for "Batch_" and 10 random ones make 16. Twenty rounds are drawn, since a
// single random name would show little.
TEST_F(Construction, RandomNamesAreFreeAndOfTheAlphabet)
{
    ASSERT_TRUE(manager.beginMaterialRenderer("Batch", true));
    manager.endMaterialRenderer();
    for (int i = 0; i < 20; ++i) {
        const std::string name = manager.getUniqueName("Batch");
        ASSERT_EQ(name.size(), 16u) << name;
        EXPECT_EQ(name.compare(0, 6, "Batch_"), 0) << name;
        for (std::size_t k = 6; k < name.size(); ++k)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(name[k]))) << name;
        EXPECT_EQ(manager.getId(name.c_str()), 0xFFFF) << name;
    }
}

// removeUnused on the driver also sweeps its material renderers. A renderer goes when the registry
// holds the last reference: "Loose" was kept by id alone, which is no reference, while "Held" has
// a pointer to it.
TEST(MaterialRendererManagerOwnership, SweepRemovesRenderersOnlyTheRegistryHolds)
{
    auto driver = videotest::makeDriver();
    CMaterialRendererManager* m = driver->getMaterialRendererManager();
    ASSERT_TRUE(m->beginMaterialRenderer("Held", true));
    boost::intrusive_ptr<CMaterialRenderer> held = m->get(m->endMaterialRenderer());
    ASSERT_TRUE(m->beginMaterialRenderer("Loose", true));
    const unsigned short loose = m->endMaterialRenderer();
    boost::intrusive_ptr<const IShader> program = held->getRenderPass(0, 0).Shader;
    ASSERT_TRUE(program);
    driver->removeUnused();
    EXPECT_EQ(m->getId("Loose"), 0xFFFF);
    EXPECT_FALSE(m->get(loose));
    EXPECT_EQ(m->get(m->getId("Held")), held);
    // The program stays registered while a renderer draws with it.
    EXPECT_EQ(driver->getShaderManager()->getId("Pink Bad Shader"), program->getID());
}

// With false, getMaterialInstance keeps one material per renderer and hands out the same object
// each time. That stored material refers to the renderer, so it has to be released before a sweep
// can remove the renderer.
TEST(MaterialRendererManagerOwnership, SharedInstancesAreMadeOnceAndDroppedWhenUnused)
{
    auto driver = videotest::makeDriver();
    CMaterialRendererManager* m = driver->getMaterialRendererManager();
    auto build = [&](const char* name) {
        m->beginMaterialRenderer(name, true);
        m->createPinkWireFrameTechnique("second");
        return m->endMaterialRenderer();
    };
    const unsigned short a = build("A");
    // An id without a renderer gives an empty pointer, both for the reserved 0xFFFF and for a
    // number that was not handed out.
    EXPECT_FALSE(m->getMaterialInstance(0xFFFF, false));
    EXPECT_FALSE(m->getMaterialInstance(0x7000, false));

    boost::intrusive_ptr<CMaterial> shared = m->getMaterialInstance(a, false);
    ASSERT_TRUE(shared);
    EXPECT_EQ(m->getMaterialInstance(a, false), shared);
    shared->getState().Technique = 1;
    EXPECT_EQ(m->getMaterialInstance(a, false)->getState().Technique, 1);
    // Passing true gives a material in its initial state, with Technique 0 instead of the 1 set
    // above. The stored one is still returned by later calls with false.
    EXPECT_EQ(m->getMaterialInstance(a, true)->getState().Technique, 0);

    // Held elsewhere: kept.
    m->clearUnusedInstance(a);
    EXPECT_EQ(m->getMaterialInstance(a, false), shared);
    // The renderer used by a second material: kept.
    CMaterial* raw = shared.get();
    // raw keeps the address for comparison without holding a reference, so from here on the
    // manager's record alone keeps the instance.
    shared.reset();
    // This material is not the shared one but refers to the same renderer, and that is enough for
    // clearUnusedInstance to keep the shared instance.
    boost::intrusive_ptr<CMaterial> other = CMaterial::allocate(m->get(a), "other");
    m->clearUnusedInstance(a);
    EXPECT_EQ(m->getMaterialInstance(a, false).get(), raw);
    other.reset();
    // Only the registry and the record: the instance goes, then the sweep takes the renderer.
    m->clearUnusedInstance(a);
    // The remaining reference is the registry's own, which is the state in which the sweep removes
    // a renderer.
    EXPECT_EQ(m->get(a)->getReferenceCount(), 1);
    driver->removeUnused();
    EXPECT_EQ(m->getId("A"), 0xFFFF);

    // The sweep drops unused shared instances itself.
    const unsigned short b = build("B");
    // The returned pointer is a temporary that is gone after this statement, so the instance
    // exists but nobody outside the manager holds it. No clearUnusedInstance call is needed before
    // the sweep.
    ASSERT_TRUE(m->getMaterialInstance(b, false));
    driver->removeUnused();
    EXPECT_EQ(m->getId("B"), 0xFFFF);
}
