#pragma once
// Every text handed to TinyXML goes through ParseXml. The library steps over a UTF-8 sequence
// by the length its lead byte announces without looking for the terminator, so a text that
// ends in a lead byte is read up to four bytes past its end. ParseXml parses a copy followed
// by four NUL bytes: whatever the last byte, the library stops inside the copy.
#include <cstddef>

class TiXmlDocument;

namespace audex {

// NUL bytes after the copied text: the longest sequence a lead byte announces.
inline constexpr std::size_t kXmlTextPadding = 4;

// Parses the size bytes at data into doc (nothing at or past data + size is read; a NUL byte
// inside ends the text as it would for the library). False when the document has an error.
bool ParseXml(TiXmlDocument& doc, char const* data, std::size_t size);

} // namespace audex
