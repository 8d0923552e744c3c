#pragma once
// Text shown by a node: what it says and its colour.
#include "lumora/video/image/SColor.h"

namespace lumora::scene {

class IText {
public:
    virtual ~IText() = default;
    virtual void setText(const wchar_t* text) = 0;
    virtual void setTextColor(video::SColor color) = 0;
};

} // namespace lumora::scene
