#pragma once
// Kinds of shader code. Values 0 to 6 are vertex kinds and 7 to 16 fragment kinds: code that
// needs to know the stage of a kind compares with EST_LAST_VERTEX. Only the two GLSL ES kinds
// can be built on this system.
namespace lumora::video {

enum E_SHADER_TYPE : unsigned char {
    EST_VS_1_1 = 0,
    EST_VS_2_0 = 1,
    EST_VS_2_A = 2,
    EST_VS_3_0 = 3,
    EST_GLSL_ES_VERTEX = 4,
    EST_CG_VERTEX = 5,
    EST_3DS_VERTEX = 6,
    EST_PS_1_1 = 7,
    EST_PS_1_2 = 8,
    EST_PS_1_3 = 9,
    EST_PS_1_4 = 10,
    EST_PS_2_0 = 11,
    EST_PS_2_A = 12,
    EST_PS_2_B = 13,
    EST_PS_3_0 = 14,
    EST_GLSL_ES_FRAGMENT = 15,
    EST_CG_FRAGMENT = 16,
    EST_COUNT = 17,
    EST_LAST_VERTEX = EST_3DS_VERTEX
};

const char* const* getStringsInternal(E_SHADER_TYPE*);

// True for the GLSL ES vertex and fragment kinds only.
bool isValidShaderType(E_SHADER_TYPE type);

} // namespace lumora::video
