/*
 * Keeps two separate flags, whether the box is checked and whether it is held down, and takes
 * mouse and keyboard events through OnEvent.
 */
#pragma once
// The check box element. Its check mark animates from the last mouse press on it.
#include "lumora/gui/controls/IGUICheckBox.h"

#include <cstdint>

namespace lumora::gui {

class CGUICheckBox : public IGUICheckBox {
public:
    CGUICheckBox(bool checked, IGUIEnvironment* environment, IGUIElement* parent, int id,
                 const core::rect<int>& rectangle);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void draw() override;
    // Writes only the flag: CheckTime and Pressed stay as they were, so a change from code does
    // not restart the mark's animation.
    void setChecked(bool checked) override { Checked = checked; }
    bool isChecked() const override { return Checked; }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    bool isPressed() const { return Pressed; }
    std::uint32_t getCheckTime() const { return CheckTime; }

private:
    bool processMouse(const vnf::MouseEvent& event);
    bool processKey(const vnf::KeyboardEvent& event);
    void flip();

    bool Pressed = false;
    // Has no default, unlike its neighbours, so the constructor must set it.
    bool Checked;
    std::uint32_t CheckTime = 0;
};

} // namespace lumora::gui
