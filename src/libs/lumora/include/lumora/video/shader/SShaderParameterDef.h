#pragma once
// One named parameter: of a shader program (an active uniform), of a material renderer's
// parameter list, or of the driver's global parameters. index is the byte offset of element 0
// in the owner's value block for renderers and global parameters, the uniform's location for
// a shader program.
#include "lumora/core/SSharedString.h"
#include "lumora/video/shader/EShaderParameterTypes.h"

#include <cstdint>

namespace lumora::io {
class IAttributes;
}

namespace lumora::video {

struct SShaderParameterDef {
    SShaderParameterDef() = default;
    SShaderParameterDef(const core::SSharedString& name, E_SHADER_PARAMETER_TYPE type,
                        E_SHADER_PARAMETER_VALUE_TYPE valueType, unsigned short arraySize, unsigned int index,
                        unsigned char subID)
        : name(name), type(type), valueType(valueType), subID(subID), arraySize(arraySize), index(index)
    {
    }
    // The name is interned.
    SShaderParameterDef(const char* name, E_SHADER_PARAMETER_TYPE type, E_SHADER_PARAMETER_VALUE_TYPE valueType,
                        unsigned short arraySize, unsigned int index, unsigned char subID)
        : SShaderParameterDef(core::SSharedString(name, true), type, valueType, arraySize, index, subID)
    {
    }

    // A group named after the definition with "Type", "ValueType", "SubID", "ArraySize" and
    // "Index"; an unnamed definition writes nothing. Reading takes back only the type and the
    // sub id: the rest of a shader parameter comes from the linked program.
    void serializeAttributes(io::IAttributes* out) const;
    void deserializeAttributes(io::IAttributes* in);

    core::SSharedString name;
    std::uint16_t type = ESPT_NONE;
    std::uint8_t valueType = ESPVT_NONE;
    // Which one of several like parameters (light, clip plane, texture unit, framebuffer); 255 none.
    std::uint8_t subID = 0xFF;
    std::uint16_t arraySize = 0xFFFF;
    std::uint16_t reserved = 0;
    std::uint32_t index = 0xFFFFFFFFu;
};

} // namespace lumora::video
