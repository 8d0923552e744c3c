// Writes an attribute set as a block of XML: the block element ("attributes" unless named),
// one empty element per attribute named by its type name with "name" and "value" (a string
// list has "count" and "value0", "value1" ...), and a "group" element with a "name" around
// each named group's content.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "lumora/io/IAttributesWriter.h"
#include "lumora/io/IXMLWriter.h"

namespace lumora::io {

class CXMLAttributesWriter : public IAttributesWriter {
public:
    // blockName is not copied; null means "attributes".
    CXMLAttributesWriter(const boost::intrusive_ptr<IXMLWriter>& writer, bool writeHeader, const wchar_t* blockName);

    // One block for the current group and everything below it; false when the XML writer
    // reported a failed write or flush.
    bool write(IAttributes* attributes) override;
    bool writeGroup(IAttributes* attributes);

private:
    boost::intrusive_ptr<IXMLWriter> XmlWriter;
    bool WriteHeader;
    const wchar_t* BlockName;
};

} // namespace lumora::io
