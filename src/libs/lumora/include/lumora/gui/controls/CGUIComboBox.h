/*
 * Offers one choice out of a list of texts. The element owns the texts in Items and remembers the
 * choice as an index, so both outlast the drop-down list. It is put together from other widgets, a
 * button, a static text and a list box, each held by a counted reference.
 */
#pragma once
// The combo box element. The drop-down is a list box made when the button opens it and
// dropped when a choice is made, the button is pressed again or the focus moves elsewhere.
#include "lumora/gui/controls/IGUIButton.h"
#include "lumora/gui/controls/IGUIComboBox.h"
#include "lumora/gui/controls/IGUIListBox.h"
#include "lumora/gui/controls/IGUIStaticText.h"

#include <string>
#include <vector>

namespace lumora::gui {

class CGUIComboBox : public IGUIComboBox {
public:
    CGUIComboBox(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void draw() override;
    // With nothing selected this passes -1, so getItem has to cope with an index outside the list.
    const wchar_t* getText() const override { return getItem(Selected); }
    int getItemCount() const override { return static_cast<int>(Items.size()); }
    const wchar_t* getItem(int index) const override;
    int addItem(const wchar_t* text) override;
    void removeItem(int index) override;
    void clear() override;
    int getSelected() const override { return Selected; }
    void setSelected(int index) override;
    void setTextAlignment(E_GUI_ALIGNMENT horizontal, E_GUI_ALIGNMENT vertical) override;
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    IGUIButton* getListButton() const { return ListButton.get(); }
    IGUIStaticText* getSelectedText() const { return SelectedText.get(); }
    // Null while the list is closed, so test it before use.
    IGUIListBox* getListBox() const { return ListBox.get(); }

private:
    void openCloseMenu();
    void sendSelectionChangedEvent();

    boost::intrusive_ptr<IGUIButton> ListButton;
    boost::intrusive_ptr<IGUIStaticText> SelectedText;
    boost::intrusive_ptr<IGUIListBox> ListBox;
    std::vector<std::wstring> Items;
    // An index into Items, or -1 for none. Removing an earlier item shifts the rest: once item 1
    // goes, the former item 3 is item 2.
    int Selected = -1;
    bool HasFocus = false;
    // A plain pointer that does not keep the element alive.
    IGUIElement* LastFocus = nullptr;
    E_GUI_ALIGNMENT HAlign = EGUIA_UPPERLEFT;
    E_GUI_ALIGNMENT VAlign = EGUIA_CENTER;
};

} // namespace lumora::gui
