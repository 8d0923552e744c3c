#pragma once
// The two small enumerations every shader, renderer and material parameter carries: what the
// value means and who supplies it (E_SHADER_PARAMETER_TYPE), and how it is stored
// (E_SHADER_PARAMETER_VALUE_TYPE). Their display names are the literals of the enumeration
// attributes, misspellings included, so they must not be corrected.
//
// The parameter-type classes below are fixed ranges other code binds and sorts by.
//
// Storage sizes: samplers, lights and 4x4 matrices are held in value blocks as one pointer per
// element, so their element size is the size of a pointer on this platform.
#include <cstdint>

namespace lumora::video {

enum E_SHADER_PARAMETER_TYPE : std::uint16_t {
    ESPT_CONSTANT = 0,
    ESPT_COLOR,
    ESPT_TEXTURE,
    ESPT_TEXTURE_MATRIX,
    ESPT_TEXTURE_ENV_COLOR,
    ESPT_AMBIENT_COLOR,
    ESPT_DIFFUSE_COLOR,
    ESPT_SPECULAR_COLOR,
    ESPT_SECOND_SPECULAR_COLOR,
    ESPT_EMISSION_COLOR,
    ESPT_SHININESS,
    ESPT_SECOND_SHININESS,
    ESPT_ALPHA_REF,
    ESPT_BONE_MATRICES,
    ESPT_BONE_TEXTURE,
    ESPT_BONE_TEXTURE_PARAMS,
    ESPT_BONE_QUATERNIONS,
    ESPT_WEIGHT_MASK,
    ESPT_COLORGEN_CONSTANT_COLOR,
    ESPT_MATERIAL_SPECULAR_D0_LOOKUPTABLE,
    ESPT_MATERIAL_SPECULAR_D1_LOOKUPTABLE,
    ESPT_MATERIAL_REFLECTION_R_LOOKUPTABLE,
    ESPT_MATERIAL_REFLECTION_G_LOOKUPTABLE,
    ESPT_MATERIAL_REFLECTION_B_LOOKUPTABLE,
    ESPT_MATERIAL_FRESNEL_LOOKUPTABLE,
    ESPT_BUFFER_COLOR,
    ESPT_LIGHT = 26,
    ESPT_LIGHT_POSITION = 27,
    ESPT_LIGHT_POSITION_OS,
    ESPT_LIGHT_DIRECTION,
    ESPT_LIGHT_DIRECTION_OS,
    ESPT_LIGHT_ATTENUATION,
    ESPT_LIGHT_INTENSITY,
    ESPT_LIGHT_AMBIENT_COLOR,
    ESPT_LIGHT_DIFFUSE_COLOR,
    ESPT_LIGHT_SPECULAR_COLOR,
    ESPT_LIGHT_SECOND_SPECULAR_COLOR,
    ESPT_PREMULTIPLIED_LIGHT_AMBIENT_COLOR,
    ESPT_PREMULTIPLIED_LIGHT_DIFFUSE_COLOR,
    ESPT_PREMULTIPLIED_LIGHT_SPECULAR_COLOR,
    ESPT_PREMULTIPLIED_LIGHT_SECOND_SPECULAR_COLOR,
    ESPT_USE_LIGHT_FOR_SHADOW,
    ESPT_LIGHT_SPOT_EXPONENT,
    ESPT_LIGHT_SPOT_CUTOFF,
    ESPT_LIGHT_CONE_ANGLES,
    ESPT_LIGHT_ATTENUATION_LOOKUPTABLE,
    ESPT_LIGHT_SPOTLIGHT_LOOKUPTABLE,
    ESPT_SCENE_AMBIENT_LIGHT = 47,
    ESPT_FOG_COLOR,
    ESPT_FOG_DENSITY,
    ESPT_FOG_START_END,
    ESPT_FRAMEBUFFER_COLOR = 51,
    ESPT_FRAMEBUFFER_DEPTH,
    ESPT_CLIP_PLANE,
    ESPT_TEXTURE_BIAS = 54,
    ESPT_TEXTURE_SIZE,
    ESPT_TEXTURE_SIZE_INV,
    ESPT_TEXTURE_SIZE_PLUS_INV,
    ESPT_TEXTURE_WIDTH,
    ESPT_TEXTURE_WIDTH_INV,
    ESPT_TEXTURE_HEIGHT,
    ESPT_TEXTURE_HEIGHT_INV,
    ESPT_TEXTURE_DEPTH,
    ESPT_TEXTURE_DEPTH_INV,
    ESPT_TEXTURE_ALPHA,
    ESPT_TEXTURE_ALPHA_CHANNEL,
    ESPT_TEXTURE_ALPHA_CHANNEL_MASK,
    ESPT_POINT_SIZE = 67,
    ESPT_MODEL_MATRIX = 68,
    ESPT_VIEW_MATRIX,
    ESPT_PROJECTION_MATRIX,
    ESPT_MODEL_VIEW_MATRIX,
    ESPT_MODEL_VIEW_PROJECTION_MATRIX,
    ESPT_VIEW_PROJECTION_MATRIX,
    ESPT_MODEL_MATRIX_INVERSE,
    ESPT_VIEW_MATRIX_INVERSE,
    ESPT_VIEW_PROJECTION_MATRIX_INVERSE,
    ESPT_MODEL_VIEW_INVERSE,
    ESPT_MODEL_VIEW_PROJECTION_INVERSE,
    ESPT_MODEL_MATRIX_INVERSE_TRANSPOSE,
    ESPT_VIEW_MATRIX_INVERSE_TRANSPOSE,
    ESPT_VIEW_PROJECTION_MATRIX_INVERSE_TRANSPOSE,
    ESPT_VIEW_PROJECTION_MATRIX_TRANSPOSE,
    ESPT_MODEL_VIEW_MATRIX_INVERSE_TRANSPOSE,
    ESPT_MODEL_VIEW_PROJECTION_INVERSE_TRANSPOSE,
    ESPT_MODEL_MATRIX_TRANSPOSE,
    ESPT_VIEW_MATRIX_TRANSPOSE,
    ESPT_MODEL_VIEW_MATRIX_TRANSPOSE,
    ESPT_MODEL_VIEW_PROJECTION_MATRIX_TRANSPOSE,
    ESPT_PROJECTION_MATRIX_INVERSE,
    ESPT_PROJECTION_MATRIX_TRANSPOSE,
    ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE,
    ESPT_CAMERA_NEAR_AND_FAR = 92,
    ESPT_EYE_POSITION,
    ESPT_EYE_POSITION_OS,
    ESPT_VIEWPORT,
    ESPT_VIEWPORT_DIMENSIONS,
    ESPT_VIEWPORT_DIMENSIONS_INVERSE,
    ESPT_TIME,
    ESPT_POSITION_NORMALIZER = 99,
    ESPT_NORMAL_NORMALIZER,
    ESPT_TANGENT0_NORMALIZER,
    ESPT_TANGENT1_NORMALIZER,
    ESPT_TANGENT2_NORMALIZER,
    ESPT_TANGENT3_NORMALIZER,
    ESPT_BINORMAL0_NORMALIZER,
    ESPT_BINORMAL1_NORMALIZER,
    ESPT_BINORMAL2_NORMALIZER,
    ESPT_BINORMAL3_NORMALIZER,
    ESPT_COLOR0_NORMALIZER,
    ESPT_COLOR1_NORMALIZER,
    ESPT_TEXCOORD0_NORMALIZER = 111,
    ESPT_TEXCOORD1_NORMALIZER,
    ESPT_TEXCOORD2_NORMALIZER,
    ESPT_TEXCOORD3_NORMALIZER,
    ESPT_TEXCOORD4_NORMALIZER,
    ESPT_TEXCOORD5_NORMALIZER,
    ESPT_TEXCOORD6_NORMALIZER,
    ESPT_TEXCOORD7_NORMALIZER,
    ESPT_SKIN_WEIGHTS_NORMALIZER,
    ESPT_SKIN_INDICES_NORMALIZER,
    ESPT_IRRADIANCE_CAR = 121,
    ESPT_IRRADIANCE_CAG,
    ESPT_IRRADIANCE_CAB,
    ESPT_IRRADIANCE_CBR,
    ESPT_IRRADIANCE_CBG,
    ESPT_IRRADIANCE_CBB,
    ESPT_IRRADIANCE_CC,
    ESPT_COUNT = 128,
    ESPT_NONE = 255
};
static_assert(ESPT_IRRADIANCE_CC == 127 && ESPT_SKIN_INDICES_NORMALIZER == 120 && ESPT_TIME == 98 &&
              ESPT_PROJECTION_MATRIX_INVERSE_TRANSPOSE == 91 && ESPT_LIGHT_SPOTLIGHT_LOOKUPTABLE == 46 &&
              ESPT_BUFFER_COLOR == 25);

enum E_SHADER_PARAMETER_VALUE_TYPE : std::uint8_t {
    ESPVT_UBYTE = 0,
    ESPVT_INT,
    ESPVT_INT2,
    ESPVT_INT3,
    ESPVT_INT4,
    ESPVT_FLOAT,
    ESPVT_FLOAT2,
    ESPVT_FLOAT3,
    ESPVT_FLOAT4,
    ESPVT_FLOAT2X2,
    ESPVT_FLOAT3X3,
    ESPVT_FLOAT4X4,
    ESPVT_SAMPLER1D,
    ESPVT_SAMPLER2D,
    ESPVT_SAMPLER3D,
    ESPVT_SAMPLERCUBE,
    ESPVT_SAMPLERRECT,
    ESPVT_COLOR,
    ESPVT_COLORF,
    ESPVT_LIGHT,
    ESPVT_COUNT = 20,
    ESPVT_NONE = 255
};

const char* const* getStringsInternal(E_SHADER_PARAMETER_TYPE*);
const char* const* getStringsInternal(E_SHADER_PARAMETER_VALUE_TYPE*);

namespace detail {

// Per value type: bytes of one element in a value block, scalars per element, the value type of
// one scalar, and the mask of value types (bit n: type n) that convert to and from it.
struct SShaderParameterTypeInspection {
    static constexpr std::uint8_t PointerSize = static_cast<std::uint8_t>(sizeof(void*));

    static constexpr std::uint8_t ValueTypeSize[ESPVT_COUNT] = {
        1, 4, 8, 12, 16, 4, 8, 12, 16, 16, 36,
        PointerSize, PointerSize, PointerSize, PointerSize, PointerSize, PointerSize,
        4, 16, PointerSize};
    static constexpr std::uint8_t ValueTypeArraySize[ESPVT_COUNT] = {1, 1, 2, 3, 4, 1, 2, 3, 4, 4,
                                                                     9, 16, 1, 1, 1, 1, 1, 4, 4, 1};
    static constexpr std::uint32_t ValueTypeBaseType[ESPVT_COUNT] = {0, 1, 1, 1, 1, 5, 5, 5, 5, 5,
                                                                     5, 5, 12, 13, 14, 15, 16, 0, 5, 19};
    static constexpr std::uint32_t IntFloat = (1u << ESPVT_INT) | (1u << ESPVT_FLOAT);
    static constexpr std::uint32_t Colors = (1u << ESPVT_FLOAT4) | (1u << ESPVT_COLOR) | (1u << ESPVT_COLORF);
    static constexpr std::uint32_t Convertions[ESPVT_COUNT] = {
        0, IntFloat, 1u << 2, 1u << 3, 1u << 4, IntFloat, 1u << 6, 1u << 7, Colors, 1u << 9,
        1u << 10, 1u << 11, 1u << 12, 1u << 13, 1u << 14, 1u << 15, 1u << 16, Colors, Colors, 1u << 19};
};

} // namespace detail

// Suffix n names the texture-derived parameter type 54 + n ("diffuseMap_width").
inline constexpr const char* AutomaticTextureParameterSuffix[13] = {
    "bias",  "size",     "sizeinv", "sizeplusinv", "width",        "widthinv",        "height",
    "heightinv", "depth", "depthinv", "alpha",     "alphachannel", "alphachannelmask"};

// Parameter-type classes.
inline constexpr bool isTextureLikeParameterType(unsigned type)
{
    return type == ESPT_TEXTURE || type == ESPT_FRAMEBUFFER_COLOR || type == ESPT_FRAMEBUFFER_DEPTH;
}
inline constexpr bool isLightParameterType(unsigned type) { return type == ESPT_LIGHT; }
inline constexpr bool isLightSubtypeParameterType(unsigned type)
{
    return type >= ESPT_LIGHT_POSITION && type <= ESPT_LIGHT_SPOTLIGHT_LOOKUPTABLE;
}
inline constexpr bool isSceneOrFogParameterType(unsigned type)
{
    return type >= ESPT_SCENE_AMBIENT_LIGHT && type <= ESPT_FOG_START_END;
}
inline constexpr bool isClipPlaneParameterType(unsigned type) { return type == ESPT_CLIP_PLANE; }
inline constexpr bool isTextureDerivedParameterType(unsigned type)
{
    return type >= ESPT_TEXTURE_BIAS && type <= ESPT_TEXTURE_ALPHA_CHANNEL_MASK;
}
inline constexpr bool isAutomaticParameterType(unsigned type)
{
    return type >= ESPT_POINT_SIZE && type < ESPT_COUNT;
}
inline constexpr bool isNotBindableParameterType(unsigned type)
{
    return type >= ESPT_TEXTURE_BIAS && type < ESPT_COUNT;
}
inline constexpr bool isTextureOrLightParameterType(unsigned type)
{
    return isTextureLikeParameterType(type) || type == ESPT_LIGHT || isTextureDerivedParameterType(type);
}
inline constexpr bool isSamplerValueType(unsigned valueType)
{
    return valueType >= ESPVT_SAMPLER1D && valueType <= ESPVT_SAMPLERRECT;
}

// The parameter type a shader variable name stands for, ESPT_NONE when nothing matches.
// Brackets and what they enclose and digits are ignored, letters are compared in lower case.
// Unless exactName is set, a name ending in "_" and a texture suffix gives that suffix's type.
// Valid between the engine's init and exit.
E_SHADER_PARAMETER_TYPE guessShaderParameterType(const char* name, bool exactName);

} // namespace lumora::video
