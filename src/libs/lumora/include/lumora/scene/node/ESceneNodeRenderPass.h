#pragma once
// The pass a node files an entry into when it registers with the scene manager.
#include <cstdint>

namespace lumora::scene {

enum E_SCENE_NODE_RENDER_PASS : std::uint32_t {
    ESNRP_CAMERA = 0,
    ESNRP_LIGHTS = 1,
    ESNRP_SKY_BOX = 2,
    // Solid or transparent by the material's blending.
    ESNRP_AUTO = 3,
    ESNRP_SOLID = 4,
    ESNRP_SHADOW_VOLUMES = 5,
    ESNRP_AFTER_SHADOWS = 6,
    ESNRP_SHADOW_RECEIVERS = 7,
    ESNRP_TRANSPARENT = 8,
    // Refused by registration; the current pass outside drawing.
    ESNRP_NONE = 9
};

// The layer argument of registration that means "ask the node for its rendering layer".
constexpr int ESNRP_NODE_LAYER = 0x7FFFFFFF;

} // namespace lumora::scene
