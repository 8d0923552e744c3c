/*
 * Holds a button's pressed state together with what is needed to draw it: two textures with a
 * source rectangle each, a sprite bank with one record per button state, and an override font.
 * Events enter at OnEvent, with separate private handlers for mouse and keyboard, and draw has
 * helpers that place images and sprites about a centre point. The setters written inline here only
 * store their value, so they neither redraw nor send anything themselves.
 */
#pragma once
// The button element. Its sprites animate from the last change of the pressed state; only the
// up and down sprites are drawn, the other states' records are kept for callers.
#include "lumora/gui/controls/IGUIButton.h"

namespace lumora::gui {

class CGUIButton : public IGUIButton {
public:
    CGUIButton(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle,
               bool noclip = false);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void draw() override;
    // Takes a share in the font and lets go of the one held before; a null pointer leaves the
    // button with no override.
    void setOverrideFont(const boost::intrusive_ptr<IGUIFont>& font) override { OverrideFont = font; }
    void setImage(const boost::intrusive_ptr<video::ITexture>& image) override;
    void setImage(const boost::intrusive_ptr<video::ITexture>& image, const core::rect<int>& pos) override;
    void setPressedImage(const boost::intrusive_ptr<video::ITexture>& image) override;
    void setPressedImage(const boost::intrusive_ptr<video::ITexture>& image, const core::rect<int>& pos) override;
    void setSpriteBank(const boost::intrusive_ptr<IGUISpriteBank>& bank) override { SpriteBank = bank; }
    void setSprite(E_GUI_BUTTON_STATE state, int index, video::SColor color, bool loop) override;
    // Changes the mode alone: a button that is down at this moment stays down.
    void setIsPushButton(bool isPushButton) override { PushButton = isPushButton; }
    void setPressed(bool pressed) override;
    bool isPressed() const override { return Pressed; }
    void setUseAlphaChannel(bool useAlphaChannel) override { UseAlphaChannel = useAlphaChannel; }
    bool isAlphaChannelUsed() const override { return UseAlphaChannel; }
    bool isPushButton() const override { return PushButton; }
    void setDrawBorder(bool border) override { DrawBorder = border; }
    bool isDrawingBorder() const override { return DrawBorder; }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    std::uint32_t getClickTime() const { return ClickTime; }
    const core::rect<int>& getImageRect() const { return ImageRect; }
    const core::rect<int>& getPressedImageRect() const { return PressedImageRect; }
    // Refers to the button's own pointer, so it follows a later change of image; copy it to keep
    // the present texture alive.
    const boost::intrusive_ptr<video::ITexture>& getImage() const { return Image; }
    const boost::intrusive_ptr<video::ITexture>& getPressedImage() const { return PressedImage; }

    struct ButtonSprite {
        // Starts at -1, which is no position in a bank, so a state that was never set differs from
        // one using sprite 0.
        int Index = -1;
        video::SColor Color{0u};
        bool Loop = false;
    };
    // The state is used directly as an array index without a check, so it must be below
    // EGBS_COUNT. The reference is good for as long as the button lives.
    const ButtonSprite& getButtonSprite(E_GUI_BUTTON_STATE state) const { return ButtonSprites[state]; }

private:
    bool processMouse(const vnf::MouseEvent& event);
    bool processKey(const vnf::KeyboardEvent& event);
    void sendClicked();
    void drawImage(const boost::intrusive_ptr<video::ITexture>& texture, const core::rect<int>& source,
                   core::vector2d<int> centre, int shift);
    void drawSprite(E_GUI_BUTTON_STATE state, core::vector2d<int> centre);

    bool Pressed = false;
    bool PushButton = false;
    bool UseAlphaChannel = false;
    bool DrawBorder = true;
    std::uint32_t ClickTime = 0;
    boost::intrusive_ptr<IGUISpriteBank> SpriteBank;
    boost::intrusive_ptr<IGUIFont> OverrideFont;
    ButtonSprite ButtonSprites[EGBS_COUNT];
    boost::intrusive_ptr<video::ITexture> Image;
    boost::intrusive_ptr<video::ITexture> PressedImage;
    // Both rectangles start empty, with no width or height.
    core::rect<int> ImageRect{0, 0, 0, 0};
    core::rect<int> PressedImageRect{0, 0, 0, 0};
};

} // namespace lumora::gui
