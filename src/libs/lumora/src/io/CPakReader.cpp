/*
 * Reads an archive whose directory is a table of fixed-size records and serves its members as
 * windows on the archive file. The constructor loads the directory through scanLocalHeader,
 * extractFilename derives the lookup names, and the list is then sorted. findFile searches it with
 * a key reduced in the same way, and openFile turns the index into a CLimitReadFile. Indices
 * follow the sorted order, not the order in the file.
 */
#include "lumora/io/CPakReader.h"

#include "lumora/core/heapsort.h"
#include "lumora/io/CLimitReadFile.h"
#include "lumora/os/Printer.h"
#include "vnf/base/ByteReader.h"

#include <algorithm>
#include <cstring>

namespace lumora::io {

namespace {

// 56 bytes of name, then a 4-byte offset and a 4-byte size.
constexpr std::size_t kRecordBytes = 64;
constexpr std::size_t kNameBytes = 56;

// Changes A to Z alone, so other bytes pass through and the result does not depend on the locale.
void toLowerAscii(std::string& s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

void logError(const char* text, const boost::intrusive_ptr<IReadFile>& file)
{
    os::Printer::log(text, file ? file->getFileName() : "", ELL_ERROR);
}

} // namespace

CPakReader::CPakReader(const boost::intrusive_ptr<IReadFile>& file, bool ignoreCase,
                       bool ignorePaths, bool initialReference)
    : mFile(file), mIgnoreCase(ignoreCase), mIgnorePaths(ignorePaths)
{
    // Adds a reference on request; CVnfFileSystem passes false and lets its intrusive_ptr hold the
    // count.
    if (initialReference)
        grab();
    if (mFile) {
        scanLocalHeader();
        // findFile uses binary search, so the list must be in lookupName order before the first
        // lookup.
        core::heapsort(mEntries.data(), static_cast<int>(mEntries.size()));
    }
}

// False means there is no file or the tag is wrong. A directory that is out of bounds or
// unreadable still returns true and leaves the list empty.
bool CPakReader::scanLocalHeader()
{
    // After a short read the rest stays zero, so the tag test fails instead of seeing stray bytes.
    std::memset(mHeader, 0, sizeof mHeader);
    if (!mFile)
        return false;
    mFile->read(mHeader, sizeof mHeader);
    // Only the first two bytes of the tag are tested.
    if (mHeader[0] != 'P' || mHeader[1] != 'A') {
        logError("Archive has no PACK header", mFile);
        return false;
    }
    vnf::ByteReader header(mHeader + 4, 8);
    const std::int64_t directoryOffset = header.i32();
    const std::int64_t directoryLength = header.i32();
    const std::int64_t fileSize = mFile->getSize();
    // The length is a record count in disguise (a remainder is ignored); a negative one would
    // ask for millions of records, so the whole directory must lie inside the file.
    const std::int64_t count = directoryLength / static_cast<std::int64_t>(kRecordBytes);
    if (directoryOffset < 0 || directoryLength < 0 ||
        directoryOffset + count * static_cast<std::int64_t>(kRecordBytes) > fileSize) {
        logError("Archive directory lies outside the file", mFile);
        return true;
    }
    if (count == 0)
        return true;

    // A remainder is not read: a directory length of 130 gives two records and 128 bytes.
    const std::size_t bytesWanted = static_cast<std::size_t>(count) * kRecordBytes;
    std::vector<unsigned char> bytes(bytesWanted);
    if (!mFile->seek(static_cast<long>(directoryOffset), false) ||
        mFile->read(bytes.data(), static_cast<unsigned int>(bytesWanted)) !=
            static_cast<int>(bytesWanted)) {
        logError("Archive directory cannot be read", mFile);
        return true;
    }

    vnf::ByteReader r(bytes.data(), bytes.size());
    mEntries.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        auto name = r.bytes(kNameBytes);
        SPakFileEntry entry;
        entry.offset = r.i32();
        entry.size = r.i32();
        if (!r.ok())
            break;
        const void* zero = std::memchr(name.data(), 0, name.size());
        // A name that fills its field has no terminator, so the length is capped at 56.
        std::size_t nameLength =
            zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - name.data())
                 : kNameBytes;
        // Widening to 64 bits keeps the sum from overflowing. A bad member is skipped and the
        // others still load.
        if (entry.offset < 0 || entry.size < 0 ||
            static_cast<std::int64_t>(entry.offset) + entry.size > fileSize) {
            logError("Archive member lies outside the file", mFile);
            continue;
        }
        entry.fullName.assign(reinterpret_cast<const char*>(name.data()), nameLength);
        extractFilename(&entry);
        mEntries.push_back(std::move(entry));
    }
    return true;
}

// Lower-casing comes first so that both derived strings inherit it. "maps/a.bsp" gives the path
// "maps/", and the lookup name "a.bsp" if paths are ignored or the full name if not.
void CPakReader::extractFilename(SPakFileEntry* entry) const
{
    if (mIgnoreCase)
        toLowerAscii(entry->fullName);
    const std::string& full = entry->fullName;
    // The search stops at the first character without looking at it.
    std::size_t slash = std::string::npos;
    for (std::size_t i = full.size(); i-- > 1;) {
        if (full[i] == '/') {
            slash = i;
            break;
        }
    }
    if (slash == std::string::npos) {
        entry->lookupName = full;
        entry->path.clear();
    } else {
        entry->lookupName = full.substr(slash + 1);
        entry->path = full.substr(0, slash + 1);
    }
    if (!mIgnorePaths)
        entry->lookupName = full;
}

// Accepts backslashes too. Like extractFilename it does not examine position 0, so "/a" stays
// whole on both sides of the comparison.
void CPakReader::deletePathFromFilename(std::string& name)
{
    for (std::size_t i = name.size(); i-- > 1;) {
        if (name[i] == '/' || name[i] == '\\') {
            name.erase(0, i + 1);
            return;
        }
    }
}

// The key must go through the same reductions as the stored names, or the search misses.
// lower_bound gives the first entry not below the key, hence the equality test; among equal names
// the first in sorted order is returned.
int CPakReader::findFile(const char* name) const
{
    if (!name || mEntries.empty())
        return -1;
    std::string key(name);
    if (mIgnoreCase)
        toLowerAscii(key);
    if (mIgnorePaths)
        deletePathFromFilename(key);
    auto it = std::lower_bound(
        mEntries.begin(), mEntries.end(), key,
        [](const SPakFileEntry& e, const std::string& k) { return e.lookupName < k; });
    if (it == mEntries.end() || it->lookupName != key)
        return -1;
    return static_cast<int>(it - mEntries.begin());
}

// The pointer refers into mEntries; an index out of range gives null.
const SPakFileEntry* CPakReader::getFileInfo(int index) const
{
    if (index < 0 || index >= getFileCount())
        return nullptr;
    return &mEntries[static_cast<std::size_t>(index)];
}

boost::intrusive_ptr<IReadFile> CPakReader::openFile(const char* name)
{
    int index = findFile(name);
    if (index < 0)
        return nullptr;
    return openFile(index);
}

boost::intrusive_ptr<IReadFile> CPakReader::openFile(int index)
{
    const SPakFileEntry* entry = getFileInfo(index);
    if (!entry || !mFile)
        return nullptr;
    // A window at the member's offset over the archive's own handle: reads are positioned, so
    // the handle is shared without being moved, and opening a member opens no file.
    return boost::intrusive_ptr<IReadFile>(new CLimitReadFile(
        mFile, entry->offset, entry->size, entry->lookupName.c_str(), nullptr, false));
}

} // namespace lumora::io
