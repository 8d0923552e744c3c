#pragma once
// UTF-8 as the GUI meets it: the clipboard and narrow texts given to fonts. Wide GUI text holds
// one code point per character, so edits never split a sequence; these convert whole code
// points only.
#include <string>

namespace lumora::gui {

// Code points from the lead bytes. A sequence cut short by the end of the text ends it; a byte
// that cannot lead a sequence, or a lead whose continuation bytes are missing, reads as 0 and
// decoding resumes at the next byte.
std::u32string decodeUTF8(const char* text);
// decodeUTF8 without the zeros.
std::wstring widenUTF8(const char* text);
// Code points that are not valid (surrogates, beyond U+10FFFF) are left out.
std::string narrowUTF8(const wchar_t* text, std::size_t length);

} // namespace lumora::gui
