#pragma once
// The game-data record of every scene node the game creates: one 32-bit flag word (glow, heat,
// wind, distortion, overlay, sky, batched, content cache; the bits are SceneObject's
// k_gameData* constants) that the scene manager reads when it registers and draws nodes.
#include "Scene/Engine/CustomUserData.h"

#include <cstdint>

namespace lumora::scene {
class ISceneNode;
}

class SceneObjectUserData : public CustomUserData {
public:
    std::uint32_t m_gameData = 0;

    // The node's record, or null when the node carries none of the game's.
    static SceneObjectUserData* Of(lumora::scene::ISceneNode const* node);
};
