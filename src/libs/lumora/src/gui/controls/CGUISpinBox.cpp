/*
 * Combines an edit box with an up and a down button to edit a number within a range. The number
 * has no field of its own: it lives as text in the edit box, is parsed whenever it is needed and
 * formatted whenever it is set. Changes made through the setters are therefore rounded to the
 * displayed decimals and then checked against the range by reading the text back. Button clicks
 * and Enter in the edit box end in one change event to the parent, while the setters send none
 * from here.
 */
#include "lumora/gui/controls/CGUISpinBox.h"

#include "lumora/core/fast_atof.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"

#include <algorithm>
#include <charconv>

namespace lumora::gui {

namespace {

// Longest text the value is written into, as with a 99-character printf buffer.
constexpr std::size_t kMaxValueText = 98;

} // namespace

CGUISpinBox::CGUISpinBox(const wchar_t* text, IGUIEnvironment* environment, IGUIElement* parent, int id,
                         const core::rect<int>& rectangle)
    : IGUISpinBox(environment, parent, id, rectangle)
{
    IGUISkin* skin = environment != nullptr ? environment->getSkin() : nullptr;
    // Button width used when there is no skin to supply one.
    int b = 16;
    boost::intrusive_ptr<IGUISpriteBank> bank;
    if (skin != nullptr) {
        b = skin->getSize(EGDS_SCROLLBAR_SIZE);
        bank = skin->getSpriteBank();
    }
    const int w = rectangle.getWidth();
    const int h = rectangle.getHeight();
    // For a 100 by 20 box with 16-pixel buttons, the down button covers 84,11 to 100,20, the up
    // button 84,0 to 100,10, and the edit box ends at 83.
    ButtonSpinDown = Environment->addButton(core::rect<int>(w - b, h / 2 + 1, w, h), this, -1, nullptr, nullptr);
    ButtonSpinDown->setSubElement(true);
    ButtonSpinDown->setTabStop(false);
    // Both buttons stick to the right edge and meet at the vertical centre, so they share a change
    // in height, while the edit box takes up a change in width.
    ButtonSpinDown->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_CENTER, EGUIA_LOWERRIGHT);
    ButtonSpinUp = Environment->addButton(core::rect<int>(w - b, 0, w, h / 2), this, -1, nullptr, nullptr);
    ButtonSpinUp->setSubElement(true);
    ButtonSpinUp->setTabStop(false);
    ButtonSpinUp->setAlignment(EGUIA_LOWERRIGHT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_CENTER);
    if (bank) {
        const video::SColor colour = skin->getColor(EGDC_WINDOW_SYMBOL);
        ButtonSpinDown->setSpriteBank(bank);
        ButtonSpinDown->setSprite(EGBS_BUTTON_UP, static_cast<int>(skin->getIcon(EGDI_SMALL_CURSOR_DOWN)), colour, false);
        ButtonSpinDown->setSprite(EGBS_BUTTON_DOWN, static_cast<int>(skin->getIcon(EGDI_SMALL_CURSOR_DOWN)), colour,
                                  false);
        ButtonSpinUp->setSpriteBank(bank);
        ButtonSpinUp->setSprite(EGBS_BUTTON_UP, static_cast<int>(skin->getIcon(EGDI_SMALL_CURSOR_UP)), colour, false);
        ButtonSpinUp->setSprite(EGBS_BUTTON_DOWN, static_cast<int>(skin->getIcon(EGDI_SMALL_CURSOR_UP)), colour, false);
    } else {
        ButtonSpinDown->setText(L"-");
        ButtonSpinUp->setText(L"+");
    }
    // The initial text goes in as given; it is neither reformatted nor checked against the range
    // here.
    EditBox = Environment->addEditBox(text, core::rect<int>(0, 0, w - b - 1, h), true, this, -1);
    EditBox->setSubElement(true);
    EditBox->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
}

// Written in the "C" form whatever the process locale says, as printf's %f and %.Nf would.
void CGUISpinBox::writeValue(float value)
{
    char buffer[400];
    const std::to_chars_result r =
        DecimalPlaces < 0
            ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6)
            : std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed,
                            DecimalPlaces);
    // std::to_chars adds no terminating zero, so the length comes from its end pointer. A failed
    // conversion leaves the text empty, which getValue() reads as 0.
    const std::size_t length = r.ec == std::errc() ? std::min<std::size_t>(r.ptr - buffer, kMaxValueText) : 0;
    std::wstring text(buffer, buffer + length);
    EditBox->setText(text.c_str());
}

void CGUISpinBox::setValue(float value)
{
    // The text must be written first, because the range check reads the value from the edit box.
    writeValue(value);
    verifyValueRange();
}

// Returns what the text says, not what was last passed to setValue(): with two places, setting
// 2.456 reads back as 2.46. Missing or empty text counts as 0.
float CGUISpinBox::getValue() const
{
    const wchar_t* text = EditBox->getText();
    if (text == nullptr || text[0] == 0)
        return 0.0f;
    std::string narrow;
    // The parser takes narrow characters, so only the low byte of each is kept; digits, signs and
    // the decimal point survive this unchanged.
    for (const wchar_t* c = text; *c != 0; ++c)
        narrow += static_cast<char>(static_cast<unsigned char>(static_cast<unsigned>(*c) & 0xFFu));
    float value = 0.0f;
    core::fast_atof_move(narrow.c_str(), value);
    return value;
}

// A limit that the format cannot write back exactly (0.5 with no decimal places) would make a
// check that re-reads its own output start over forever: the clamped limit is written once.
void CGUISpinBox::verifyValueRange()
{
    // Text whose value is within the limits is left as typed: with a range of 0 to 10, a typed 5
    // is not rewritten with decimals.
    const float value = getValue();
    if (value < RangeMin)
        writeValue(RangeMin);
    else if (value > RangeMax)
        writeValue(RangeMax);
}

void CGUISpinBox::setRange(float min, float max)
{
    RangeMin = min;
    RangeMax = max;
    // Applies the new limits at once to the value already shown.
    verifyValueRange();
}

// Beyond 15 places a float has no digits left to show; a negative count other than -1 has no
// printf meaning, so it is the default format.
void CGUISpinBox::setDecimalPlaces(int places)
{
    DecimalPlaces = std::clamp(places, -1, 15);
    // Rewrites the shown value in the new format, which can lose digits for good: 2.75 becomes 3
    // with no places, and returning to two places gives 3.00.
    setValue(getValue());
}

void CGUISpinBox::setText(const wchar_t* text)
{
    EditBox->setText(text);
    // Parses the text and writes it back, so a 7 shows as 7.000000 in the default format.
    setValue(getValue());
    verifyValueRange();
}

const wchar_t* CGUISpinBox::getText() const
{
    return EditBox->getText();
}

bool CGUISpinBox::OnEvent(const vnf::CoreEvent& event)
{
    const CGUIEvent* gui = CGUIEvent::from(event);
    if (!isEnabled() || gui == nullptr)
        return IGUIElement::OnEvent(event);
    bool changed = false;
    if (gui->eventType == GUI_EVENT_BUTTON_CLICKED) {
        if (gui->caller == ButtonSpinUp.get()) {
            // The step is added to the displayed, already rounded value, and setValue() clamps the
            // sum. The parent is notified even if the value was already at the limit.
            setValue(getValue() + StepSize);
            changed = true;
        } else if (gui->caller == ButtonSpinDown.get()) {
            setValue(getValue() - StepSize);
            changed = true;
        }
    } else if (gui->eventType == GUI_EVENT_EDITBOX_ENTER && gui->caller == EditBox.get()) {
        // Typed text is checked against the range only when Enter is pressed, not on each
        // keystroke.
        verifyValueRange();
        changed = true;
    }
    if (!changed)
        return IGUIElement::OnEvent(event);
    sendToParent(GUI_EVENT_SPINBOX_CHANGED);
    return true;
}

void CGUISpinBox::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    // The value lives in the edit box, not in the element's own text: without this it would
    // come back from a file as 0.
    out->setAttribute("Caption", getText());
    out->addFloat("Min", RangeMin);
    out->addFloat("Max", RangeMax);
    out->addFloat("Step", StepSize);
    out->addInt("DecimalPlaces", DecimalPlaces);
}

void CGUISpinBox::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    setRange(in->getFloat("Min"), in->getFloat("Max"));
    setStepSize(in->getFloat("Step"));
    // Loaded last, so that the value is rewritten in the loaded format after the range has been
    // applied.
    setDecimalPlaces(in->getInt("DecimalPlaces"));
}

} // namespace lumora::gui
