/*
 * Pins down the render state as a 32-byte image and as a set of 31 named attributes, and then the
 * render pass that carries it. The image is two words of packed bit fields, a third word and five
 * floats, and the tests compare it as raw bytes, so moving a field or changing a default shows up
 * here. Writing stores enumerations as literals, and reading overwrites the fields whether or not
 * their attributes are present. The pass tests build on this: a pass writes its state as a group
 * of attributes, and reading it back also sets two flags.
 */
#include "lumora/core/getStrings.h"
#include "lumora/io/CAttributes.h"
#include "lumora/video/material/SRenderPass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace lumora;
using namespace lumora::video;
using detail::renderpass::SRenderState;

namespace {

// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble.
// The index counts 4-byte units from the start and must stay within 0 to 7.
std::uint32_t wordAt(const SRenderState& s, unsigned i)
{
    std::uint32_t w;
    std::memcpy(&w, s.bytes() + 4 * i, 4);
    return w;
}

// Uses the same index as wordAt, so the first float is at 3, after the three words.
float floatAt(const SRenderState& s, unsigned i)
{
    float f;
    std::memcpy(&f, s.bytes() + 4 * i, 4);
    return f;
}

boost::intrusive_ptr<io::CAttributes> attributes() { return boost::intrusive_ptr<io::CAttributes>(new io::CAttributes()); }

} // namespace

// The first word holds factor 1 in its lowest bits, the stencil mask 0xFF in bits 16 to 23 and
// depth function 3 in bits 27 to 29, since 3 << 27 is 0x18000000. In the second word 7 is the
// stencil function, and bits 19 and 20 are the depth test and the depth mask.
TEST(RenderState, DefaultIsTheDocumentedImage)
{
    const SRenderState s;
    EXPECT_EQ(wordAt(s, 0), 0x18FF0001u);
    EXPECT_EQ(wordAt(s, 1), 0x00180007u);
    EXPECT_EQ(wordAt(s, 2), 0u);
    const float floats[5] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(floatAt(s, 3 + i), floats[i]) << i;

    EXPECT_EQ(s.getBlendFactorSrc(), EBF_ONE);
    EXPECT_EQ(s.getBlendFactorDest(), EBF_ZERO);
    EXPECT_EQ(s.getStencilFuncMask(), 0xFF);
    EXPECT_EQ(s.getDepthFunc(), ECF_LEQUAL);
    EXPECT_EQ(s.getStencilFunc(), ECF_ALWAYS);
    EXPECT_TRUE(s.getDepthTestEnable());
    EXPECT_TRUE(s.getDepthMask());
    EXPECT_FALSE(s.getBlendEnable());
}

// Each field lands in its own bits and leaves every other bit of both words alone.
TEST(RenderState, FieldsPackIntoTheirBits)
{
    // Names the word a setter may touch and the exact bits it must produce there.
    struct Case {
        const char* name;
        void (*set)(SRenderState&);
        unsigned word;
        std::uint32_t bits;
    };
    // The values passed in have all bits of their field set, so the expected number is also the
    // mask of the field. The depth function gives 7 << 27 = 0x38000000. Where no enumerator is
    // that large, a cast supplies the value, as with 7 for the blend equation.
    const Case cases[] = {
        {"BlendFactorSrc", [](SRenderState& s) { s.setBlendFactorSrc(EBF_SEPARATE); }, 0, 0x0000000Fu},
        {"BlendFactorDest", [](SRenderState& s) { s.setBlendFactorDest(EBF_SEPARATE); }, 0, 0x000000F0u},
        {"StencilFuncRef", [](SRenderState& s) { s.setStencilFuncRef(0xFF); }, 0, 0x0000FF00u},
        {"BlendEquation", [](SRenderState& s) { s.setBlendEquation(static_cast<E_BLEND_EQUATION>(7)); }, 0, 0x07000000u},
        {"DepthFunc", [](SRenderState& s) { s.setDepthFunc(ECF_ALWAYS); }, 0, 0x38000000u},
        {"CullFace", [](SRenderState& s) { s.setCullFace(static_cast<E_FACE_SIDE>(3)); }, 0, 0xC0000000u},
        {"StencilOpFail", [](SRenderState& s) { s.setStencilOpFail(ESO_INVERT); }, 1, 0x00000038u},
        {"StencilOpZFail", [](SRenderState& s) { s.setStencilOpZFail(ESO_INVERT); }, 1, 0x000001C0u},
        {"StencilOpZPass", [](SRenderState& s) { s.setStencilOpZPass(ESO_INVERT); }, 1, 0x00000E00u},
        {"PolygonModeFront", [](SRenderState& s) { s.setPolygonModeFront(static_cast<E_POLYGON_MODE>(3)); }, 1, 0x3000u},
        {"PolygonModeBack", [](SRenderState& s) { s.setPolygonModeBack(static_cast<E_POLYGON_MODE>(3)); }, 1, 0xC000u},
        {"BlendEnable", [](SRenderState& s) { s.setBlendEnable(true); }, 1, 1u << 16},
        {"CullFaceEnable", [](SRenderState& s) { s.setCullFaceEnable(true); }, 1, 1u << 17},
        {"FrontFace", [](SRenderState& s) { s.setFrontFace(EFW_CW); }, 1, 1u << 18},
        {"PolygonOffsetFillEnable", [](SRenderState& s) { s.setPolygonOffsetFillEnable(true); }, 1, 1u << 21},
        {"PolygonOffsetLineEnable", [](SRenderState& s) { s.setPolygonOffsetLineEnable(true); }, 1, 1u << 22},
        {"PolygonOffsetPointEnable", [](SRenderState& s) { s.setPolygonOffsetPointEnable(true); }, 1, 1u << 23},
        {"SampleAlphaToCoverageEnable", [](SRenderState& s) { s.setSampleAlphaToCoverageEnable(true); }, 1, 1u << 24},
        {"SampleCoverageEnable", [](SRenderState& s) { s.setSampleCoverageEnable(true); }, 1, 1u << 25},
        {"SampleCoverageInvert", [](SRenderState& s) { s.setSampleCoverageInvert(true); }, 1, 1u << 26},
        {"StencilTestEnable", [](SRenderState& s) { s.setStencilTestEnable(true); }, 1, 1u << 27},
    };
    for (const Case& c : cases) {
        SRenderState s;
        // The defaults have bits set in both words, so these are cleared first to leave only what
        // the setter writes.
        s.Word0 = 0;
        s.Word1 = 0;
        c.set(s);
        EXPECT_EQ(s.getWord(c.word), c.bits) << c.name;
        // One minus the index is the other word, which must stay zero.
        EXPECT_EQ(s.getWord(1 - c.word), 0u) << c.name;
    }
    // Clearing a flag or writing a narrower value keeps the neighbours.
    SRenderState s;
    // The reference value occupies bits 8 to 15, so 0x12 turns 0x18FF0001 into 0x18FF1201.
    // Clearing the depth test removes bit 19, which takes 0x00180007 to 0x00100007.
    s.setStencilFuncRef(0x12);
    s.setDepthTestEnable(false);
    EXPECT_EQ(s.Word0, 0x18FF1201u);
    EXPECT_EQ(s.Word1, 0x00100007u);
}

TEST(RenderState, DefaultWritesTheDocumentedAttributesAndReadsBackTheSameBytes)
{
    auto a = attributes();
    const SRenderState s;
    s.serializeAttributes(a.get());

    // Names are compared by position, so the order in which the state writes its attributes is
    // part of what is checked.
    const char* const order[] = {"BlendEnable", "BlendColor", "BlendEquation", "BlendFactorSrc", "BlendFactorDest",
                                 "CullFaceEnable", "CullFace", "FrontFace", "DepthTestEnable", "DepthFunc",
                                 "DepthMask", "LineWidth", "PointSize", "PolygonModeFront", "PolygonModeBack",
                                 "PolygonOffsetFillEnable", "PolygonOffsetLineEnable", "PolygonOffsetPointEnable",
                                 "PolygonOffsetFactor", "PolygonOffsetUnits", "SampleAlphaToCoverageEnable",
                                 "SampleCoverageEnable", "SampleCoverageInvert", "SampleCoverageValue",
                                 "StencilTestEnable", "StencilFunc", "StencilFuncRef", "StencilFuncMask",
                                 "StencilOpFail", "StencilOpZFail", "StencilOpZPass"};
    // Stops the test on a wrong count, because the loop below indexes all 31 entries.
    ASSERT_EQ(a->getAttributeCount(), 31);
    for (int i = 0; i < 31; ++i)
        EXPECT_STREQ(a->getAttributeName(i), order[i]) << i;

    EXPECT_FALSE(a->getBool("BlendEnable"));
    // Enumerations are checked by their text, so renaming a literal changes the stored form and
    // fails here.
    EXPECT_STREQ(a->getEnum("BlendEquation"), "Add");
    EXPECT_STREQ(a->getEnum("BlendFactorSrc"), "One");
    EXPECT_STREQ(a->getEnum("BlendFactorDest"), "Zero");
    EXPECT_FALSE(a->getBool("CullFaceEnable"));
    EXPECT_STREQ(a->getEnum("CullFace"), "Back");
    EXPECT_STREQ(a->getEnum("FrontFace"), "Counterclockwise");
    EXPECT_TRUE(a->getBool("DepthTestEnable"));
    EXPECT_STREQ(a->getEnum("DepthFunc"), "Less or Equal");
    EXPECT_TRUE(a->getBool("DepthMask"));
    EXPECT_EQ(a->getFloat("LineWidth"), 1.0f);
    EXPECT_EQ(a->getFloat("PointSize"), 1.0f);
    EXPECT_STREQ(a->getEnum("PolygonModeFront"), "Fill");
    EXPECT_STREQ(a->getEnum("PolygonModeBack"), "Fill");
    EXPECT_EQ(a->getFloat("PolygonOffsetUnits"), 1.0f);
    EXPECT_EQ(a->getFloat("SampleCoverageValue"), 1.0f);
    EXPECT_STREQ(a->getEnum("StencilFunc"), "Always");
    EXPECT_EQ(a->getInt("StencilFuncRef"), 0);
    EXPECT_EQ(a->getInt("StencilFuncMask"), 255);
    EXPECT_STREQ(a->getEnum("StencilOpFail"), "Keep");
    EXPECT_STREQ(a->getEnum("StencilOpZFail"), "Keep");
    EXPECT_STREQ(a->getEnum("StencilOpZPass"), "Keep");

    SRenderState back;
    back.Word0 = 0;
    // The top four bits stay clear because the highest field in this word, the stencil test flag,
    // is bit 27. The byte comparison below needs them to equal the zeros in s.
    back.Word1 = 0x0FFFFFFFu; // every field bit set; reading rewrites them all
    back.deserializeAttributes(a.get());
    EXPECT_EQ(std::memcmp(back.bytes(), s.bytes(), 32), 0);
}

// Each field gets a value other than its default. The state read into starts from the defaults, so
// a field that is not written or not read keeps its default and breaks the comparison.
TEST(RenderState, EveryFieldSurvivesTheAttributeRoundTrip)
{
    SRenderState s;
    s.setBlendEnable(true);
    // The four channels differ, so swapping two of them on the way would be noticed.
    s.BlendColor = SColor(0x80402010u);
    s.setBlendEquation(EBE_REVERSE_SUBTRACT);
    s.setBlendFactorSrc(EBF_SRC_ALPHA);
    s.setBlendFactorDest(EBF_ONE_MINUS_SRC_ALPHA);
    s.setCullFaceEnable(true);
    s.setCullFace(EFS_FRONT_AND_BACK);
    s.setFrontFace(EFW_CW);
    s.setDepthTestEnable(false);
    s.setDepthFunc(ECF_GREATER);
    s.setDepthMask(false);
    s.LineWidth = 2.5f;
    s.PointSize = 3.0f;
    s.setPolygonModeFront(EPM_LINE);
    s.setPolygonModeBack(EPM_POINT);
    s.setPolygonOffsetFillEnable(true);
    s.setPolygonOffsetLineEnable(true);
    s.setPolygonOffsetPointEnable(true);
    s.PolygonOffsetFactor = -1.5f;
    s.PolygonOffsetUnits = 4.0f;
    s.setSampleAlphaToCoverageEnable(true);
    s.setSampleCoverageEnable(true);
    s.setSampleCoverageInvert(true);
    s.SampleCoverageValue = 0.25f;
    s.setStencilTestEnable(true);
    s.setStencilFunc(ECF_NOTEQUAL);
    s.setStencilFuncRef(127);
    s.setStencilFuncMask(0x0F);
    s.setStencilOpFail(ESO_REPLACE);
    s.setStencilOpZFail(ESO_DECR_WRAP);
    s.setStencilOpZPass(ESO_INVERT);

    auto a = attributes();
    s.serializeAttributes(a.get());
    SRenderState back;
    back.deserializeAttributes(a.get());
    EXPECT_EQ(std::memcmp(back.bytes(), s.bytes(), 32), 0);
    // Checks the comparison operator on states already known to match byte for byte.
    EXPECT_EQ(back, s);
}

// Only the low eight bits survive: 300 is 256 + 44 and reads as 44, 256 reads as 0, and -1 has all
// bits set and reads as 255.
TEST(RenderState, StencilIntegersKeepTheirLowEightBits)
{
    const struct {
        int written;
        unsigned char stored;
    } cases[] = {{300, 44}, {255, 255}, {256, 0}, {-1, 255}};
    for (const auto& c : cases) {
        SRenderState s;
        auto a = attributes();
        // Writes a full default set first, so the two stencil values replaced next are the only
        // difference from the defaults.
        s.serializeAttributes(a.get());
        a->setAttribute("StencilFuncRef", c.written);
        a->setAttribute("StencilFuncMask", c.written);
        SRenderState back;
        back.deserializeAttributes(a.get());
        EXPECT_EQ(back.getStencilFuncRef(), c.stored) << c.written;
        EXPECT_EQ(back.getStencilFuncMask(), c.stored) << c.written;
        // The neighbouring fields of the first word are untouched.
        EXPECT_EQ(back.getBlendFactorSrc(), EBF_ONE);
        // The stencil mask sits directly below the blend equation. If 300 were shifted in without
        // being cut to eight bits, its ninth bit would land in bit 24 and change the equation.
        EXPECT_EQ(back.getBlendEquation(), EBE_ADD);
    }
}

// A missing attribute reads as the reader's empty value, not as the state's default; an
// enumeration literal the field cannot hold reads as its first value instead of stray bits.
TEST(RenderState, MissingAttributesGiveTheReadersValues)
{
    // LineWidth is the only attribute present, so the other fields are read from names that do not
    // exist.
    auto a = attributes();
    a->addFloat("LineWidth", 7.0f);
    // Starts from the defaults, many of which are not zero, so the zeros below prove that reading
    // overwrote them.
    SRenderState s;
    s.deserializeAttributes(a.get());
    EXPECT_EQ(s.LineWidth, 7.0f);
    EXPECT_EQ(s.PointSize, 0.0f);
    EXPECT_EQ(s.PolygonOffsetUnits, 0.0f);
    EXPECT_EQ(s.SampleCoverageValue, 0.0f);
    EXPECT_FALSE(s.getDepthTestEnable());
    EXPECT_FALSE(s.getDepthMask());
    EXPECT_EQ(s.getStencilFuncMask(), 0);
    // The whole word is zero, so even the source blend factor, One by default, has become the
    // first value of its enumeration.
    EXPECT_EQ(s.Word0, 0u);
    EXPECT_EQ(s.Word1, 0u);
}

// The stencil operation shows why the range matters: "Separate" is entry 8 of its names, but the
// field has three bits. Stored as it is, 8 << 9 would set bit 12, which belongs to the front
// polygon mode.
TEST(RenderState, LiteralsTheFieldCannotHoldReadAsTheFirstValue)
{
    const struct {
        const char* attribute;
        const char* literal;
    } cases[] = {{"DepthFunc", "Separate"}, {"StencilFunc", "Separate"}, {"StencilOpZPass", "Separate"},
                 {"CullFace", "Sideways"}, {"BlendFactorSrc", "Two"}};
    for (const auto& c : cases) {
        SRenderState s;
        // The fields under test get something other than their first value, so falling back to the
        // first value can be told apart from leaving the field alone.
        s.setDepthFunc(ECF_GREATER);
        s.setStencilFunc(ECF_GREATER);
        s.setStencilOpZPass(ESO_INVERT);
        s.setCullFace(EFS_FRONT);
        s.setBlendFactorSrc(EBF_DST_ALPHA);
        auto a = attributes();
        s.serializeAttributes(a.get());
        a->setAttribute(c.attribute, c.literal, nullptr);
        SRenderState back;
        back.deserializeAttributes(a.get());
        // Starts as a copy of s and changes a single field, so the comparison also shows that a
        // bad literal leaves the other fields as they were written.
        SRenderState expected = s;
        // A std::string makes the comparisons below work on the text; comparing the char pointers
        // would compare addresses.
        const std::string name = c.attribute;
        if (name == "DepthFunc")
            expected.setDepthFunc(ECF_NEVER);
        else if (name == "StencilFunc")
            expected.setStencilFunc(ECF_NEVER);
        else if (name == "StencilOpZPass")
            expected.setStencilOpZPass(ESO_KEEP);
        else if (name == "CullFace")
            expected.setCullFace(EFS_BACK);
        else
            expected.setBlendFactorSrc(EBF_ZERO);
        EXPECT_EQ(back, expected) << c.attribute;
    }
}

// The count is the number of real names, so the last name is at count - 1 and the null that ends
// the list is at count. For the blend factors that is 16 names, which exactly fill a four-bit
// field, and "Separate" is index 15.
TEST(RenderState, EnumerationNamesEndInNull)
{
    const struct {
        const char* const* names;
        unsigned count;
        const char* last;
    } cases[] = {{core::getStrings<E_BLEND_EQUATION>(), 6, "Separate"},
                 {core::getStrings<E_BLEND_FACTOR>(), 16, "Separate"},
                 {core::getStrings<E_FACE_SIDE>(), 3, "Front and Back"},
                 {core::getStrings<E_FACE_WINDING>(), 2, "Clockwise"},
                 {core::getStrings<E_POLYGON_MODE>(), 3, "Point"},
                 {core::getStrings<E_STENCIL_OP>(), 9, "Separate"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(c.names[c.count - 1], c.last);
        EXPECT_EQ(c.names[c.count], nullptr);
    }
    // Entries from the middle of the lists are checked as well, because a swap there would leave
    // the last name and the length intact.
    EXPECT_STREQ(core::getStrings<E_BLEND_FACTOR>()[3], "1 - Source Color");
    EXPECT_STREQ(core::getStrings<E_STENCIL_OP>()[4], "Increment Wrap");
}

// Both flags start at 1, the same values they have after a pass has been read from attributes.
TEST(RenderPass, FreshPassHasTheDefaultStateNoListsAndBothFlags)
{
    const SRenderPass p;
    EXPECT_EQ(p.RenderState, SRenderState());
    EXPECT_FALSE(p.Shader);
    EXPECT_EQ(p.ParameterList, nullptr);
    EXPECT_EQ(p.Bindings, nullptr);
    EXPECT_EQ(p.PlainBindingCount, 0);
    EXPECT_EQ(p.TextureLightBindingCount, 0);
    EXPECT_EQ(p.Applied, 1);
    EXPECT_EQ(p.HashDirty, 1);
}

TEST(RenderPass, WritesTheShaderGroupOnlyWhenOptionsAskForIt)
{
    SRenderPass p;
    io::SAttributeReadWriteOptions plain;
    plain.Flags = 1;
    // Null options and options with Flags set to 1 must give the same result: one group that holds
    // the render state.
    io::SAttributeReadWriteOptions* const choices[] = {nullptr, &plain};
    for (io::SAttributeReadWriteOptions* o : choices) {
        auto a = attributes();
        p.serializeAttributes(a.get(), o);
        // The attributes belong to the group, so the count is 0 until setGroup(0) makes that group
        // current, and 31 afterwards.
        EXPECT_EQ(a->getAttributeCount(), 0);
        ASSERT_EQ(a->getGroupsCount(), 1);
        a->setGroup(0);
        EXPECT_EQ(a->getGroupName(), "Render States");
        EXPECT_EQ(a->getAttributeCount(), 31);
    }
}

TEST(RenderPass, ReadingReplacesTheStateAndSetsBothFlags)
{
    SRenderPass source;
    source.RenderState.setBlendEnable(true);
    source.RenderState.setBlendFactorSrc(EBF_SRC_ALPHA);
    auto a = attributes();
    source.serializeAttributes(a.get(), nullptr);

    SRenderPass p;
    // The flags are cleared by hand, so finding them at 1 later shows that reading set them. The
    // binding count of 3 is a marker that reading must leave alone.
    p.Applied = 0;
    p.HashDirty = 0;
    p.PlainBindingCount = 3;
    // The set is emptied and the same pass written again, so the read below works on the output of
    // the second write.
    a->clear();
    source.serializeAttributes(a.get(), nullptr);
    p.deserializeAttributes(a.get(), nullptr);
    EXPECT_EQ(p.RenderState, source.RenderState);
    EXPECT_EQ(p.Applied, 1);
    EXPECT_EQ(p.HashDirty, 1);
    // Reading replaces the render state but does not reset the binding count.
    EXPECT_EQ(p.PlainBindingCount, 3);
}
