/*
 * Covers the helpers that turn shader parameter names into light names, sub ids and texture units,
 * and the records that hold the result. A parameter's sub id is first guessed from digits in its
 * name. Textures without one then receive the lowest free unit, and derived parameters such as a
 * texture's size take over the unit of the texture they extend. Sorting afterwards moves the
 * automatic parameters to the front. The last tests write both kinds of definition to attributes
 * and read them back, including unknown names and numbers out of range.
 */
#include "lumora/core/Init.h"
#include "lumora/core/getStrings.h"
#include "lumora/io/CAttributes.h"
#include "lumora/video/shader/SShaderVertexAttributeDef.h"
#include "lumora/video/shader/ShaderParameterNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

class ShaderParameterNames : public ::testing::Test {
protected:
    // The engine is started and shut down around each test. Strings and attributes local to a test
    // body are destroyed before TearDown runs, so none of them outlives the engine.
    void SetUp() override { lumora::init(); }
    void TearDown() override { lumora::exit(); }
};

// Gives a null string a visible text of its own, so the tables can tell it from an empty one.
std::string text(const core::SSharedString& s)
{
    return s.isNull() ? std::string("<null>") : std::string(s.c_str());
}

// The key is found anywhere and in any case, and the result is always in lower case. The number
// need not touch the key: "Light_Position_3" gives "light3". Only the first number counts, so
// "lights[12].pos7" gives "light12". A name without the full key, such as "LIGH7", gives a null
// string.
TEST_F(ShaderParameterNames, light_parameter_name_is_light_and_the_first_number_after_it)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"light2Position", "light2"}, {"u_Light2Position", "light2"}, {"LightColor", "light"},
        {"Light_Position_3", "light3"}, {"HighLight1", "light1"},       {"light10Color", "light10"},
        {"lights[12].pos7", "light12"}, {"diffuseColor", "<null>"},     {"", "<null>"},
        {"LIGH7", "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(getLightParameterName(c.name)), c.expected) << c.name;
    EXPECT_TRUE(getLightParameterName(nullptr).isNull());
}

// The number is cut to eight bits: 300 - 256 = 44. 255 stands for no sub id, which is the answer
// when the key is absent or null, when the name is null, and when no digits follow the key. Digits
// in front of the key do not count, so "x9light" gives 255.
TEST_F(ShaderParameterNames, sub_id_follows_its_key_in_eight_bits)
{
    struct Case {
        const char* name;
        const char* key;
        unsigned expected;
    };
    const Case cases[] = {
        {"light300", "light", 44},   {"LIGHT7", "light", 7}, {"light", "light", 255}, {"color", "light", 255},
        {"Light_a_12b", "light", 12}, {"x9light", "light", 255}, {"", "light", 255},  {nullptr, "light", 255},
        {"light3", nullptr, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(guessSubIdFromName(c.name, c.key), c.expected) << (c.name ? c.name : "null");
}

// The type selects the key to search for and the answer when no number follows. Light, clip plane,
// fog and framebuffer types fall back to 0, while bone quaternions stay at 255. Plain textures and
// whole lights give 255 even with a number in the name: textures get their units later, from
// assignTextureParameterSubIDs.
TEST_F(ShaderParameterNames, sub_id_by_parameter_type)
{
    struct Case {
        const char* name;
        unsigned type;
        unsigned expected;
    };
    const Case cases[] = {
        {"u_LightPosition", ESPT_LIGHT_POSITION, 0},
        {"light3Dir", ESPT_LIGHT_DIRECTION, 3},
        {"light10Color", ESPT_LIGHT_DIFFUSE_COLOR, 10},
        {"ClipPlane2", ESPT_CLIP_PLANE, 2},
        {"clip_plane_1", ESPT_CLIP_PLANE, 1},
        {"plane", ESPT_CLIP_PLANE, 0},
        {"BoneQuat", ESPT_BONE_QUATERNIONS, 255},
        {"bone_quat4", ESPT_BONE_QUATERNIONS, 4},
        {"fog1Color", ESPT_FOG_COLOR, 1},
        {"FogDensity", ESPT_FOG_DENSITY, 0},
        {"FramebufferColor", ESPT_FRAMEBUFFER_COLOR, 0},
        {"framebuffer2Depth", ESPT_FRAMEBUFFER_DEPTH, 2},
        {"texture3", ESPT_TEXTURE, 255},
        {"light2", ESPT_LIGHT, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(guessSubIdFromName(c.name, static_cast<E_SHADER_PARAMETER_TYPE>(c.type)), c.expected) << c.name;
}

// Builds a record with array size 1 and index 0. A sub id of 0xFF marks one that has not been
// assigned yet.
SShaderParameterDef def(const char* name, unsigned type, unsigned valueType, unsigned subId = 0xFF)
{
    return SShaderParameterDef(name, static_cast<E_SHADER_PARAMETER_TYPE>(type),
                               static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(valueType), 1, 0, static_cast<unsigned char>(subId));
}

std::vector<unsigned> subIds(const std::vector<SShaderParameterDef>& defs)
{
    std::vector<unsigned> ids;
    for (const SShaderParameterDef& d : defs)
        ids.push_back(d.subID);
    return ids;
}

// Ids already given are kept, and the gaps are filled in list order. In the third case 1 and 3 are
// taken, so the three open entries get 0, 2 and 4. In the first case the framebuffer's 0 counts as
// taken too, so the textures start at 1.
TEST_F(ShaderParameterNames, textures_get_the_lowest_free_sub_ids_in_order)
{
    struct Case {
        std::vector<unsigned> given; // 255: none yet
        std::vector<unsigned> expected;
    };
    const Case cases[] = {
        {{255, 255, 0}, {1, 2, 0}},
        {{0, 255, 2, 255, 255}, {0, 1, 2, 3, 4}},
        {{255, 3, 255, 1, 255}, {0, 3, 2, 1, 4}},
        {{0, 0, 2, 255, 255}, {0, 0, 2, 1, 3}}, // a repeated id does not hide later ones
        {{255}, {0}},
    };
    for (const Case& c : cases) {
        std::vector<SShaderParameterDef> defs;
        for (std::size_t i = 0; i < c.given.size(); ++i) {
            const std::string name = "tex" + std::to_string(i);
            // The last of the first case is the framebuffer, as in a program with FramebufferColor.
            const unsigned type = i == 2 && c.given.size() == 3 ? ESPT_FRAMEBUFFER_COLOR : ESPT_TEXTURE;
            defs.push_back(def(name.c_str(), type, ESPVT_SAMPLER2D, c.given[i]));
        }
        assignTextureParameterSubIDs(defs.data(), static_cast<unsigned short>(defs.size()));
        EXPECT_EQ(subIds(defs), c.expected);
    }
}

TEST_F(ShaderParameterNames, derived_parameters_join_their_texture_or_are_retyped)
{
    // The first entry stands before the texture it extends, so a match must not depend on list
    // order. Units work out as follows: "lut" already holds 1, "envMap" gets 0, "shadow_alpha"
    // gets 2 and "_size" gets 3.
    std::vector<SShaderParameterDef> defs = {
        def("envMap_sizeinv", ESPT_TEXTURE_SIZE_INV, ESPVT_FLOAT2),
        def("envMap", ESPT_TEXTURE, ESPVT_SAMPLERCUBE),
        def("envmap_sizeinv", ESPT_TEXTURE_SIZE_INV, ESPVT_FLOAT2),
        def("framebuffer_depth", ESPT_TEXTURE_DEPTH, ESPVT_SAMPLER2D),
        def("shadow_alpha", ESPT_TEXTURE_ALPHA, ESPVT_SAMPLER2D),
        def("lut", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1),
        def("size", ESPT_TEXTURE_SIZE, ESPVT_FLOAT),
        def("_size", ESPT_TEXTURE_SIZE, ESPVT_SAMPLER2D),
    };
    assignTextureParameterSubIDs(defs.data(), static_cast<unsigned short>(defs.size()));
    EXPECT_EQ(defs[1].subID, 0);
    EXPECT_EQ(defs[0].type, ESPT_TEXTURE_SIZE_INV);
    // Takes the unit of "envMap", whose name is what remains once the suffix is removed.
    EXPECT_EQ(defs[0].subID, 0);
    EXPECT_EQ(defs[2].type, ESPT_CONSTANT); // the base name match is case-sensitive
    EXPECT_EQ(defs[3].type, ESPT_FRAMEBUFFER_DEPTH); // the whole name is a key
    EXPECT_EQ(defs[3].subID, 0xFF);
    EXPECT_EQ(defs[4].type, ESPT_TEXTURE); // a sampler extending nothing becomes a texture ...
    EXPECT_EQ(defs[4].subID, 2);          // ... on the next free unit, past the taken 1
    // Where no texture matches, the value type decides: a sampler such as "_size" still needs a
    // unit and becomes a texture, while a plain number such as "size" becomes a constant.
    EXPECT_EQ(defs[6].type, ESPT_CONSTANT); // no base name at all
    EXPECT_EQ(defs[7].type, ESPT_TEXTURE);
    EXPECT_EQ(defs[7].subID, 3);
}

TEST_F(ShaderParameterNames, automatic_parameters_move_to_the_front_in_order)
{
    std::vector<SShaderParameterDef> defs = {
        def("c", ESPT_CONSTANT, ESPVT_FLOAT), def("m", ESPT_MODEL_MATRIX, ESPVT_FLOAT4X4),
        def("t", ESPT_TEXTURE, ESPVT_SAMPLER2D), def("time", ESPT_TIME, ESPVT_FLOAT)};
    // Counts the handles on the name "time" before sorting. The record moves from index 3 to index
    // 1, and the count is compared there.
    const int held = defs[3].name.getData()->getReferenceCount();
    // Returns the number of automatic parameters, which is also the index of the first remaining
    // one. Order inside both groups is kept: c, m, t, time becomes m, time, c, t.
    EXPECT_EQ(sortParameters(defs.data(), 4), 2);
    const char* order[] = {"m", "time", "c", "t"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(defs[static_cast<std::size_t>(i)].name.c_str(), order[i]);
    EXPECT_EQ(defs[0].type, ESPT_MODEL_MATRIX);
    EXPECT_EQ(defs[3].valueType, ESPVT_SAMPLER2D);
    // Names move with their records: no handle is left behind or added.
    EXPECT_EQ(defs[1].name.getData()->getReferenceCount(), held);

    // A count of zero leaves the array untouched, even though it holds records.
    EXPECT_EQ(sortParameters(defs.data(), 0), 0);
    EXPECT_STREQ(defs[0].name.c_str(), "m");
    std::vector<SShaderParameterDef> all = {def("a", ESPT_POINT_SIZE, ESPVT_FLOAT), def("b", ESPT_IRRADIANCE_CC, ESPVT_FLOAT4)};
    EXPECT_EQ(sortParameters(all.data(), 2), 2);
    EXPECT_STREQ(all[0].name.c_str(), "a");
}

TEST_F(ShaderParameterNames, parameter_definition_attributes_restore_only_type_and_sub_id)
{
    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes());
    // A definition without a name has no group to write to, so both a null and an empty name must
    // leave the attributes unchanged.
    SShaderParameterDef unnamed;
    unnamed.serializeAttributes(attributes.get());
    SShaderParameterDef(core::SSharedString(""), ESPT_TIME, ESPVT_FLOAT, 1, 0, 0).serializeAttributes(attributes.get());
    EXPECT_EQ(attributes->getGroupsCount(), 0);
    EXPECT_EQ(attributes->getAttributeCount(), 0);

    const SShaderParameterDef written("u_Light3Color", ESPT_LIGHT_DIFFUSE_COLOR, ESPVT_FLOAT4, 2, 0xFFFFFFFFu, 3);
    written.serializeAttributes(attributes.get());
    // Each definition is written into a group that carries its own name, so the group has to be
    // entered before its values can be read.
    attributes->push("u_Light3Color");
    const char* names[] = {"Type", "ValueType", "SubID", "ArraySize", "Index"};
    ASSERT_EQ(attributes->getAttributeCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(attributes->getAttributeName(i), names[i]);
    EXPECT_STREQ(attributes->getEnum("Type"), "Light Diffuse Color");
    EXPECT_STREQ(attributes->getEnum("ValueType"), "float4");
    attributes->pop();

    // Every field except the name differs from what was written. The new type and sub id therefore
    // prove the read, while the old value type, array size and index prove that those are left
    // alone.
    SShaderParameterDef read("u_Light3Color", ESPT_CONSTANT, ESPVT_FLOAT3, 1, 12, 0);
    read.deserializeAttributes(attributes.get());
    EXPECT_EQ(read.type, ESPT_LIGHT_DIFFUSE_COLOR);
    EXPECT_EQ(read.subID, 3);
    EXPECT_EQ(read.valueType, ESPVT_FLOAT3);
    EXPECT_EQ(read.arraySize, 1);
    EXPECT_EQ(read.index, 12u);
    EXPECT_EQ(read.reserved, 0);

    attributes->push("odd");
    // An unknown type name turns the old type into ESPT_NONE instead of keeping it, and the sub id
    // wraps to eight bits: 300 becomes 44.
    attributes->addEnum("Type", "No Such Type", core::getStrings<E_SHADER_PARAMETER_TYPE>());
    attributes->addInt("SubID", 300);
    attributes->pop();
    SShaderParameterDef odd("odd", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 0, 1);
    odd.deserializeAttributes(attributes.get());
    EXPECT_EQ(odd.type, ESPT_NONE);
    EXPECT_EQ(odd.subID, 44);
}

TEST_F(ShaderParameterNames, vertex_attribute_definitions_round_trip)
{
    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes());
    SShaderVertexAttributeDef unnamed;
    EXPECT_EQ(unnamed.attribute, EVA_NONE);
    unnamed.serializeAttributes(attributes.get());
    EXPECT_EQ(attributes->getGroupsCount(), 0);

    const SShaderVertexAttributeDef written("a_uv", EVA_TEXCOORD1, EVAVT_SHORT, 2, 5);
    written.serializeAttributes(attributes.get());
    attributes->push("a_uv");
    EXPECT_STREQ(attributes->getEnum("Type"), "TexCoord1");
    EXPECT_STREQ(attributes->getEnum("ValueType"), "Short");
    attributes->pop();

    SShaderVertexAttributeDef read;
    // The name selects the group to read from, so it must be set first. Unlike parameter
    // definitions, all four remaining fields are restored here.
    read.name = core::SSharedString("a_uv");
    read.deserializeAttributes(attributes.get());
    EXPECT_EQ(read.attribute, EVA_TEXCOORD1);
    EXPECT_EQ(read.valueType, EVAVT_SHORT);
    EXPECT_EQ(read.arraySize, 2);
    EXPECT_EQ(read.index, 5);

    // Three kinds of bad input behave differently: an unknown type name resets the attribute to
    // EVA_NONE, the absent value type keeps its old value, and the numbers 70000 and -1 are
    // ignored, not wrapped, so 3 and 2 stay.
    attributes->push("bad");
    attributes->addEnum("Type", "Elbow", core::getStrings<E_VERTEX_ATTRIBUTE>());
    attributes->addInt("ArraySize", 70000);
    attributes->addInt("Index", -1);
    attributes->pop();
    SShaderVertexAttributeDef bad("bad", EVA_NORMAL, EVAVT_FLOAT, 3, 2);
    bad.deserializeAttributes(attributes.get());
    EXPECT_EQ(bad.attribute, EVA_NONE);
    EXPECT_EQ(bad.valueType, EVAVT_FLOAT);
    EXPECT_EQ(bad.arraySize, 3);
    EXPECT_EQ(bad.index, 2);
}

TEST_F(ShaderParameterNames, long_names_are_read_within_their_length)
{
    // The key stands behind 300000 other characters. The light name keeps all nine digits, while
    // the sub id is the number modulo 256, which is 21.
    std::string name(300000, 'x');
    name += "Light123456789";
    EXPECT_EQ(text(getLightParameterName(name.c_str())), "light123456789");
    EXPECT_EQ(guessSubIdFromName(name.c_str(), "light"), static_cast<unsigned char>(123456789u % 256u));
}

} // namespace
