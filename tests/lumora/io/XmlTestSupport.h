/*
 * Supplies XML tests with input bytes, output files and readable results. A test builds a document
 * with u32 and encode, feeds it to a reader through MemoryCallBack or a file, and compares the
 * strings from dump, which uses show for names and values. For writers, BytesWriteFile gathers the
 * output and utf32 builds the bytes to compare it with. ScopedCommaLocale stands apart: it changes
 * the process-wide numeric locale, so code that needs a comma must run while the object lives and
 * after active() has returned true.
 */
#pragma once
// Helpers shared by the XML tests: documents in every encoding and node-sequence dumps.
#include <cstdint>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "lumora/io/IWriteFile.h"
#include "lumora/io/IXMLReader.h"

namespace xmltest {

// A read source over a copy of some bytes.
class MemoryCallBack : public lumora::io::IFileReadCallBack {
public:
    // A reportedSize of -2 means the real size; other values, -1 included, are reported as given,
    // so a test can announce a size that differs from the data. The size is taken from mBytes
    // because the parameter has been moved from by then, which requires mBytes to stay declared
    // before mSize.
    explicit MemoryCallBack(std::vector<std::uint8_t> bytes, long reportedSize = -2)
        : mBytes(std::move(bytes)), mSize(reportedSize == -2 ? static_cast<long>(mBytes.size()) : reportedSize) {}
    int read(void* buffer, int byteCount) override {
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(byteCount), mBytes.size());
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n > 0) {
            std::memcpy(buffer, mBytes.data(), n);
        }
        return static_cast<int>(n);
    }
    long getSize() const override { return mSize; }

private:
    std::vector<std::uint8_t> mBytes;
    long mSize;
};

// Bytes is the one encoding without a mark. Bytes and Utf8Mark store one byte per character, so
// text for Utf8Mark must stay below 0x80 to be valid UTF-8.
enum class Enc { Bytes, Utf8Mark, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

inline const char* encName(Enc e) {
    switch (e) {
    case Enc::Bytes: return "8-bit";
    case Enc::Utf8Mark: return "UTF-8 with mark";
    case Enc::Utf16LE: return "UTF-16 LE";
    case Enc::Utf16BE: return "UTF-16 BE";
    case Enc::Utf32LE: return "UTF-32 LE";
    case Enc::Utf32BE: return "UTF-32 BE";
    }
    return "?";
}

// Encodes code units (one per character, no surrogates) with the encoding's mark.
inline std::vector<std::uint8_t> encode(const std::u32string& text, Enc e) {
    std::vector<std::uint8_t> out;
    auto put16 = [&](std::uint32_t u, bool be) {
        if (be) {
            out.push_back(std::uint8_t(u >> 8));
            out.push_back(std::uint8_t(u));
        } else {
            out.push_back(std::uint8_t(u));
            out.push_back(std::uint8_t(u >> 8));
        }
    };
    auto put32 = [&](std::uint32_t u, bool be) {
        for (int i = 0; i < 4; ++i) {
            // Big-endian shifts run 24, 16, 8, 0 and little-endian ones 0, 8, 16, 24. The mark
            // 0xFEFF thus becomes 00 00 FE FF or FF FE 00 00.
            out.push_back(std::uint8_t(u >> (be ? 24 - 8 * i : 8 * i)));
        }
    };
    switch (e) {
    case Enc::Bytes:
        for (char32_t c : text) out.push_back(std::uint8_t(c));
        break;
    case Enc::Utf8Mark:
        out = {0xEF, 0xBB, 0xBF};
        for (char32_t c : text) out.push_back(std::uint8_t(c));
        break;
    case Enc::Utf16LE:
    case Enc::Utf16BE:
        // The mark goes through the same function as the text, so its byte order matches what
        // follows.
        put16(0xFEFF, e == Enc::Utf16BE);
        for (char32_t c : text) put16(c, e == Enc::Utf16BE);
        break;
    case Enc::Utf32LE:
    case Enc::Utf32BE:
        put32(0xFEFF, e == Enc::Utf32BE);
        for (char32_t c : text) put32(c, e == Enc::Utf32BE);
        break;
    }
    return out;
}

inline std::u32string u32(const std::string& ascii) {
    std::u32string s;
    // Going through unsigned char keeps a byte such as 0xE9 at 233 where plain char is signed;
    // otherwise it would widen to 0xFFFFFFE9.
    for (unsigned char c : ascii) s.push_back(c);
    return s;
}

template <class TChar>
std::string show(const TChar* text) {
    std::string out;
    // A null pointer gets its own text so that a failed comparison can tell it from an empty
    // string.
    if (text == nullptr) {
        return "(null)";
    }
    for (; *text != 0; ++text) {
        // The unsigned type of the same width comes first, so that a negative char prints as \e9;
        // and not as \ffffffe9;.
        const auto u = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<TChar>>(*text));
        // The backslash is escaped as well, as \5c;, so a literal backslash cannot be mistaken for
        // the start of an escape. A newline shows as \a;.
        if (u >= 32 && u < 127 && u != '\\') {
            out.push_back(static_cast<char>(u));
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\%x;", u);
            out += buf;
        }
    }
    return out;
}

// One line per node: <name a=v/> for an element (the slash when it closed itself), </name>,
// T:text, C:comment, D:cdata, ? for an instruction.
template <class Reader>
std::vector<std::string> dump(Reader& reader, int limit = 100000) {
    std::vector<std::string> nodes;
    // The limit is tested before read is called, so a reader that keeps returning nodes still ends
    // the loop.
    while (limit-- > 0 && reader.read()) {
        std::string line;
        switch (reader.getNodeType()) {
        case lumora::io::EXNK_ELEMENT:
            line = "<" + show(reader.getNodeName());
            for (int i = 0; i < reader.getAttributeCount(); ++i) {
                line += " " + show(reader.getAttributeName(i)) + "=" + show(reader.getAttributeValue(i));
            }
            line += reader.isEmptyElement() ? "/>" : ">";
            break;
        case lumora::io::EXNK_ELEMENT_END: line = "</" + show(reader.getNodeName()) + ">"; break;
        case lumora::io::EXNK_TEXT: line = "T:" + show(reader.getNodeData()); break;
        case lumora::io::EXNK_COMMENT: line = "C:" + show(reader.getNodeData()); break;
        case lumora::io::EXNK_CDATA: line = "D:" + show(reader.getNodeData()); break;
        case lumora::io::EXNK_INSTRUCTION: line = "?"; break;
        default: line = "none"; break;
        }
        nodes.push_back(line);
    }
    return nodes;
}

// Switches LC_NUMERIC to a locale whose decimal point is a comma for the object's lifetime.
// When none is installed, one is built with localedef into a private folder (LOCPATH).
class ScopedCommaLocale {
public:
    ScopedCommaLocale() {
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        // The name is copied because a later setlocale call may overwrite the string that the
        // query returned.
        mSaved = old != nullptr ? old : "C";
        mActive = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        if (!mActive) {
            // A static local is built once per process, on the first object that finds no
            // installed locale, and its folder is deleted at exit.
            static const BuiltLocale built;
            if (!built.dir.empty()) {
                // LOCPATH has to be set before the second setlocale, which looks for the new
                // locale there.
                setenv("LOCPATH", built.dir.c_str(), 1);
                mActive = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
            }
        }
        // The locale may load and still use another decimal point, so the comma itself is checked.
        // The destructor restores the saved locale in either case.
        if (mActive && std::localeconv()->decimal_point[0] != ',') {
            mActive = false;
        }
    }
    ~ScopedCommaLocale() { std::setlocale(LC_NUMERIC, mSaved.c_str()); }
    bool active() const { return mActive; }

private:
    struct BuiltLocale {
        BuiltLocale() : dir(buildLocale()) {}
        ~BuiltLocale() {
            // Passing an error code keeps a failed removal from throwing out of the destructor.
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
        std::string dir;
    };

    static std::string buildLocale() {
        std::error_code ec;
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        const auto dir = std::filesystem::temp_directory_path(ec) / ("vn_locale_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir, ec);
        // The slash in the output name makes localedef write to that folder and not to the
        // system's locale archive.
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) {
            return {};
        }
        return dir.string();
    }

    std::string mSaved;
    bool mActive = false;
};

// UTF-32 little-endian bytes of a text, as the writers produce them.
inline std::vector<std::uint8_t> utf32(const std::u32string& text) {
    std::vector<std::uint8_t> out;
    for (char32_t c : text) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(std::uint32_t(c) >> (8 * i)));
    }
    return out;
}

// A write file that collects the bytes; with failAfter set, a write that would pass that many
// bytes writes nothing.
class BytesWriteFile : public lumora::io::IWriteFile {
public:
    int write(const void* buffer, unsigned int size) override {
        // The check looks at the total after the write and refuses the whole block. With failAfter
        // at 8, two writes of 4 bytes pass and a third returns 0, leaving bytes unchanged.
        if (failAfter >= 0 && static_cast<long>(bytes.size()) + size > failAfter) {
            return 0;
        }
        const auto* b = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), b, b + size);
        return static_cast<int>(size);
    }
    bool flush() override { return true; }
    bool seek(long, bool) override { return false; }
    long getPos() const override { return static_cast<long>(bytes.size()); }
    const char* getFileName() const override { return "a.xml"; }
    const char* getFullPath() const override { return "a.xml"; }
    std::vector<std::uint8_t> bytes;
    long failAfter = -1;
};

} // namespace xmltest
