#pragma once
// The tool bar element. Its buttons are plain children placed left to right; it keeps the
// full width of its parent when the parent is resized.
#include "lumora/gui/menus/IGUIToolBar.h"

namespace lumora::gui {

class CGUIToolBar : public IGUIToolBar {
public:
    CGUIToolBar(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;
    boost::intrusive_ptr<IGUIButton> addButton(int id, const wchar_t* text, const wchar_t* tooltiptext,
                                               const boost::intrusive_ptr<video::ITexture>& img,
                                               const boost::intrusive_ptr<video::ITexture>& pressedimg,
                                               bool isPushButton, bool useAlphaChannel) override;

    int getButtonX() const { return ButtonX; }

private:
    int ButtonX = 5;
};

} // namespace lumora::gui
