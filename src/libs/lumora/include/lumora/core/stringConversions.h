#pragma once
// Narrow (8-bit) and wide (32-bit wchar_t) engine strings. No encoding is known in either
// direction: narrowing keeps the low 8 bits of each wide character, widening sign-extends each
// byte (0x80..0xFF become -128..-1), so narrowing after widening gives back the same bytes.
#include <boost/intrusive_ptr.hpp>
#include <string>

namespace lumora::video {
class ITexture;
class IVideoDriver;
} // namespace lumora::video

namespace lumora::core {

// Null gives an empty string.
std::string stringw2stringc(const wchar_t* text);
// The same contract as stringw2stringc (the XML reader's name for it).
std::string string2stringc(const wchar_t* text);
// Null gives an empty string.
std::wstring stringc2stringw(const char* text);
std::wstring stringc2stringw(const std::string& text);

} // namespace lumora::core

namespace lumora::io {

// A texture as text: its file name as the driver's texture manager records it ("<null>" when
// there is none), ";", its name. Empty for a null texture or driver.
std::string toString(const boost::intrusive_ptr<video::ITexture>& texture, video::IVideoDriver* driver);
// The texture the driver's texture manager gives for "file;name" (loading it when needed); a
// text without ";" is both. Null for a null driver, an empty text or a texture that cannot be had.
boost::intrusive_ptr<video::ITexture> fromString(const std::string& text, video::IVideoDriver* driver);

} // namespace lumora::io
