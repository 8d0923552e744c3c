#pragma once
// The TrueType GUI font over FreeType. A face (CGUITTFace) is a FreeType face opened from a
// file or from a file in memory, whose bytes it keeps alive; all faces share one FreeType
// library that lives from the first face to the last. A font binds a face at one pixel size
// and keeps one glyph record per glyph index, plus an emboldened copy for the border.
//
// Advances are the glyph ink's right edge, not FreeType's advance; every text measures the
// pixel size high. Main thread only.
#include "lumora/gui/skin/IGUITTFont.h"
#include "lumora/io/IReadFile.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace lumora::gui {

class CGUITTLibrary : public IReferenceCounted {
public:
    CGUITTLibrary();
    ~CGUITTLibrary() override;
    FT_LibraryRec_* Library = nullptr;
    bool Initialised = false;
};

class CGUITTFace : public IReferenceCounted {
public:
    CGUITTFace();
    ~CGUITTFace() override;
    bool load(const char* fileName);
    bool load(const boost::intrusive_ptr<io::IReadFile>& file);

    FT_FaceRec_* Face = nullptr;
    // Unique per face, so glyph textures of different faces never share a name.
    unsigned Serial;
    static boost::intrusive_ptr<CGUITTLibrary> Library;

private:
    boost::intrusive_ptr<CGUITTLibrary> Held;
    // FreeType reads a memory face lazily: the bytes must outlive the face.
    boost::intrusive_ptr<io::IReadFile> File;
    std::vector<unsigned char> Bytes;
};

struct CGUITTGlyph {
    bool cached = false;
    unsigned size = 0;
    int top = 0;
    int left = 0;
    int width = 0;
    int height = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    boost::intrusive_ptr<video::ITexture> texture;
    unsigned borderSize = 0;
    video::SColor borderColor;

    void cache(unsigned index, CGUITTFace& face, video::IVideoDriver* driver, bool embolden);
};

class CGUITTFont : public IGUITTFont {
public:
    explicit CGUITTFont(const boost::intrusive_ptr<video::IVideoDriver>& driver);
    ~CGUITTFont() override;

    bool attach(const boost::intrusive_ptr<CGUITTFace>& face, unsigned size, unsigned borderSize = 0,
                video::SColor borderColor = video::SColor(0)) override;
    void draw(const wchar_t* text, const core::rect<int>& position, video::SColor color, bool hcenter = false,
              bool vcenter = false, const core::rect<int>* clip = nullptr) override;
    void draw(const char* text, const core::rect<int>& position, video::SColor color, bool hcenter = false,
              bool vcenter = false, const core::rect<int>* clip = nullptr) override;
    core::dimension2d<int> getDimension(const wchar_t* text) const override;
    core::dimension2d<int> getDimension(const char* text) const override;
    int getCharacterFromPos(const wchar_t* text, int pixelX) const override;
    int getCharacterFromPos(const char* text, int pixelX) const override;
    void setBorder(unsigned size, video::SColor color) override;
    void setTracking(int tracking) override { Tracking = tracking < 0 ? 0 : tracking; }
    int getTracking() const override { return Tracking; }
    int getHeight(const char* text) const override;
    int getHeight(const wchar_t* text) const override;
    void setTransparency(bool on) override { Transparency = on; }
    bool getTransparency() const override { return Transparency; }
    void setAntiAlias(bool on) override { AntiAlias = on; }
    bool getAntiAlias() const override { return AntiAlias; }
    void clearGlyphs() override;
    void setSpaceWidth(int width) override { SpaceWidth = width; }
    int getSpaceWidth() const override { return SpaceWidth; }

    // How far below the pen a vertical layout starts, from the metrics of the letter a: 0.7 for
    // faces with vertical metrics, 0 when the glyph does not load.
    float getVertBearingFactor() const;
    int getWidthFromCharacter(unsigned code) const;
    int getHeightFromCharacter(unsigned code) const;
    unsigned getPixelSize() const { return Size; }
    const std::vector<CGUITTGlyph>& getGlyphs() const { return Glyphs; }
    const std::vector<CGUITTGlyph>& getBorderGlyphs() const { return BorderGlyphs; }

private:
    // The glyph index (0: none), making the glyph's textures on first use.
    unsigned getGlyphByValue(unsigned code) const;
    std::u32string decode(const wchar_t* text) const;
    void drawCodes(const std::u32string& codes, const core::rect<int>& position, video::SColor color, bool hcenter,
                   bool vcenter, const core::rect<int>* clip);
    core::dimension2d<int> measure(const std::u32string& codes) const;
    int hit(const std::u32string& codes, int pixelX) const;

    boost::intrusive_ptr<video::IVideoDriver> Driver;
    mutable std::vector<CGUITTGlyph> Glyphs;
    mutable std::vector<CGUITTGlyph> BorderGlyphs;
    boost::intrusive_ptr<CGUITTFace> Face;
    // Kept apart from the glyph table, so a face without glyphs still has a size.
    unsigned Size = 0;
    bool AntiAlias = false;
    bool Transparency = false;
    int Tracking = 0;
    int SpaceWidth = 0;
};

} // namespace lumora::gui
