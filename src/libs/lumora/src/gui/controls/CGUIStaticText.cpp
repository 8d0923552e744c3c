/*
 * Draws a text label with an optional background and border, either as one line or wrapped to the
 * element's width. Wrapped lines are cached in BrokenText, which the setters for text, font and
 * wrapping and the layout update rebuild through breakText(). Drawing and the size queries read
 * that cache instead of breaking the text again. Alignment and colours do not affect the line
 * breaks and are applied only when drawing.
 */
#include "lumora/gui/controls/CGUIStaticText.h"

#include "gui/controls/TextLineBreaking.h"

#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/video/driver/C2DDriver.h"

namespace lumora::gui {

CGUIStaticText::CGUIStaticText(const wchar_t* text, bool border, IGUIEnvironment* environment, IGUIElement* parent,
                               int id, const core::rect<int>& rectangle, bool background)
    : IGUIStaticText(environment, parent, id, rectangle), Border(border), Background(background)
{
    Text = text != nullptr ? text : L"";
    // The skin's face colour is the default background; without a skin BGColor keeps its initial
    // value.
    if (environment != nullptr && environment->getSkin() != nullptr)
        BGColor = environment->getSkin()->getColor(EGDC_3D_FACE);
}

// Measures a fixed letter, so the line height depends on the font alone and not on the text shown.
int CGUIStaticText::lineHeight(IGUIFont& font) const
{
    return font.getDimension(L"A").Height + font.getKerningHeight();
}

// An override colour also wins on a disabled element, which then does not turn grey.
video::SColor CGUIStaticText::textColor() const
{
    if (OverrideColorEnabled)
        return OverrideColor;
    IGUISkin* skin = Environment->getSkin();
    return skin->getColor(isEnabled() ? EGDC_BUTTON_TEXT : EGDC_GRAY_TEXT);
}

void CGUIStaticText::draw()
{
    if (!isVisible())
        return;
    IGUISkin* skin = getSkin();
    if (skin == nullptr)
        return;
    core::rect<int> frame = AbsoluteRect;
    if (Background)
        video::C2DDriver::draw2DRectangle(Environment->getVideoDriver(), BGColor, frame, &AbsoluteClippingRect);
    if (Border) {
        skin->draw3DSunkenPane(this, video::SColor(0), true, false, frame, &AbsoluteClippingRect);
        // Keeps the text off the left border; without a border it starts at the element's edge.
        frame.UpperLeftCorner.X += skin->getSize(EGDS_TEXT_DISTANCE_X);
    }

    boost::intrusive_ptr<IGUIFont> font = getActiveFont(OverrideFont);
    if (!Text.empty() && font) {
        const video::SColor color = textColor();
        const int height = lineHeight(*font);
        if (!WordWrap) {
            // Bottom and right alignment are done by moving the rectangle's corner, whereas
            // centring is left to the font through the two flags.
            if (VAlign == EGUIA_LOWERRIGHT)
                frame.UpperLeftCorner.Y = frame.LowerRightCorner.Y - height;
            if (HAlign == EGUIA_LOWERRIGHT)
                frame.UpperLeftCorner.X = frame.LowerRightCorner.X - font->getDimension(Text.c_str()).Width;
            font->draw(Text.c_str(), frame, color, HAlign == EGUIA_CENTER, VAlign == EGUIA_CENTER,
                       &AbsoluteClippingRect);
        } else {
            // The active font can change without any setter of this class being called, for
            // example with the skin; the cached breaks would then be measured for the wrong font.
            if (font != LastBreakFont)
                breakText();
            const int lines = static_cast<int>(BrokenText.size());
            // Tracking lies only between lines: three lines of height 16 with tracking 2 take 48 +
            // 4 = 52 pixels. Centred in a frame from 0 to 100, they start at 50 - 26 = 24.
            const int total = height * lines + font->getTracking() * (lines - 1);
            core::rect<int> r = frame;
            if (VAlign == EGUIA_CENTER)
                r.UpperLeftCorner.Y = (frame.UpperLeftCorner.Y + frame.LowerRightCorner.Y) / 2 - total / 2;
            else if (VAlign == EGUIA_LOWERRIGHT)
                r.UpperLeftCorner.Y = frame.LowerRightCorner.Y - total;
            for (const std::wstring& line : BrokenText) {
                // Each line has its own width, so the left edge is worked out again for every
                // line.
                if (HAlign == EGUIA_LOWERRIGHT)
                    r.UpperLeftCorner.X = frame.LowerRightCorner.X - font->getDimension(line.c_str()).Width;
                // Vertical centring is off because r already holds the line's final position.
                font->draw(line.c_str(), r, color, HAlign == EGUIA_CENTER, false, &AbsoluteClippingRect);
                r.UpperLeftCorner.Y += height + font->getTracking();
                r.LowerRightCorner.Y += height + font->getTracking();
            }
        }
    }
    IGUIElement::draw();
}

void CGUIStaticText::setText(const wchar_t* text)
{
    // The base class has to store the text first, since breakText() works from Text.
    IGUIElement::setText(text);
    breakText();
}

void CGUIStaticText::updateAbsolutePosition()
{
    IGUIElement::updateAbsolutePosition();
    // The element's width may have changed, and with it the places where lines break.
    breakText();
}

void CGUIStaticText::setOverrideFont(const boost::intrusive_ptr<IGUIFont>& font)
{
    if (OverrideFont == font)
        return;
    OverrideFont = font;
    breakText();
}

void CGUIStaticText::setOverrideColor(video::SColor color)
{
    OverrideColor = color;
    // Setting a colour also switches it on; deserializeAttributes() avoids this setter to keep the
    // stored flag.
    OverrideColorEnabled = true;
}

void CGUIStaticText::setBackgroundColor(video::SColor color)
{
    BGColor = color;
    Background = true;
}

void CGUIStaticText::setTextAlignment(E_GUI_ALIGNMENT horizontal, E_GUI_ALIGNMENT vertical)
{
    HAlign = horizontal;
    VAlign = vertical;
}

void CGUIStaticText::setWordWrap(bool enable)
{
    WordWrap = enable;
    // Turning wrapping on fills the cache. Turning it off leaves the old lines there, but they are
    // not read while WordWrap is false.
    breakText();
}

void CGUIStaticText::breakText()
{
    if (!WordWrap || Environment == nullptr || Environment->getSkin() == nullptr)
        return;
    // Cleared before the font lookup, so without a font there are no lines rather than outdated
    // ones.
    BrokenText.clear();
    boost::intrusive_ptr<IGUIFont> font = getActiveFont(OverrideFont);
    if (!font)
        return;
    // Remembered so that draw() can tell when the breaks belong to another font.
    LastBreakFont = font;

    SLineBreakRules rules;
    rules.BreakAtHyphens = true;
    rules.MeasureLastCharacter = true;
    rules.FitStrictly = true;
    // Lines are fitted to six pixels less than the element's width, so an element 100 wide breaks
    // at 94.
    breakTextLines(Text, *font, RelativeRect.getWidth() - 6, rules, BrokenText, nullptr);
}

int CGUIStaticText::getTextHeight() const
{
    IGUISkin* skin = getSkin();
    boost::intrusive_ptr<IGUIFont> font = getActiveFont(OverrideFont);
    if (skin == nullptr || !font)
        return 0;
    const int height = lineHeight(*font);
    // Wrapped text with no lines gives 0, while unwrapped text gives one line height even if it is
    // empty.
    return WordWrap ? height * static_cast<int>(BrokenText.size()) : height;
}

int CGUIStaticText::getTextWidth() const
{
    boost::intrusive_ptr<IGUIFont> font = getActiveFont(OverrideFont);
    if (!font)
        return 0;
    if (!WordWrap)
        return font->getDimension(Text.c_str()).Width;
    // The widest cached line counts, as measured with the current font; with no lines the width is
    // 0.
    int widest = 0;
    for (const std::wstring& line : BrokenText)
        widest = std::max(widest, font->getDimension(line.c_str()).Width);
    return widest;
}

void CGUIStaticText::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addBool("Border", Border);
    out->addBool("OverrideColorEnabled", OverrideColorEnabled);
    out->addBool("WordWrap", WordWrap);
    out->addBool("Background", Background);
    out->addColor("OverrideColor", OverrideColor);
    out->addEnum("HTextAlign", HAlign, GUIAlignmentNames);
    out->addEnum("VTextAlign", VAlign, GUIAlignmentNames);
}

void CGUIStaticText::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    Border = in->getBool("Border");
    // Assigned directly because the colour may be stored while its flag is off.
    OverrideColor = in->getColor("OverrideColor");
    enableOverrideColor(in->getBool("OverrideColorEnabled"));
    // Breaks the text again under the loaded setting.
    setWordWrap(in->getBool("WordWrap"));
    Background = in->getBool("Background");
    setTextAlignment(readAlignmentAttribute(in, "HTextAlign"), readAlignmentAttribute(in, "VTextAlign"));
}

} // namespace lumora::gui
