#pragma once
// A camera-facing rectangle: its size and a colour that may run from its top to its bottom edge.
#include "lumora/core/dimension2d.h"
#include "lumora/video/image/SColor.h"

namespace lumora::scene {

class IBillboard {
public:
    virtual ~IBillboard() = default;
    virtual void setSize(const core::dimension2d<float>& size) = 0;
    virtual const core::dimension2d<float>& getSize() const = 0;
    virtual void setColor(video::SColor colour) = 0;
    virtual void setColor(video::SColor top, video::SColor bottom) = 0;
    virtual void getColor(video::SColor& top, video::SColor& bottom) const = 0;
};

} // namespace lumora::scene
