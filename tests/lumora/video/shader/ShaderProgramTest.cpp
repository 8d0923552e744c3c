/*
 * Exercises shader programs in three areas: look-ups by type, name and vertex attribute, writing
 * to and reading from attributes, and the ties to a driver and its shader manager. The look-up and
 * serialisation cases fill a TestProgram's tables by hand and pass a null driver, so no manager
 * takes part. The later cases hand a TestShaderManager to a ShaderDriver and check who is told
 * when a program dies, where a batch baker is kept and what is left once the driver is gone. A
 * failed look-up has a fixed answer: 0xFFFF for a parameter, 255 for a vertex attribute.
 */
#include "lumora/video/shader/ShaderTestSupport.h"

#include "lumora/core/getStrings.h"
#include "lumora/io/CAttributes.h"
#include "lumora/video/shader/EShaderTypes.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumora;
using namespace lumora::video;
using shadertest::ShaderDriver;
using shadertest::TestProgram;
using shadertest::TestShaderManager;

namespace {

// Value type, count and offset are the same for every parameter because the cases here check only
// name, type and subID. The default subID of 255 differs from the 0, 1 and 2 that the round-trip
// case writes.
SShaderParameterDef param(const char* name, E_SHADER_PARAMETER_TYPE type, unsigned char subID = 255)
{
    return SShaderParameterDef(name, type, ESPVT_FLOAT4, 1, 0, subID);
}

SShaderVertexAttributeDef attribute(const char* name, E_VERTEX_ATTRIBUTE a)
{
    return SShaderVertexAttributeDef(name, a, EVAVT_FLOAT, 3, 0);
}

boost::intrusive_ptr<io::IAttributes> emptyAttributes()
{
    return boost::intrusive_ptr<io::IAttributes>(new io::CAttributes());
}

} // namespace

TEST(ShaderProgram, FreshProgramHasNoTablesAndDefaultFlags)
{
    boost::intrusive_ptr<TestProgram> p(new TestProgram(7, "water", nullptr));
    EXPECT_EQ(p->getID(), 7);
    EXPECT_EQ(p->getName(), "water");
    EXPECT_EQ(p->getVertexAttributeMask(), 0u);
    EXPECT_EQ(p->getVertexAttributeCount(), 0);
    EXPECT_EQ(p->getLowestLightIndex(), 255);
    EXPECT_TRUE(p->isValid());
    EXPECT_FALSE(p->hasDiscard());
    for (E_SHADER_STAGE s : {ESS_VERTEX, ESS_FRAGMENT}) {
        EXPECT_EQ(p->getParameterCount(s), 0);
        EXPECT_EQ(p->getAutomaticParameterCount(s), 0);
        EXPECT_EQ(p->getParameterDefs(s), nullptr);
    }
}

TEST(ShaderProgram, ParameterLookUpByTypeWalksMatchesFromStart)
{
    boost::intrusive_ptr<TestProgram> p(new TestProgram(0, "p", nullptr));
    p->setParameters(ESS_VERTEX, {param("a", ESPT_CONSTANT), param("b", ESPT_TEXTURE), param("c", ESPT_CONSTANT)});
    p->setParameters(ESS_FRAGMENT, {param("d", ESPT_TEXTURE)});

    // With the vertex table a, b, c, a search for a constant from 1 passes over b, which is a
    // texture, and stops at c, so the answer is 2. The answer is an index into the whole table,
    // not a count of matches. Passing the not-found value 0xFFFF back in as the start gives 0xFFFF
    // again.
    struct Case {
        E_SHADER_PARAMETER_TYPE type;
        unsigned stage;
        std::uint16_t start;
        std::uint16_t expected;
    } const cases[] = {
        {ESPT_CONSTANT, ESS_VERTEX, 0, 0},
        {ESPT_CONSTANT, ESS_VERTEX, 1, 2},
        {ESPT_CONSTANT, ESS_VERTEX, 3, 0xFFFF}, // start equal to the count
        {ESPT_CONSTANT, ESS_VERTEX, 0xFFFF, 0xFFFF},
        {ESPT_TEXTURE, ESS_VERTEX, 0, 1},
        {ESPT_TEXTURE, ESS_FRAGMENT, 0, 0},
        {ESPT_CONSTANT, ESS_FRAGMENT, 0, 0xFFFF},
        {ESPT_LIGHT, ESS_VERTEX, 0, 0xFFFF},
        {ESPT_CONSTANT, 2, 0, 0xFFFF}, // no such stage
    };
    // The stage is stored as a plain unsigned and cast here so that a case can ask for stage 2,
    // which has no table.
    for (const Case& c : cases)
        EXPECT_EQ(p->getParameterID(c.type, static_cast<E_SHADER_STAGE>(c.stage), c.start), c.expected)
            << "type " << c.type << " stage " << c.stage << " start " << c.start;
}

TEST(ShaderProgram, ParameterLookUpByNameComparesInternedNames)
{
    boost::intrusive_ptr<TestProgram> p(new TestProgram(0, "p", nullptr));
    p->setParameters(ESS_VERTEX, {param("u_color", ESPT_COLOR), param("u_map", ESPT_TEXTURE),
                                  param("u_color", ESPT_COLOR)});
    // Interning this name makes it known to the string table although no parameter uses it. The
    // miss expected for it below must then come from comparing it with the parameters, not from
    // the name being unknown.
    core::SSharedString other("u_elsewhere");

    EXPECT_EQ(p->getParameterID("u_color", ESS_VERTEX, 0), 0);
    EXPECT_EQ(p->getParameterID("u_color", ESS_VERTEX, 1), 2);
    EXPECT_EQ(p->getParameterID("u_color", ESS_VERTEX, 3), 0xFFFF);
    EXPECT_EQ(p->getParameterID("u_map", ESS_FRAGMENT, 0), 0xFFFF);
    EXPECT_EQ(p->getParameterID("u_elsewhere", ESS_VERTEX, 0), 0xFFFF);
    // The cast turns the null into a const char*, so the look-up by name is the one that has to
    // cope with it.
    EXPECT_EQ(p->getParameterID(static_cast<const char*>(nullptr), ESS_VERTEX, 0), 0xFFFF);
}

TEST(ShaderProgram, NameLookUpDoesNotInternTheName)
{
    boost::intrusive_ptr<TestProgram> p(new TestProgram(0, "p", nullptr));
    p->setParameters(ESS_VERTEX, {param("u_color", ESPT_COLOR)});
    const char* const name = "u_never_interned_by_anyone_41";
    // Constructing with false looks a name up without adding it, and the result is null if the
    // name is not interned. The assertion sets the starting state, so no other code in the test
    // binary may intern this same text, or the case stops here.
    ASSERT_TRUE(core::SSharedString(name, false).isNull());
    EXPECT_EQ(p->getParameterID(name, ESS_VERTEX, 0), 0xFFFF);
    EXPECT_TRUE(core::SSharedString(name, false).isNull());
}

TEST(ShaderProgram, VertexAttributeIndexIsFirstMatchOr255)
{
    boost::intrusive_ptr<TestProgram> empty(new TestProgram(0, "e", nullptr));
    // No attribute table was ever set, so the search must end at once for each attribute value
    // instead of reading through a null table.
    for (unsigned a = 0; a < EVA_COUNT; ++a)
        EXPECT_EQ(empty->getVertexAttributeDefIndex(static_cast<E_VERTEX_ATTRIBUTE>(a)), 255) << a;

    boost::intrusive_ptr<TestProgram> p(new TestProgram(0, "p", nullptr));
    // Two normals surround the position, so index 0 for EVA_NORMAL shows that the first match wins
    // over the one at index 2.
    p->setAttributes({attribute("n", EVA_NORMAL), attribute("pos", EVA_POSITION), attribute("n2", EVA_NORMAL)});
    EXPECT_EQ(p->getVertexAttributeDefIndex(EVA_NORMAL), 0);
    EXPECT_EQ(p->getVertexAttributeDefIndex(EVA_POSITION), 1);
    EXPECT_EQ(p->getVertexAttributeDefIndex(EVA_COLOR0), 255);
}

TEST(ShaderType, NamesAndValidity)
{
    const char* const* names = core::getStrings<E_SHADER_TYPE>();
    const char* const expected[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0", "GLSL ES Vertex", "CG Vertex",
                                    "3DS Vertex", "ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0",
                                    "ps_2_a", "ps_2_b", "ps_3_0", "GLSL ES Fragment", "CG Fragment"};
    // The expected list has 17 entries, indices 0 to 16. A new shader type needs a name added at
    // its own position, since the loop runs to EST_COUNT and compares by index. Only 4 and 15, the
    // two GLSL ES entries, count as valid.
    for (unsigned i = 0; i < EST_COUNT; ++i) {
        ASSERT_NE(names[i], nullptr) << i;
        EXPECT_STREQ(names[i], expected[i]) << i;
        EXPECT_EQ(isValidShaderType(static_cast<E_SHADER_TYPE>(i)), i == 4 || i == 15) << i;
    }
    // The name table ends with a null after its last entry, which lets a reader walk it without
    // knowing the count.
    EXPECT_EQ(names[EST_COUNT], nullptr);
    EXPECT_FALSE(isValidShaderType(static_cast<E_SHADER_TYPE>(17)));
    EXPECT_FALSE(isValidShaderType(static_cast<E_SHADER_TYPE>(255)));
}

TEST(ShaderProgram, FreshProgramSerialisesEmptyStages)
{
    boost::intrusive_ptr<TestProgram> p(new TestProgram(3, "fresh", nullptr));
    auto a = emptyAttributes();
    p->serializeAttributes(a.get());

    EXPECT_EQ(a->getString("Name"), "fresh");
    // Existence is asserted before the value, so the zero read next is known to come from an entry
    // that was written.
    ASSERT_TRUE(a->existsAttribute("VertexAttributeMask"));
    EXPECT_EQ(a->getInt("VertexAttributeMask"), 0);
    ASSERT_TRUE(a->existsAttribute("HasDiscard"));
    EXPECT_FALSE(a->getBool("HasDiscard"));
    for (const char* stage : {"Stage 0", "Stage 1"}) {
        // Each stage is a nested group, so its values can be read only between push and pop.
        // Without the pop, the second stage would be looked for inside the first.
        a->push(stage);
        ASSERT_TRUE(a->existsAttribute("ParameterCount")) << stage;
        EXPECT_EQ(a->getInt("ParameterCount"), 0) << stage;
        a->pop();
    }
}

TEST(ShaderProgram, WrittenProgramReadsBackIntoTablesOfTheSameShape)
{
    boost::intrusive_ptr<TestProgram> source(new TestProgram(0, "lit", nullptr));
    source->setAttributes({attribute("a_pos", EVA_POSITION), attribute("a_normal", EVA_NORMAL)});
    source->setParameters(ESS_VERTEX, {param("u_light", ESPT_LIGHT_POSITION, 2), param("u_map", ESPT_TEXTURE, 1)});
    source->setParameters(ESS_FRAGMENT, {param("u_fog", ESPT_FOG_COLOR, 0)});
    // Filling the tables does not touch the mask in TestProgram, so it is set by hand. 0x20001 has
    // bits 0 and 17 set, which also checks that more than 16 bits survive the trip.
    source->setMask(0x20001);
    source->setDiscard(true);
    auto a = emptyAttributes();
    source->serializeAttributes(a.get());
    a->push("Stage 0");
    EXPECT_EQ(a->getInt("ParameterCount"), 2);
    a->pop();

    // The reader fills the tables it has; its types come from the file.
    boost::intrusive_ptr<TestProgram> target(new TestProgram(0, "", nullptr));
    // The target gets the same number of entries as the source but the wrong types, and its
    // parameters keep subID 255. Every type and subID checked below can therefore only have come
    // from the attributes.
    target->setAttributes({attribute("a_pos", EVA_NONE), attribute("a_normal", EVA_NONE)});
    target->setParameters(ESS_VERTEX, {param("u_light", ESPT_CONSTANT), param("u_map", ESPT_CONSTANT)});
    target->setParameters(ESS_FRAGMENT, {param("u_fog", ESPT_CONSTANT)});
    target->deserializeAttributes(a.get());

    EXPECT_EQ(target->getName(), "lit");
    EXPECT_EQ(target->getVertexAttributeMask(), 0x20001u);
    EXPECT_TRUE(target->hasDiscard());
    EXPECT_EQ(target->getVertexAttributeDefs()[1].attribute, EVA_NORMAL);
    EXPECT_EQ(target->getParameterDefs(ESS_VERTEX)[0].type, ESPT_LIGHT_POSITION);
    EXPECT_EQ(target->getParameterDefs(ESS_VERTEX)[0].subID, 2);
    EXPECT_EQ(target->getParameterDefs(ESS_VERTEX)[1].type, ESPT_TEXTURE);
    EXPECT_EQ(target->getParameterDefs(ESS_FRAGMENT)[0].type, ESPT_FOG_COLOR);
}

TEST(ShaderProgram, WrittenMaskReplacesTheOneTheAttributesGive)
{
    boost::intrusive_ptr<TestProgram> source(new TestProgram(0, "p", nullptr));
    source->setAttributes({attribute("a_pos", EVA_POSITION), attribute("a_color", EVA_COLOR0)});
    auto a = emptyAttributes();
    source->serializeAttributes(a.get());
    // The written mask is replaced by 0x7, three set bits for a table of two attributes. A mask
    // with one bit for each attribute could not have that value, so finding 0x7 shows that the
    // stored one wins.
    a->setAttribute("VertexAttributeMask", 0x7);

    boost::intrusive_ptr<TestProgram> target(new TestProgram(0, "", nullptr));
    target->setAttributes({attribute("a_pos", EVA_NONE), attribute("a_color", EVA_NONE)});
    target->deserializeAttributes(a.get());
    EXPECT_EQ(target->getVertexAttributeMask(), 0x7u);
}

TEST(ShaderProgram, ProgramTellsItsDriverWhenItGoes)
{
    // The driver's constructor deletes its own manager and stores this pointer in its place, so
    // the test keeps the plain pointer only for looking and never deletes it.
    auto* manager = new TestShaderManager;
    boost::intrusive_ptr<ShaderDriver> driver(new ShaderDriver(nullptr, manager));
    IShader* raw = nullptr;
    {
        // The program is not filed with the manager, so p holds the only reference and the end of
        // the block destroys it. After that, raw is only compared as an address and must not be
        // dereferenced.
        boost::intrusive_ptr<TestProgram> p(new TestProgram(IShader::InvalidId, "loose", driver.get()));
        raw = p.get();
    }
    ASSERT_EQ(driver->destroyed.size(), 1u);
    EXPECT_EQ(driver->destroyed[0], raw);
}

TEST(ShaderProgram, BatchBakerIsMadeOnceAndKeptInTheManagersRecord)
{
    auto* manager = new TestShaderManager;
    boost::intrusive_ptr<ShaderDriver> driver(new ShaderDriver(nullptr, manager));
    // A program filed ahead of the one under test makes sure the baker is kept under the right id
    // and not simply in the first record.
    manager->make("first");
    auto p = manager->make("second");

    auto baker = p->getBatchBaker();
    ASSERT_TRUE(baker);
    EXPECT_EQ(manager->bakersMade, 1);
    EXPECT_EQ(manager->lastBakedFor, p.get());
    EXPECT_EQ(p->getBatchBaker(), baker);
    EXPECT_EQ(manager->getProperties(p->getID()).BatchBaker, baker);
    EXPECT_EQ(manager->bakersMade, 1);

    p->removeBatchBaker();
    EXPECT_FALSE(manager->getProperties(p->getID()).BatchBaker);
    // The first baker is still held by the test, so its memory cannot be reused for the second
    // one. That makes the comparison of the two pointers below meaningful.
    auto again = p->getBatchBaker();
    EXPECT_EQ(manager->bakersMade, 2);
    EXPECT_NE(again, baker);
}

TEST(ShaderProgram, ProgramTheManagerDoesNotHoldHasNoBaker)
{
    auto* manager = new TestShaderManager;
    boost::intrusive_ptr<ShaderDriver> driver(new ShaderDriver(nullptr, manager));
    manager->make("filed");
    // Two ways of being unknown to the manager: an id that is invalid, and the id 5 in a manager
    // that has filed a single program. Both must give no baker, and removing one must do nothing.
    boost::intrusive_ptr<TestProgram> noId(new TestProgram(IShader::InvalidId, "x", driver.get()));
    boost::intrusive_ptr<TestProgram> emptySlot(new TestProgram(5, "y", driver.get()));
    EXPECT_FALSE(noId->getBatchBaker());
    EXPECT_FALSE(emptySlot->getBatchBaker());
    noId->removeBatchBaker();
    emptySlot->removeBatchBaker();
    EXPECT_EQ(manager->bakersMade, 0);
}

TEST(ShaderProgram, ProgramOutlivingItsDriverForgetsIt)
{
    auto* manager = new TestShaderManager;
    boost::intrusive_ptr<ShaderDriver> driver(new ShaderDriver(nullptr, manager));
    // The manager and the test each hold a reference, so the program survives when the driver goes
    // and must have its driver pointer cleared by then.
    boost::intrusive_ptr<TestProgram> kept = manager->make("kept");
    driver.reset();
    EXPECT_EQ(kept->getDriver(), nullptr);
    EXPECT_FALSE(kept->getBatchBaker());
    // Its destruction must not reach the freed driver (AddressSanitizer watches).
    kept.reset();
}
