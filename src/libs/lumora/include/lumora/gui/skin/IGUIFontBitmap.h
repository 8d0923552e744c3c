#pragma once
// A font whose glyphs are sprites of a sprite bank.
#include "lumora/gui/skin/IGUIFont.h"
#include "lumora/gui/skin/IGUISpriteBank.h"

namespace lumora::gui {

class IGUIFontBitmap : public IGUIFont {
public:
    EGUI_FONT_TYPE getType() const override { return EGFT_BITMAP; }
    virtual boost::intrusive_ptr<IGUISpriteBank> getSpriteBank() const = 0;
    // Sprite of the text's first character.
    virtual std::uint32_t getSpriteNoFromChar(const wchar_t* text) const = 0;
};

} // namespace lumora::gui
