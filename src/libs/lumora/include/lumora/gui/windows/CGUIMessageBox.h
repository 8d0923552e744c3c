#pragma once
// A window with a message and up to four answer buttons (OK, Cancel, Yes, No). The answer,
// chosen by click or key, goes to the parent, and the box then removes itself.
#include "lumora/gui/windows/CGUIWindow.h"
#include "lumora/gui/controls/IGUIStaticText.h"

#include <string>

namespace lumora::gui {

enum EMESSAGE_BOX_FLAG : int {
    EMBF_OK = 0x1,
    EMBF_CANCEL = 0x2,
    EMBF_YES = 0x4,
    EMBF_NO = 0x8,
};

class CGUIMessageBox : public CGUIWindow {
public:
    CGUIMessageBox(IGUIEnvironment* environment, const wchar_t* caption, const wchar_t* text, int flags,
                   IGUIElement* parent, int id, const core::rect<int>& rectangle);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    IGUIButton* getOkButton() const { return OkButton.get(); }
    IGUIButton* getCancelButton() const { return CancelButton.get(); }
    IGUIButton* getYesButton() const { return YesButton.get(); }
    IGUIButton* getNoButton() const { return NoButton.get(); }
    IGUIStaticText* getMessageText() const { return MessageStaticText.get(); }

private:
    void refreshControls();
    bool choose(E_GUI_EVENT_TYPE answer);
    bool pressKey(IGUIButton* button);

    boost::intrusive_ptr<IGUIButton> OkButton;
    boost::intrusive_ptr<IGUIButton> CancelButton;
    boost::intrusive_ptr<IGUIButton> YesButton;
    boost::intrusive_ptr<IGUIButton> NoButton;
    boost::intrusive_ptr<IGUIStaticText> MessageStaticText;
    int Flags;
    std::wstring MessageText;
    bool KeyPressed = false;
};

} // namespace lumora::gui
