#pragma once
// The font every GUI widget and the text scene nodes draw and measure text with. Fonts draw
// one line: callers that show several lines draw them one by one.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/dimension2d.h"
#include "lumora/core/rect.h"
#include "lumora/video/image/SColor.h"
#include "lumora/video/texture/ITexture.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::gui {

enum EGUI_FONT_TYPE : int {
    EGFT_BITMAP = 0,
    EGFT_VECTOR,
    EGFT_OS,
    EGFT_CUSTOM
};

class IGUIFont : public IReferenceCounted {
public:
    // Draws text inside position, or centred on its middle along a centred axis, clipped by
    // clip when given.
    virtual void draw(const wchar_t* text, const core::rect<int>& position, video::SColor color,
                      bool hcenter = false, bool vcenter = false, const core::rect<int>* clip = nullptr) = 0;
    // UTF-8 text; fonts that only know wide text draw nothing.
    virtual void draw(const char* text, const core::rect<int>& position, video::SColor color, bool hcenter = false,
                      bool vcenter = false, const core::rect<int>* clip = nullptr)
    {
    }
    virtual void drawInTexture(const wchar_t* text, const boost::intrusive_ptr<video::ITexture>& target,
                               const core::rect<int>& position, video::SColor color, bool hcenter = false,
                               bool vcenter = false)
    {
    }
    virtual void drawInTexture(const char* text, const boost::intrusive_ptr<video::ITexture>& target,
                               const core::rect<int>& position, video::SColor color, bool hcenter = false,
                               bool vcenter = false)
    {
    }
    // Fonts that only draw (test fonts, for one) measure nothing.
    virtual core::dimension2d<int> getDimension(const wchar_t* text) const { return core::dimension2d<int>(0, 0); }
    virtual core::dimension2d<int> getDimension(const char* text) const { return core::dimension2d<int>(0, 0); }
    // Index of the character under a pixel offset from the text's start; -1 past its end.
    virtual int getCharacterFromPos(const wchar_t* text, int pixelX) const { return -1; }
    virtual EGUI_FONT_TYPE getType() const { return EGFT_OS; }
    virtual void setKerningWidth(int kerning) {}
    virtual void setKerningHeight(int kerning) {}
    virtual void setBorder(unsigned int size, video::SColor color) {}
    virtual int getKerningWidth(const wchar_t* character = nullptr, const wchar_t* previous = nullptr) const
    {
        return 0;
    }
    virtual int getKerningHeight() const { return 0; }
    virtual void setTracking(int tracking) {}
    virtual int getTracking() const { return 0; }
};

} // namespace lumora::gui
