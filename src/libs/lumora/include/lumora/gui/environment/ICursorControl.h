#pragma once
// The pointer as the engine sees it: its position in pixels or relative to the window.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/rect.h"
#include "lumora/core/vector2d.h"

namespace lumora::gui {

class ICursorControl : public IReferenceCounted {
public:
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    // Relative position, 0 to 1 across the window.
    virtual void setPosition(const core::vector2d<float>& position) = 0;
    virtual void setPosition(float x, float y) = 0;
    virtual void setPosition(const core::vector2d<int>& position) = 0;
    virtual void setPosition(int x, int y) = 0;
    virtual core::vector2d<int> getPosition() = 0;
    virtual core::vector2d<float> getRelativePosition() = 0;
    // Null: the whole window.
    virtual void setReferenceRect(core::rect<int>* rect = nullptr) = 0;
};

} // namespace lumora::gui
