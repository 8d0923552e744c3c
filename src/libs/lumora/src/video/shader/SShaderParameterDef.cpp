/*
 * Saves a shader parameter definition to an attribute set and restores it, both inside a group
 * named after the parameter. Five values are written, but only Type and SubID are read back, so
 * the other three keep what the definition already holds.
 */
#include "lumora/video/shader/SShaderParameterDef.h"

#include "lumora/core/getStrings.h"
#include "lumora/io/IAttributes.h"

namespace lumora::video {

void SShaderParameterDef::serializeAttributes(io::IAttributes* out) const
{
    const char* text = name.c_str();
    if (out == nullptr || text == nullptr || text[0] == '\0')
        return;
    out->push(text);
    out->addEnum("Type", static_cast<int>(type), core::getStrings<E_SHADER_PARAMETER_TYPE>(), false);
    out->addEnum("ValueType", static_cast<int>(valueType), core::getStrings<E_SHADER_PARAMETER_VALUE_TYPE>(), true);
    out->addInt("SubID", subID, false);
    out->addInt("ArraySize", arraySize, true);
    out->addInt("Index", static_cast<int>(index), true);
    out->pop();
}

void SShaderParameterDef::deserializeAttributes(io::IAttributes* in)
{
    const char* text = name.c_str();
    if (in == nullptr || text == nullptr || text[0] == '\0')
        return;
    in->push(text);
    // Missing attributes leave the field alone; a literal that names no type gives none.
    if (in->existsAttribute("Type")) {
        const int t = in->getEnum("Type", core::getStrings<E_SHADER_PARAMETER_TYPE>());
        // The range is tested on the int, as a cast alone would turn -1 into 65535.
        type = t >= 0 && t < ESPT_COUNT ? static_cast<std::uint16_t>(t) : static_cast<std::uint16_t>(ESPT_NONE);
    }
    // Keeps the low eight bits: 255 stays 255 and 256 becomes 0.
    if (in->existsAttribute("SubID"))
        subID = static_cast<std::uint8_t>(static_cast<unsigned>(in->getInt("SubID")) & 0xFFu);
    in->pop();
}

} // namespace lumora::video
