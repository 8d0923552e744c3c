/*
 * Loads bitmap fonts and measures and draws text with them. Glyphs come either from an XML
 * description or from an image whose corner-coloured pixels mark each glyph's box; both paths fill
 * the sprite bank with rectangles and sprites, Areas with spacing, and CharacterMap with indexes
 * into Areas. Measuring, drawing and lookup all go through area, which falls back to the space
 * glyph for unknown characters. FallbackArea and MaxHeight are derived from the loaded glyphs, so
 * a loader has to refresh them after adding any.
 */
#include "lumora/gui/skin/CGUIFont.h"

#include "lumora/core/stringConversions.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/os/Printer.h"
#include "lumora/video/texture/CTextureManager.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace lumora::gui {

namespace {

// A texture index beyond this is taken as a corrupt description rather than a request for
// billions of empty slots.
constexpr int kMaxFontTextures = 256;

// Goes through floating point, so a fraction is cut off and trailing text is ignored: "12.7" and
// "12px" both give 12. Null or text without a leading number gives 0.
int readDecimal(const wchar_t* text)
{
    if (text == nullptr)
        return 0;
    const std::string narrow = core::stringw2stringc(text);
    char* end = nullptr;
    const double v = std::strtod(narrow.c_str(), &end);
    // NaN has to be caught here, because it would pass through the clamp and converting it to int
    // is undefined.
    if (end == narrow.c_str() || v != v)
        return 0;
    // Out-of-range numbers saturate, so a huge texture index stays huge and is refused.
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Four unsigned numbers separated by runs of spaces and commas; any other character ends the
// reading and leaves the later numbers 0.
core::rect<int> readRectangle(const wchar_t* text)
{
    int values[4] = {0, 0, 0, 0};
    const wchar_t* p = text != nullptr ? text : L"";
    for (int i = 0; i < 4; ++i) {
        while (*p == L' ' || *p == L',')
            ++p;
        long long v = 0;
        while (*p >= L'0' && *p <= L'9') {
            // Growth stops once the limit is reached, so a very long run of digits cannot overflow
            // v; the min below then saturates the result.
            if (v < 0x7fffffff)
                v = v * 10 + (*p - L'0');
            ++p;
        }
        values[i] = static_cast<int>(std::min<long long>(v, 0x7fffffff));
        // "5,6x" yields 5, 6, 0, 0. A minus sign also ends the reading, so "-4" leaves all four at
        // 0.
        if (*p != 0 && *p != L' ' && *p != L',')
            break;
    }
    return core::rect<int>(values[0], values[1], values[2], values[3]);
}

} // namespace

CGUIFont::CGUIFont(IGUIEnvironment* environment, const char* fileName)
{
    // Without an environment both Driver and SpriteBank stay unset; the load methods then return
    // false and draw does nothing.
    if (environment == nullptr)
        return;
    Driver = environment->getVideoDriver();
    SpriteBank = environment->addEmptySpriteBank(fileName != nullptr ? fileName : "");
}

CGUIFont::~CGUIFont() = default;

// Reads the elements in document order, appending glyphs to whatever the font already holds. A
// failure part way returns false but leaves the earlier textures and glyphs in place.
bool CGUIFont::load(const boost::intrusive_ptr<io::IXMLReader>& xml)
{
    if (!SpriteBank || !xml)
        return false;
    while (xml->read()) {
        if (xml->getNodeType() != io::EXNK_ELEMENT)
            continue;
        const wchar_t* name = xml->getNodeName();
        if (std::wcscmp(name, L"Texture") == 0) {
            const std::string fileName = core::stringw2stringc(xml->getAttributeValueSafe(L"filename"));
            const int index = readDecimal(xml->getAttributeValue(L"index"));
            const std::wstring hasAlpha = xml->getAttributeValueSafe(L"hasAlpha");
            if (index < 0 || index >= kMaxFontTextures) {
                os::Printer::log("Unable to load all textures in the font, aborting", ELL_ERROR);
                return false;
            }
            // Pads the bank with empty slots so that the index exists before setTexture uses it:
            // index 3 in an empty bank creates four slots. Textures may therefore be listed in any
            // order.
            while (SpriteBank->getTextureCount() < static_cast<std::uint32_t>(index) + 1)
                SpriteBank->addTexture(nullptr);
            boost::intrusive_ptr<video::ITexture> texture;
            if (Driver && Driver->getTextureManager() != nullptr) {
                // Mipmaps are off only within this scope, and nearest filtering keeps the glyph
                // pixels from being blended with their neighbours.
                video::SScopedDriverOption noMipmaps(Driver.get(), video::EVDO_GENERATE_MIPMAPS, false);
                texture = Driver->getTextureManager()->getTexture(fileName.c_str(), nullptr);
                if (texture) {
                    texture->setMinFilter(video::ETFT_NEAREST);
                    texture->setMagFilter(video::ETFT_NEAREST);
                }
            }
            SpriteBank->setTexture(static_cast<std::uint32_t>(index), texture);
            if (!SpriteBank->getTexture(static_cast<std::uint32_t>(index))) {
                os::Printer::log("Unable to load all textures in the font, aborting", ELL_ERROR);
                return false;
            }
            // Only the exact text "false" asks for colour keying, with the pixel at (0, 0) passed
            // as the key position. The texture is known to be loaded by this point.
            if (hasAlpha == L"false")
                Driver->getTextureManager()->makeColorKeyTexture(texture, core::vector2d<int>(0, 0));
        } else if (std::wcscmp(name, L"c") == 0) {
            const wchar_t* character = xml->getAttributeValue(L"c");
            const core::rect<int> rectangle = readRectangle(xml->getAttributeValue(L"r"));
            SFontArea a;
            a.leadingSpace = readDecimal(xml->getAttributeValue(L"u"));
            a.trailingSpace = readDecimal(xml->getAttributeValue(L"o"));
            const int textureNumber = readDecimal(xml->getAttributeValue(L"i"));
            // A glyph without a character has nothing to stand for.
            if (character == nullptr)
                continue;
            // emplace keeps the first entry when a character is repeated; the later glyph is still
            // stored but cannot be reached through the map. The index is taken before Areas grows,
            // so it names the entry pushed at the end of this branch.
            CharacterMap.emplace(character[0], static_cast<int>(Areas.size()));
            SGUISpriteFrame frame;
            frame.textureNumber = static_cast<std::uint32_t>(std::max(textureNumber, 0));
            // The rectangle and sprite numbers are likewise the sizes before the push, so each
            // read has to stay ahead of its push_back.
            frame.rectNumber = static_cast<std::uint32_t>(SpriteBank->getPositions().size());
            SpriteBank->getPositions().push_back(rectangle);
            a.width = rectangle.getWidth();
            a.spriteNo = static_cast<int>(SpriteBank->getSprites().size());
            SGUISprite sprite;
            sprite.Frames.push_back(frame);
            SpriteBank->getSprites().push_back(sprite);
            Areas.push_back(a);
        }
    }
    // If no space glyph was loaded, the lookup returns FallbackArea itself, so the earlier value
    // is kept.
    FallbackArea = getAreaFromCharacter(L' ');
    setMaxHeight();
    return true;
}

bool CGUIFont::load(const char* fileName)
{
    if (!Driver || Driver->getTextureManager() == nullptr)
        return false;
    return loadTexture(Driver->getTextureManager()->createImageFromFile(fileName), fileName);
}

bool CGUIFont::load(const boost::intrusive_ptr<io::IReadFile>& file)
{
    if (!Driver || Driver->getTextureManager() == nullptr || !file)
        return false;
    return loadTexture(Driver->getTextureManager()->createImageFromFile(file), file->getFileName());
}

// Brings the image to a 2-byte or 4-byte pixel format, has readPositions extract the glyphs, then
// registers the cleaned image as a texture. An image already in an accepted format is not copied,
// so its marker pixels are erased in the caller's object.
bool CGUIFont::loadTexture(boost::intrusive_ptr<video::CImage> image, const char* name)
{
    if (!image || !SpriteBank)
        return false;
    bool sixteen = false;
    switch (image->getColorFormat()) {
    case video::EPF_R5G6B5:
    case video::EPF_A1R5G5B5:
        // Both 16-bit formats are converted to the one with alpha in the lowest bit, which
        // readPositions relies on when it sets that bit.
        image = new video::CImage(video::EPF_R5G5B5A1, image.get());
        sixteen = true;
        break;
    case video::EPF_R5G5B5A1:
        sixteen = true;
        break;
    case video::EPF_R8G8B8:
        image = new video::CImage(video::EPF_A8R8G8B8, image.get());
        break;
    case video::EPF_A8R8G8B8:
    case video::EPF_B8G8R8A8:
    case video::EPF_R8G8B8A8:
        break;
    default:
        os::Printer::log("CGUIFont::loadTexture : unsupported image type", ELL_ERROR);
        return false;
    }

    // This has to run before the texture is added: it wipes the markers from the pixels to be
    // uploaded, and it numbers the frames with the slot that the coming addTexture will fill.
    const int glyphs = readPositions(*image, sixteen);
    FallbackArea = getAreaFromCharacter(L' ');
    bool ok = false;
    if (glyphs == 0 || SpriteBank->getSprites().empty()) {
        os::Printer::log("Either no upper or lower corner pixels in the font file. If this font was made using the "
                         "newly font tool, please load the XML file instead. If not, the font may be corrupted.",
                         ELL_ERROR);
    } else {
        // Unequal counts are only logged; glyphs with both corners remain usable.
        if (static_cast<std::size_t>(glyphs) != SpriteBank->getPositions().size())
            os::Printer::log("The amount of upper corner pixels and the lower corner pixels is not equal, font file "
                             "may be corrupted.",
                             ELL_ERROR);
        boost::intrusive_ptr<video::ITexture> texture;
        {
            video::SScopedDriverOption noMipmaps(Driver.get(), video::EVDO_GENERATE_MIPMAPS, false);
            texture = Driver->getTextureManager()->addTexture(name, image, true, video::ETL_LINEAR);
        }
        if (texture) {
            texture->setMinFilter(video::ETFT_NEAREST);
            texture->setMagFilter(video::ETFT_NEAREST);
        }
        SpriteBank->addTexture(texture);
        ok = true;
    }
    setMaxHeight();
    return ok;
}

// The first three pixels of the top row define the colours: upper-left marker, lower-right marker
// and background. A row-by-row scan pairs the n-th lower-right marker with the n-th upper-left one
// and returns the number of pairs. Pixels in other colours are left alone as glyph artwork.
int CGUIFont::readPositions(video::CImage& image, bool sixteenBit)
{
    unsigned char* data = static_cast<unsigned char*>(image.getData());
    const int width = image.getDimension().Width;
    const int height = image.getDimension().Height;
    const std::size_t bytes = sixteenBit ? 2 : 4;
    if (data == nullptr || width < 3 || height < 1) {
        if (data == nullptr)
            os::Printer::log("Could not lock texture while preparing texture for a font.", ELL_ERROR);
        return 0;
    }
    // Rows are stepped by the image's pitch, since a row may take more bytes than its pixels need.
    auto pixelAt = [&](int x, int y) { return data + static_cast<std::size_t>(y) * image.getPitch() + x * bytes; };
    auto get = [&](int x, int y) {
        // Starting from zero keeps the bytes that a 2-byte read does not fill from disturbing the
        // colour comparisons.
        std::uint32_t v = 0;
        std::memcpy(&v, pixelAt(x, y), bytes);
        return v;
    };
    auto set = [&](int x, int y, std::uint32_t v) { std::memcpy(pixelAt(x, y), &v, bytes); };

    std::uint32_t upperLeft = get(0, 0);
    const std::uint32_t lowerRight = get(1, 0);
    const std::uint32_t background = get(2, 0);
    if (sixteenBit) {
        // The marker is made opaque and written back, so that the scan still recognises pixel (0,
        // 0). That pixel is both the colour sample and the first glyph's upper-left corner.
        upperLeft |= 1u;
        set(0, 0, upperLeft);
    }
    set(1, 0, background);

    auto& rectangles = SpriteBank->getPositions();
    const std::size_t firstRect = rectangles.size();
    int count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = get(x, y);
            if (c == upperLeft) {
                set(x, y, 0);
                rectangles.push_back(core::rect<int>(x, y, x, y));
            } else if (c == lowerRight) {
                // A lower-right marker with no upper-left one waiting means the pairing is broken,
                // so zero is returned.
                if (static_cast<std::size_t>(count) >= rectangles.size() - firstRect)
                    return 0;
                set(x, y, 0);
                core::rect<int>& r = rectangles[firstRect + count];
                // The box spans the distance between the markers: corners at (0, 0) and (7, 11)
                // give a width of 7 and a height of 11.
                r.LowerRightCorner = core::vector2d<int>(x, y);
                SGUISprite sprite;
                SGUISpriteFrame frame;
                frame.textureNumber = SpriteBank->getTextureCount();
                frame.rectNumber = static_cast<std::uint32_t>(firstRect + count);
                sprite.Frames.push_back(frame);
                SFontArea a;
                a.width = r.getWidth();
                a.spriteNo = static_cast<int>(SpriteBank->getSprites().size());
                SpriteBank->getSprites().push_back(sprite);
                // Characters are assigned in scan order from code 32: the first glyph is the
                // space, the second '!', and the one at count 33 is 'A'. Unlike the XML loader,
                // this replaces an existing entry.
                CharacterMap[static_cast<wchar_t>(32 + count)] = static_cast<int>(Areas.size());
                Areas.push_back(a);
                ++count;
            } else if (c == background) {
                set(x, y, 0);
            }
        }
    }
    return count;
}

// The tallest rectangle in the bank becomes the height of every text line, so mixed glyph sizes
// share one line spacing.
void CGUIFont::setMaxHeight()
{
    MaxHeight = 0;
    if (!SpriteBank)
        return;
    for (const auto& r : SpriteBank->getPositions())
        MaxHeight = std::max(MaxHeight, r.getHeight());
}

int CGUIFont::getAreaFromCharacter(wchar_t c) const
{
    const auto it = CharacterMap.find(c);
    return it != CharacterMap.end() ? it->second : FallbackArea;
}

// The range check covers a fallback index that names no glyph, in which case a shared default
// entry is returned. A reference into Areas holds only until more glyphs are loaded.
const CGUIFont::SFontArea& CGUIFont::area(wchar_t c) const
{
    static const SFontArea none;
    const int i = getAreaFromCharacter(c);
    return i >= 0 && static_cast<std::size_t>(i) < Areas.size() ? Areas[i] : none;
}

// The last line is always counted, so null or empty text is one line high and 0 wide. With glyphs
// 9 wide in total and no kerning, "AB\nC" measures 18 by two lines; a "\r\n" pair counts as one
// break.
core::dimension2d<int> CGUIFont::getDimension(const wchar_t* text) const
{
    core::dimension2d<int> dim(0, 0);
    int line = 0;
    auto endLine = [&] {
        dim.Height += MaxHeight;
        dim.Width = std::max(dim.Width, line);
        line = 0;
    };
    for (const wchar_t* p = text != nullptr ? text : L""; *p != 0; ++p) {
        if (*p == L'\r') {
            if (p[1] == L'\n')
                ++p;
            endLine();
        } else if (*p == L'\n') {
            endLine();
        } else {
            const SFontArea& a = area(*p);
            line += a.leadingSpace + a.width + a.trailingSpace + KerningWidth;
        }
    }
    endLine();
    return dim;
}

void CGUIFont::draw(const wchar_t* text, const core::rect<int>& position, video::SColor color, bool hcenter,
                    bool vcenter, const core::rect<int>* clip)
{
    if (!Driver || !SpriteBank || text == nullptr)
        return;
    core::vector2d<int> pen = position.UpperLeftCorner;
    if (hcenter || vcenter) {
        const core::dimension2d<int> dim = getDimension(text);
        // Half the free space is added to the start: text 40 wide in a rectangle of 100 moves by
        // 30. Text wider than the rectangle gives a negative offset and overhangs both sides
        // equally.
        if (hcenter)
            pen.X += (position.getWidth() - dim.Width) >> 1;
        if (vcenter)
            pen.Y += (position.getHeight() - dim.Height) >> 1;
    }
    for (const wchar_t* p = text; *p != 0; ++p) {
        const SFontArea& a = area(*p);
        // The leading space comes before the sprite and the rest after it; the sum per character
        // matches getDimension, which the centring depends on.
        pen.X += a.leadingSpace;
        SpriteBank->draw2DSprite(static_cast<std::uint32_t>(a.spriteNo), pen, clip, color, 0, 0, true, false);
        pen.X += a.width + a.trailingSpace + KerningWidth;
    }
}

// Returns the first character whose right edge reaches pixelX. With glyphs 9 wide, 9 gives index 0
// and 10 gives index 1; a position beyond the text, or empty text, gives -1.
int CGUIFont::getCharacterFromPos(const wchar_t* text, int pixelX) const
{
    int x = 0;
    int index = 0;
    for (const wchar_t* p = text != nullptr ? text : L""; *p != 0; ++p, ++index) {
        const SFontArea& a = area(*p);
        x += a.leadingSpace + a.width + a.trailingSpace;
        if (x >= pixelX)
            return index;
    }
    return -1;
}

// Starts from the general kerning and adds the trailing space of character and the leading space
// of previous. The latter counts only when character is given too.
int CGUIFont::getKerningWidth(const wchar_t* character, const wchar_t* previous) const
{
    int k = KerningWidth;
    if (character != nullptr) {
        k += area(*character).trailingSpace;
        if (previous != nullptr)
            k += area(*previous).leadingSpace;
    }
    return k;
}

std::uint32_t CGUIFont::getSpriteNoFromChar(const wchar_t* text) const
{
    return static_cast<std::uint32_t>(area(text != nullptr ? *text : L' ').spriteNo);
}

} // namespace lumora::gui
