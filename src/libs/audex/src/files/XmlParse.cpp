/*
 * Parses XML from a sized buffer by copying it and appending zero bytes, because TinyXML reads
 * null-terminated text and takes no length.
 */
#include "audex/files/XmlParse.h"

#include <cstring>
#include <memory>

#include <tinyxml.h>

namespace audex {

bool ParseXml(TiXmlDocument& doc, char const* data, std::size_t size)
{
    std::unique_ptr<char[]> text(new char[size + kXmlTextPadding]);
    if (size > 0)
        std::memcpy(text.get(), data, size);
    std::memset(text.get() + size, 0, kXmlTextPadding);
    doc.Parse(text.get(), nullptr, TIXML_ENCODING_UNKNOWN);
    return !doc.Error();
}

} // namespace audex
