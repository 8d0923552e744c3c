// Pull-style XML reader interface. The caller asks for the next node with read() and then
// looks at the current node's kind, name or text and its attributes. Returned pointers stay
// valid until the next read() or the reader's destruction.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "lumora/core/IReferenceCounted.h"

namespace lumora::io {

class IReadFile;

enum E_XML_NODE_KIND {
    EXNK_NONE = 0,
    EXNK_ELEMENT = 1,
    EXNK_ELEMENT_END = 2,
    EXNK_TEXT = 3,
    EXNK_COMMENT = 4,
    EXNK_CDATA = 5,
    EXNK_INSTRUCTION = 6,
};

enum E_XML_TEXT_ENCODING {
    EXTE_ASCII = 0,
    EXTE_UTF8 = 1,
    EXTE_UTF16_BE = 2,
    EXTE_UTF16_LE = 3,
    EXTE_UTF32_BE = 4,
    EXTE_UTF32_LE = 5,
};

// Where a reader pulls its file from; read() returns the number of bytes delivered.
class IFileReadCallBack {
public:
    virtual ~IFileReadCallBack() = default;
    virtual int read(void* buffer, int byteCount) = 0;
    virtual long getSize() const = 0;
};

template <class TChar, class TBase>
class ILumoraXMLReader : public TBase {
public:
    virtual bool read() = 0;
    virtual bool readToNextElement() = 0;
    virtual E_XML_NODE_KIND getNodeType() const = 0;
    virtual int getAttributeCount() const = 0;
    virtual const TChar* getAttributeName(int index) const = 0;
    virtual const TChar* getAttributeValue(int index) const = 0;
    virtual const TChar* getAttributeValue(const TChar* name) const = 0;
    virtual const TChar* getAttributeValueSafe(const TChar* name) const = 0;
    virtual int getAttributeValueAsInt(const TChar* name) const = 0;
    virtual int getAttributeValueAsInt(int index) const = 0;
    virtual float getAttributeValueAsFloat(const TChar* name) const = 0;
    virtual float getAttributeValueAsFloat(int index) const = 0;
    virtual const TChar* getNodeName() const = 0;
    virtual const TChar* getNodeData() const = 0;
    virtual bool isEmptyElement() const = 0;
    virtual E_XML_TEXT_ENCODING getSourceFormat() const = 0;
    virtual E_XML_TEXT_ENCODING getParserFormat() const = 0;
};

// The wide reader (wchar_t is 32 bits here) and the narrow one.
using IXMLReader = ILumoraXMLReader<wchar_t, IReferenceCounted>;
using IXMLReaderUTF8 = ILumoraXMLReader<char, IReferenceCounted>;

// A reader over the whole file; null when file is null. The file is read completely before
// these return and no reference to it is kept.
boost::intrusive_ptr<IXMLReader> createIXMLReader(const boost::intrusive_ptr<IReadFile>& file);
boost::intrusive_ptr<IXMLReaderUTF8> createIXMLReaderUTF8(const boost::intrusive_ptr<IReadFile>& file);

} // namespace lumora::io
