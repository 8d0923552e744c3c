/*
 * Serves the numbered members of an archive whose member table sits at the end of the file, just
 * before an eight-byte trailer. Construction reads the table into entries sorted by id; a lookup
 * then turns a file name into its leading number, the number into an index, and the index into a
 * read window on the archive's bytes. Without pooling the windows share one handle; with pooling
 * an open member gets a numbered slot, which its destructor reports back. The pool lock guards the
 * main handle, the pool and the open count, but not the entries.
 */
#include "lumora/io/CZipReader.h"

#include "lumora/core/heapsort.h"
#include "lumora/io/CVnfReadFile.h"
#include "lumora/os/Printer.h"
#include "vnf/base/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace lumora::io {

namespace {

// Smallest record: name length, offset, two int16, int32, size, int16.
constexpr std::size_t kMinRecordBytes = 22;
constexpr std::int32_t kMaxNameLength = 1023;
constexpr unsigned char kTrailerTag[4] = {'Z', 'E', 'T', '_'};

// The leading decimal digits, clamped to 32 bits as a 32-bit strtoul clamps.
unsigned int leadingNumber(const char* text, std::size_t length)
{
    // The clamp is tested after each digit, so the 64-bit value never exceeds 0xFFFFFFFF * 10 + 9
    // and cannot wrap. For example "42.dat" gives 42, "abc" gives 0 and "5000000000" gives
    // 4294967295.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    return static_cast<unsigned int>(value);
}

void logError(const char* text, const boost::intrusive_ptr<IReadFile>& file)
{
    os::Printer::log(text, file ? file->getFileName() : "", ELL_ERROR);
}

} // namespace

CZipReader::CZipReader(const boost::intrusive_ptr<IReadFile>& file, bool ignoreCase,
                       bool ignorePaths, unsigned int pooled, bool initialReference)
    : mFile(file)
{
    mFlags = (ignoreCase ? EF_IGNORE_CASE : 0u) | (ignorePaths ? EF_IGNORE_PATHS : 0u) |
             (pooled ? EF_POOLED : 0u);
    if (initialReference)
        grab();
    readTable();
}

CZipReader::CZipReader(const char* fileName, bool ignoreCase, bool ignorePaths,
                       unsigned int pooled, bool initialReference)
    : CZipReader(createReadFile(fileName), ignoreCase, ignorePaths, pooled, initialReference)
{
}

CZipReader::CZipReader(bool ignoreCase, bool ignorePaths, bool initialReference)
{
    mFlags = (ignoreCase ? EF_IGNORE_CASE : 0u) | (ignorePaths ? EF_IGNORE_PATHS : 0u);
    if (initialReference)
        grab();
}

CZipReader::~CZipReader() = default;

void CZipReader::readTable()
{
    if (!mFile)
        return;
    // The table is read through a clone rather than by opening the archive's name again, so
    // an archive held in memory or inside another archive reads its own table.
    boost::intrusive_ptr<IReadFile> table = mFile->clone(false);
    if (!table)
        return;

    const long fileSize = table->getSize();
    unsigned char trailer[8];
    std::memset(trailer, 0xFF, sizeof trailer);
    if (fileSize < 8 || !table->seek(fileSize - 8, false) ||
        table->read(trailer, sizeof trailer) != static_cast<int>(sizeof trailer) ||
        std::memcmp(trailer, kTrailerTag, 4) != 0) {
        logError("Archive has no ZET_ trailer", mFile);
        return;
    }
    vnf::ByteReader trailerReader(trailer + 4, 4);
    const std::int64_t tableSpan = trailerReader.i32();
    // The span counts the trailer too, so a table needs more than 8. In a 1000-byte file with a
    // span of 108, the table starts at 892 and holds 100 bytes, followed by the trailer.
    if (tableSpan <= 8 || tableSpan > fileSize) {
        logError("Archive member table length lies outside the file", mFile);
        return;
    }
    const std::int64_t tableStart = fileSize - tableSpan;
    const std::size_t tableBytes = static_cast<std::size_t>(tableSpan - 8);
    std::vector<unsigned char> bytes(tableBytes);
    if (!table->seek(static_cast<long>(tableStart), false) ||
        table->read(bytes.data(), static_cast<unsigned int>(tableBytes)) !=
            static_cast<int>(tableBytes)) {
        logError("Archive member table cannot be read", mFile);
        return;
    }

    vnf::ByteReader r(bytes.data(), bytes.size());
    const std::int32_t count = r.i32();
    // A zero or negative count leaves the archive empty without an error message.
    if (!r.ok() || count <= 0)
        return;
    // The count comes from the file: reserve no more than the table can hold.
    mEntries.reserve(std::min<std::size_t>(static_cast<std::size_t>(count),
                                           r.remaining() / kMinRecordBytes));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t nameLength = r.i32();
        if (!r.ok()) {
            logError("Archive member table is truncated", mFile);
            break;
        }
        // Records vary in length, so after a bad name length the next record cannot be located and
        // reading stops. Entries gathered so far are kept and still sorted below.
        if (nameLength < 0 || nameLength > kMaxNameLength) {
            logError("Archive member name length is out of range", mFile);
            break;
        }
        auto name = r.bytes(static_cast<std::size_t>(nameLength));
        SZipFileEntry entry;
        entry.offset = r.i32();
        r.skip(2 + 2 + 4);
        entry.size = r.i32();
        r.skip(2);
        if (!r.ok()) {
            logError("Archive member table is truncated", mFile);
            break;
        }
        entry.id = leadingNumber(reinterpret_cast<const char*>(name.data()), name.size());
        // The sum is formed in 64 bits because two large int32 values would overflow. A member may
        // end exactly at tableStart but not reach into the table. A bad one is skipped alone,
        // because its record has been read in full and the reader already stands at the next.
        if (entry.offset < 0 || entry.size < 0 ||
            static_cast<std::int64_t>(entry.offset) + entry.size > tableStart) {
            logError("Archive member lies outside the archive data", mFile);
            continue;
        }
        mEntries.push_back(entry);
    }
    // findFile searches by halves and needs the entries in ascending id order.
    core::heapsort(mEntries.data(), static_cast<int>(mEntries.size()));
}

// Returns the member id, not a position in the entries: "maps/12.png" gives 12. A null name or one
// without leading digits gives 0, which is then looked up like any other id.
unsigned int CZipReader::getFileIndexWithFilename(const char* name)
{
    if (!name)
        return 0;
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    return leadingNumber(base, std::strlen(base));
}

int CZipReader::findFile(unsigned int id) const
{
    // Finds the first entry whose id is not below the wanted one. That may be a higher id or the
    // end, so it is compared before use: with ids 3, 7 and 9, looking for 5 lands on 7 and returns
    // -1.
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), id,
                               [](const SZipFileEntry& e, unsigned int v) { return e.id < v; });
    if (it == mEntries.end() || it->id != id)
        return -1;
    return static_cast<int>(it - mEntries.begin());
}

const SZipFileEntry* CZipReader::getFileInfo(int index) const
{
    if (index < 0 || index >= getFileCount())
        return nullptr;
    return &mEntries[static_cast<std::size_t>(index)];
}

boost::intrusive_ptr<IReadFile> CZipReader::openFile(const char* name)
{
    int index = findFile(getFileIndexWithFilename(name));
    if (index < 0)
        return nullptr;
    return openFile(index, name);
}

boost::intrusive_ptr<IReadFile> CZipReader::openFile(int index, const char* name)
{
    const SZipFileEntry* entry = getFileInfo(index);
    if (!entry)
        return nullptr;
    if (!(mFlags & EF_POOLED)) {
        boost::intrusive_ptr<IReadFile> file = getArchiveFile();
        if (!file)
            return nullptr;
        // Members are windows at their offset over the archive's own handle: their reads are
        // positioned, so they share it without moving it, and opening one opens no file.
        return boost::intrusive_ptr<IReadFile>(
            new CLimitReadFile(file, entry->offset, entry->size, name, nullptr, false));
    }

    // Pooled: member c reads through the main handle (c = 0) or pool handle c - 1; when every
    // handle is busy a new clone joins the pool. The clone opens a file, which is not done
    // under the pool lock; should another open fill the slot meanwhile, the spare goes unused.
    boost::intrusive_ptr<IReadFile> spare;
    boost::intrusive_ptr<IReadFile> handle;
    int slot = 0;
    // The first pass takes a free handle if there is one; otherwise it leaves the lock, clones the
    // main handle and goes round again. The next pass reads the open count afresh, since it may
    // have changed meanwhile. With one member open and an empty pool, slot is 1, so the clone
    // becomes mPool[0].
    for (;;) {
        boost::intrusive_ptr<IReadFile> source;
        {
            vnf::LockGuard<vnf::SpinLock> guard(mPoolLock);
            if (!mFile)
                return nullptr;
            slot = mOpenCount;
            if (slot == 0) {
                handle = mFile;
            } else if (static_cast<std::size_t>(slot) <= mPool.size()) {
                handle = mPool[static_cast<std::size_t>(slot - 1)];
            } else if (spare) {
                mPool.push_back(spare);
                handle = std::move(spare);
            }
            if (handle) {
                ++mOpenCount;
                break;
            }
            // The copied pointer keeps the main handle alive for the clone made after the lock is
            // released.
            source = mFile;
        }
        spare = source->clone(false);
        if (!spare)
            return nullptr;
    }
    return boost::intrusive_ptr<IReadFile>(
        new CZipPoolReadFile(handle, entry->offset, entry->size, name, this, slot));
}

void CZipReader::closePooledMember(int slot)
{
    vnf::LockGuard<vnf::SpinLock> guard(mPoolLock);
    // Moves the freed handle to the end of the pool, where the next open looks for it. A slot
    // may lie past the pool once spare handles were released.
    if (!mPool.empty()) {
        if (slot > 0 && static_cast<std::size_t>(slot) <= mPool.size())
            std::swap(mPool[static_cast<std::size_t>(slot - 1)], mPool.back());
        else if (slot == 0)
            std::swap(mFile, mPool.back());
    }
    if (mOpenCount > 0)
        --mOpenCount;
}

// Keeps the main handle and open - 1 pool handles, and returns how many others were dropped: with
// 3 members open and 5 pool handles, 2 stay and 3 go. With at most one member open it drops none.
int CZipReader::releaseUnusedPoolHandles()
{
    std::vector<boost::intrusive_ptr<IReadFile>> unused;
    {
        vnf::LockGuard<vnf::SpinLock> guard(mPoolLock);
        const int open = mOpenCount;
        if (open <= 1 || static_cast<std::size_t>(open - 1) >= mPool.size())
            return 0;
        // The move leaves null pointers in the tail, so the resize under the lock closes no file.
        unused.assign(std::make_move_iterator(mPool.begin() + (open - 1)),
                      std::make_move_iterator(mPool.end()));
        mPool.resize(static_cast<std::size_t>(open - 1));
    }
    // Closed outside the lock.
    return static_cast<int>(unused.size());
}

// Copies the pointer under the lock because closing a pooled member can swap mFile for another
// handle.
boost::intrusive_ptr<IReadFile> CZipReader::getArchiveFile() const
{
    vnf::LockGuard<vnf::SpinLock> guard(mPoolLock);
    return mFile;
}

bool CZipReader::isValid(IReadFile* file)
{
    if (!file)
        return false;
    // The caller's read position is put back whether or not the four bytes could be read.
    const long position = file->getPos();
    unsigned char signature[4] = {};
    bool ok = file->seek(0, false) && file->read(signature, 4) == 4;
    file->seek(position, false);
    return ok && signature[0] == 0x50 && signature[1] == 0x4B && signature[2] == 0x03 &&
           signature[3] == 0x04;
}

bool CZipReader::isValid(const char* fileName)
{
    boost::intrusive_ptr<IReadFile> file = createReadFile(fileName);
    return file && isValid(file.get());
}

CZipPoolReadFile::CZipPoolReadFile(const boost::intrusive_ptr<IReadFile>& handle, long start,
                                   long size, const char* name, CZipReader* reader, int slot)
    : CLimitReadFile(handle, start, size, name, nullptr, false), mReader(reader), mSlot(slot)
{
}

// Gives the slot number back when the member is destroyed, which lowers the reader's open count.
// Without this the count would only grow and later opens would keep adding clones.
CZipPoolReadFile::~CZipPoolReadFile()
{
    if (mReader)
        mReader->closePooledMember(mSlot);
}

} // namespace lumora::io
