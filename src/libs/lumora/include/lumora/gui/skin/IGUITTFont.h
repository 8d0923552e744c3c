/*
 * Extends the common font interface with what an outline face needs: attach binds a face at a
 * pixel size with an optional border, and the other calls measure or adjust the result.
 */
#pragma once
// A font drawn from an outline face: glyphs are rasterised on first use, one texture each.
#include "lumora/gui/skin/IGUIFont.h"

namespace lumora::gui {

class CGUITTFace;

class IGUITTFont : public IGUIFont {
public:
    EGUI_FONT_TYPE getType() const override { return EGFT_OS; }
    virtual int getHeight(const char* text) const = 0;
    virtual int getHeight(const wchar_t* text) const = 0;
    virtual void setTransparency(bool on) = 0;
    virtual bool getTransparency() const = 0;
    virtual void setAntiAlias(bool on) = 0;
    virtual bool getAntiAlias() const = 0;
    virtual void clearGlyphs() {}
    virtual void setSpaceWidth(int width) = 0;
    virtual int getSpaceWidth() const = 0;
    virtual bool attach(const boost::intrusive_ptr<CGUITTFace>& face, unsigned size, unsigned borderSize = 0,
                        video::SColor borderColor = video::SColor(0)) = 0;
    using IGUIFont::getCharacterFromPos;
    // Declaring this overload alone would hide the inherited wide-text one; the using-declaration
    // keeps both callable through this class.
    virtual int getCharacterFromPos(const char* text, int pixelX) const = 0;
};

} // namespace lumora::gui
