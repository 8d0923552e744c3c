// The engine's small XML pull parser. The whole file is read when the reader is made, its
// encoding is taken from the byte-order mark, and the text is converted once into TChar (one
// source unit becomes one character: no surrogate pairs, no multi-byte UTF-8). The text always
// ends in a zero character and every scan stops there, so malformed or truncated input never
// makes the parser read past the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lumora/core/fast_atof.h"
#include "lumora/core/stringConversions.h"
#include "lumora/io/IXMLReader.h"
#include "vnf/base/Saturate.h"

namespace lumora::io {

template <class TChar, class TBase>
class CXMLReaderImpl : public ILumoraXMLReader<TChar, TBase> {
public:
    using string_type = std::basic_string<TChar>;

    explicit CXMLReaderImpl(IFileReadCallBack* callback, bool ownsCallback = true) {
        ParserEncoding = sizeof(TChar) == 1 ? EXTE_UTF8 : EXTE_UTF32_LE;
        if (callback == nullptr) {
            return;
        }
        loadFile(callback);
        if (ownsCallback) {
            delete callback;
        }
        createSpecialCharacterList();
        Cursor = TextStart;
    }

    bool read() override {
        if (EmptyElement) {
            // A self-closing element is reported as an element followed by its end.
            NodeType = EXNK_ELEMENT_END;
            EmptyElement = false;
            AttributeList.clear();
            return true;
        }
        if (Cursor != nullptr && (Cursor - TextStart) < static_cast<std::ptrdiff_t>(TextLength) - 1 && *Cursor != 0) {
            return parseCurrentNode();
        }
        return false;
    }

    bool readToNextElement() override {
        while (read()) {
            if (NodeType == EXNK_ELEMENT) {
                return true;
            }
        }
        return false;
    }

    E_XML_NODE_KIND getNodeType() const override { return NodeType; }
    int getAttributeCount() const override { return static_cast<int>(AttributeList.size()); }

    const TChar* getAttributeName(int index) const override {
        if (index < 0 || index >= getAttributeCount()) {
            return nullptr;
        }
        return AttributeList[static_cast<std::size_t>(index)].AttributeName.c_str();
    }

    const TChar* getAttributeValue(int index) const override {
        if (index < 0 || index >= getAttributeCount()) {
            return nullptr;
        }
        return AttributeList[static_cast<std::size_t>(index)].AttributeValue.c_str();
    }

    const TChar* getAttributeValue(const TChar* name) const override {
        const SAttribute* attr = getAttributeByName(name);
        return attr != nullptr ? attr->AttributeValue.c_str() : nullptr;
    }

    const TChar* getAttributeValueSafe(const TChar* name) const override {
        const SAttribute* attr = getAttributeByName(name);
        return attr != nullptr ? attr->AttributeValue.c_str() : EmptyText.c_str();
    }

    int getAttributeValueAsInt(const TChar* name) const override {
        return vnf::SaturateCast<int>(getAttributeValueAsFloat(name));
    }

    int getAttributeValueAsInt(int index) const override {
        return vnf::SaturateCast<int>(getAttributeValueAsFloat(index));
    }

    float getAttributeValueAsFloat(const TChar* name) const override {
        const TChar* value = getAttributeValue(name);
        if (value == nullptr) {
            return 0.f;
        }
        return static_cast<float>(core::atof_c(numberText(value).c_str()));
    }

    float getAttributeValueAsFloat(int index) const override {
        const TChar* value = getAttributeValue(index);
        if (value == nullptr) {
            return 0.f;
        }
        return core::fast_atof(numberText(value).c_str());
    }

    const TChar* getNodeName() const override { return NodeText.c_str(); }
    const TChar* getNodeData() const override { return NodeText.c_str(); }
    bool isEmptyElement() const override { return EmptyElement; }
    E_XML_TEXT_ENCODING getSourceFormat() const override { return SourceEncoding; }
    E_XML_TEXT_ENCODING getParserFormat() const override { return ParserEncoding; }

private:
    struct SAttribute {
        string_type AttributeName;
        string_type AttributeValue;
    };

    // Number text is read from the low 8 bits of each character.
    static std::string numberText(const TChar* value) {
        if constexpr (sizeof(TChar) == 1) {
            return std::string(value);
        } else {
            return core::string2stringc(value);
        }
    }

    static bool isWhiteSpace(TChar c) { return c == 9 || c == 10 || c == 13 || c == 32; }

    static std::size_t textLength(const TChar* s) {
        std::size_t n = 0;
        while (s[n] != 0) {
            ++n;
        }
        return n;
    }

    const SAttribute* getAttributeByName(const TChar* name) const {
        if (name == nullptr) {
            return nullptr;
        }
        const std::size_t len = textLength(name);
        for (const SAttribute& attr : AttributeList) {
            if (attr.AttributeName.size() == len && attr.AttributeName.compare(0, len, name, len) == 0) {
                return &attr;
            }
        }
        return nullptr;
    }

    // Reads the whole file and converts it into TextBuffer, which always ends in a zero.
    void loadFile(IFileReadCallBack* callback) {
        const long size = callback->getSize();
        // The text length is an int; larger files are refused like unreadable ones.
        if (size <= 0 || size > 0x3FFFFFF0L) {
            return;
        }
        // Four zero bytes after the data give one zero unit in every encoding; four more keep a
        // partial last unit inside the block.
        std::vector<std::uint8_t> raw(static_cast<std::size_t>(size) + 8, 0);
        const int got = callback->read(raw.data(), static_cast<int>(size));
        if (got <= 0) {
            return;
        }
        const std::size_t dataBytes = static_cast<std::size_t>(got < size ? got : size);
        const std::uint8_t* b = raw.data();

        std::size_t mark = 0;
        int unitBytes = 1;
        bool bigEndian = false;
        if (b[0] == 0x00 && b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF) {
            SourceEncoding = EXTE_UTF32_BE;
            mark = 4;
            unitBytes = 4;
            bigEndian = true;
        } else if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0x00 && b[3] == 0x00) {
            SourceEncoding = EXTE_UTF32_LE;
            mark = 4;
            unitBytes = 4;
        } else if (b[0] == 0xFE && b[1] == 0xFF) {
            SourceEncoding = EXTE_UTF16_BE;
            mark = 2;
            unitBytes = 2;
            bigEndian = true;
        } else if (b[0] == 0xFF && b[1] == 0xFE) {
            SourceEncoding = EXTE_UTF16_LE;
            mark = 2;
            unitBytes = 2;
        } else {
            SourceEncoding = EXTE_ASCII;
        }

        const std::size_t body = dataBytes > mark ? dataBytes - mark : 0;
        const std::size_t units = (body + static_cast<std::size_t>(unitBytes) - 1) / static_cast<std::size_t>(unitBytes);
        TextBuffer.resize(units + 1);
        TChar* out = TextBuffer.data();
        const std::uint8_t* p = b + mark;
        std::size_t n = 0;
        if (unitBytes == 1) {
            for (; n < units; ++n) {
                const std::uint8_t c = p[n];
                if (c == 0) {
                    break;
                }
                // Wide reader: bytes widen with sign extension; narrow reader: used as they are.
                out[n] = static_cast<TChar>(static_cast<signed char>(c));
            }
        } else if (unitBytes == 2) {
            for (; n < units; ++n, p += 2) {
                const std::uint32_t u = bigEndian ? (std::uint32_t(p[0]) << 8) | p[1] : (std::uint32_t(p[1]) << 8) | p[0];
                const TChar c = convertUnit(u);
                if (c == 0) {
                    break;
                }
                out[n] = c;
            }
        } else {
            for (; n < units; ++n, p += 4) {
                const std::uint32_t u = bigEndian
                    ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]
                    : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
                const TChar c = convertUnit(u);
                if (c == 0) {
                    break;
                }
                out[n] = c;
            }
        }
        // Nothing after the first zero unit is ever parsed, so the text ends there.
        out[n] = 0;
        if (n < units) {
            // Keep the block exactly as long as the text so that a sanitizer sees any overread.
            TextBuffer.resize(n + 1);
            TextBuffer.shrink_to_fit();
        }
        TextStart = TextBuffer.data();
        TextLength = static_cast<int>(n + 1);
    }

    // A 16- or 32-bit unit becomes one character: the low 8 bits for the narrow reader, the
    // unit itself for the wide one.
    static TChar convertUnit(std::uint32_t u) {
        if constexpr (sizeof(TChar) == 1) {
            return static_cast<TChar>(static_cast<unsigned char>(u & 0xFFu));
        } else {
            return static_cast<TChar>(static_cast<std::int32_t>(u));
        }
    }

    void createSpecialCharacterList() {
        static const char* const entries[] = {"&amp;", "<lt;", ">gt;", "\"quot;", "'apos;", "\n#10;", "\r#13;"};
        Entities.clear();
        for (const char* e : entries) {
            string_type s;
            for (const char* c = e; *c != 0; ++c) {
                s.push_back(static_cast<TChar>(*c));
            }
            Entities.push_back(std::move(s));
        }
    }

    bool parseCurrentNode() {
        const TChar* start = Cursor;
        const TChar* p = Cursor;
        while (*p != '<' && *p != 0) {
            ++p;
        }
        Cursor = p;
        if (*p == 0) {
            // Text after the last tag is never reported.
            return false;
        }
        if (p - start > 0 && setText(start, p)) {
            return true;
        }
        ++Cursor;
        switch (*Cursor) {
        case '/':
            parseClosingXMLElement();
            break;
        case '?':
            ignoreDefinition();
            break;
        case '!':
            if (!parseCDATA()) {
                parseComment();
            }
            break;
        default:
            parseOpeningXMLElement();
            break;
        }
        return true;
    }

    // Short runs of white space between tags are layout, not text.
    bool setText(const TChar* start, const TChar* end) {
        if (end - start < 3) {
            bool allWhite = true;
            for (const TChar* q = start; q != end; ++q) {
                if (!isWhiteSpace(*q)) {
                    allWhite = false;
                    break;
                }
            }
            if (allWhite) {
                return false;
            }
        }
        NodeText = replaceSpecialCharacters(start, static_cast<std::size_t>(end - start));
        NodeType = EXNK_TEXT;
        return true;
    }

    void ignoreDefinition() {
        NodeType = EXNK_INSTRUCTION;
        while (*Cursor != '>' && *Cursor != 0) {
            ++Cursor;
        }
        if (*Cursor != 0) {
            ++Cursor;
        }
    }

    void parseClosingXMLElement() {
        NodeType = EXNK_ELEMENT_END;
        EmptyElement = false;
        AttributeList.clear();
        ++Cursor;
        const TChar* begin = Cursor;
        while (*Cursor != '>' && *Cursor != 0) {
            ++Cursor;
        }
        NodeText.assign(begin, static_cast<std::size_t>(Cursor - begin));
        if (*Cursor != 0) {
            ++Cursor;
        }
    }

    // Cursor is on the "!".
    bool parseCDATA() {
        if (Cursor[1] != '[') {
            return false;
        }
        NodeType = EXNK_CDATA;
        // Step over "![CDATA[" without comparing its letters.
        for (int count = 0; count < 8 && *Cursor != 0; ++count) {
            ++Cursor;
        }
        if (*Cursor == 0) {
            NodeText.clear();
            return true;
        }
        const TChar* begin = Cursor;
        while (*Cursor != 0) {
            if (Cursor[0] == ']' && Cursor[1] == ']' && Cursor[2] == '>') {
                NodeText.assign(begin, static_cast<std::size_t>(Cursor - begin));
                Cursor += 3;
                return true;
            }
            ++Cursor;
        }
        NodeText.clear();
        return true;
    }

    // Cursor is on the "!"; nested "<" ">" pairs are counted so a comment may hold markup.
    void parseComment() {
        NodeType = EXNK_COMMENT;
        ++Cursor;
        const TChar* begin = Cursor;
        int count = 1;
        while (count != 0 && *Cursor != 0) {
            if (*Cursor == '>') {
                --count;
            } else if (*Cursor == '<') {
                ++count;
            }
            ++Cursor;
        }
        if (count != 0) {
            // The text ended inside the comment.
            NodeText.clear();
            return;
        }
        // The text leaves out the two characters after "!" and the two before ">".
        const std::ptrdiff_t len = (Cursor - 3) - (begin + 2);
        if (len > 0) {
            NodeText.assign(begin + 2, static_cast<std::size_t>(len));
        } else {
            NodeText.clear();
        }
    }

    void parseOpeningXMLElement() {
        NodeType = EXNK_ELEMENT;
        EmptyElement = false;
        AttributeList.clear();

        const TChar* startName = Cursor;
        while (*Cursor != '>' && !isWhiteSpace(*Cursor) && *Cursor != 0) {
            ++Cursor;
        }
        const TChar* endName = Cursor;

        while (*Cursor != '>') {
            if (*Cursor == 0) {
                return;
            }
            if (isWhiteSpace(*Cursor)) {
                ++Cursor;
                continue;
            }
            if (*Cursor == '/') {
                ++Cursor;
                EmptyElement = true;
                break;
            }
            const TChar* nameBegin = Cursor;
            while (!isWhiteSpace(*Cursor) && *Cursor != '=' && *Cursor != 0) {
                ++Cursor;
            }
            const TChar* nameEnd = Cursor;
            if (*Cursor == 0) {
                return;
            }
            ++Cursor;
            while (*Cursor != '"' && *Cursor != '\'' && *Cursor != 0) {
                ++Cursor;
            }
            if (*Cursor == 0) {
                return;
            }
            const TChar quote = *Cursor;
            ++Cursor;
            const TChar* valueBegin = Cursor;
            while (*Cursor != quote && *Cursor != 0) {
                ++Cursor;
            }
            if (*Cursor == 0) {
                return;
            }
            const TChar* valueEnd = Cursor;
            ++Cursor;
            SAttribute attr;
            attr.AttributeName.assign(nameBegin, static_cast<std::size_t>(nameEnd - nameBegin));
            attr.AttributeValue = replaceSpecialCharacters(valueBegin, static_cast<std::size_t>(valueEnd - valueBegin));
            AttributeList.push_back(std::move(attr));
        }

        if (endName > startName && *(endName - 1) == '/') {
            EmptyElement = true;
            --endName;
        }
        NodeText.assign(startName, static_cast<std::size_t>(endName - startName));
        if (*Cursor != 0) {
            ++Cursor;
        }
    }

    string_type replaceSpecialCharacters(const TChar* text, std::size_t len) const {
        const TChar* amp = findAmp(text, 0, len);
        if (amp == nullptr) {
            return string_type(text, len);
        }
        string_type out;
        out.reserve(len);
        std::size_t oldPos = 0;
        std::size_t pos = static_cast<std::size_t>(amp - text);
        // An "&" among the last two characters is never examined.
        while (amp != nullptr && pos + 2 < len) {
            const string_type* match = nullptr;
            for (const string_type& entity : Entities) {
                const std::size_t nameLen = entity.size() - 1;
                if (pos + 1 + nameLen <= len && entity.compare(1, nameLen, text + pos + 1, nameLen) == 0) {
                    match = &entity;
                    break;
                }
            }
            if (match != nullptr) {
                out.append(text + oldPos, pos - oldPos);
                out.push_back((*match)[0]);
                pos += match->size();
            } else {
                out.append(text + oldPos, pos - oldPos + 1);
                pos += 1;
            }
            oldPos = pos;
            amp = findAmp(text, pos, len);
            if (amp != nullptr) {
                pos = static_cast<std::size_t>(amp - text);
            }
        }
        out.append(text + oldPos, len - oldPos);
        return out;
    }

    static const TChar* findAmp(const TChar* text, std::size_t from, std::size_t len) {
        for (std::size_t i = from; i < len; ++i) {
            if (text[i] == '&') {
                return text + i;
            }
        }
        return nullptr;
    }

    std::vector<TChar> TextBuffer;
    const TChar* Cursor = nullptr;
    const TChar* TextStart = nullptr;
    int TextLength = 0;
    E_XML_NODE_KIND NodeType = EXNK_NONE;
    E_XML_TEXT_ENCODING SourceEncoding = EXTE_ASCII;
    E_XML_TEXT_ENCODING ParserEncoding = EXTE_UTF8;
    string_type NodeText;
    string_type EmptyText;
    bool EmptyElement = false;
    std::vector<string_type> Entities;
    std::vector<SAttribute> AttributeList;
};

extern template class CXMLReaderImpl<wchar_t, IReferenceCounted>;
extern template class CXMLReaderImpl<char, IReferenceCounted>;

} // namespace lumora::io
