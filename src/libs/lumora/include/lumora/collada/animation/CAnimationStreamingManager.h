#pragma once
// The registry of loaded animation segments shared by everyone who plays them. One exists per
// engine device, which owns it. Empty until scene databases stream their animations.

namespace lumora::collada {

class CAnimationStreamingManager {
public:
    CAnimationStreamingManager() = default;
    ~CAnimationStreamingManager() = default;
    CAnimationStreamingManager(const CAnimationStreamingManager&) = delete;
    CAnimationStreamingManager& operator=(const CAnimationStreamingManager&) = delete;
};

} // namespace lumora::collada
