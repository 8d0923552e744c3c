// The engine's XML writer over an engine write file. Indentation is one tab per open element;
// the depth only follows the calls (closing more than was opened drives it below zero, and
// nothing is indented there). Each closing tag flushes the file.
#pragma once

#include <boost/intrusive_ptr.hpp>
#include <string>

#include "lumora/io/IWriteFile.h"
#include "lumora/io/IXMLWriter.h"

namespace lumora::io {

class CXMLWriter : public IXMLWriter {
public:
    // initialReference starts the count at 1 instead of 0.
    CXMLWriter(const boost::intrusive_ptr<IWriteFile>& file, bool initialReference);

    bool writeXMLHeader() override;
    bool writeElement(const wchar_t* name, bool empty = false, const wchar_t* name1 = nullptr,
                      const wchar_t* value1 = nullptr, const wchar_t* name2 = nullptr, const wchar_t* value2 = nullptr,
                      const wchar_t* name3 = nullptr, const wchar_t* value3 = nullptr, const wchar_t* name4 = nullptr,
                      const wchar_t* value4 = nullptr, const wchar_t* name5 = nullptr,
                      const wchar_t* value5 = nullptr) override;
    bool writeElement(const wchar_t* name, bool empty, const std::vector<std::wstring>& names,
                      const std::vector<std::wstring>& values) override;
    bool writeComment(const wchar_t* comment) override;
    bool writeClosingTag(const wchar_t* name) override;
    bool writeText(const wchar_t* text) override;
    bool writeLineBreak() override;

private:
    bool good() const { return OutFile && !Failed; }
    void put(wchar_t c);
    void put(const wchar_t* text);
    void putEscaped(const wchar_t* text);
    void putAttribute(const wchar_t* name, const wchar_t* value);
    void putIndent(int depth);
    void openTag(const wchar_t* name);
    bool closeTag(bool empty);
    // Sends the collected bytes in one write; a short write marks the writer as failed.
    bool send();

    boost::intrusive_ptr<IWriteFile> OutFile;
    int IndentDepth = 0;
    bool TextWasLast = false;
    bool Failed = false;
    std::string Pending;
};

} // namespace lumora::io
