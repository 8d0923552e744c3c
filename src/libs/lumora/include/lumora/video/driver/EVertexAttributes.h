#pragma once
// Vertex attributes and the value types their components are stored in. An attribute's value is
// also its bit in attribute masks; 255 means no attribute. Each attribute has a default layout
// (value type and component count), used when streams are laid out interleaved.
#include <cstdint>

namespace lumora::video {

enum E_VERTEX_ATTRIBUTE : unsigned short {
    EVA_POSITION = 0,
    EVA_TEXCOORD0 = 1,
    EVA_TEXCOORD1 = 2,
    EVA_TEXCOORD2 = 3,
    EVA_TEXCOORD3 = 4,
    EVA_TEXCOORD4 = 5,
    EVA_TEXCOORD5 = 6,
    EVA_TEXCOORD6 = 7,
    EVA_TEXCOORD7 = 8,
    EVA_TEXCOORD8 = 9,
    EVA_TEXCOORD9 = 10,
    EVA_TEXCOORD10 = 11,
    EVA_TEXCOORD11 = 12,
    EVA_TEXCOORD12 = 13,
    EVA_TEXCOORD13 = 14,
    EVA_TEXCOORD14 = 15,
    EVA_TEXCOORD15 = 16,
    EVA_NORMAL = 17,
    EVA_COLOR0 = 18,
    EVA_COLOR1 = 19,
    EVA_TANGENT0 = 20,
    EVA_TANGENT1 = 21,
    EVA_TANGENT2 = 22,
    EVA_TANGENT3 = 23,
    EVA_BINORMAL0 = 24,
    EVA_BINORMAL1 = 25,
    EVA_BINORMAL2 = 26,
    EVA_BINORMAL3 = 27,
    EVA_SKIN_WEIGHTS = 28,
    EVA_SKIN_INDICES = 29,
    EVA_COUNT = 30,
    EVA_NONE = 255
};

// The attribute bits an attribute mask can hold.
constexpr std::uint32_t EVA_ALL_MASK = (1u << EVA_COUNT) - 1u;
// TexCoord0 to TexCoord15.
constexpr std::uint32_t EVA_TEXCOORD_MASK = 0xFFFFu << EVA_TEXCOORD0;

enum E_VERTEX_ATTRIBUTE_VALUE_TYPE : unsigned short {
    EVAVT_BYTE = 0,
    EVAVT_UBYTE = 1,
    EVAVT_SHORT = 2,
    EVAVT_USHORT = 3,
    EVAVT_INT = 4,
    EVAVT_UINT = 5,
    EVAVT_FLOAT = 6,
    EVAVT_COUNT = 7,
    // A stream without a layout.
    EVAVT_NONE = 255
};

const char* const* getStringsInternal(E_VERTEX_ATTRIBUTE*);
const char* const* getStringsInternal(E_VERTEX_ATTRIBUTE_VALUE_TYPE*);

namespace detail {

struct SVertexAttributeTypeInspection {
    struct SDefault {
        E_VERTEX_ATTRIBUTE_VALUE_TYPE ValueType;
        std::uint8_t ComponentCount;
    };
    static const SDefault Defaults[EVA_COUNT];
    static const std::uint8_t ValueTypeSize[EVAVT_COUNT];
};

} // namespace detail

// Bytes of one component; 0 for a value type without a size (such as EVAVT_NONE).
inline unsigned getValueTypeSize(E_VERTEX_ATTRIBUTE_VALUE_TYPE type)
{
    return type < EVAVT_COUNT ? detail::SVertexAttributeTypeInspection::ValueTypeSize[type] : 0u;
}

// The attribute a shader variable name stands for ("pos", "a.Normal", "TEXCOORD1" ...),
// compared without case after the first '.'; EVA_NONE when the name is not known.
E_VERTEX_ATTRIBUTE guessShaderVertexAttribute(const char* name);

} // namespace lumora::video
