/*
 * Provides a tool bar that docks itself below the full-width bars already at the top of its parent
 * and lines up image buttons from left to right. The constructor picks the vertical place once,
 * while updateAbsolutePosition keeps the bar stretched across the parent afterwards. ButtonX is
 * the state shared between addButton calls: it holds the right edge of the last image button, so
 * buttons appear in the order they are added.
 */
#include "lumora/gui/menus/CGUIToolBar.h"

#include "lumora/gui/controls/CGUIButton.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/memory/Memory.h"

namespace lumora::gui {

CGUIToolBar::CGUIToolBar(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
    : IGUIToolBar(environment, parent, id, rectangle)
{
    int width = 100;
    int top = 0;
    if (parent != nullptr) {
        width = parent->getAbsolutePosition().getWidth();
        // Each child that starts at the left edge, spans the whole width and begins no lower than
        // the current top pushes top down to its own bottom. A bar at 0 to 30 followed by one at
        // 30 to 60 gives 60. The result depends on child order, as a bar met too early is not
        // looked at again.
        for (const auto& child : parent->getChildren()) {
            const core::rect<int>& r = child->getAbsolutePosition();
            if (r.UpperLeftCorner.X == 0 && r.UpperLeftCorner.Y <= top && r.LowerRightCorner.X == width)
                top = r.LowerRightCorner.Y;
        }
    }
    IGUISkin* skin = getSkin();
    const int height = skin != nullptr ? skin->getSize(EGDS_MENU_HEIGHT) : 0;
    setRelativePosition(core::rect<int>(0, top, width, top + height));
}

void CGUIToolBar::updateAbsolutePosition()
{
    if (Parent != nullptr) {
        DesiredRect.UpperLeftCorner.X = 0;
        DesiredRect.LowerRightCorner.X = Parent->getAbsolutePosition().getWidth();
    }
    IGUIElement::updateAbsolutePosition();
}

bool CGUIToolBar::OnEvent(const vnf::CoreEvent& event)
{
    // A left press on the visible part of the bar is reported as handled, so it goes no further;
    // other events take the base path.
    if (isEnabled() && event.type == vnf::IET_MOUSE_BTN_DOWN) {
        const auto& mouse = static_cast<const vnf::MouseEvent&>(event);
        if (mouse.button == 0 &&
            AbsoluteClippingRect.isPointInside(core::vector2d<int>(mouse.position.x, mouse.position.y)))
            return true;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIToolBar::draw()
{
    if (!isVisible())
        return;
    if (IGUISkin* skin = getSkin()) {
        skin->draw3DToolBar(this, AbsoluteRect, &AbsoluteClippingRect);
        IGUIElement::draw();
    }
}

boost::intrusive_ptr<IGUIButton> CGUIToolBar::addButton(int id, const wchar_t* text, const wchar_t* tooltiptext,
                                                        const boost::intrusive_ptr<video::ITexture>& img,
                                                        const boost::intrusive_ptr<video::ITexture>& pressedimg,
                                                        bool isPushButton, bool useAlphaChannel)
{
    // Three pixels separate the buttons. From ButtonX 0, a 16 by 16 image gives a button from (3,
    // 2) to (27, 24), and the next one starts at 30.
    ButtonX += 3;
    core::rect<int> r(ButtonX, 2, 0, 0);
    if (img) {
        const core::dimension2d<int> size = img->getSize();
        r.LowerRightCorner = core::vector2d<int>(ButtonX + size.Width + 8, size.Height + 8);
    }
    ButtonX += r.getWidth();
    boost::intrusive_ptr<IGUIButton> button(new (memory::EMH_DEFAULT) CGUIButton(Environment, this, id, r, false));
    if (text != nullptr)
        button->setText(text);
    if (tooltiptext != nullptr)
        button->setToolTipText(tooltiptext);
    if (img)
        button->setImage(img);
    if (pressedimg)
        button->setPressedImage(pressedimg);
    if (isPushButton)
        button->setIsPushButton(true);
    if (useAlphaChannel)
        button->setUseAlphaChannel(true);
    return button;
}

} // namespace lumora::gui
