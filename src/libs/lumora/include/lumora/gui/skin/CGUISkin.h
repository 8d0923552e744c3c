/*
 * Implements the skin as a set of tables indexed by the EGD enumerations, plus the drawing methods
 * that widgets call with their own rectangle and an optional clip. The setters change one table
 * entry at a time, and since the tables belong to the skin, a change shows in whatever is drawn
 * with it afterwards. Fonts and the sprite bank are held by reference count, the video driver only
 * by plain pointer.
 */
#pragma once
// The skin in its three styles: the classic and metallic styles share colours and sizes, the
// metallic one draws gradients; the burning style has its own tables and pane shapes. Every
// pane is made of filled and gradient rectangles drawn through fillRect and gradientRect.
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <string>

namespace lumora::gui {

class CGUISkin : public IGUISkin {
public:
    CGUISkin(E_GUI_SKIN_TYPE type, video::IVideoDriver* driver);
    ~CGUISkin() override;

    video::SColor getColor(E_GUI_DEFAULT_COLOR color) const override;
    void setColor(E_GUI_DEFAULT_COLOR which, video::SColor newColor) override;
    int getSize(E_GUI_DEFAULT_SIZE size) const override;
    // The texts are held as std::wstring, so a pointer into that storage is good only until the
    // entry is set again; copy the text to keep it.
    const wchar_t* getDefaultText(E_GUI_DEFAULT_TEXT text) const override;
    void setDefaultText(E_GUI_DEFAULT_TEXT which, const wchar_t* newText) override;
    void setSize(E_GUI_DEFAULT_SIZE which, int size) override;
    boost::intrusive_ptr<IGUIFont> getFont(E_GUI_DEFAULT_FONT which = EGDF_DEFAULT) const override;
    // Menus remember the font they were measured with and measure their items again when it
    // changes, so a new font reaches their layout too.
    void setFont(const boost::intrusive_ptr<IGUIFont>& font, E_GUI_DEFAULT_FONT which = EGDF_DEFAULT) override;
    boost::intrusive_ptr<IGUISpriteBank> getSpriteBank() const override { return SpriteBank; }
    // Replaces only the bank. The numbers in Icons stay as they were, so a bank with its sprites
    // in another order also needs setIcon calls.
    void setSpriteBank(const boost::intrusive_ptr<IGUISpriteBank>& bank) override { SpriteBank = bank; }
    unsigned getIcon(E_GUI_DEFAULT_ICON icon) const override;
    void setIcon(E_GUI_DEFAULT_ICON icon, unsigned index) override;

    void draw3DButtonPaneStandard(IGUIElement* element, const core::rect<int>& r,
                                  const core::rect<int>* clip = nullptr) override;
    void draw3DButtonPanePressed(IGUIElement* element, const core::rect<int>& r,
                                 const core::rect<int>* clip = nullptr) override;
    void draw3DSunkenPane(IGUIElement* element, video::SColor bgcolor, bool flat, bool fillBackGround,
                          const core::rect<int>& r, const core::rect<int>* clip = nullptr) override;
    core::rect<int> draw3DWindowBackground(IGUIElement* element, bool drawTitleBar, video::SColor titleBarColor,
                                           const core::rect<int>& r, const core::rect<int>* clip = nullptr) override;
    void draw3DMenuPane(IGUIElement* element, const core::rect<int>& r, const core::rect<int>* clip = nullptr) override;
    void draw3DToolBar(IGUIElement* element, const core::rect<int>& r, const core::rect<int>* clip = nullptr) override;
    void draw3DTabButton(IGUIElement* element, bool active, const core::rect<int>& r,
                         const core::rect<int>* clip = nullptr, E_GUI_ALIGNMENT alignment = EGUIA_UPPERLEFT) override;
    // The default tabHeight of -1 is no possible height and marks that none was given. Arguments
    // are positional, so a caller that sets the alignment must spell out clip and tabHeight first.
    void draw3DTabBody(IGUIElement* element, bool border, bool background, const core::rect<int>& r,
                       const core::rect<int>* clip = nullptr, int tabHeight = -1,
                       E_GUI_ALIGNMENT alignment = EGUIA_UPPERLEFT) override;
    void drawIcon(IGUIElement* element, E_GUI_DEFAULT_ICON icon, const core::vector2d<int>& position,
                  unsigned startTime = 0, unsigned currentTime = 0, bool loop = false,
                  const core::rect<int>* clip = nullptr) override;
    void draw2DRectangle(IGUIElement* element, video::SColor color, const core::rect<int>& r,
                         const core::rect<int>* clip = nullptr) override;
    E_GUI_SKIN_TYPE getType() const override { return SkinType; }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    // Per channel, clamped to 0..255 and truncated.
    static video::SColor lighten(video::SColor c, float f);
    static video::SColor mix(video::SColor c, video::SColor d, float f);

protected:
    // Corner colours: upper-left, upper-right, lower-left, lower-right.
    virtual void fillRect(const core::rect<int>& r, video::SColor color, const core::rect<int>* clip);
    // The corners go row by row, not around the rectangle. A top to bottom gradient from A to B is
    // therefore (A, A, B, B), and a left to right one is (A, B, A, B).
    virtual void gradientRect(const core::rect<int>& r, video::SColor upperLeft, video::SColor upperRight,
                              video::SColor lowerLeft, video::SColor lowerRight, const core::rect<int>* clip);

private:
    // The face of a button pane: a gradient towards the pressed face, or flat.
    void drawButtonFace(const core::rect<int>& face, const core::rect<int>* clip);
    // Light top and left lines, two-tone shadow on the right and at the bottom.
    void drawRaisedFrame(const core::rect<int>& r, const core::rect<int>* clip);

    // Each array is sized by the count enumerator that closes its enumeration, so a new entry
    // enlarges the array by itself but still needs a default value. The count itself is not a
    // valid index.
    video::SColor Colors[EGDC_COUNT];
    int Sizes[EGDS_COUNT];
    unsigned Icons[EGDI_COUNT];
    boost::intrusive_ptr<IGUIFont> Fonts[EGDF_COUNT];
    boost::intrusive_ptr<IGUISpriteBank> SpriteBank;
    std::wstring DefaultTexts[EGDT_COUNT];
    // A plain pointer, unlike the counted one in CGUIFont, so the driver must outlive any drawing
    // done with this skin.
    video::IVideoDriver* Driver;
    bool UseGradient;
    // Has no setter: changing colours or sizes leaves the reported style as it was, and another
    // style calls for another skin object.
    E_GUI_SKIN_TYPE SkinType;
};

} // namespace lumora::gui
