/*
 * Pins down how a parameter name is turned into a parameter type, and the constant tables and
 * range checks built around those types. The guess compares names without regard to case,
 * separators or digits, and unless an exact match is asked for it also accepts a texture suffix
 * after a base name. These lookups need the engine to be running, so their tests use a fixture
 * that starts and stops it. The display names, type classes and conversion tables are checked
 * without it.
 */
#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/core/Init.h"
#include "lumora/core/getStrings.h"
#include "lumora/video/material/EMaterialTypes.h"
#include "lumora/video/shader/EShaderParameterTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace lumora::video;

namespace {

// The name dictionaries exist between the engine's start-up and shut-down.
class ShaderParameterTypes : public ::testing::Test {
protected:
    void SetUp() override { lumora::init(); }
    void TearDown() override { lumora::exit(); }
};

// With exact set, the whole name must match. Without it, a name ending in a known texture suffix
// is accepted too.
struct GuessCase {
    const char* name;
    bool exact;
    unsigned expected;
};

// Brackets and their contents are dropped, so "ma[x]tView" reads as "matView". Digits go as well,
// which is why "TexCoord5Normalize" gives the type numbered 0. A suffix needs a base name before
// it and must come last: "_width" and "a_bias_unknown" give none. Prefixes are not skipped, so
// "u_Light2Position" finds nothing. Exact mode still ignores case and separators, as "fog_color"
// shows, but refuses "normalMap_alphachannelmask".
TEST_F(ShaderParameterTypes, names_give_their_parameter_type)
{
    const GuessCase cases[] = {
        {"texture", false, ESPT_TEXTURE},
        {"Texture1", false, ESPT_TEXTURE},
        {"TEXTURE[3]", false, ESPT_TEXTURE},
        {"sampler", false, ESPT_TEXTURE},
        {"Texture Matrix", false, ESPT_TEXTURE_MATRIX},
        {"Light Position in Object Space", true, ESPT_LIGHT_POSITION_OS},
        {"_width", false, ESPT_NONE},
        {"normalMap_alphachannelmask", false, ESPT_TEXTURE_ALPHA_CHANNEL_MASK},
        {"normalMap_alphachannelmask", true, ESPT_NONE},
        {"Tangent1Normalize", false, ESPT_TANGENT0_NORMALIZER},
        {"TexCoord5Normalize", false, ESPT_TEXCOORD0_NORMALIZER},
        {"specularColor0", false, ESPT_SPECULAR_COLOR},
        {"", false, ESPT_NONE},
        {"", true, ESPT_NONE},
        {"diffuseMap_width", false, ESPT_TEXTURE_WIDTH},
        {"DiffuseMap_size", false, ESPT_TEXTURE_SIZE},
        {"WorldViewProj", false, ESPT_NONE},
        {"WorldViewProjection", false, ESPT_MODEL_VIEW_PROJECTION_MATRIX},
        {"Light.Position", false, ESPT_LIGHT_POSITION},
        {"fog_color", false, ESPT_FOG_COLOR},
        {"fog_color", true, ESPT_FOG_COLOR},
        {"u_Light2Position", false, ESPT_NONE},
        {"bones[0]", false, ESPT_NONE},
        {"Bone_Matrices[12]", false, ESPT_BONE_MATRICES},
        {"ma[x]tView", false, ESPT_VIEW_MATRIX},
        {"ird_cC", false, ESPT_IRRADIANCE_CC},
        {"Emsission Color", false, ESPT_EMISSION_COLOR},
        {"Material Specualr D1 LookupTable", false, ESPT_NONE},
        {"a_bias_unknown", false, ESPT_NONE},
        {"shadowMap_depthinv", false, ESPT_TEXTURE_DEPTH_INV},
        {"light_cast_shadow", false, ESPT_USE_LIGHT_FOR_SHADOW},
    };
    for (const GuessCase& c : cases)
        EXPECT_EQ(guessShaderParameterType(c.name, c.exact), c.expected) << c.name << " exact " << c.exact;
}

TEST_F(ShaderParameterTypes, every_display_name_without_digits_gives_its_type_in_both_modes)
{
    const char* const* names = lumora::core::getStrings<E_SHADER_PARAMETER_TYPE>();
    int checked = 0;
    for (unsigned i = 0; i < ESPT_COUNT; ++i) {
        // Digits are dropped during the lookup, so names that differ only in a number cannot each
        // lead back to their own type.
        if (std::strpbrk(names[i], "0123456789") != nullptr)
            continue;
        EXPECT_EQ(guessShaderParameterType(names[i], true), i) << names[i];
        EXPECT_EQ(guessShaderParameterType(names[i], false), i) << names[i];
        ++checked;
    }
    // Makes sure the loop did not skip more than intended: 20 of the 128 names contain a digit.
    EXPECT_EQ(checked, 128 - 20);
}

TEST_F(ShaderParameterTypes, null_name_gives_none)
{
    EXPECT_EQ(guessShaderParameterType(nullptr, false), ESPT_NONE);
}

TEST_F(ShaderParameterTypes, long_name_overflows_the_scratch_heap_and_restores_its_excess_setting)
{
    // The name alone is longer than the whole scratch heap, so the lookup cannot fit its working
    // copy there.
    std::string name(lumora::core::MainThreadProcessBufferHeapSize + 1000, 'a');
    name += "_heightinv";
    // Excess is switched off beforehand, yet the lookup must succeed. It also has to hand the
    // setting back as it found it, which the next check reads.
    lumora::core::setProcessBufferHeapExcessEnabled(false);
    EXPECT_EQ(guessShaderParameterType(name.c_str(), false), ESPT_TEXTURE_HEIGHT_INV);
    EXPECT_FALSE(lumora::core::isProcessBufferHeapExcessEnabled());
    // The setting outlives the test, so it is left enabled for those that follow.
    lumora::core::setProcessBufferHeapExcessEnabled(true);
    // Scratch memory must be given back after the call. A missing heap counts as empty.
    EXPECT_TRUE(lumora::core::getProcessBufferHeap() == nullptr || lumora::core::getProcessBufferHeap()->isEmpty());
}

TEST_F(ShaderParameterTypes, lookups_answer_nothing_after_shut_down)
{
    // Only the outermost exit shuts the engine down.
    if (!lumora::exit()) {
        // The exit above gave up one hold on the engine. Taking it again keeps the count even for
        // the exit in TearDown.
        lumora::init();
        GTEST_SKIP() << "the engine is held elsewhere";
    }
    // The name dictionaries are gone at this point, so a name that is otherwise known gives no
    // type.
    EXPECT_EQ(guessShaderParameterType("worldviewprojection", false), ESPT_NONE);
    // Starts the engine again, both to show that the dictionaries are rebuilt and to give TearDown
    // something to shut down.
    EXPECT_TRUE(lumora::init());
    EXPECT_EQ(guessShaderParameterType("worldviewprojection", false), ESPT_MODEL_VIEW_PROJECTION_MATRIX);
}

// Code may walk these tables up to the null entry, so each needs exactly one, right behind its
// last name: at 128, 20 and 18.
TEST(ShaderParameterTypeNames, name_tables_end_with_a_null_entry)
{
    const char* const* types = lumora::core::getStrings<E_SHADER_PARAMETER_TYPE>();
    const char* const* values = lumora::core::getStrings<E_SHADER_PARAMETER_VALUE_TYPE>();
    const char* const* materials = lumora::core::getStrings<E_MATERIAL_TYPE>();
    for (int i = 0; i < 128; ++i)
        ASSERT_NE(types[i], nullptr) << i;
    EXPECT_EQ(types[128], nullptr);
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(values[i], nullptr) << i;
    EXPECT_EQ(values[20], nullptr);
    for (int i = 0; i < 18; ++i)
        ASSERT_NE(materials[i], nullptr) << i;
    EXPECT_EQ(materials[18], nullptr);
}

// The odd spellings are part of the data. Names are matched against them, so "Emsission Color"
// finds its type above, and attributes store types under these texts. Correcting a spelling would
// change which names are recognised.
TEST(ShaderParameterTypeNames, display_names_keep_their_spelling)
{
    struct Case {
        unsigned type;
        const char* name;
    };
    const Case cases[] = {
        {ESPT_EMISSION_COLOR, "Emsission Color"},
        {ESPT_MATERIAL_SPECULAR_D0_LOOKUPTABLE, "Material Specualr D0 LookupTable"},
        {ESPT_LIGHT_ATTENUATION_LOOKUPTABLE, "Light Atenuation LookupTable"},
        {ESPT_TANGENT3_NORMALIZER, "Tangent 3 Vertex Attribute Normalizer"},
        {ESPT_BINORMAL0_NORMALIZER, "Binormal 0 Vertex Attribute Normalizer"},
        {ESPT_TEXCOORD7_NORMALIZER, "TexCoord 7 Vertex Attribute Normalizer"},
        {ESPT_SKIN_WEIGHTS_NORMALIZER, "Skin Weights Vertex Attribute Normalizer"},
        {ESPT_TEXTURE_ALPHA_CHANNEL_MASK, "Texture Alpha Channel Mask"},
        {ESPT_POINT_SIZE, "Point Size"},
        {ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE, "Projection Matrix Inverse Transpose"},
        {ESPT_IRRADIANCE_CC, "Irradiance cC"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(lumora::core::getString(static_cast<E_SHADER_PARAMETER_TYPE>(c.type)), c.name);
    EXPECT_STREQ(lumora::core::getString(ESPT_NONE), "unknown");
    EXPECT_STREQ(lumora::core::getString(ESPVT_SAMPLERCUBE), "samplerCUBE");
    EXPECT_STREQ(lumora::core::getString(EMT_TODO), "**** TODO ****");
    EXPECT_STREQ(lumora::core::getString(EMT_FORCE_COMMIT_TEXTURE), "Force Commit Texture");
}

TEST(ShaderParameterTypeClasses, each_class_covers_its_ranges)
{
    // Runs past the last type, 127, up to 255, so values that are no type at all must fall into no
    // class.
    for (unsigned t = 0; t < 256; ++t) {
        const bool textureLike = t == 2 || t == 51 || t == 52;
        const bool derived = t >= 54 && t <= 66;
        EXPECT_EQ(isTextureLikeParameterType(t), textureLike) << t;
        EXPECT_EQ(isLightParameterType(t), t == 26) << t;
        EXPECT_EQ(isLightSubtypeParameterType(t), t >= 27 && t <= 46) << t;
        EXPECT_EQ(isSceneOrFogParameterType(t), t >= 47 && t <= 50) << t;
        EXPECT_EQ(isClipPlaneParameterType(t), t == 53) << t;
        EXPECT_EQ(isTextureDerivedParameterType(t), derived) << t;
        EXPECT_EQ(isAutomaticParameterType(t), t >= 67 && t <= 127) << t;
        // Joins the derived range 54 to 66 with the automatic range 67 to 127, which adjoin
        // without a gap.
        EXPECT_EQ(isNotBindableParameterType(t), t >= 54 && t <= 127) << t;
        // Covers a whole light, 26, but not the light subtypes 27 to 46.
        EXPECT_EQ(isTextureOrLightParameterType(t), textureLike || t == 26 || derived) << t;
    }
}

TEST(ShaderParameterTypeInspection, conversions_pair_numbers_and_colours_only)
{
    using I = detail::SShaderParameterTypeInspection;
    for (unsigned a = 0; a < ESPVT_COUNT; ++a) {
        for (unsigned b = 0; b < ESPVT_COUNT; ++b) {
            // Each row is a bit mask: bit b of row a says whether type a converts to type b. Row
            // 1, for example, has bits 1 and 5 set.
            const bool ab = (I::Convertions[a] >> b) & 1u;
            const bool ba = (I::Convertions[b] >> a) & 1u;
            EXPECT_EQ(ab, ba) << a << " " << b;
            const bool numbers = (a == 1 || a == 5) && (b == 1 || b == 5);
            const bool colours = (a == 8 || a == 17 || a == 18) && (b == 8 || b == 17 || b == 18);
            // A type converts to itself, except type 0, which converts to nothing.
            const bool same = a == b && a != 0;
            EXPECT_EQ(ab, numbers || colours || same) << a << " " << b;
        }
        // An element is its scalars, except the pointer-held kinds.
        const unsigned base = I::ValueTypeBaseType[a];
        // Base type 0 has scalars of one byte, and the other base types have scalars of four.
        const unsigned scalar = base == 0 ? 1u : 4u;
        if (a != ESPVT_FLOAT4X4 && !isSamplerValueType(a) && a != ESPVT_LIGHT)
            EXPECT_EQ(I::ValueTypeSize[a], I::ValueTypeArraySize[a] * scalar) << a;
        else
            EXPECT_EQ(I::ValueTypeSize[a], sizeof(void*)) << a;
    }
    // The matrix still counts 16 elements, although its size in the table is that of a pointer.
    EXPECT_EQ(I::ValueTypeArraySize[ESPVT_FLOAT4X4], 16);
    EXPECT_EQ(I::ValueTypeSize[ESPVT_COLOR], 4);
    EXPECT_STREQ(AutomaticTextureParameterSuffix[12], "alphachannelmask");
}

} // namespace
