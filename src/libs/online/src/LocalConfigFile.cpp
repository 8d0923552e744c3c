/*
 * Reads a small text file of "key: value" lines into ordered pairs, and decides which file that
 * is. A path stored through LocalConfigPath wins over the default under the application path, so
 * it has to be set before anything reads the file.
 */
#include "online/LocalConfigFile.h"

#include <vnf/app/App.h>

#include <cstdio>

namespace online {

namespace {

// The configuration is a few lines; a larger file is not one.
constexpr long kMaxFileSize = 1 << 20;

std::string LeftTrimmed(std::string const& s)
{
    size_t const at = s.find_first_not_of(' ');
    return at == std::string::npos ? std::string() : s.substr(at);
}

} // namespace

// A line with no characters at all, not even '\r', ends the parsing. Repeated keys stay as
// separate pairs in file order.
ConfigLines ParseConfigLines(std::string const& text)
{
    ConfigLines lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.empty())
            break;
        if (line.back() == '\r')
            line.pop_back();
        // The first colon splits the line, so "A: b:c" gives "A" and "b:c". A line without a colon
        // becomes a key with an empty value.
        size_t const colon = line.find(':');
        std::string const key = LeftTrimmed(line.substr(0, colon));
        std::string const value = colon == std::string::npos ? std::string() : LeftTrimmed(line.substr(colon + 1));
        lines.emplace_back(key, value);
        start = end + 1;
    }
    return lines;
}

// False means the file could not be opened, and out is then empty. Reading stops at kMaxFileSize,
// and what was read up to there is still parsed.
bool ReadConfigFile(std::string const& path, ConfigLines& out)
{
    out.clear();
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return false;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0 && static_cast<long>(text.size()) < kMaxFileSize)
        text.append(chunk, n);
    std::fclose(in);
    out = ParseConfigLines(text);
    return true;
}

std::string& LocalConfigPath()
{
    static std::string path;
    return path;
}

std::string LocalConfigFile()
{
    if (!LocalConfigPath().empty())
        return LocalConfigPath();
    return std::string(vnf::m_appPath) + "/oconf.bar";
}

} // namespace online
