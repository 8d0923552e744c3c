/*
 * Holds an integer position with its maximum and two step sizes, and beside it the pixel geometry
 * of the thumb, which has to be placed again when the position, the maximum or the element's size
 * changes. A press is remembered in flags, so that later moves and draws can continue it. Since a
 * held tray press advances in draw(), drawing can change the position and is not a passive step.
 */
#pragma once
// The scroll bar element. A press on the tray moves the position a large step toward the
// pointer at each draw that comes 200 ms or more after the last step; a press on the thumb drags it.
#include "lumora/gui/controls/IGUIButton.h"
#include "lumora/gui/controls/IGUIScrollBar.h"

#include <cstdint>

namespace lumora::gui {

class CGUIScrollBar : public IGUIScrollBar {
public:
    CGUIScrollBar(bool horizontal, IGUIEnvironment* environment, IGUIElement* parent, int id,
                  const core::rect<int>& rectangle, bool noclip = false);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void updateAbsolutePosition() override;
    void draw() override;
    int getMax() const override { return Max; }
    void setMax(int max) override;
    int getSmallStep() const override { return SmallStep; }
    // Zero and negative steps are replaced by the default, so a step can neither stall nor run
    // backwards: setSmallStep(-3) stores 10.
    void setSmallStep(int step) override { SmallStep = step > 0 ? step : 10; }
    int getLargeStep() const override { return LargeStep; }
    // The same rule with its own default: setLargeStep(0) stores 50.
    void setLargeStep(int step) override { LargeStep = step > 0 ? step : 50; }
    int getPos() const override { return Pos; }
    void setPos(int pos) override;
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    int getPosFromMousePos(int x, int y) const;
    void refreshControls();

    // Both button getters lend a plain pointer while the bar keeps the counted reference.
    IGUIButton* getUpButton() const { return UpButton.get(); }
    IGUIButton* getDownButton() const { return DownButton.get(); }
    int getDrawPos() const { return DrawPos; }
    int getDrawHeight() const { return DrawHeight; }
    const core::rect<int>& getSliderRect() const { return SliderRect; }
    bool isDragging() const { return Dragging; }

private:
    int buttonSize() const;
    int barLength() const;
    void placeThumb();
    void pressAt(const core::vector2d<int>& p);
    bool changed(int before);
    bool processMouse(const vnf::MouseEvent& event);
    bool processKey(const vnf::KeyboardEvent& event);

    boost::intrusive_ptr<IGUIButton> UpButton;
    boost::intrusive_ptr<IGUIButton> DownButton;
    core::rect<int> SliderRect{0, 0, 0, 0};
    bool Dragging = false;
    // Has no initializer, so the constructor must set it before any geometry is worked out along
    // an axis.
    bool Horizontal;
    bool DraggedBySlider = false;
    bool TrayClick = false;
    int Pos = 0;
    int DrawPos = 0;
    int DrawHeight = 0;
    int Max = 100;
    int SmallStep = 10;
    int LargeStep = 50;
    int DesiredPos = 0;
    // Engine time of the last step, against which the 200 ms pause is measured.
    std::uint32_t LastChange = 0;
};

} // namespace lumora::gui
