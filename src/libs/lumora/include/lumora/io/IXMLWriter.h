// Streaming XML writer interface. Every character goes out as one 32-bit unit in little-endian
// order (UTF-32 LE); attribute values, text and comments are escaped, names are not.
//
// Every operation answers whether everything this writer has written so far reached the file:
// once a write or flush fails (or when there is no file) the answers stay false, so a caller
// can check once at the end of a document.
#pragma once

#include <string>
#include <vector>

#include "lumora/core/IReferenceCounted.h"

namespace lumora::io {

class IXMLWriter : public IReferenceCounted {
public:
    // The byte-order mark, <?xml version="1.0"?> and a line break.
    virtual bool writeXMLHeader() = 0;
    // An opening tag with up to five attributes; a pair with a null name or value is skipped.
    virtual bool writeElement(const wchar_t* name, bool empty = false, const wchar_t* name1 = nullptr,
                              const wchar_t* value1 = nullptr, const wchar_t* name2 = nullptr,
                              const wchar_t* value2 = nullptr, const wchar_t* name3 = nullptr,
                              const wchar_t* value3 = nullptr, const wchar_t* name4 = nullptr,
                              const wchar_t* value4 = nullptr, const wchar_t* name5 = nullptr,
                              const wchar_t* value5 = nullptr) = 0;
    // An opening tag with one attribute per index below both sizes.
    virtual bool writeElement(const wchar_t* name, bool empty, const std::vector<std::wstring>& names,
                              const std::vector<std::wstring>& values) = 0;
    virtual bool writeComment(const wchar_t* comment) = 0;
    virtual bool writeClosingTag(const wchar_t* name) = 0;
    virtual bool writeText(const wchar_t* text) = 0;
    virtual bool writeLineBreak() = 0;
};

} // namespace lumora::io
