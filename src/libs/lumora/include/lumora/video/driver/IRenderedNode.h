#pragma once
// The scene node whose draws the driver is being given, as far as the driver needs it: its
// identity and its world box (the irradiance look-up takes the box's centre; the batch driver
// records the node with the draws it compiles). The scene's nodes implement it.
#include "lumora/core/aabbox3d.h"

namespace lumora::video {

class IRenderedNode {
public:
    virtual const core::aabbox3df& getTransformedBoundingBox() const = 0;

protected:
    ~IRenderedNode() = default;
};

} // namespace lumora::video
