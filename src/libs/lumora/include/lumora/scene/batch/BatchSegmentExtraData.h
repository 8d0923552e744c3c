#pragma once
// The game's per-segment record kept at the start of every batch segment (portal and
// level-of-detail bookkeeping of the scene layer). All zero when default-constructed.
#include <cstdint>

namespace lumora::scene {

struct BatchSegmentExtraData {
    std::uint32_t Words[4] = {0, 0, 0, 0};
};

} // namespace lumora::scene
