// Font and text tag bodies from arbitrary bytes: the first byte picks the tag (DefineFont 1-3,
// DefineFontInfo 1-2 and DefineFontAlignZones over a three-glyph font, DefineText 1-2,
// DefineEditText), the rest is the body. Every read must stay inside the data, and the fonts
// and texts read must answer their questions.
#include <cstdint>
#include <vector>

#include "swfwriter/TextTags.h"
#include "vecta/core/Allocator.h"
#include "vecta/script/Player.h"
#include "vecta/swf/File.h"
#include "vecta/swf/Stream.h"
#include "vecta/text/EditTextCharacter.h"
#include "vecta/text/EditTextCharacterDef.h"
#include "vecta/text/Font.h"
#include "vecta/text/TextCharacterDef.h"
#include "vecta/text/TextGlyphRecord.h"

using namespace vecta;

namespace {

// SWF tag codes in the order the first input byte selects them. That byte is taken modulo the nine
// entries, so 12 gives index 3, which is code 13.
constexpr int kCodes[] = {10, 48, 75, 13, 62, 73, 11, 33, 37};

// A tag of that code holding the body, in the long form.
std::vector<std::uint8_t> wrap(int code, std::uint8_t const* body, std::size_t size)
{
    std::vector<std::uint8_t> out;
    // The low six bits set to 0x3F mean that a 32-bit length follows. Code 10 gives 640 + 63 =
    // 0x02BF, written low byte first as BF 02.
    std::uint16_t header = static_cast<std::uint16_t>(code << 6 | 0x3F);
    out.push_back(static_cast<std::uint8_t>(header));
    out.push_back(static_cast<std::uint8_t>(header >> 8));
    // The length is little-endian and equals the body size exactly, so the tag ends where the data
    // ends.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    out.insert(out.end(), body, body + size);
    return out;
}

template <class Reader>
void readTag(std::vector<std::uint8_t>& bytes, Reader reader)
{
    // The file is built over the vector's own memory, so the vector must outlive this call. The
    // inner scope ends the stream before the file it reads from is destroyed.
    auto* file = create<File>(File::memory_buffer, static_cast<int>(bytes.size()), bytes.data());
    {
        Stream in(file, false);
        int code = in.openTag();
        reader(&in, code);
        in.closeTag();
    }
    destroy(file);
}

void exercise(Font* font)
{
    Glyph glyph;
    // Steps of 7 sample codes 0 to 294, whether or not the font has them.
    for (int code = 0; code < 300; code += 7)
        font->getGlyph(&glyph, static_cast<std::uint16_t>(code), 12);
    // Starts at -1 and runs through the count itself, so one index past each end is asked for too.
    for (int i = -1; i <= font->getGlyphCount(); ++i)
        font->getGlyphByIndex(i);
    font->getKerningAdjustment('A', 'V');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    int code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    initMemoryAllocator();
    {
        smart_ptr<Player> player(create<Player>());
        smart_ptr<Font> font(create<Font>(player.get_ptr()));
        // These three tags add to a font already read, so a valid three-glyph one is loaded first.
        if (code == 13 || code == 62 || code == 73) {
            swfwriter::FontDefinition def;
            def.code = 10;
            def.glyphs = {{0, swfwriter::glyphShape({{0, 0}, {5, 5}}), 0, {}}, {0, {}, 0, {}}, {0, {}, 0, {}}};
            swfwriter::Bytes base = swfwriter::defineFont(def);
            std::vector<std::uint8_t> tag(base.begin(), base.end());
            readTag(tag, [&](Stream* in, int c) {
                // The written tag begins with the font id, which is consumed here because the
                // font's own read starts after it.
                in->readU16();
                font->read(in, c, nullptr);
            });
        }
        // An input of one byte leaves an empty body.
        std::vector<std::uint8_t> tag = wrap(code, data + 1, size - 1);
        readTag(tag, [&](Stream* in, int c) {
            switch (c) {
            case 13:
            case 62:
                font->readFontInfo(in, c);
                break;
            case 73:
                font->readFontAlignzones(in, c);
                break;
            case 11:
            case 33: {
                smart_ptr<TextCharacterDef> text(create<TextCharacterDef>(player.get_ptr(), nullptr));
                text->read(in, c, nullptr);
                for (TextGlyphRecord& r : text->getRecords())
                    r.fontById = false;
                break;
            }
            case 37: {
                smart_ptr<EditTextCharacterDef> def(create<EditTextCharacterDef>(player.get_ptr(), nullptr));
                def->read(in, c, nullptr);
                // Declared after the definition, so it is released first.
                smart_ptr<Character> field(def->createCharacterInstance(nullptr, 1));
                break;
            }
            default:
                font->read(in, c, nullptr);
                break;
            }
        });
        // Runs for the text tags too, where the font has read nothing and must answer while empty.
        exercise(font.get_ptr());
    }
    // The scope above has released every player, font and text by now, since they came from this
    // allocator.
    closeMemoryAllocator();
    return 0;
}
