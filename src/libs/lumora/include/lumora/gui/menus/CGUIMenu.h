#pragma once
// The menu bar: a context menu laid out as a strip along the top of its parent, its items
// side by side, each normally owning a drop-down sub-menu. A click on the bar toggles its
// drop-downs.
#include "lumora/gui/menus/CGUIContextMenu.h"

namespace lumora::gui {

class CGUIMenu : public CGUIContextMenu {
public:
    CGUIMenu(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;
    void recalculateSize() override;
    core::rect<int> getHRect(const SItem& item, const core::rect<int>& absolute) const override;
    core::rect<int> getRect(const SItem& item, const core::rect<int>& absolute) const override;
};

} // namespace lumora::gui
