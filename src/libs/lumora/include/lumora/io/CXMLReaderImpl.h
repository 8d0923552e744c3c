// The engine's small XML pull parser. The whole file is read when the reader is made, its
// encoding is taken from the byte-order mark, and the text is converted once into TChar in the
// block it was read into (one source unit becomes one character: no surrogate pairs, no
// multi-byte UTF-8). The text always ends in a zero character and every scan stops there, so
// malformed or truncated input never makes the parser read past the buffer. The text is the
// reader's own copy, so names, texts and values are ended with a zero where they lie (entities
// replaced in place, the result never being longer) and handed out from there: nothing is
// copied while parsing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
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
        Cursor = Text;
    }

    bool read() override {
        if (EmptyElement) {
            // A self-closing element is reported as an element followed by its end.
            NodeType = EXNK_ELEMENT_END;
            EmptyElement = false;
            AttributeCount = 0;
            return true;
        }
        // The text holds no zero between the cursor and End (zeros ending names and values
        // lie behind it, or under it with TagAtCursor), so this is the cursor on a character.
        if (Cursor != nullptr && Cursor < End) {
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
    int getAttributeCount() const override { return static_cast<int>(AttributeCount); }

    const TChar* getAttributeName(int index) const override {
        if (index < 0 || index >= getAttributeCount()) {
            return nullptr;
        }
        return AttributeList[static_cast<std::size_t>(index)].Name;
    }

    const TChar* getAttributeValue(int index) const override {
        if (index < 0 || index >= getAttributeCount()) {
            return nullptr;
        }
        return AttributeList[static_cast<std::size_t>(index)].Value;
    }

    const TChar* getAttributeValue(const TChar* name) const override {
        const SAttribute* attr = getAttributeByName(name);
        return attr != nullptr ? attr->Value : nullptr;
    }

    const TChar* getAttributeValueSafe(const TChar* name) const override {
        const SAttribute* attr = getAttributeByName(name);
        return attr != nullptr ? attr->Value : EmptyText;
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

    const TChar* getNodeName() const override { return NodeText; }
    const TChar* getNodeData() const override { return NodeText; }
    bool isEmptyElement() const override { return EmptyElement; }
    E_XML_TEXT_ENCODING getSourceFormat() const override { return SourceEncoding; }
    E_XML_TEXT_ENCODING getParserFormat() const override { return ParserEncoding; }

private:
    // Both texts lie in the text block, each ended by a zero.
    struct SAttribute {
        const TChar* Name;
        std::size_t NameLength;
        const TChar* Value;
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
        for (std::size_t i = 0; i < AttributeCount; ++i) {
            const SAttribute& attr = AttributeList[i];
            if (attr.NameLength == len && std::char_traits<TChar>::compare(attr.Name, name, len) == 0) {
                return &attr;
            }
        }
        return nullptr;
    }

    // Frees the text block.
    struct FreeBlock {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };

    // Reads the whole file into one block and converts it there into TChar text that ends in a
    // zero: units of the same width stay where they are, narrower ones are packed down from the
    // front, wider ones grow the block and spread out from the back. The block is never held
    // twice, and is cut to the text's size afterwards.
    void loadFile(IFileReadCallBack* callback) {
        const long size = callback->getSize();
        // The text length is an int; larger files are refused like unreadable ones.
        if (size <= 0 || size > 0x3FFFFFF0L) {
            return;
        }
        // Four zero bytes after the data give one zero unit in every encoding; four more keep a
        // partial last unit inside the block.
        const std::size_t rawBytes = static_cast<std::size_t>(size) + 8;
        std::unique_ptr<std::uint8_t, FreeBlock> block(static_cast<std::uint8_t*>(std::malloc(rawBytes)));
        if (!block) {
            return;
        }
        const int got = callback->read(block.get(), static_cast<int>(size));
        if (got <= 0) {
            return;
        }
        const std::size_t dataBytes = static_cast<std::size_t>(got < size ? got : size);
        std::memset(block.get() + dataBytes, 0, rawBytes - dataBytes);
        const std::uint8_t* b = block.get();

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
        std::size_t textOffset = 0; // where the text starts in the block
        std::size_t n = 0;          // characters before the first zero
        if (static_cast<std::size_t>(unitBytes) == sizeof(TChar) && !bigEndian) {
            // Used in place: only the first zero unit is looked for.
            textOffset = mark;
            n = zeroIndex(reinterpret_cast<TChar*>(block.get() + mark), units);
        } else if (static_cast<std::size_t>(unitBytes) >= sizeof(TChar)) {
            // Same width swapped, or narrower: written from the front, never ahead of the reads.
            TChar* out = reinterpret_cast<TChar*>(block.get());
            const std::uint8_t* p = block.get() + mark;
            for (; n < units; ++n, p += unitBytes) {
                const TChar c = unitBytes == 1 ? static_cast<TChar>(*p) : convertUnit(readUnit(p, unitBytes, bigEndian));
                if (c == 0) {
                    break;
                }
                out[n] = c;
            }
        } else {
            // Wider: find the end, grow the block, then spread the units out from the back.
            const std::uint8_t* p = block.get() + mark;
            for (; n < units; ++n, p += unitBytes) {
                if (readUnit(p, unitBytes, bigEndian) == 0) {
                    break;
                }
            }
            const std::size_t textBytes = (n + 1) * sizeof(TChar);
            if (textBytes > rawBytes) {
                auto* grown = static_cast<std::uint8_t*>(std::realloc(block.get(), textBytes));
                if (!grown) {
                    return;
                }
                (void)block.release();
                block.reset(grown);
            }
            TChar* out = reinterpret_cast<TChar*>(block.get());
            for (std::size_t k = n; k-- > 0;) {
                const std::uint8_t* u = block.get() + mark + k * static_cast<std::size_t>(unitBytes);
                // Wide reader: bytes widen with sign extension, 16-bit units with zeros.
                out[k] = unitBytes == 1 ? static_cast<TChar>(static_cast<signed char>(*u))
                                        : convertUnit(readUnit(u, unitBytes, bigEndian));
            }
        }
        // Nothing after the first zero unit is ever parsed, so the text ends there.
        reinterpret_cast<TChar*>(block.get() + textOffset)[n] = 0;
        // Keep the block exactly as long as the text so that a sanitizer sees any overread.
        const std::size_t keep = textOffset + (n + 1) * sizeof(TChar);
        if (keep < rawBytes) {
            if (auto* cut = static_cast<std::uint8_t*>(std::realloc(block.get(), keep))) {
                (void)block.release();
                block.reset(cut);
            }
        }
        TextBuffer = std::move(block);
        Text = reinterpret_cast<TChar*>(TextBuffer.get() + textOffset);
        TextStart = Text;
        TextLength = static_cast<int>(n + 1);
        End = Text + n;
    }

    static std::uint32_t readUnit(const std::uint8_t* p, int unitBytes, bool bigEndian) {
        if (unitBytes == 1) {
            return *p;
        }
        if (unitBytes == 2) {
            return bigEndian ? (std::uint32_t(p[0]) << 8) | p[1] : (std::uint32_t(p[1]) << 8) | p[0];
        }
        return bigEndian ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]
                         : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }

    static std::size_t zeroIndex(const TChar* text, std::size_t units) {
        const TChar* zero;
        if constexpr (sizeof(TChar) == 1) {
            zero = static_cast<const TChar*>(std::memchr(text, 0, units));
        } else {
            zero = std::wmemchr(text, 0, units);
        }
        return zero != nullptr ? static_cast<std::size_t>(zero - text) : units;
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

    // First c at or after p, or End. Short runs are stepped through, longer ones searched.
    TChar* find(TChar* p, TChar c) const {
        for (int i = 0; i < 16; ++i, ++p) {
            if (*p == c || p == End) {
                return p;
            }
        }
        const std::size_t left = static_cast<std::size_t>(End - p);
        const TChar* hit;
        if constexpr (sizeof(TChar) == 1) {
            hit = static_cast<const TChar*>(std::memchr(p, c, left));
        } else {
            hit = std::wmemchr(p, c, left);
        }
        return hit != nullptr ? const_cast<TChar*>(hit) : End;
    }

    bool parseCurrentNode() {
        TChar* start = Cursor;
        TChar* p = TagAtCursor ? Cursor : find(Cursor, '<');
        TagAtCursor = false;
        Cursor = p;
        if (p == End) {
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

    // Short runs of white space between tags are layout, not text. A reported run is ended on
    // its "<", which TagAtCursor stands for until the next read.
    bool setText(TChar* start, TChar* end) {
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
        NodeText = replaceSpecialCharacters(start, end);
        TagAtCursor = true;
        NodeType = EXNK_TEXT;
        return true;
    }

    void ignoreDefinition() {
        NodeType = EXNK_INSTRUCTION;
        Cursor = find(Cursor, '>');
        if (Cursor != End) {
            ++Cursor;
        }
    }

    void parseClosingXMLElement() {
        NodeType = EXNK_ELEMENT_END;
        EmptyElement = false;
        AttributeCount = 0;
        ++Cursor;
        TChar* begin = Cursor;
        Cursor = find(Cursor, '>');
        NodeText = begin;
        if (Cursor != End) {
            *Cursor = 0;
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
        for (int count = 0; count < 8 && Cursor != End; ++count) {
            ++Cursor;
        }
        TChar* begin = Cursor;
        for (TChar* p = find(Cursor, ']'); p != End; p = find(p + 1, ']')) {
            if (p[1] == ']' && p[2] == '>') {
                *p = 0;
                NodeText = begin;
                Cursor = p + 3;
                return true;
            }
        }
        NodeText = EmptyText;
        Cursor = End;
        return true;
    }

    // Cursor is on the "!". A comment ("<!--") ends at the first "-->", whatever it holds; any
    // other declaration (a DOCTYPE) at the first ">" outside its internal subset ("[...]"),
    // quoted literals and comments.
    void parseComment() {
        NodeType = EXNK_COMMENT;
        ++Cursor;
        TChar* begin = Cursor;
        TChar* close = End; // the ">" that ends it
        if (begin[0] == '-' && begin[1] == '-') {
            for (TChar* p = find(begin + 2, '>'); p != End; p = find(p + 1, '>')) {
                if (p - begin >= 4 && p[-1] == '-' && p[-2] == '-') {
                    close = p;
                    break;
                }
            }
        } else {
            int depth = 0;
            TChar quote = 0;
            for (TChar* p = begin; p != End; ++p) {
                const TChar c = *p;
                if (quote != 0) {
                    if (c == quote) {
                        quote = 0;
                    }
                } else if (c == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-') {
                    // A comment inside the subset: skipped whole, brackets and quotes included.
                    TChar* q = p + 4;
                    while (q != End && !(q[0] == '-' && q[1] == '-' && q[2] == '>')) {
                        ++q;
                    }
                    if (q == End) {
                        break;
                    }
                    p = q + 2;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++depth;
                } else if (c == ']') {
                    depth -= depth > 0 ? 1 : 0;
                } else if (c == '>' && depth == 0) {
                    close = p;
                    break;
                }
            }
        }
        if (close == End) {
            // The text ended inside the comment.
            NodeText = EmptyText;
            Cursor = End;
            return;
        }
        Cursor = close + 1;
        // The text leaves out the two characters after "!" and the two before ">".
        if ((close - 2) - (begin + 2) > 0) {
            close[-2] = 0;
            NodeText = begin + 2;
        } else {
            NodeText = EmptyText;
        }
    }

    void parseOpeningXMLElement() {
        NodeType = EXNK_ELEMENT;
        EmptyElement = false;
        AttributeCount = 0;

        TChar* startName = Cursor;
        while (*Cursor != '>' && !isWhiteSpace(*Cursor) && *Cursor != 0) {
            ++Cursor;
        }
        TChar* endName = Cursor;

        while (*Cursor != '>') {
            if (Cursor == End) {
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
            TChar* nameBegin = Cursor;
            while (!isWhiteSpace(*Cursor) && *Cursor != '=' && *Cursor != 0) {
                ++Cursor;
            }
            TChar* nameEnd = Cursor;
            if (Cursor == End) {
                return;
            }
            ++Cursor;
            while (*Cursor != '"' && *Cursor != '\'' && *Cursor != 0) {
                ++Cursor;
            }
            if (Cursor == End) {
                return;
            }
            const TChar quote = *Cursor;
            ++Cursor;
            TChar* valueBegin = Cursor;
            Cursor = find(Cursor, quote);
            if (Cursor == End) {
                return;
            }
            TChar* valueEnd = Cursor;
            ++Cursor;
            // The name ends where the scan stopped (white space or "="), which lies behind the
            // cursor now; the value at its closing quote.
            *nameEnd = 0;
            if (AttributeCount == AttributeList.size()) {
                AttributeList.emplace_back();
            }
            SAttribute& attr = AttributeList[AttributeCount++];
            attr.Name = nameBegin;
            attr.NameLength = static_cast<std::size_t>(nameEnd - nameBegin);
            attr.Value = replaceSpecialCharacters(valueBegin, valueEnd);
        }

        if (endName > startName && *(endName - 1) == '/') {
            EmptyElement = true;
            --endName;
        }
        if (Cursor != End) {
            ++Cursor;
        }
        // Only now: the name may end on the ">" the loop above stopped at.
        *endName = 0;
        NodeText = startName;
    }

    // Replaces the entities of [text, end) in place and ends the result with a zero; every
    // replacement is shorter than its entity, so the result fits. Returns text.
    TChar* replaceSpecialCharacters(TChar* text, TChar* end) const {
        const std::size_t len = static_cast<std::size_t>(end - text);
        const TChar* amp = findAmp(text, 0, len);
        if (amp == nullptr) {
            *end = 0;
            return text;
        }
        TChar* out = text + (amp - text); // nothing moves before the first "&"
        std::size_t oldPos = static_cast<std::size_t>(amp - text);
        std::size_t pos = oldPos;
        auto append = [&out](const TChar* from, std::size_t n) {
            std::char_traits<TChar>::move(out, from, n);
            out += n;
        };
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
                append(text + oldPos, pos - oldPos);
                *out++ = (*match)[0];
                pos += match->size();
            } else {
                append(text + oldPos, pos - oldPos + 1);
                pos += 1;
            }
            oldPos = pos;
            amp = findAmp(text, pos, len);
            if (amp != nullptr) {
                pos = static_cast<std::size_t>(amp - text);
            }
        }
        append(text + oldPos, len - oldPos);
        *out = 0;
        return text;
    }

    static const TChar* findAmp(const TChar* text, std::size_t from, std::size_t len) {
        for (std::size_t i = from; i < len; ++i) {
            if (text[i] == '&') {
                return text + i;
            }
        }
        return nullptr;
    }

    std::unique_ptr<std::uint8_t, FreeBlock> TextBuffer; // the block the text lies in
    TChar* Text = nullptr;
    TChar* Cursor = nullptr;
    const TChar* TextStart = nullptr;
    int TextLength = 0;
    TChar* End = nullptr;     // the zero that ends the text
    bool TagAtCursor = false; // the "<" under the cursor was overwritten to end a text node
    E_XML_NODE_KIND NodeType = EXNK_NONE;
    E_XML_TEXT_ENCODING SourceEncoding = EXTE_ASCII;
    E_XML_TEXT_ENCODING ParserEncoding = EXTE_UTF8;
    static constexpr TChar EmptyText[1] = {0};
    const TChar* NodeText = EmptyText;
    bool EmptyElement = false;
    std::vector<string_type> Entities;
    std::vector<SAttribute> AttributeList; // the first AttributeCount are the current ones
    std::size_t AttributeCount = 0;
};

extern template class CXMLReaderImpl<wchar_t, IReferenceCounted>;
extern template class CXMLReaderImpl<char, IReferenceCounted>;

} // namespace lumora::io
