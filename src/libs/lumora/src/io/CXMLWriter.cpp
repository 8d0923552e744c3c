/*
 * Builds XML text in a pending byte buffer and sends it to the output file at the end of each
 * public write call. Elements left open raise the indent depth and closing tags lower it, so the
 * calls must be paired. A short write or failed flush sets a failure flag, after which send
 * discards what is pending and reports false.
 */
#include "lumora/io/CXMLWriter.h"

#include <cstdint>

namespace lumora::io {

namespace {

struct Escape {
    wchar_t c;
    const wchar_t* text;
};

// The single quote is not escaped: values are always written between double quotes.
const Escape XMLWSChar[] = {
    {L'&', L"&amp;"}, {L'<', L"&lt;"}, {L'>', L"&gt;"}, {L'"', L"&quot;"}, {L'\n', L"&#10;"}, {L'\r', L"&#13;"},
};

} // namespace

CXMLWriter::CXMLWriter(const boost::intrusive_ptr<IWriteFile>& file, bool initialReference) : OutFile(file) {
    // Takes one reference beyond those held by smart pointers, which a matching release has to
    // give back.
    if (initialReference) {
        grab();
    }
}

// Emits four bytes per character, lowest first, whatever the width of wchar_t: '<' (0x3C) becomes
// 3C 00 00 00.
void CXMLWriter::put(wchar_t c) {
    const auto u = static_cast<std::uint32_t>(c);
    Pending.push_back(static_cast<char>(u & 0xFFu));
    Pending.push_back(static_cast<char>((u >> 8) & 0xFFu));
    Pending.push_back(static_cast<char>((u >> 16) & 0xFFu));
    Pending.push_back(static_cast<char>((u >> 24) & 0xFFu));
}

void CXMLWriter::put(const wchar_t* text) {
    for (; *text != 0; ++text) {
        put(*text);
    }
}

// Line breaks are escaped as well, since an XML parser turns a raw one inside an attribute value
// into a space.
void CXMLWriter::putEscaped(const wchar_t* text) {
    for (; *text != 0; ++text) {
        const wchar_t* replacement = nullptr;
        for (const Escape& e : XMLWSChar) {
            if (e.c == *text) {
                replacement = e.text;
                break;
            }
        }
        if (replacement != nullptr) {
            put(replacement);
        } else {
            put(*text);
        }
    }
}

void CXMLWriter::putAttribute(const wchar_t* name, const wchar_t* value) {
    // A pair with a null half is left out, so writeElement can pass unused pairs straight through.
    // An empty value is still written, as name="".
    if (name == nullptr || value == nullptr) {
        return;
    }
    put(L' ');
    put(name);
    put(L"=\"");
    putEscaped(value);
    put(L'"');
}

void CXMLWriter::putIndent(int depth) {
    for (int i = 0; i < depth; ++i) {
        put(L'\t');
    }
}

bool CXMLWriter::send() {
    if (!good()) {
        Pending.clear();
        return false;
    }
    if (!Pending.empty()) {
        const int written = OutFile->write(Pending.data(), static_cast<unsigned int>(Pending.size()));
        // A partial write counts as failure, because the rest is not retried and the document
        // would have a hole.
        if (written < 0 || static_cast<std::size_t>(written) != Pending.size()) {
            Failed = true;
        }
        Pending.clear();
    }
    return good();
}

bool CXMLWriter::writeXMLHeader() {
    if (!OutFile) {
        return false;
    }
    // The byte order mark has to be the very first character; through put it comes out as FF FE 00
    // 00.
    put(static_cast<wchar_t>(0xFEFF));
    put(L"<?xml version=\"1.0\"?>");
    send();
    TextWasLast = false;
    return writeLineBreak();
}

void CXMLWriter::openTag(const wchar_t* name) {
    putIndent(IndentDepth);
    put(L'<');
    put(name);
}

bool CXMLWriter::closeTag(bool empty) {
    if (empty) {
        put(L" />");
    } else {
        put(L'>');
        // Only a tag left open deepens the indent; an empty element has no closing tag to bring it
        // back.
        ++IndentDepth;
    }
    TextWasLast = false;
    return send();
}

bool CXMLWriter::writeElement(const wchar_t* name, bool empty, const wchar_t* name1, const wchar_t* value1,
                              const wchar_t* name2, const wchar_t* value2, const wchar_t* name3,
                              const wchar_t* value3, const wchar_t* name4, const wchar_t* value4,
                              const wchar_t* name5, const wchar_t* value5) {
    if (!OutFile || name == nullptr) {
        return good();
    }
    openTag(name);
    putAttribute(name1, value1);
    putAttribute(name2, value2);
    putAttribute(name3, value3);
    putAttribute(name4, value4);
    putAttribute(name5, value5);
    return closeTag(empty);
}

bool CXMLWriter::writeElement(const wchar_t* name, bool empty, const std::vector<std::wstring>& names,
                              const std::vector<std::wstring>& values) {
    if (!OutFile || name == nullptr) {
        return good();
    }
    openTag(name);
    // The shorter list decides: three names with two values write two attributes.
    const std::size_t count = names.size() < values.size() ? names.size() : values.size();
    for (std::size_t i = 0; i < count; ++i) {
        putAttribute(names[i].c_str(), values[i].c_str());
    }
    return closeTag(empty);
}

bool CXMLWriter::writeComment(const wchar_t* comment) {
    if (!OutFile || comment == nullptr) {
        return good();
    }
    put(L"<!--");
    // Escaping turns '>' into an entity, so a "-->" within the text cannot end the comment early.
    putEscaped(comment);
    put(L"-->");
    TextWasLast = true;
    return send();
}

bool CXMLWriter::writeClosingTag(const wchar_t* name) {
    if (!OutFile || name == nullptr) {
        return good();
    }
    // Lowered before indenting, so the tag lines up with its opening one: opened at depth 1,
    // contents at 2, closed at 1 with one tab.
    --IndentDepth;
    // After text no tabs are added, as they would become part of the element's content.
    if (IndentDepth > 0 && !TextWasLast) {
        putIndent(IndentDepth);
    }
    put(L"</");
    put(name);
    put(L'>');
    send();
    // Flushing at each closing tag makes a failure to store the data show up in this call's
    // result.
    if (good() && !OutFile->flush()) {
        Failed = true;
    }
    TextWasLast = false;
    return good();
}

bool CXMLWriter::writeText(const wchar_t* text) {
    if (!OutFile || text == nullptr) {
        return good();
    }
    putEscaped(text);
    TextWasLast = true;
    return send();
}

bool CXMLWriter::writeLineBreak() {
    if (!OutFile) {
        return false;
    }
    put(L'\n');
    return send();
}

} // namespace lumora::io
