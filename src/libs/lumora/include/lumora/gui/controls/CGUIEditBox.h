#pragma once
// The edit box. Positions are indices into the wide text, one code point each, so no edit can
// split a character; the clipboard is spoken to in UTF-8. The text is laid out into lines (word
// wrap or multi-line), scrolled to keep the cursor in view, and drawn with its selection and a
// cursor that blinks 350 ms of every 700 while the box has the focus.
#include "lumora/core/IOSOperator.h"
#include "lumora/gui/controls/IGUIEditBox.h"

#include <string>
#include <vector>

namespace lumora::gui {

class CGUIEditBox : public IGUIEditBox {
public:
    CGUIEditBox(const wchar_t* text, bool border, IGUIEnvironment* environment, IGUIElement* parent, int id,
                const core::rect<int>& rectangle);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void draw() override;
    void setText(const wchar_t* text) override;
    void updateAbsolutePosition() override;
    void setOverrideFont(const boost::intrusive_ptr<IGUIFont>& font) override;
    void setOverrideColor(video::SColor color) override;
    void enableOverrideColor(bool enable) override { OverrideColorEnabled = enable; }
    void setDrawBorder(bool border) override { Border = border; }
    void setTextAlignment(E_GUI_ALIGNMENT horizontal, E_GUI_ALIGNMENT vertical) override;
    void setWordWrap(bool enable) override;
    bool isWordWrapEnabled() const override { return WordWrap; }
    void setMultiLine(bool enable) override { MultiLine = enable; }
    bool isMultiLineEnabled() const override { return MultiLine; }
    void setAutoScroll(bool enable) override { AutoScroll = enable; }
    bool isAutoScrollEnabled() const override { return AutoScroll; }
    void setPasswordBox(bool passwordBox, wchar_t passwordChar = L'*') override;
    bool isPasswordBox() const override { return PasswordBox; }
    core::dimension2d<int> getTextDimension() override;
    void setMax(unsigned int max) override;
    unsigned int getMax() const override { return Max; }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    // Types one character at the cursor, over the selection.
    void inputChar(wchar_t c);
    int getLineFromPos(int pos) const;
    // The text index under a screen point.
    int getCursorPos(int x, int y);

    int getCursorIndex() const { return CursorPos; }
    int getMarkBegin() const { return MarkBegin; }
    int getMarkEnd() const { return MarkEnd; }
    int getHScroll() const { return HScrollPos; }
    int getVScroll() const { return VScrollPos; }
    const std::vector<std::wstring>& getBrokenText() const { return BrokenText; }
    const std::vector<int>& getBrokenTextPositions() const { return BrokenTextPositions; }
    const core::rect<int>& getCurrentTextRect() const { return CurrentTextRect; }
    bool isMouseMarking() const { return MouseMarking; }

private:
    bool processKey(const vnf::KeyboardEvent& event);
    bool processMouse(const vnf::MouseEvent& event);
    void breakText();
    void setTextRect(int line);
    void calculateScrollPos();
    void setTextMarkers(int begin, int end);
    void resetBlink();
    void removeSelection();
    bool hasSelection() const { return MarkBegin != MarkEnd; }
    int selectionLow() const { return std::min(MarkBegin, MarkEnd); }
    int selectionHigh() const { return std::max(MarkBegin, MarkEnd); }
    int textLength() const { return static_cast<int>(Text.size()); }
    bool laidOutInLines() const { return WordWrap || MultiLine; }

    bool MouseMarking = false;
    bool Border;
    bool OverrideColorEnabled = false;
    int MarkBegin = 0;
    int MarkEnd = 0;
    video::SColor OverrideColor{0x65FFFFFFu};
    boost::intrusive_ptr<IGUIFont> OverrideFont;
    boost::intrusive_ptr<IGUIFont> LastBreakFont;
    boost::intrusive_ptr<IOSOperator> Operator;
    unsigned BlinkStartTime = 0;
    int CursorPos = 0;
    int HScrollPos = 0;
    int VScrollPos = 0;
    unsigned Max = 0;
    bool WordWrap = false;
    bool MultiLine = false;
    bool AutoScroll = true;
    bool PasswordBox = false;
    wchar_t PasswordChar = L'*';
    E_GUI_ALIGNMENT HAlign = EGUIA_UPPERLEFT;
    E_GUI_ALIGNMENT VAlign = EGUIA_CENTER;
    std::vector<std::wstring> BrokenText;
    std::vector<int> BrokenTextPositions;
    core::rect<int> CurrentTextRect;
    core::rect<int> FrameRect;
};

} // namespace lumora::gui
