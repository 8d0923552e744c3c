/*
 * Keeps a vector of items and the index of the selected one, and reports to the parent element
 * through sendEvent(). The selection and the total height depend on the number of items, so code
 * that changes Items has to keep them in step. Input enters at OnEvent(), and what must outlast a
 * single event, such as the pressed state, the typed letters and the times of the last selection
 * and key, lives in members.
 */
#pragma once
// The list box element. Selection by the pointer happens on the release; a second release on
// the same item within 500 ms reports it selected again. Typing searches the items by their
// first letters, case-insensitively, starting after the selection.
#include "lumora/gui/skin/IGUIFont.h"
#include "lumora/gui/controls/IGUIListBox.h"
#include "lumora/gui/controls/IGUIScrollBar.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::gui {

class CGUIListBox : public IGUIListBox {
public:
    struct SListItem {
        std::wstring text;
        // -1 stands for no icon; it is what addItem() passes when it is given a text alone.
        int icon = -1;
        // One entry per colour kind, indexed by E_GUI_LISTBOX_COLOR. The separate flag is needed
        // because 0 is itself a colour: Use false with Color 0 means no override, while Use true
        // with Color 0 is an override with that value.
        struct ListItemOverrideColor {
            bool Use = false;
            video::SColor Color{0u};
        } OverrideColors[EGUI_LBC_COUNT];
    };

    CGUIListBox(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle,
                bool clip = true, bool drawBack = false, bool moveOverSelect = false);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;
    int getItemCount() const override { return static_cast<int>(Items.size()); }
    const wchar_t* getListItem(int index) const override;
    int addItem(const wchar_t* text) override { return addItem(text, -1); }
    int addItem(const wchar_t* text, int icon) override;
    void removeItem(int index) override;
    int getIcon(int index) const override;
    void setSpriteBank(const boost::intrusive_ptr<IGUISpriteBank>& bank) override { IconBank = bank; }
    void clear() override;
    int getSelected() const override { return Selected; }
    void setSelected(int index) override;
    void setAutoScrollEnabled(bool scroll) override { AutoScroll = scroll; }
    bool isAutoScrollEnabled() const override { return AutoScroll; }
    void setItemOverrideColor(int index, video::SColor color) override;
    void setItemOverrideColor(int index, E_GUI_LISTBOX_COLOR kind, video::SColor color) override;
    void clearItemOverrideColor(int index) override;
    void clearItemOverrideColor(int index, E_GUI_LISTBOX_COLOR kind) override;
    bool hasItemOverrideColor(int index, E_GUI_LISTBOX_COLOR kind) const override;
    video::SColor getItemOverrideColor(int index, E_GUI_LISTBOX_COLOR kind) const override;
    video::SColor getItemDefaultColor(E_GUI_LISTBOX_COLOR kind) const override;
    void setItem(int index, const wchar_t* text, int icon) override;
    int insertItem(int index, const wchar_t* text, int icon) override;
    void swapItems(int index1, int index2) override;
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    // The list box keeps its reference; a caller that wants the bar to outlive the list box must
    // take a counted one of its own.
    IGUIScrollBar* getScrollBar() const { return ScrollBar.get(); }
    int getItemHeight() const { return ItemHeight; }
    int getIconWidth() const { return IconWidth; }
    bool isSelecting() const { return Selecting; }
    void setMoveOverSelect(bool on) { MoveOverSelect = on; }
    void setDrawBackground(bool on) { DrawBack = on; }

    // The use-flag and colour attribute prefixes of a colour kind.
    static void getSerializationLabels(E_GUI_LISTBOX_COLOR kind, const char*& useLabel, const char*& colourLabel);

private:
    // Also turns away the -1 of an empty selection, and any index while the list is empty. With 3
    // items, 0 to 2 pass and 3 fails.
    bool validIndex(int index) const { return index >= 0 && index < getItemCount(); }
    void recalculateItemHeight();
    void recalculateItemWidth(int icon);
    void recalculateScrollPos();
    void selectNew(int y, bool onlyHover);
    bool processKey(const vnf::KeyboardEvent& event);
    void typeAhead(wchar_t c);
    void sendEvent(E_GUI_EVENT_TYPE kind) { sendToParent(kind); }
    video::SColor itemColour(const SListItem& item, E_GUI_LISTBOX_COLOR kind) const;

    std::vector<SListItem> Items;
    // An index rather than a link to the item, -1 for none: if item 0 is removed while 2 is
    // selected, the same item is then found at 1.
    int Selected = -1;
    int ItemHeight = 0;
    int TotalItemHeight = 0;
    int IconWidth = 0;
    boost::intrusive_ptr<IGUIFont> Font;
    boost::intrusive_ptr<IGUISpriteBank> IconBank;
    boost::intrusive_ptr<IGUIScrollBar> ScrollBar;
    bool Selecting = false;
    // This flag and MoveOverSelect have no initializer here, so the constructor must set them from
    // its arguments before anything reads them.
    bool DrawBack;
    bool MoveOverSelect;
    // Milliseconds in an unsigned type, so a difference stays right when the counter wraps: 100 -
    // 4294967196 gives 200.
    std::uint32_t SelectTime = 0;
    bool AutoScroll = true;
    std::wstring KeyBuffer;
    std::uint32_t LastKeyTime = 0;
};

} // namespace lumora::gui
