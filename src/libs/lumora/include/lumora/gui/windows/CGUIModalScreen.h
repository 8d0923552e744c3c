#pragma once
// An invisible element over its whole parent that keeps the focus among its children: a click
// outside them or a focus change away makes their outlines blink for 300 ms. It removes
// itself when its last child goes.
#include "lumora/gui/environment/IGUIElement.h"

#include <cstdint>

namespace lumora::gui {

class CGUIModalScreen : public IGUIElement {
public:
    CGUIModalScreen(IGUIEnvironment* environment, IGUIElement* parent, int id);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void updateAbsolutePosition() override;
    void addChild(IGUIElement* child) override;
    void removeChild(IGUIElement* child) override;
    void draw() override;
    void serializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions*) const override {}
    void deserializeAttributes(io::IAttributes*, io::SAttributeReadWriteOptions*) override {}

    std::uint32_t getBlinkStart() const { return BlinkStart; }
    // Whether a draw at time now shows the outlines.
    bool isBlinkOn(std::uint32_t now) const;

private:
    std::uint32_t BlinkStart = 0;
};

} // namespace lumora::gui
