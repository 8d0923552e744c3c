/*
 * Turns text into textured quads by rendering FreeType outlines on demand. Drawing and measuring
 * first decode the text to character codes; getGlyphByValue then maps a code to a glyph index and
 * renders the glyph, plus a thicker one if a border is set, unless already cached. The two glyph
 * tables run in parallel and are read at glyph index minus one. A face must be loaded before
 * attach, which sizes the tables; until then lookups give 0 and drawing does nothing. Faces share
 * one FreeType library, which goes away with the last of them.
 */
#include "lumora/gui/skin/CGUITTFont.h"

#include "lumora/gui/environment/GUIUTF8.h"
#include "lumora/memory/Memory.h"
#include "lumora/video/driver/C2DDriver.h"
#include "lumora/video/texture/CTextureManager.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <atomic>
#include <cstdio>
#include <cstring>

namespace lumora::gui {

// Set by the first face whose library starts up. Each face also keeps its own reference in Held,
// which is what load uses.
boost::intrusive_ptr<CGUITTLibrary> CGUITTFace::Library;

namespace {

// Gives each face its own number for the texture names built in CGUITTGlyph::cache; atomic, so
// faces created on different threads still differ.
std::atomic<unsigned> NextFaceSerial{1};

// Strictly above v: 15 gives 16, but 16 gives 32, and 0 gives 1. A glyph texture therefore has at
// least one empty row and column after the bitmap.
int smallestPowerOfTwoAbove(int v)
{
    int p = 1;
    while (p <= v)
        p <<= 1;
    return p;
}

} // namespace

CGUITTLibrary::CGUITTLibrary()
{
    Initialised = FT_Init_FreeType(&Library) == 0;
}

CGUITTLibrary::~CGUITTLibrary()
{
    if (Initialised)
        FT_Done_FreeType(Library);
}

CGUITTFace::CGUITTFace() : Serial(NextFaceSerial.fetch_add(1))
{
    if (!Library) {
        boost::intrusive_ptr<CGUITTLibrary> library(new (memory::EMH_DEFAULT) CGUITTLibrary());
        // A library that failed to start is not shared: Held stays null, load refuses, and the
        // next face tries again.
        if (library->Initialised)
            Library = library;
    }
    Held = Library;
}

// A reference count of 2 means that only the static Library and this face's Held are left.
// Clearing both then destroys the library, which has to happen after FT_Done_Face.
CGUITTFace::~CGUITTFace()
{
    if (Face != nullptr)
        FT_Done_Face(Face);
    Face = nullptr;
    // The last face takes the library with it.
    if (Held && Held == Library && Held->getReferenceCount() == 2)
        Library = nullptr;
    Held = nullptr;
}

bool CGUITTFace::load(const char* fileName)
{
    // One load per object: a face that is already open is refused, since overwriting Face would
    // lose the handle the destructor must release.
    if (!Held || fileName == nullptr || Face != nullptr)
        return false;
    return FT_New_Face(Held->Library, fileName, 0, &Face) == 0;
}

bool CGUITTFace::load(const boost::intrusive_ptr<io::IReadFile>& file)
{
    if (!Held || !file || Face != nullptr)
        return false;
    const long size = file->getSize();
    if (size <= 0)
        return false;
    if (const void* buffer = file->getBuffer(nullptr)) {
        // FreeType reads from this buffer without copying it, so File keeps the file alive as long
        // as the face.
        File = file;
        return FT_New_Memory_Face(Held->Library, static_cast<const FT_Byte*>(buffer), size, 0, &Face) == 0;
    }
    // A file without a buffer of its own is read into one the face keeps.
    Bytes.resize(static_cast<std::size_t>(size));
    // The buffer must hold the whole file, so reading starts again at offset 0 and a short read
    // counts as failure.
    if (file->seek(0, false) == false)
        return false;
    if (file->read(Bytes.data(), static_cast<unsigned>(size)) != size)
        return false;
    return FT_New_Memory_Face(Held->Library, Bytes.data(), size, 0, &Face) == 0;
}

// Renders one glyph and registers it as a texture; size and borderSize must be set beforehand. On
// failure cached stays false, so the next lookup tries again.
void CGUITTGlyph::cache(unsigned index, CGUITTFace& face, video::IVideoDriver* driver, bool embolden)
{
    FT_Face f = face.Face;
    if (f == nullptr || driver == nullptr || driver->getTextureManager() == nullptr)
        return;
    // Width 0 tells FreeType to use the height for both. The size is set for each glyph because
    // fonts of different sizes can share one face.
    FT_Set_Pixel_Sizes(f, 0, size);
    if (FT_Load_Glyph(f, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return;
    FT_GlyphSlot slot = f->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return;
    if (embolden) {
        // The slot must own its bitmap before it is changed in place. The strength is in 1/64
        // pixel, so a borderSize of 64 thickens by one pixel.
        FT_GlyphSlot_Own_Bitmap(slot);
        FT_Bitmap_Embolden(CGUITTFace::Library ? CGUITTFace::Library->Library : nullptr, &slot->bitmap,
                           static_cast<FT_Pos>(borderSize), static_cast<FT_Pos>(borderSize));
    }
    top = slot->bitmap_top;
    left = slot->bitmap_left;
    width = static_cast<int>(slot->bitmap.width);
    height = static_cast<int>(slot->bitmap.rows);
    textureWidth = textureHeight = std::max(smallestPowerOfTwoAbove(width), smallestPowerOfTwoAbove(height));

    // Zero-filled, so the padding beside and below the bitmap stays transparent.
    auto* buffer = new std::uint32_t[static_cast<std::size_t>(textureWidth) * textureHeight]();
    const unsigned char* coverage = slot->bitmap.buffer;
    // Rows lie pitch bytes apart in FreeType's bitmap (width bytes for a fresh rendering).
    const int pitch = slot->bitmap.pitch != 0 ? slot->bitmap.pitch : width;
    for (int r = 0; r < height && coverage != nullptr; ++r)
        for (int c = 0; c < width; ++c) {
            // Coverage becomes the alpha of a white pixel, which lets the colour given at draw
            // time tint the glyph: coverage 128 is stored as 0x80FFFFFF.
            const unsigned a = coverage[r * pitch + c];
            if (a != 0)
                buffer[r * textureWidth + c] = (a << 24) | 0x00FFFFFFu;
        }
    video::CTextureManager* textures = driver->getTextureManager();
    boost::intrusive_ptr<video::CImage> image = textures->createImageFromData(
        video::EPF_A8R8G8B8, core::dimension2d<int>(textureWidth, textureHeight), buffer, false, true);
    // The name carries the face, size and border too: a glyph index alone is shared by every
    // font, and the texture manager hands back whatever was registered under a name first.
    char name[96];
    std::snprintf(name, sizeof name, "TTFontGlyph%u_%u_%u_%u%s", index, face.Serial, size, borderSize,
                  embolden ? "b" : "");
    texture = textures->addTexture(name, image, false, video::ETL_LINEAR);
    delete[] buffer;
    cached = static_cast<bool>(texture);
}

CGUITTFont::CGUITTFont(const boost::intrusive_ptr<video::IVideoDriver>& driver) : Driver(driver) {}

CGUITTFont::~CGUITTFont()
{
    clearGlyphs();
    Face = nullptr;
}

bool CGUITTFont::attach(const boost::intrusive_ptr<CGUITTFace>& face, unsigned size, unsigned borderSize,
                        video::SColor borderColor)
{
    if (!Driver || !face || face->Face == nullptr)
        return false;
    Face = face;
    // The old glyphs belong to the former face and size; their textures have to leave the manager
    // before the tables are refilled.
    clearGlyphs();
    Size = size;
    const std::size_t count = static_cast<std::size_t>(std::max<FT_Long>(face->Face->num_glyphs, 0));
    Glyphs.assign(count, CGUITTGlyph());
    BorderGlyphs.assign(count, CGUITTGlyph());
    for (std::size_t i = 0; i < count; ++i) {
        Glyphs[i].size = size;
        BorderGlyphs[i].size = size;
        BorderGlyphs[i].borderSize = borderSize;
        BorderGlyphs[i].borderColor = borderColor;
    }
    return true;
}

// The border is relative to the font here: size 2 at Size 16 stores 32, in the 1/64 pixel units
// that cache uses. attach stores its borderSize unscaled.
void CGUITTFont::setBorder(unsigned size, video::SColor color)
{
    if (!Face)
        return;
    for (CGUITTGlyph& g : BorderGlyphs) {
        g.borderSize = size * Size;
        g.borderColor = color;
    }
}

void CGUITTFont::clearGlyphs()
{
    video::CTextureManager* textures = Driver ? Driver->getTextureManager() : nullptr;
    for (auto* table : {&Glyphs, &BorderGlyphs})
        for (CGUITTGlyph& g : *table) {
            // The manager keeps textures by name, so dropping the pointer alone would leave them
            // registered.
            if (g.texture && textures != nullptr)
                textures->removeTexture(g.texture);
            g.texture = nullptr;
            g.cached = false;
        }
    Glyphs.clear();
    BorderGlyphs.clear();
}

// Returns a glyph index counted from 1, or 0 for no glyph, so callers read the tables at index -
// 1. A non-zero result does not promise a texture: rendering may have failed, which drawCodes
// checks for.
unsigned CGUITTFont::getGlyphByValue(unsigned code) const
{
    if (!Face || Face->Face == nullptr)
        return 0;
    const unsigned index = FT_Get_Char_Index(Face->Face, code);
    if (index == 0 || index > Glyphs.size())
        return 0;
    CGUITTGlyph& glyph = Glyphs[index - 1];
    if (!glyph.cached)
        glyph.cache(index, *Face, Driver.get(), false);
    CGUITTGlyph& border = BorderGlyphs[index - 1];
    if (border.borderSize != 0 && !border.cached)
        border.cache(index, *Face, Driver.get(), true);
    return index;
}

// Worked out from the letter a: with vertBearingX -300 and vertBearingY 200 the result is 1 - 100
// / 500 = 0.8. Faces with vertical metrics of their own get a fixed 0.7, and a missing face or
// failed load gives 0.
float CGUITTFont::getVertBearingFactor() const
{
    if (!Face || Face->Face == nullptr)
        return 0.0f;
    FT_Face f = Face->Face;
    FT_Set_Pixel_Sizes(f, 0, Size);
    if (FT_Load_Glyph(f, FT_Get_Char_Index(f, 'a'), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return 0.0f;
    if ((f->face_flags & FT_FACE_FLAG_VERTICAL) != 0)
        return 0.7f;
    const float x = static_cast<float>(f->glyph->metrics.vertBearingX);
    const float y = static_cast<float>(f->glyph->metrics.vertBearingY);
    // Equal bearings would divide by zero: no shift then.
    if (y == x)
        return 1.0f;
    return 1.0f + (-0.5f * y) / (y - x);
}

// The advance is the inked width plus left bearing and Tracking, not the one FreeType reports. A
// space has an empty bitmap, so it falls through to SpaceWidth or, without one, half the size: 9
// at Size 16 and Tracking 1. A code from 0x2000 up without a glyph takes 17 there.
int CGUITTFont::getWidthFromCharacter(unsigned code) const
{
    const unsigned index = getGlyphByValue(code);
    if (index != 0) {
        const CGUITTGlyph& g = Glyphs[index - 1];
        if (g.width + g.left > 0)
            return g.width + g.left + Tracking;
    }
    if (code >= 0x2000)
        return static_cast<int>(Size) + Tracking;
    if (code < 32)
        return 0;
    if (SpaceWidth > 0)
        return SpaceWidth;
    return static_cast<int>(Size / 2) + Tracking;
}

// A glyph that exists reports its bitmap height, so a space counts 0; printable codes without a
// glyph take the full Size.
int CGUITTFont::getHeightFromCharacter(unsigned code) const
{
    const unsigned index = getGlyphByValue(code);
    if (index != 0)
        return Glyphs[index - 1].height;
    return code < 32 ? 0 : static_cast<int>(Size);
}

std::u32string CGUITTFont::decode(const wchar_t* text) const
{
    std::u32string codes;
    for (const wchar_t* p = text != nullptr ? text : L""; *p != 0; ++p)
        codes.push_back(static_cast<char32_t>(*p));
    return codes;
}

// The height is the font size whatever the text; getHeight looks at the glyphs instead. Measuring
// also renders glyphs that are not cached yet.
core::dimension2d<int> CGUITTFont::measure(const std::u32string& codes) const
{
    int width = 0;
    for (char32_t c : codes)
        width += getWidthFromCharacter(c);
    return core::dimension2d<int>(width, static_cast<int>(Size));
}

// Finds the first character whose right edge reaches pixelX. With three characters 10 wide, 10
// gives index 0, 15 gives 1, and 35 lies past the end and gives -1.
int CGUITTFont::hit(const std::u32string& codes, int pixelX) const
{
    int x = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        x += getWidthFromCharacter(codes[i]);
        if (x >= pixelX)
            return static_cast<int>(i);
    }
    return -1;
}

core::dimension2d<int> CGUITTFont::getDimension(const wchar_t* text) const
{
    return measure(decode(text));
}

core::dimension2d<int> CGUITTFont::getDimension(const char* text) const
{
    return measure(decodeUTF8(text));
}

int CGUITTFont::getCharacterFromPos(const wchar_t* text, int pixelX) const
{
    return hit(decode(text), pixelX);
}

int CGUITTFont::getCharacterFromPos(const char* text, int pixelX) const
{
    return hit(decodeUTF8(text), pixelX);
}

int CGUITTFont::getHeight(const wchar_t* text) const
{
    int height = 0;
    for (char32_t c : decode(text))
        height = std::max(height, getHeightFromCharacter(c));
    return height;
}

int CGUITTFont::getHeight(const char* text) const
{
    int height = 0;
    for (char32_t c : decodeUTF8(text))
        height = std::max(height, getHeightFromCharacter(c));
    return height;
}

void CGUITTFont::draw(const wchar_t* text, const core::rect<int>& position, video::SColor color, bool hcenter,
                      bool vcenter, const core::rect<int>* clip)
{
    drawCodes(decode(text), position, color, hcenter, vcenter, clip);
}

void CGUITTFont::draw(const char* text, const core::rect<int>& position, video::SColor color, bool hcenter,
                      bool vcenter, const core::rect<int>* clip)
{
    drawCodes(decodeUTF8(text), position, color, hcenter, vcenter, clip);
}

void CGUITTFont::drawCodes(const std::u32string& codes, const core::rect<int>& position, video::SColor color,
                           bool hcenter, bool vcenter, const core::rect<int>* clip)
{
    if (!Driver || !Face)
        return;
    const core::dimension2d<int> dim = measure(codes);
    core::vector2d<int> start = position.UpperLeftCorner;
    // Text 60 wide in a rectangle of 100 starts 20 in. Text of 120 gets a shift of -10 and sticks
    // out evenly on both sides.
    if (hcenter)
        start.X += (position.getWidth() - dim.Width) / 2;
    if (vcenter)
        start.Y += (position.getHeight() - dim.Height) / 2;
    if (!Transparency)
        color.setAlpha(255);

    // The pen marks the top of the line and the baseline lies size below it, while top is how far
    // the bitmap rises above the baseline. With size 16 and top 12 the quad starts 4 below the
    // pen. Source and destination both span the whole texture, so nothing is scaled.
    auto drawGlyph = [&](const CGUITTGlyph& g, core::vector2d<int> at, video::SColor c) {
        if (!g.texture)
            return;
        const core::rect<int> destination(at.X + g.left, at.Y + static_cast<int>(g.size) - g.top,
                                          at.X + g.left + g.textureWidth, at.Y + static_cast<int>(g.size) - g.top +
                                                                              g.textureHeight);
        const core::rect<int> source(0, 0, g.textureWidth, g.textureHeight);
        const video::SColor colours[4] = {c, c, c, c};
        video::C2DDriver::draw2DImage(Driver.get(), g.texture, destination, source, clip, colours, true);
    };

    // Borders are drawn for the whole text first, so that none covers a neighbouring letter. The
    // first entry speaks for the table because attach and setBorder give every entry the same
    // borderSize.
    if (!BorderGlyphs.empty() && BorderGlyphs[0].borderSize != 0) {
        core::vector2d<int> pen = start;
        for (char32_t c : codes) {
            const unsigned index = getGlyphByValue(c);
            if (index != 0) {
                const CGUITTGlyph& g = Glyphs[index - 1];
                const CGUITTGlyph& b = BorderGlyphs[index - 1];
                video::SColor bc = b.borderColor;
                if (!Transparency)
                    bc.setAlpha(255);
                // Moving back by half the extra size spreads the thickening over both sides of the
                // letter: 12 wide against 10 shifts it left by 1.
                drawGlyph(b, pen - core::vector2d<int>((b.width - g.width) / 2, (b.height - g.height) / 2), bc);
            }
            pen.X += getWidthFromCharacter(c);
        }
    }
    core::vector2d<int> pen = start;
    for (char32_t c : codes) {
        const unsigned index = getGlyphByValue(c);
        if (index != 0)
            drawGlyph(Glyphs[index - 1], pen, color);
        // The same advance as in the border pass, which keeps letters and borders aligned.
        pen.X += getWidthFromCharacter(c);
    }
}

} // namespace lumora::gui
