/*
 * Joins an edit box and two buttons into a numeric input. No member caches the number, so
 * getValue() depends on what the edit box holds at that moment, and the range, step and decimal
 * places are the state kept beside it. Writing a value goes through text, so it keeps just the
 * digits the current format shows.
 */
#pragma once
// The spin box element. Its edit box's text is the value: it is read back whenever needed and
// rewritten in the current format, then clamped, on every button step, Enter and setter.
#include "lumora/gui/controls/IGUIButton.h"
#include "lumora/gui/controls/IGUISpinBox.h"

#include <limits>
#include <string>

namespace lumora::gui {

class CGUISpinBox : public IGUISpinBox {
public:
    CGUISpinBox(const wchar_t* text, IGUIEnvironment* environment, IGUIElement* parent, int id,
                const core::rect<int>& rectangle);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void setText(const wchar_t* text) override;
    const wchar_t* getText() const override;
    boost::intrusive_ptr<IGUIEditBox> getEditBox() const override { return EditBox; }
    void setValue(float value) override;
    float getValue() const override;
    void setRange(float min, float max) override;
    float getMin() const override { return RangeMin; }
    float getMax() const override { return RangeMax; }
    // Stored as given, with no check for zero or a negative step.
    void setStepSize(float step) override { StepSize = step; }
    void setDecimalPlaces(int places) override;
    float getStepSize() const override { return StepSize; }
    // Virtual, so a derived class can put its own range rule in place of the clamp.
    virtual void verifyValueRange();
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    IGUIButton* getUpButton() const { return ButtonSpinUp.get(); }
    IGUIButton* getDownButton() const { return ButtonSpinDown.get(); }
    int getDecimalPlaces() const { return DecimalPlaces; }

private:
    void writeValue(float value);

    boost::intrusive_ptr<IGUIEditBox> EditBox;
    boost::intrusive_ptr<IGUIButton> ButtonSpinUp;
    boost::intrusive_ptr<IGUIButton> ButtonSpinDown;
    float StepSize = 1.0f;
    // The negated maximum is the lowest float; numeric_limits<float>::min() would be the smallest
    // positive normal value and would shut out zero and all negatives.
    float RangeMin = -std::numeric_limits<float>::max();
    float RangeMax = std::numeric_limits<float>::max();
    // Starts at -1, which cannot be a count of places and so stays distinct from 0, a format
    // without decimals.
    int DecimalPlaces = -1;
};

} // namespace lumora::gui
