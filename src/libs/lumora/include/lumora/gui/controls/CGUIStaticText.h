/*
 * Shows a text with optional border, background, font and colour overrides. Setters that affect
 * the line breaks are defined out of line so that they can rebuild the cached lines through
 * breakText(), while the inline ones touch appearance alone and just store a flag. Code that adds
 * a new influence on line width must also trigger the rebuild, or draw() and the text measurements
 * would work from stale lines.
 */
#pragma once
// The static text element. With word wrap its text is broken into lines at spaces, hyphens
// and line breaks to fit the element's width less 6 pixels; the lines are a cache rebuilt when
// the text, the flag, the font or the size changes.
#include "lumora/gui/controls/IGUIStaticText.h"

#include <string>
#include <vector>

namespace lumora::gui {

class CGUIStaticText : public IGUIStaticText {
public:
    CGUIStaticText(const wchar_t* text, bool border, IGUIEnvironment* environment, IGUIElement* parent, int id,
                   const core::rect<int>& rectangle, bool background = false);

    void draw() override;
    void setText(const wchar_t* text) override;
    void updateAbsolutePosition() override;
    void setOverrideFont(const boost::intrusive_ptr<IGUIFont>& font) override;
    boost::intrusive_ptr<IGUIFont> getOverrideFont() const override { return OverrideFont; }
    void setOverrideColor(video::SColor color) override;
    video::SColor getOverrideColor() const override { return OverrideColor; }
    // Leaves OverrideColor untouched, so the override can be switched off and on again without
    // losing its colour.
    void enableOverrideColor(bool enable) override { OverrideColorEnabled = enable; }
    bool isOverrideColorEnabled() const override { return OverrideColorEnabled; }
    void setBackgroundColor(video::SColor color) override;
    void setDrawBackground(bool draw) override { Background = draw; }
    // Needs no new line breaks, since the 6 pixels are taken off the width with or without a
    // border.
    void setDrawBorder(bool draw) override { Border = draw; }
    void setTextAlignment(E_GUI_ALIGNMENT horizontal, E_GUI_ALIGNMENT vertical) override;
    void setWordWrap(bool enable) override;
    bool isWordWrapEnabled() const override { return WordWrap; }
    int getTextHeight() const override;
    int getTextWidth() const override;
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    // Refers to the cache itself: a rebuild changes the contents and invalidates iterators and
    // references to single lines, so copy what must be kept.
    const std::vector<std::wstring>& getBrokenText() const { return BrokenText; }
    video::SColor getBackgroundColor() const { return BGColor; }

private:
    void breakText();
    int lineHeight(IGUIFont& font) const;
    video::SColor textColor() const;

    std::vector<std::wstring> BrokenText;
    bool Border;
    E_GUI_ALIGNMENT HAlign = EGUIA_UPPERLEFT;
    E_GUI_ALIGNMENT VAlign = EGUIA_UPPERLEFT;
    bool OverrideColorEnabled = false;
    bool WordWrap = false;
    bool Background;
    video::SColor OverrideColor{0x65FFFFFFu};
    video::SColor BGColor{0x65D2D2D2u};
    boost::intrusive_ptr<IGUIFont> OverrideFont;
    // Records the font the cached lines were broken with. The counted reference also keeps that
    // font alive, so its address cannot be taken over by a different font while it is remembered
    // here.
    boost::intrusive_ptr<IGUIFont> LastBreakFont;
};

} // namespace lumora::gui
