#pragma once
// The engine's built-in font: a 128 x 128 BMP image at 4 bits per pixel (palette black, red,
// green, yellow, white) in the marked-image layout of bitmap fonts. Each 8 x 8 cell holds one
// 7 x 7 glyph framed by a red upper-left and a yellow lower-right marker; cells run row by
// row, glyph n standing for character 32 + n: the printable ASCII characters first, and at
// glyphs 225 to 246 the skin's icons (window buttons, arrows, check mark, file, folder).
#include <vector>

namespace lumora::gui {

// The whole BMP file (8266 bytes), built on first use.
const std::vector<unsigned char>& builtInFontData();

} // namespace lumora::gui
