// Fills an attribute set from a block written by CXMLAttributesWriter, through the wide XML
// reader. Elements it does not know are skipped, and malformed blocks (missing values, surplus
// group ends, counts larger than the values present, truncation, groups nested beyond 256
// levels, whose content goes to the 256th) load without harm.
#pragma once

#include <boost/intrusive_ptr.hpp>

#include "lumora/io/IAttributesReader.h"
#include "lumora/io/IXMLReader.h"

namespace lumora::io {

class CXMLAttributesReader : public IAttributesReader {
public:
    // inContext: the reader already stands on the block's opening tag. blockName is not
    // copied; null means "attributes".
    CXMLAttributesReader(const boost::intrusive_ptr<IXMLReader>& reader, bool inContext, const wchar_t* blockName);

    // Clears the set and reads up to the end tag of the block (or the end of the document).
    // False only when inContext is set and the reader stands on another element.
    bool read(IAttributes* attributes) override;
    void readAttributeFromXML(IAttributes* attributes);

private:
    boost::intrusive_ptr<IXMLReader> XmlReader;
    bool InContext;
    const wchar_t* BlockName;
    int GroupDepth = 0;
};

} // namespace lumora::io
