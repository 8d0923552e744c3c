#pragma once
// How the culler tests a node, with the display names scene files use.
#include <cstdint>

namespace lumora::scene {

enum E_CULLING_TYPE : std::uint32_t {
    EAC_OFF = 0,
    EAC_BOX = 1,
    EAC_FRUSTUM_BOX = 2,
    EAC_FRUSTUM_SPHERE = 3,
    EAC_FRUSTUM_BOX_3 = 4
};

// "false", "box", "frustum_box", "frustum_sphere", "frustum_box_3", then null; reached
// through core::getStrings.
const char* const* getStringsInternal(E_CULLING_TYPE*);

} // namespace lumora::scene
