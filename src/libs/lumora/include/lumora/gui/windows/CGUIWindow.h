#pragma once
// The window element. A left press brings it to the front and starts a drag that follows the
// pointer while the pointer stays inside the parent; the close button removes the window
// unless the parent answers the element-closed event with true.
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/gui/windows/IGUIWindow.h"

namespace lumora::gui {

class CGUIWindow : public IGUIWindow {
public:
    CGUIWindow(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void updateAbsolutePosition() override { IGUIElement::updateAbsolutePosition(); }
    void draw() override;
    boost::intrusive_ptr<IGUIButton> getCloseButton() const override { return CloseButton; }
    boost::intrusive_ptr<IGUIButton> getMinimizeButton() const override { return MinButton; }
    boost::intrusive_ptr<IGUIButton> getMaximizeButton() const override { return RestoreButton; }

    bool isDragging() const { return Dragging; }

private:
    // Draws the title, left-aligned in the title bar r.
    void drawTitle(core::rect<int> r);

    core::vector2d<int> DragStart{0, 0};
    bool Dragging = false;
    boost::intrusive_ptr<IGUIButton> CloseButton;
    boost::intrusive_ptr<IGUIButton> MinButton;
    boost::intrusive_ptr<IGUIButton> RestoreButton;
};

} // namespace lumora::gui
