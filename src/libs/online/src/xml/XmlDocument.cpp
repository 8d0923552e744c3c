/*
 * Loads a small subset of XML into a tree of nodes and writes such a tree back as text. The stream
 * and file loaders funnel into loadFromMemory, which empties the tree and hands the bytes to
 * parse. There findLabel cuts out one tag after another, parseLabel turns an opening tag into a
 * name and attributes, and parse tracks the innermost open element and its depth. Saving builds
 * the whole text through writeNode before the file is opened.
 */
#include "online/xml/XmlDocument.h"

#include <cstring>
#include <fstream>
#include <istream>
#include <vector>

namespace slim {

XmlDocument::XmlDocument() : XmlNode(DOCUMENT, nullptr) {}

bool XmlDocument::loadFromMemory(char const* text, unsigned size)
{
    // The old tree goes before any check, so refused input leaves an empty document.
    clearChild();
    if (!text || size <= 2)
        return false;
    auto const* b = reinterpret_cast<unsigned char const*>(text);
    // Input that starts with a UTF-16 byte order mark, in either order, or the UTF-8 one is
    // refused. Reading b[2] relies on the size check above.
    if ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF) ||
        (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF))
        return false;
    return parse(text, size);
}

bool XmlDocument::loadFromStream(std::istream& in)
{
    in.seekg(0, std::ios::end);
    std::streamoff const size = in.tellg();
    // tellg gives -1 on failure; the null call still empties the tree and answers false.
    if (size < 0 || size > 0x7FFFFFFF)
        return loadFromMemory(nullptr, 0);
    in.seekg(0, std::ios::beg);
    std::vector<char> buffer(static_cast<std::size_t>(size));
    in.read(buffer.data(), size);
    auto const got = static_cast<unsigned>(in.gcount());
    return loadFromMemory(buffer.data(), got);
}

bool XmlDocument::loadFromFile(char const* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    return loadFromStream(in);
}

bool XmlDocument::save(char const* path, Encode encode) const
{
    if (encode != ENCODE_ANSI)
        return false;
    std::string text = "<?xml version=\"1.0\" ?>\n";
    // Depth -1 stands for the document, which has no tag of its own; its children are written at
    // depth 0.
    writeNode(text, -1);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

bool XmlDocument::findLabel(char const*& cursor, unsigned size, char const*& label, unsigned& labelSize)
{
    char const* const end = cursor + size;
    auto const* open = static_cast<char const*>(std::memchr(cursor, '<', size));
    if (!open)
        return false;
    label = open + 1;
    auto const rest = static_cast<std::size_t>(end - label);
    // Comments get their own search because their text may hold '>'. For "<!--a-->" the label is
    // the six bytes "!--a--" and the cursor lands just after the '>'.
    if (rest > 6 && std::memcmp(label, "!--", 3) == 0) {
        for (char const* p = label + 3; p + 2 < end; ++p) {
            if (p[0] == '-' && p[1] == '-' && p[2] == '>') {
                labelSize = static_cast<unsigned>(p + 2 - label);
                cursor = p + 3;
                return true;
            }
        }
        return false;
    }
    auto const* close = static_cast<char const*>(std::memchr(label, '>', rest));
    if (!close)
        return false;
    labelSize = static_cast<unsigned>(close - label);
    cursor = close + 1;
    return labelSize != 0;
}

void XmlDocument::parseLabel(XmlNode* node, char const* label, unsigned labelSize)
{
    char const* const end = label + labelSize;
    char const* p = label;
    while (p < end && *p != ' ' && *p != '/' && *p != '>')
        ++p;
    node->setName(std::string(label, p));
    if (p == end || *p != ' ')
        return;
    while (p < end) {
        while (p < end && *p == ' ')
            ++p;
        char const* name = p;
        while (p < end && *p != ' ' && *p != '=' && *p != '/' && *p != '>')
            ++p;
        char const* nameEnd = p;
        // Attributes are found by their double quotes. In the label a x="1"/ the name is x and the
        // value 1; the next round starts at the slash, finds no quote and returns.
        auto const* q1 = static_cast<char const*>(std::memchr(nameEnd, '"', static_cast<std::size_t>(end - nameEnd)));
        if (!q1)
            return;
        auto const* q2 = static_cast<char const*>(std::memchr(q1 + 1, '"', static_cast<std::size_t>(end - q1 - 1)));
        if (!q2)
            return;
        XmlAttribute* attribute = node->addAttribute(nullptr, nullptr);
        attribute->setName(std::string(name, nameEnd));
        attribute->setValue(std::string(q1 + 1, q2));
        p = q2 + 1;
    }
}

bool XmlDocument::parse(char const* text, unsigned size)
{
    char const* cursor = text;
    char const* const end = text + size;
    XmlNode* current = this;
    int depth = 0;
    char const* label = nullptr;
    unsigned labelSize = 0;
    while (cursor < end) {
        char const* const before = cursor;
        if (!findLabel(cursor, static_cast<unsigned>(end - cursor), label, labelSize))
            break;
        char const* const labelEnd = label + labelSize;
        if (*label == '/') {
            // At depth 0 current is the document itself, so there is no open element to climb out
            // of.
            if (depth == 0)
                return false;
            // before marks the end of the previous tag and label - 1 the '<' of this one, so
            // "<a>hi</a>" yields "hi". An element with children gets no value.
            if (current->getType() == ELEMENT && current->getChildren().empty())
                current->setValue(std::string(before, label - 1));
            current = current->getParent();
            --depth;
        } else if (*label == '?') {
            continue;
        } else if (*label == '!') {
            if (labelSize < 5)
                return false;
            current->addChild(nullptr, COMMENT)->setName(std::string(label + 3, labelEnd - 2));
        } else {
            XmlNode* element = current->addChild(nullptr, ELEMENT);
            parseLabel(element, label, labelSize);
            // A self-closing tag cannot take children, so current and depth stay as they are.
            if (labelEnd[-1] != '/') {
                // Frees and writes recurse: a hostile reply may not nest without end.
                if (depth == kMaxDepth)
                    return false;
                current = element;
                ++depth;
            }
        }
    }
    // An element left open fails the load, but the nodes read so far stay in the tree.
    return depth == 0;
}

} // namespace slim
