// vntextseeds <corpus folder>: writes the seeds of the text fuzz targets: font and text tag
// bodies (font_tags, a selector byte then the body), HTML texts (html_text) and bitmap font
// files (bitmap_font) and style sheets (style_sheet), each into its sub-folder.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "swfwriter/TextTags.h"

using namespace swfwriter;

namespace {

// The folder must exist before the call, since opening an ofstream creates the file but no
// directories; main makes all four sub-folders first.
void save(std::string const& path, Bytes const& bytes)
{
    // Binary mode keeps the bytes exact where the platform would otherwise rewrite line ends,
    // which matters for the tag bodies and for the "\r\n" texts.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The selector byte of the fuzz target and the tag's body (its header dropped).
Bytes seed(std::uint8_t selector, Bytes const& tag)
{
    // The low six bits of an SWF tag's first byte hold a short length. The value 0x3F there means
    // that a 32-bit length follows, so the header takes 2 + 4 = 6 bytes instead of 2. The min
    // keeps the subtraction below from wrapping when a tag is shorter than its header.
    std::size_t header = std::min<std::size_t>((tag[0] & 0x3F) == 0x3F ? 6 : 2, tag.size());
    Bytes out(1 + (tag.size() - header));
    out[0] = selector;
    std::copy(tag.begin() + static_cast<long>(header), tag.end(), out.begin() + 1);
    return out;
}

// Builds one three-glyph font for the three DefineFont variants; the code passed in decides
// whether it carries layout data.
FontDefinition sampleFont(int code)
{
    FontDefinition f;
    f.code = code;
    f.name = "Seed";
    // Code 10 is DefineFont, whose format has no layout block; 48 and 75 get one.
    f.hasLayout = code != 10;
    // Each glyph's last four numbers are its bounds as min x, max x, min y, max y. For 'A' the
    // points span x 0 to 400 and y -600 to 0, giving {0, 400, -600, 0}; change them together with
    // the shape. 0x416 does not fit in one byte, so the font also holds a wide character code.
    f.glyphs = {{'A', glyphShape({{0, 0}, {400, 0}, {200, -600}}), 600, {0, 400, -600, 0}},
                {'V', glyphShape({{0, -600}, {400, -600}, {200, 0}}), 600, {0, 400, -600, 0}},
                {0x416, glyphShape({{0, 0}, {100, 0}, {100, -100}, {0, -100}}), 300, {0, 100, -100, 0}}};
    f.kerning = {{'A', 'V', -80}};
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vntextseeds <corpus folder>\n");
        return 2;
    }
    std::string root = argv[1];
    // create_directories accepts folders that already exist, so the tool can be run again over the
    // same corpus.
    for (char const* sub : {"font_tags", "html_text", "bitmap_font", "style_sheet"})
        std::filesystem::create_directories(root + "/" + sub);

    std::string fonts = root + "/font_tags/";
    // Selectors: 0 DefineFont, 1 DefineFont2, 2 DefineFont3, 3 FontInfo, 4 FontInfo2, 5 align
    // zones, 6 DefineText, 7 DefineText2, 8 DefineEditText.
    save(fonts + "font1.bin", seed(0, defineFont(sampleFont(10))));
    save(fonts + "font2.bin", seed(1, defineFont(sampleFont(48))));
    FontDefinition wide = sampleFont(48);
    wide.wideOffsets = true;
    wide.wideCodes = false;
    save(fonts + "font2_wide_offsets.bin", seed(1, defineFont(wide)));
    save(fonts + "font3.bin", seed(2, defineFont(sampleFont(75))));
    save(fonts + "info.bin", seed(3, defineFontInfoCodes(13, 1, "Info", true, false, false, {'a', 'b', 'c'})));
    save(fonts + "info2.bin", seed(4, defineFontInfoCodes(62, 1, "Info", false, true, true, {'a', 0x416, 'c'})));
    AlignZone zone;
    zone.zones = {{0x3C00, 0x4000}};
    // Three entries, one for each glyph of sampleFont; the last has no zones, which covers the
    // empty case.
    save(fonts + "zones.bin", seed(5, defineFontAlignZones(1, 1, {zone, zone, {}})));
    TextRun run;
    run.hasColor = true;
    run.hasX = run.hasY = true;
    run.x = 20;
    run.y = 300;
    run.glyphs = {{0, 200}, {1, 210}};
    TextRun second;
    // The second run names no font of its own, and its advance of -5 exercises a negative value.
    second.hasFont = false;
    second.glyphs = {{2, -5}};
    save(fonts + "text.bin", seed(6, defineText(11, 4, {0, 1000, 0, 500}, {run, second})));
    save(fonts + "text2.bin", seed(7, defineText(33, 4, {0, 1000, 0, 500}, {run, second}, 3, 9)));
    EditText edit;
    edit.fontId = 1;
    edit.hasColor = true;
    // The limit of 20 is above the 18 characters of the text below, markup included.
    edit.maxLength = 20;
    edit.hasLayout = true;
    edit.align = 2;
    edit.indent = -20;
    edit.variable = "score";
    edit.hasText = true;
    edit.text = "<p>Hello world</p>";
    save(fonts + "edit_text.bin", seed(8, defineEditText(edit)));

    std::string html = root + "/html_text/";
    // Copies up to the terminating zero and leaves the zero out, so a text with an embedded zero
    // has to be assembled by hand, as for zero.css.
    auto text = [](char const* s) { return Bytes(s, s + std::char_traits<char>::length(s)); };
    save(html + "styles.txt", text("<p>plain <b>bold <i>both</i></b> <u>under</u></p><p>second</p>"));
    save(html + "font.txt", text("<font face=\"DejaVu Sans\" color=\"#FF8000\" size=\"+2\">big</font>"
                                 "<font size=\"50%\" color='255'>small</font><font size=\"-3\">x</font>"));
    // "&amp;lt;" decodes once to "&lt;" and would become "<" if decoded twice. The last "&" starts
    // no entity.
    save(html + "entities.txt", text("a &amp;lt; b &gt; &nbsp;&euro; &"));
    save(html + "image.txt", text("icon <img src=\"icon\" width=\"16\" height=\"16\"> and <img src='x'>"));
    // Combines an unquoted attribute, closing tags that were never opened, a size too large for 32
    // bits and a "<" at the very end.
    save(html + "broken.txt", text("<p class=\"x\" a=b>text</p></b></b><font size=\"99999999999\">z<"));
    save(html + "lines.txt", text("one\r\ntwo\n\rthree|four five !six\bseven"));
    // Holds characters of two, three and four bytes, then a lone lead byte whose continuation is
    // cut off.
    save(html + "utf8.txt", text("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC3"));

    std::string fnt = root + "/bitmap_font/";
    BitmapFont font;
    font.cellWidth = 4;
    font.cellHeight = 3;
    font.firstCode = 'a';
    std::vector<std::uint8_t> cell;
    // Twelve pixels of four bytes fill the 4 by 3 cell. The first six are identical and the rest
    // start with 60, 70 and so on up to 110, so the cell has both a run and pixels that all
    // differ.
    for (int i = 0; i < 12; ++i)
        cell.insert(cell.end(), {static_cast<std::uint8_t>(i < 6 ? 255 : i * 10), 0, 0, 255});
    // The middle entry is flagged false and has no pixels, which puts a gap between two filled
    // glyphs.
    font.glyphs = {{true, 0, 3, cell}, {false, 0, 0, {}}, {true, 1, 2, cell}};
    save(fnt + "small.fnt", bitmapFontFile(font));
    BitmapFont run128;
    run128.cellWidth = 16;
    run128.cellHeight = 8;
    std::vector<std::uint8_t> same;
    // 16 x 8 = 128 equal pixels, so the whole cell is a single run.
    for (int i = 0; i < 128; ++i)
        same.insert(same.end(), {1, 2, 3, 4});
    run128.glyphs = {{true, 0, 15, same}};
    save(fnt + "run128.fnt", bitmapFontFile(run128));

    std::string css = root + "/style_sheet/";
    // "title" and "Title" differ only in case, the line ends are mixed, and the last declaration
    // has no semicolon.
    save(css + "classes.css", text(".title { color: #FF0000; font-size: 14px; }\n.Title{font-weight:bold}\r\n"
                                   ".body {\n\tfont-family: Arial, sans;\n\ttext-decoration: underline\n}"));
    save(css + "mixed.css", text("/* menu */ h1 { margin: 1.5em; } p.note { font-style: italic; } .a, .b { color:red }"));
    // Has empty declarations and a stray colon, and ends inside an open block.
    save(css + "open.css", text(".x { color: blue; } .y { color: : ; ;; : .z {"));
    save(css + "empty.css", text(". {} .{:} {.} }.{"));
    // Bytes after a zero are not read.
    Bytes zero = text(".a { c: d; }");
    zero.push_back(0);
    // This rule follows the zero, so a reader that ran past it would pick up a second class whose
    // name contains a control character.
    Bytes after = text(".a\x01 { c: e; }");
    zero.insert(zero.end(), after.begin(), after.end());
    save(css + "zero.css", zero);
    return 0;
}
