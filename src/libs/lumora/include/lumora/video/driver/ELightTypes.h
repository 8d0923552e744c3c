#pragma once
// Kinds of light, stored as 16 bits in a light, with their display names (attribute literals).

namespace lumora::video {

enum E_LIGHT_TYPE : unsigned short {
    ELT_POINT = 0,
    ELT_SPOT = 1,
    ELT_DIRECTIONAL = 2,
    ELT_AMBIENT = 3,
    ELT_COUNT = 4
};

// "Point", "Spot", "Directional", "Ambient", then null; reached through core::getStrings.
const char* const* getStringsInternal(E_LIGHT_TYPE*);

} // namespace lumora::video
