/*
 * Manages a row of headers and the pages behind them, one of which is active. The control holds
 * counted references to its pages in Tabs, apart from the element tree, so adding, removing and
 * loading pages must keep both in agreement, along with the page numbers and the active index.
 * When the headers do not fit, two buttons scroll them, starting from a remembered first index.
 */
#pragma once
// The tab control and its pages. Slot i holds the page numbered i; a page loaded with a number
// beyond the count leaves empty slots before it, which are skipped when measuring, drawing and
// hit-testing headers.
#include "lumora/gui/controls/IGUIButton.h"
#include "lumora/gui/controls/IGUITabControl.h"

#include <vector>

namespace lumora::gui {

// A page that carries its own number, background and text colour; the control reads the headers'
// captions and colours from its pages instead of storing them itself.
class CGUITab : public IGUITab {
public:
    CGUITab(int number, IGUIEnvironment* environment, IGUIElement* parent, const core::rect<int>& rectangle, int id);

    void draw() override;
    int getNumber() const override { return Number; }
    void setDrawBackground(bool draw) override { DrawBackground = draw; }
    void setBackgroundColor(video::SColor c) override { BackColor = c; }
    bool isDrawingBackground() const override { return DrawBackground; }
    video::SColor getBackgroundColor() const override { return BackColor; }
    void setTextColor(video::SColor c) override { TextColor = c; }
    video::SColor getTextColor() const override { return TextColor; }
    // Changes the number alone and does not move the page to another slot, so the caller has to
    // keep slot and number equal.
    void setNumber(int n) override { Number = n; }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

private:
    int Number;
    bool DrawBackground = false;
    video::SColor BackColor{0u};
    video::SColor TextColor;
};

class CGUITabControl : public IGUITabControl {
public:
    CGUITabControl(IGUIEnvironment* environment, IGUIElement* parent, const core::rect<int>& rectangle,
                   bool fillBackground = true, bool border = true, int id = -1);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void updateAbsolutePosition() override;
    // Overridden because Tabs has its own reference: taking the child out of the element tree
    // alone would leave the page alive in its slot.
    void removeChild(IGUIElement* child) override;
    void draw() override;
    boost::intrusive_ptr<IGUITab> addTab(const wchar_t* caption, int id = -1) override;
    // Counts slots, empty ones included: with pages numbered 0 and 3 the result is 4, so a loop up
    // to this count must expect null entries.
    int getTabCount() const override { return static_cast<int>(Tabs.size()); }
    IGUITab* getTab(int idx) const override;
    bool setActiveTab(int idx) override;
    bool setActiveTab(IGUIElement* tab) override;
    int getActiveTab() const override { return ActiveTab; }
    void setTabHeight(int height) override;
    int getTabHeight() const override { return TabHeight; }
    void setTabVerticalAlignment(E_GUI_ALIGNMENT alignment) override;
    E_GUI_ALIGNMENT getTabVerticalAlignment() const override { return VerticalAlignment; }
    void setTabExtraWidth(int extraWidth) override;
    int getTabExtraWidth() const override { return TabExtraWidth; }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    // Places a page in the slot of its number (appending for -1).
    void addTab(CGUITab* tab);
    IGUIButton* getUpButton() const { return UpButton.get(); }
    IGUIButton* getDownButton() const { return DownButton.get(); }
    int getFirstScrollTab() const { return CurrentScrollTabIndex; }
    bool isScrollControlShown() const { return ScrollControl; }

private:
    // Takes a point rather than an index, so it has to walk the headers with the same widths and
    // first index that draw() uses, or clicks would land on the wrong page.
    bool selectTab(const core::vector2d<int>& p);
    bool needScrollControl(int startIndex = 0, bool withScrollControl = false);
    void recalculateScrollBar();
    void scrollLeft();
    void scrollRight();
    // One shared width rule for headers keeps measuring, drawing and hit-testing in line with each
    // other.
    int headerWidth(const CGUITab& tab) const;

    std::vector<boost::intrusive_ptr<CGUITab>> Tabs;
    // -1 while no page is active; otherwise an index into Tabs, which has to be corrected when
    // slots before it disappear.
    int ActiveTab = -1;
    bool Border;
    bool FillBackground;
    bool ScrollControl = false;
    // Has no default here, unlike TabExtraWidth, so the constructor must give it a value before
    // the headers are laid out.
    int TabHeight;
    E_GUI_ALIGNMENT VerticalAlignment = EGUIA_UPPERLEFT;
    boost::intrusive_ptr<IGUIButton> UpButton;
    boost::intrusive_ptr<IGUIButton> DownButton;
    int TabMaxWidth = 0;
    // The first header shown; those before it are scrolled out at the left.
    int CurrentScrollTabIndex = 0;
    int TabExtraWidth = 20;
};

} // namespace lumora::gui
