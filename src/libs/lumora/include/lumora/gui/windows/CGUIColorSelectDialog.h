#pragma once
// The colour select dialog. Each field is an edit box paired with a scroll bar; moving the bar
// writes its value into the box. The fields are independent: nothing converts between them.
// The ring texture is built once and shared through the texture manager as "#colorring".
#include "lumora/gui/controls/IGUIButton.h"
#include "lumora/gui/windows/IGUIColorSelectDialog.h"
#include "lumora/gui/controls/IGUIEditBox.h"
#include "lumora/gui/controls/IGUIImage.h"
#include "lumora/gui/controls/IGUIScrollBar.h"
#include "lumora/video/image/CImage.h"

#include <vector>

namespace lumora::gui {

class CGUIColorSelectDialog : public IGUIColorSelectDialog {
public:
    struct SBatteryItem {
        boost::intrusive_ptr<IGUIEditBox> Edit;
        boost::intrusive_ptr<IGUIScrollBar> Scrollbar;
    };
    struct SColorCircle {
        boost::intrusive_ptr<IGUIImage> Control;
        boost::intrusive_ptr<video::ITexture> Texture;
    };

    CGUIColorSelectDialog(const wchar_t* title, IGUIEnvironment* environment, IGUIElement* parent, int id);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void draw() override;

    // The ring image of size w x h, computed at `supersampling` times the size and boxed down.
    static boost::intrusive_ptr<video::CImage> buildColorRingImage(const core::dimension2d<int>& size,
                                                                   int supersampling);

    const std::vector<SBatteryItem>& getBattery() const { return Battery; }
    const SColorCircle& getColorRing() const { return ColorRing; }
    IGUIButton* getOkButton() const { return OkButton.get(); }
    IGUIButton* getCancelButton() const { return CancelButton.get(); }
    IGUIButton* getCloseButton() const { return CloseButton.get(); }

private:
    void buildColorRing(const core::dimension2d<int>& size, int supersampling);
    bool close(E_GUI_EVENT_TYPE kind);

    core::vector2d<int> DragAnchor{0, 0};
    bool IsDragging = false;
    boost::intrusive_ptr<IGUIButton> CloseButton;
    boost::intrusive_ptr<IGUIButton> OkButton;
    boost::intrusive_ptr<IGUIButton> CancelButton;
    std::vector<SBatteryItem> Battery;
    SColorCircle ColorRing;
};

} // namespace lumora::gui
