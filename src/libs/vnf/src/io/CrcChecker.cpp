/*
 * Keeps one process-wide table of file names with their CRC-32 values and checks file contents
 * against it. Entries come from map files or single calls; a static entry changes only through
 * SetFileEntry, while a dynamic one also follows the data passed to UpdateFileEntry, which then
 * rewrites the dynamic map on disk. Where both locks are needed, fileLock is taken before lock.
 */
#include "vnf/io/CrcChecker.h"

#include "vnf/io/FileStream.h"

#include <zlib.h>

#include "io/ReadFully.h"
#include "io/Tokens.h"

#include <charconv>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace vnf {

namespace {

struct CrcTable {
    std::mutex lock;
    // Held from taking the snapshot to closing the file, so that writers reach the disk in
    // snapshot order and the last file written holds the latest values.
    std::mutex fileLock;
    std::map<std::string, std::pair<unsigned, bool>, std::less<>> entries; // name: crc, dynamic
    std::string dynMapFileName;
};

CrcTable& Table()
{
    static CrcTable table;
    return table;
}

} // namespace

unsigned CrcChecker::CRC32(void const* data, int length, unsigned seed)
{
    // Empty input returns the seed unchanged, so with seed 0 the CRC of an empty file is 0.
    if (!data || length <= 0)
        return seed;
    return static_cast<unsigned>(
        crc32(seed, static_cast<Bytef const*>(data), static_cast<uInt>(length)));
}

void CrcChecker::AddCrcMap(char const* path, bool dynamic)
{
    if (!path)
        return;
    FileStream file(path, ios::data | ios::in);
    if (!file.IsOpened())
        return;
    std::string text(file.GetSize(), '\0');
    if (ReadFully(file, text.data(), text.size()) != text.size())
        return;
    std::string_view rest(text);
    for (;;) {
        std::string_view name = NextToken(rest);
        if (name.empty())
            break;
        // A static map lists names alone; each entry holds 0 until SetFileEntry gives it a value.
        if (!dynamic) {
            AddFileEntry(std::string(name).c_str(), 0, false);
            continue;
        }
        std::string_view value = NextToken(rest);
        unsigned crc = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), crc);
        // The whole token must be a decimal number, so "12x" ends the load; entries added before
        // it stay.
        if (value.empty() || error != std::errc() || end != value.data() + value.size())
            break;
        AddFileEntry(std::string(name).c_str(), crc, true);
    }
}

void CrcChecker::AddFileEntry(char const* name, unsigned crc, bool dynamic)
{
    if (!name)
        return;
    CrcTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    // The first entry for a name wins: adding it again changes neither its value nor its dynamic
    // mark.
    t.entries.try_emplace(name, crc, dynamic);
}

void CrcChecker::SetFileEntry(char const* name, unsigned crc, bool dynamic)
{
    if (!name)
        return;
    CrcTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto found = t.entries.find(std::string_view(name));
    if (found != t.entries.end())
        found->second = {crc, dynamic};
}

bool CrcChecker::HasFileEntry(char const* name)
{
    if (!name)
        return false;
    CrcTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.entries.find(std::string_view(name)) != t.entries.end();
}

void CrcChecker::UpdateFileEntry(char const* name, void const* data, int length)
{
    if (!name)
        return;
    {
        CrcTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto found = t.entries.find(std::string_view(name));
        if (found == t.entries.end() || !found->second.second)
            return;
        // The stored value is the seed, so feeding "ab" and then "cd" gives the CRC of "abcd". The
        // lock ends with this block because _WriteDynamicCrcMap takes it again.
        found->second.first = CRC32(data, length, found->second.first);
    }
    _WriteDynamicCrcMap();
}

bool CrcChecker::DoCrcCheck(char const* name, void const* data, int length)
{
    if (!name)
        return true;
    unsigned expected = 0;
    {
        CrcTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto found = t.entries.find(std::string_view(name));
        // A name without an entry passes the check.
        if (found == t.entries.end())
            return true;
        expected = found->second.first;
    }
    return expected == CRC32(data, length, 0);
}

void CrcChecker::SetDynamicMapFileName(char const* path)
{
    CrcTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.dynMapFileName = path ? path : "";
}

// Takes no lock: _WriteDynamicCrcMap calls it with t.lock held. Each line is a name, a space and a
// decimal value, the form AddCrcMap reads back for a dynamic map.
std::string CrcChecker::DynamicMapText()
{
    CrcTable& t = Table();
    std::string text;
    char number[16];
    for (auto const& [name, entry] : t.entries) {
        if (!entry.second)
            continue;
        auto [end, error] = std::to_chars(number, number + sizeof(number), entry.first);
        text += name;
        text += ' ';
        text.append(number, end);
        text += '\n';
    }
    return text;
}

void CrcChecker::_WriteDynamicCrcMap()
{
    CrcTable& t = Table();
    std::lock_guard<std::mutex> fileGuard(t.fileLock);
    std::string fileName;
    std::string text;
    {
        // Only the copy is made under t.lock. The file is opened after its release, since
        // FileStream::Open can call back into CrcChecker, which locks it again.
        std::lock_guard<std::mutex> guard(t.lock);
        if (t.dynMapFileName.empty())
            return;
        fileName = t.dynMapFileName;
        text = DynamicMapText();
    }
    FileStream file(fileName.c_str(), ios::out | ios::trunc);
    if (!file.IsOpened())
        return;
    file.Write(text.data(), static_cast<unsigned>(text.size()));
}

} // namespace vnf
