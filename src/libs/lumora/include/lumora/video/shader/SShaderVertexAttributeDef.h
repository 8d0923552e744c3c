#pragma once
// One input attribute of a linked shader program: its variable name, the vertex attribute it
// stands for, and its layout and location in the program.
#include "lumora/core/SSharedString.h"
#include "lumora/video/driver/EVertexAttributes.h"

#include <cstdint>

namespace lumora::io {
class IAttributes;
}

namespace lumora::video {

struct SShaderVertexAttributeDef {
    SShaderVertexAttributeDef() = default;
    SShaderVertexAttributeDef(const core::SSharedString& name, E_VERTEX_ATTRIBUTE attribute,
                              E_VERTEX_ATTRIBUTE_VALUE_TYPE valueType, unsigned short arraySize, unsigned short index)
        : name(name), attribute(attribute), valueType(valueType), arraySize(arraySize), index(index)
    {
    }
    // The name is interned.
    SShaderVertexAttributeDef(const char* name, E_VERTEX_ATTRIBUTE attribute, E_VERTEX_ATTRIBUTE_VALUE_TYPE valueType,
                              unsigned short arraySize, unsigned short index)
        : SShaderVertexAttributeDef(core::SSharedString(name, true), attribute, valueType, arraySize, index)
    {
    }

    // A group named after the attribute with "Type", "ValueType", "ArraySize" and "Index", all
    // read back; an unnamed attribute (one the linker did not recognise) writes nothing.
    void serializeAttributes(io::IAttributes* out) const;
    void deserializeAttributes(io::IAttributes* in);

    core::SSharedString name;
    std::uint16_t attribute = EVA_NONE;
    std::uint16_t valueType = EVAVT_NONE;
    // Component count.
    std::uint16_t arraySize = 0;
    // Location in the program.
    std::uint16_t index = 0;
};

} // namespace lumora::video
