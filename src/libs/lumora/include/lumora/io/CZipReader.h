#pragma once
// The numeric-name archive: members addressed by the decimal number that begins their name,
// stored uncompressed, with a member table at the end of the file:
//
//   ... member data ... | count:i32 | records | "ZET_" | T:i32
//   record: nameLength:i32 (0-1023) | name | offset:i32 | i16 | i16 | i32 | size:i32 | i16
//
// T is the table length plus the 8 trailer bytes. Members open as windows into the archive
// file. The table is checked against the file before use: an entry whose data does not lie
// between the file start and the table is logged and left out.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/io/CLimitReadFile.h"
#include "lumora/io/IReadFile.h"
#include "vnf/thread/SpinLock.h"

#include <boost/intrusive_ptr.hpp>
#include <cstdint>
#include <vector>

namespace lumora::io {

struct SZipFileEntry {
    std::uint32_t id = 0;
    std::int32_t offset = 0;
    std::int32_t size = 0;

    bool operator<(const SZipFileEntry& other) const { return id < other.id; }
};

class CZipReader : public IReferenceCounted {
public:
    enum EFlags : unsigned int {
        EF_FULL_PATH_FROM_REQUEST = 1,
        EF_IGNORE_CASE = 2,
        EF_IGNORE_PATHS = 4,
        EF_POOLED = 8,
    };

    CZipReader(const boost::intrusive_ptr<IReadFile>& file, bool ignoreCase, bool ignorePaths,
               unsigned int pooled, bool initialReference);
    CZipReader(const char* fileName, bool ignoreCase, bool ignorePaths, unsigned int pooled,
               bool initialReference);
    ~CZipReader() override;

    // The member the name stands for, or null.
    virtual boost::intrusive_ptr<IReadFile> openFile(const char* name);
    // The member at that position of the sorted table; null for a position outside it.
    boost::intrusive_ptr<IReadFile> openFile(int index, const char* name);
    // Position of the member with that number, or -1.
    int findFile(unsigned int id) const;
    // The number a name stands for: the decimal digits that begin its last "/" component.
    static unsigned int getFileIndexWithFilename(const char* name);

    int getFileCount() const { return static_cast<int>(mEntries.size()); }
    const SZipFileEntry* getFileInfo(int index) const;
    // The main handle; pooled members may swap it for an equal clone as they close.
    boost::intrusive_ptr<IReadFile> getArchiveFile() const;

    // Whether the file starts with the ZIP local-header signature; keeps the file position.
    static bool isValid(IReadFile* file);
    static bool isValid(const char* fileName);

    // Drops pool handles that no open member uses; returns how many.
    int releaseUnusedPoolHandles();

protected:
    // A reader without archive file (the folder archive).
    CZipReader(bool ignoreCase, bool ignorePaths, bool initialReference);

private:
    friend class CZipPoolReadFile;

    void readTable();
    void closePooledMember(int slot);

    // Guards mFile, mPool and mOpenCount: pooled members open and close on any thread. Held
    // only for a few pointer moves; clones are made and handles closed outside it.
    mutable vnf::SpinLock mPoolLock;
    boost::intrusive_ptr<IReadFile> mFile;
    unsigned int mFlags = 0;
    std::vector<SZipFileEntry> mEntries;
    std::vector<boost::intrusive_ptr<IReadFile>> mPool;
    int mOpenCount = 0;
};

// A member opened in pooled mode: reads through a handle of its reader's pool and keeps the
// reader alive.
class CZipPoolReadFile : public CLimitReadFile {
public:
    CZipPoolReadFile(const boost::intrusive_ptr<IReadFile>& handle, long start, long size,
                     const char* name, CZipReader* reader, int slot);
    ~CZipPoolReadFile() override;

private:
    boost::intrusive_ptr<CZipReader> mReader;
    int mSlot;
};

} // namespace lumora::io
