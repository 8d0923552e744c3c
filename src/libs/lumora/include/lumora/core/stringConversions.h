#pragma once
// Narrow (8-bit) and wide (32-bit wchar_t) engine strings. No encoding is known in either
// direction: narrowing keeps the low 8 bits of each wide character, widening sign-extends each
// byte (0x80..0xFF become -128..-1), so narrowing after widening gives back the same bytes.
#include <string>

namespace lumora::core {

// Null gives an empty string.
std::string stringw2stringc(const wchar_t* text);
// The same contract as stringw2stringc (the XML reader's name for it).
std::string string2stringc(const wchar_t* text);
// Null gives an empty string.
std::wstring stringc2stringw(const char* text);
std::wstring stringc2stringw(const std::string& text);

} // namespace lumora::core
