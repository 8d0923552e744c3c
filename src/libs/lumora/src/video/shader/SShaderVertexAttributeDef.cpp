/*
 * Saves a vertex attribute definition to an attribute set and restores it, inside a group named
 * after the attribute. The same four values go both ways: the two enums by literal, the array size
 * and the index as integers. push and pop must stay paired, which is why the early returns stand
 * before push.
 */
#include "lumora/video/shader/SShaderVertexAttributeDef.h"

#include "lumora/core/getStrings.h"
#include "lumora/io/IAttributes.h"

namespace lumora::video {

void SShaderVertexAttributeDef::serializeAttributes(io::IAttributes* out) const
{
    const char* text = name.c_str();
    // The name is the group's key, so a null set or an unnamed definition does nothing.
    if (out == nullptr || text == nullptr || text[0] == '\0')
        return;
    out->push(text);
    out->addEnum("Type", static_cast<int>(attribute), core::getStrings<E_VERTEX_ATTRIBUTE>(), false);
    out->addEnum("ValueType", static_cast<int>(valueType), core::getStrings<E_VERTEX_ATTRIBUTE_VALUE_TYPE>(), false);
    out->addInt("ArraySize", arraySize, false);
    out->addInt("Index", index, false);
    out->pop();
}

void SShaderVertexAttributeDef::deserializeAttributes(io::IAttributes* in)
{
    const char* text = name.c_str();
    if (in == nullptr || text == nullptr || text[0] == '\0')
        return;
    in->push(text);
    // Read from outside: unknown literals give none, numbers that do not fit 16 bits are left out.
    if (in->existsAttribute("Type")) {
        const int a = in->getEnum("Type", core::getStrings<E_VERTEX_ATTRIBUTE>());
        attribute = a >= 0 && a < EVA_COUNT ? static_cast<std::uint16_t>(a) : static_cast<std::uint16_t>(EVA_NONE);
    }
    if (in->existsAttribute("ValueType")) {
        const int v = in->getEnum("ValueType", core::getStrings<E_VERTEX_ATTRIBUTE_VALUE_TYPE>());
        valueType = v >= 0 && v < EVAVT_COUNT ? static_cast<std::uint16_t>(v) : static_cast<std::uint16_t>(EVAVT_NONE);
    }
    if (in->existsAttribute("ArraySize")) {
        const int n = in->getInt("ArraySize");
        // Tested before the cast, which would turn 65536 into 0; a refused number leaves the old
        // value in place.
        if (n >= 0 && n <= 0xFFFF)
            arraySize = static_cast<std::uint16_t>(n);
    }
    if (in->existsAttribute("Index")) {
        const int n = in->getInt("Index");
        if (n >= 0 && n <= 0xFFFF)
            index = static_cast<std::uint16_t>(n);
    }
    in->pop();
}

} // namespace lumora::video
