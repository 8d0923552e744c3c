#pragma once
// A font as the scene draws text with it: a line of text in screen pixels.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/rect.h"
#include "lumora/video/image/SColor.h"

namespace lumora::gui {

class IGUIFont : public IReferenceCounted {
public:
    // Draws text inside position, or centred on its middle along a centred axis, clipped by
    // clip when given.
    virtual void draw(const wchar_t* text, const core::rect<int>& position, video::SColor color,
                      bool hcenter = false, bool vcenter = false, const core::rect<int>* clip = nullptr) = 0;
};

} // namespace lumora::gui
