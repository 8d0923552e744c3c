#pragma once
// Effect, material and image records of a scene database.
#include "lumora/collada/file/Ref.h"

#include <cstddef>
#include <cstdint>

namespace lumora::collada {

using res::Ref;
using res::String;

struct SParam {
    enum E_TYPE : std::int32_t {
        EPT_INT = 0, EPT_INT2, EPT_INT3, EPT_INT4,
        EPT_FLOAT, EPT_FLOAT2, EPT_FLOAT3, EPT_FLOAT4,
        EPT_FLOAT2X2, EPT_FLOAT3X3, EPT_FLOAT4X4,
        EPT_MATRIX_TEXTURE,
        EPT_SAMPLER1D, EPT_SAMPLER2D, EPT_SAMPLER3D, EPT_SAMPLERCUBE, EPT_SAMPLERRECT,
        EPT_COLOR, EPT_COLORF, EPT_LIGHT, EPT_SURFACE, EPT_URL, EPT_TECHNIQUE,
    };
    static bool isSampler(std::int32_t type) { return type >= EPT_SAMPLER1D && type <= EPT_SAMPLERRECT; }
};

// The record a sampler value references; the first word is an image library index (-1 none).
// The image it names is in CResFile's side table after loading.
struct SSampler {
    std::int32_t Image;
};

struct SPlatformTechniqueMap {
    std::uint32_t PlatformCount;
    Ref<String> Platforms;
    std::uint32_t VirtualTechniqueCount;
    Ref<String> VirtualTechniques;
    std::uint32_t Enabled; // nonzero: the map is used
    Ref<std::uint8_t> Table; // [platform * virtual count + virtual] = real technique index
};
static_assert(sizeof(SPlatformTechniqueMap) == 24);

struct STechnique {
    String Name;
    std::int32_t PassCount;
    Ref<std::uint8_t> Passes; // SPass (programmable) or SFixedPass (fixed-function)
};
static_assert(sizeof(STechnique) == 12);

struct SNewParam {
    String Name;
    std::int32_t Type; // SParam::E_TYPE
    std::int32_t ShaderParameterType;
    std::int32_t Dimensions;
    Ref<std::int32_t> Count;
    Ref<std::uint32_t> Values; // for samplers: one Ref<SSampler> per element
};
static_assert(sizeof(SNewParam) == 24);

struct SProfile {
    std::int32_t TechniqueCount;
    Ref<STechnique> Techniques;
    std::int32_t NewParamCount;
    Ref<SNewParam> NewParams;
    std::uint32_t Unused16[2];
    SPlatformTechniqueMap PlatformMap;
};
static_assert(sizeof(SProfile) == 48);

struct SProfile52 {
    SProfile Block;
    std::uint32_t Unused48;
};
static_assert(sizeof(SProfile52) == 52);

struct SRenderStates {
    std::uint8_t BlendFactors; // bits 0-3 source, 4-7 destination
    std::uint8_t Unused1;
    std::uint8_t StencilReference;
    std::uint8_t StencilMask;
    std::uint32_t Unused4;
    std::uint32_t States0; // blend equation, stencil function and operations, culled face
    std::uint32_t States1; // depth, polygon modes, enables
    std::uint32_t StencilTest; // bit 0
    std::uint32_t BlendColor;
    std::uint32_t Unused24[4];
    float LineWidth;
    float PointSize;
    float PolygonOffsetFactor;
    float PolygonOffsetUnits;
    float SampleCoverage;
};
static_assert(sizeof(SRenderStates) == 60);

struct SBinding {
    std::uint16_t ShaderParameterType; // fixed-function passes
    std::uint16_t Unused2;
    String Symbol; // programmable passes: shader input symbol
    std::uint8_t Kind; // 1: global material parameter; otherwise an effect parameter
    std::uint8_t Stage;
    std::uint16_t Unused10;
    std::uint32_t Value; // kind 1: the global parameter's name (a String); else new-parameter index
};
static_assert(sizeof(SBinding) == 16 && offsetof(SBinding, Kind) == 8);

// Pass of the programmable profile.
struct SPass {
    std::uint32_t Unused0;
    String VertexProgram;
    std::uint32_t Unused8;
    String VertexOptions;
    String FragmentProgram;
    std::uint32_t Unused20;
    String FragmentOptions;
    SRenderStates States;
    std::uint32_t Unused88[5];
    std::int32_t BindingCount;
    Ref<SBinding> Bindings;
};
static_assert(sizeof(SPass) == 116 && offsetof(SPass, States) == 28 &&
              offsetof(SPass, BindingCount) == 108);

// Pass of the fixed-function profile.
struct SFixedPass {
    std::uint8_t Unused0[140];
    SRenderStates States;
    std::uint32_t Unused200[4];
    std::int32_t BindingCount;
    Ref<SBinding> Bindings;
};
static_assert(sizeof(SFixedPass) == 224 && offsetof(SFixedPass, States) == 140 &&
              offsetof(SFixedPass, BindingCount) == 216);

struct SEffect {
    String Id;
    String Name;
    SProfile FixedFunction;
    SProfile52 Programmable;
    SProfile52 Other2;
    SProfile52 Other3;
    SProfile Other4;

    // Profile block i (0 fixed-function, 1 programmable, 2 to 4 other families).
    const SProfile& profile(int i) const
    {
        switch (i) {
        case 0: return FixedFunction;
        case 1: return Programmable.Block;
        case 2: return Other2.Block;
        case 3: return Other3.Block;
        default: return Other4;
        }
    }
};
static_assert(sizeof(SEffect) == 260 && offsetof(SEffect, Programmable) == 56 &&
              offsetof(SEffect, Other2) == 108 && offsetof(SEffect, Other3) == 160 &&
              offsetof(SEffect, Other4) == 212);

struct SParamSetting {
    String Name;
    String ChannelName; // what material-parameter channels carry; compared by reference
    std::int32_t Type;  // SParam::E_TYPE
    std::uint32_t Unused12;
    Ref<std::int32_t> Count;
    Ref<std::uint32_t> Values; // samplers: Ref<SSampler> per element; technique: a record
};
static_assert(sizeof(SParamSetting) == 24);

struct SMaterial {
    String Id;
    std::uint32_t Unused4;
    String EffectFile; // another database file holding the effect, or none
    String EffectUrl;
    std::int32_t ParamCount;
    Ref<SParamSetting> Params;
    std::int32_t Effect; // effect library index, or -1: the effect lives in EffectFile
    std::uint32_t Unused28[2];
};
static_assert(sizeof(SMaterial) == 36 && offsetof(SMaterial, Effect) == 24);

struct SImage {
    String Id;
    std::uint32_t Unused4;
    String File; // relative to the database file's directory
    std::uint32_t Unused12;
};
static_assert(sizeof(SImage) == 16);

} // namespace lumora::collada
