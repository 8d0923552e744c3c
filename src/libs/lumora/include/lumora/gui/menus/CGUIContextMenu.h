#pragma once
// The context menu element, and the base of the menu bar. Sub-menus are context menus that
// are children of the menu whose item opens them; they open at once when their item is
// highlighted and never take the focus. A pop-up menu that holds the focus removes itself when
// the focus moves outside it, keeping its former parent as the receiver of its choices.
#include "lumora/gui/menus/IGUIContextMenu.h"
#include "lumora/gui/skin/IGUIFont.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::gui {

class CGUIContextMenu : public IGUIContextMenu {
public:
    struct SItem {
        std::wstring Text;
        bool IsSeparator = false;
        bool Enabled = true;
        bool Checked = false;
        core::dimension2d<int> Dim{0, 0};
        int PosY = 0;
        boost::intrusive_ptr<CGUIContextMenu> SubMenu;
        int CommandId = -1;
    };

    CGUIContextMenu(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle,
                    bool getFocus = true, bool allowFocus = true);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void draw() override;
    void setVisible(bool visible) override;
    int getItemCount() const override { return static_cast<int>(Items.size()); }
    int addItem(const wchar_t* text, int commandId = -1, bool enabled = true, bool hasSubMenu = false,
                bool checked = false) override;
    void addSeparator() override;
    const wchar_t* getItemText(int idx) const override;
    void setItemText(int idx, const wchar_t* text) override;
    bool isItemEnabled(int idx) const override;
    void setItemEnabled(int idx, bool enabled) override;
    void setItemChecked(int idx, bool enabled) override;
    bool isItemChecked(int idx) const override;
    void removeItem(int idx) override;
    void removeAllItems() override;
    int getSelectedItem() const override { return HighLighted; }
    int getItemCommandId(int idx) const override;
    void setItemCommandId(int idx, int id) override;
    IGUIContextMenu* getSubMenu(int idx) const override;
    void setSubMenu(int idx, IGUIContextMenu* menu) override;
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    virtual void recalculateSize();
    // True when the point is over an item of this menu or of an open sub-menu.
    virtual bool highlight(const core::vector2d<int>& p, bool canOpenSubMenu);
    // 0 nothing chosen, 1 an item was chosen, 2 the click hit an item that cannot be chosen.
    virtual int sendClick(const core::vector2d<int>& p);
    virtual core::rect<int> getHRect(const SItem& item, const core::rect<int>& absolute) const;
    virtual core::rect<int> getRect(const SItem& item, const core::rect<int>& absolute) const;

    void setEventParent(IGUIElement* parent);
    IGUIElement* getEventParent() const { return EventParent; }
    bool hasOpenSubMenu() const;
    void closeAllSubMenus();
    const core::vector2d<int>& getPosition() const { return Pos; }

protected:
    bool validIndex(int idx) const { return idx >= 0 && idx < getItemCount(); }
    // Puts the item's sub-menu at (x, y) in this menu, keeping its size.
    void placeSubMenu(const SItem& item, int x, int y);
    // Refreshes the cached menu font, re-measuring the items when it changed.
    void refreshFont();
    video::SColor itemTextColour(int index) const;
    static bool isMenu(const IGUIElement* element);

    int HighLighted = -1;
    std::vector<SItem> Items;
    core::vector2d<int> Pos;
    std::uint32_t ChangeTime = 0;
    IGUIElement* EventParent = nullptr;
    bool AllowFocus;
    boost::intrusive_ptr<IGUIFont> LastFont;
};

} // namespace lumora::gui
