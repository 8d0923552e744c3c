#include "lumora/io/CXMLAttributesReader.h"
#include "lumora/core/stringConversions.h"

#include <cwchar>
#include <string>
#include <vector>

#include "lumora/io/IAttributes.h"

namespace lumora::io {

namespace {

bool same(const wchar_t* a, const wchar_t* b) { return a != nullptr && b != nullptr && std::wcscmp(a, b) == 0; }

// Real blocks nest a few groups. Deeper groups of a file are read into the deepest one kept:
// writing the set walks its groups recursively, and a file nesting hundreds of thousands of
// them would otherwise overflow the stack there.
constexpr int kMaxGroupDepth = 256;

// The kinds read by handing the value text to the set's add-from-text operation.
struct TextReader {
    const wchar_t* element;
    void (IAttributes::*add)(const char* name, const wchar_t* text, bool readOnly);
};

const TextReader TextReaders[] = {
    {L"color", &IAttributes::addStringAsColor},         {L"colorf", &IAttributes::addStringAsColorf},
    {L"float", &IAttributes::addStringAsFloat},         {L"int", &IAttributes::addStringAsInt},
    {L"bool", &IAttributes::addStringAsBool},           {L"texture", &IAttributes::addStringAsTexture},
    {L"vector2d", &IAttributes::addStringAsVector2d},   {L"vector2di", &IAttributes::addStringAsVector2di},
    {L"vector3di", &IAttributes::addStringAsVector3di}, {L"vector4di", &IAttributes::addStringAsVector4di},
    {L"vector3d", &IAttributes::addStringAsVector3d},   {L"vector4d", &IAttributes::addStringAsVector4d},
    {L"rect", &IAttributes::addStringAsRect},           {L"matrix", &IAttributes::addStringAsMatrix},
    {L"quaternion", &IAttributes::addStringAsQuaternion}, {L"box3d", &IAttributes::addStringAsBox3d},
    {L"plane", &IAttributes::addStringAsPlane3d},       {L"triangle", &IAttributes::addStringAsTriangle3d},
    {L"line2d", &IAttributes::addStringAsLine2d},       {L"line3d", &IAttributes::addStringAsLine3d},
};

} // namespace

CXMLAttributesReader::CXMLAttributesReader(const boost::intrusive_ptr<IXMLReader>& reader, bool inContext,
                                           const wchar_t* blockName)
    : XmlReader(reader), InContext(inContext), BlockName(blockName) {}

bool CXMLAttributesReader::read(IAttributes* attributes) {
    if (attributes == nullptr) {
        return false;
    }
    attributes->clear();
    if (!XmlReader) {
        return false;
    }
    const wchar_t* blockName = BlockName != nullptr ? BlockName : L"attributes";
    if (InContext && !same(XmlReader->getNodeName(), blockName)) {
        return false;
    }
    // Groups opened and not yet closed: a surplus group end is ignored, and groups a truncated
    // block leaves open are closed, so the set ends at the group it started in.
    GroupDepth = 0;
    while (XmlReader->read()) {
        const E_XML_NODE_KIND kind = XmlReader->getNodeType();
        if (kind == EXNK_ELEMENT) {
            readAttributeFromXML(attributes);
        } else if (kind == EXNK_ELEMENT_END) {
            if (same(XmlReader->getNodeName(), blockName)) {
                break;
            }
            if (same(XmlReader->getNodeName(), L"group") && GroupDepth > 0) {
                if (GroupDepth <= kMaxGroupDepth) {
                    attributes->pop();
                }
                --GroupDepth;
            }
        }
    }
    for (; GroupDepth > 0; --GroupDepth) {
        if (GroupDepth <= kMaxGroupDepth) {
            attributes->pop();
        }
    }
    return true;
}

void CXMLAttributesReader::readAttributeFromXML(IAttributes* attributes) {
    const wchar_t* element = XmlReader->getNodeName();
    const std::string name = core::stringw2stringc(XmlReader->getAttributeValue(L"name"));
    const char* n = name.c_str();
    const wchar_t* value = XmlReader->getAttributeValue(L"value");

    for (const TextReader& r : TextReaders) {
        if (same(element, r.element)) {
            (attributes->*r.add)(n, value, false);
            return;
        }
    }

    if (same(element, L"group")) {
        if (GroupDepth < kMaxGroupDepth) {
            attributes->push(n);
        }
        ++GroupDepth;
    } else if (same(element, L"enum")) {
        attributes->addEnum(n, core::stringw2stringc(value).c_str(), nullptr, false);
    } else if (same(element, L"string")) {
        attributes->addString(n, value, false);
    } else if (same(element, L"stringwarray")) {
        // An element cannot hold more indexed values than it has attributes, so a count beyond
        // that is cut there; strings whose value attribute is missing are left out.
        int count = XmlReader->getAttributeValueAsInt(L"count");
        const int present = XmlReader->getAttributeCount();
        if (count > present) {
            count = present;
        }
        std::vector<std::wstring> strings;
        for (int i = 0; i < count; ++i) {
            const std::wstring key = L"value" + std::to_wstring(i);
            if (const wchar_t* s = XmlReader->getAttributeValue(key.c_str())) {
                strings.emplace_back(s);
            }
        }
        attributes->addArray(n, strings, false);
    }
}

} // namespace lumora::io
