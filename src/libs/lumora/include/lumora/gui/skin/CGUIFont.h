#pragma once
// The bitmap font: glyph rectangles in one or more textures, held as sprites of a sprite bank.
// It loads from an XML font description (textures and a rectangle per character) or from one
// image whose glyphs are framed by marker pixels; image fonts cover consecutive characters from
// the space upward. A character the font lacks measures and draws as the space.
#include "lumora/gui/skin/IGUIFontBitmap.h"
#include "lumora/io/IReadFile.h"
#include "lumora/io/IXMLReader.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/image/CImage.h"

#include <map>
#include <vector>

namespace lumora::gui {

class IGUIEnvironment;

class CGUIFont : public IGUIFontBitmap {
public:
    struct SFontArea {
        int leadingSpace = 0;
        int trailingSpace = 0;
        int width = 0;
        int spriteNo = 0;
    };

    CGUIFont(IGUIEnvironment* environment, const char* fileName);
    ~CGUIFont() override;

    bool load(const boost::intrusive_ptr<io::IXMLReader>& xml);
    bool load(const char* fileName);
    bool load(const boost::intrusive_ptr<io::IReadFile>& file);

    void draw(const wchar_t* text, const core::rect<int>& position, video::SColor color, bool hcenter = false,
              bool vcenter = false, const core::rect<int>* clip = nullptr) override;
    core::dimension2d<int> getDimension(const wchar_t* text) const override;
    int getCharacterFromPos(const wchar_t* text, int pixelX) const override;
    EGUI_FONT_TYPE getType() const override { return EGFT_BITMAP; }
    void setKerningWidth(int kerning) override { KerningWidth = kerning; }
    void setKerningHeight(int kerning) override { KerningHeight = kerning; }
    int getKerningWidth(const wchar_t* character = nullptr, const wchar_t* previous = nullptr) const override;
    int getKerningHeight() const override { return KerningHeight; }

    boost::intrusive_ptr<IGUISpriteBank> getSpriteBank() const override { return SpriteBank; }
    std::uint32_t getSpriteNoFromChar(const wchar_t* text) const override;

    void setMaxHeight();
    int getAreaFromCharacter(wchar_t c) const;
    int getMaxHeight() const { return MaxHeight; }
    const std::vector<SFontArea>& getAreas() const { return Areas; }

private:
    bool loadTexture(boost::intrusive_ptr<video::CImage> image, const char* name);
    // Reads the glyph frames of a marked image; the number of glyphs completed.
    int readPositions(video::CImage& image, bool sixteenBit);
    const SFontArea& area(wchar_t c) const;

    std::vector<SFontArea> Areas;
    std::map<wchar_t, int> CharacterMap;
    boost::intrusive_ptr<video::IVideoDriver> Driver;
    boost::intrusive_ptr<IGUISpriteBank> SpriteBank;
    int FallbackArea = 0;
    int MaxHeight = 0;
    int KerningWidth = 0;
    int KerningHeight = 0;
};

} // namespace lumora::gui
