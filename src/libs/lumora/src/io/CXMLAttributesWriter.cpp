/*
 * Writes an attribute set as one XML block: an optional header, the block element, then the
 * groups, depth first. The set's current group serves as the cursor of the recursion, so it moves
 * during a write and is back where it began afterwards. A failed step does not stop the later
 * ones; it only makes the result false.
 */
#include "lumora/io/CXMLAttributesWriter.h"
#include "lumora/core/stringConversions.h"

#include <string>
#include <vector>

#include "lumora/io/IAttributes.h"

namespace lumora::io {

CXMLAttributesWriter::CXMLAttributesWriter(const boost::intrusive_ptr<IXMLWriter>& writer, bool writeHeader,
                                           const wchar_t* blockName)
    : XmlWriter(writer), WriteHeader(writeHeader), BlockName(blockName) {}

bool CXMLAttributesWriter::write(IAttributes* attributes) {
    if (!XmlWriter || attributes == nullptr) {
        return false;
    }
    const wchar_t* name = BlockName != nullptr ? BlockName : L"attributes";
    bool ok = true;
    if (WriteHeader) {
        // The call stands left of && here and below so that it runs even after a failure; the
        // other order would skip it and could leave tags unpaired.
        ok = XmlWriter->writeXMLHeader() && ok;
    }
    ok = XmlWriter->writeElement(name, false) && ok;
    ok = XmlWriter->writeLineBreak() && ok;
    ok = writeGroup(attributes) && ok;
    ok = XmlWriter->writeClosingTag(name) && ok;
    ok = XmlWriter->writeLineBreak() && ok;
    return ok;
}

bool CXMLAttributesWriter::writeGroup(IAttributes* attributes) {
    bool ok = true;
    const std::wstring groupName = core::stringc2stringw(attributes->getGroupName());
    // A group without a name gets no element of its own, so its attributes land directly inside
    // the enclosing one.
    if (!groupName.empty()) {
        ok = XmlWriter->writeElement(L"group", false, L"name", groupName.c_str()) && ok;
        ok = XmlWriter->writeLineBreak() && ok;
    }

    const int count = attributes->getAttributeCount();
    for (int i = 0; i < count; ++i) {
        const std::wstring name = core::stringc2stringw(attributes->getAttributeName(i));
        const wchar_t* typeName = attributes->getAttributeTypeString(i);
        if (attributes->getAttributeType(i) == EAK_STRINGWARRAY) {
            const std::vector<std::wstring> strings = attributes->getArray(i);
            // The strings become numbered attributes of one element: "a" and "b" give count="2"
            // value0="a" value1="b", after the name.
            std::vector<std::wstring> names{L"name", L"count"};
            std::vector<std::wstring> values{name, std::to_wstring(strings.size())};
            for (std::size_t s = 0; s < strings.size(); ++s) {
                names.push_back(L"value" + std::to_wstring(s));
                values.push_back(strings[s]);
            }
            ok = XmlWriter->writeElement(typeName, true, names, values) && ok;
        } else {
            const std::wstring value = attributes->getStringW(i);
            ok = XmlWriter->writeElement(typeName, true, L"name", name.c_str(), L"value", value.c_str()) && ok;
        }
        ok = XmlWriter->writeLineBreak() && ok;
    }

    const int groups = attributes->getGroupsCount();
    for (int g = 0; g < groups; ++g) {
        attributes->setGroup(static_cast<unsigned int>(g));
        ok = writeGroup(attributes) && ok;
        // Returns to the parent before the next index is used, because setGroup(g) has to count
        // among this group's children.
        attributes->pop();
    }

    if (!groupName.empty()) {
        ok = XmlWriter->writeClosingTag(L"group") && ok;
        ok = XmlWriter->writeLineBreak() && ok;
    }
    return ok;
}

} // namespace lumora::io
