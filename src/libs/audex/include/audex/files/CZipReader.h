#pragma once
// Index of a sound archive: a ZIP-like file of stored members, optionally ending in a member
// table. The reader only says where a member lies; the file system opens a window onto it.
#include <cstdint>
#include <map>

#include "audex/files/FileInterface.h"

namespace audex {

class ZipTableSerializer;

// The 30-byte local header as stored.
struct SZipFileDataHeader {
    uint32_t signature = 0;
    uint16_t versionNeeded = 0;
    uint16_t generalFlags = 0;
    uint16_t compressionMethod = 0;
    uint16_t modTime = 0;
    uint16_t modDate = 0;
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
};

struct SZipFileEntry {
    AudexString fullName;
    AudexString simpleName;
    AudexString pathPart;
    int32_t dataOffset = 0;
    SZipFileDataHeader header;
};

constexpr uint32_t kZipSignature = 0x04034B50u;
constexpr uint32_t kZipSignatureAlt = 0x05044C51u;
constexpr int kZipNameCapacity = 1024;

class CZipReader {
public:
    CZipReader(char const* path, bool ignoreCase, bool ignorePaths);
    virtual ~CZipReader();
    CZipReader(CZipReader const&) = delete;
    CZipReader& operator=(CZipReader const&) = delete;

    // Where the member's data starts and its size; false when absent or compressed.
    virtual bool getFileInfo(char const* name, int& offset, int& size);
    int getFileCount() const { return static_cast<int>(entries.size()); }
    bool IsValid() const { return valid; }
    bool IsFromTable() const { return fromTable; }
    char const* GetArchivePath() const { return archivePath.c_str(); }
    SZipFileEntry const* FindEntry(char const* key) const;

    bool ImportHeader(ZipTableSerializer& serializer);
    bool ExportHeader(ZipTableSerializer& serializer) const;

private:
    bool scanLocalHeader();
    void extractFilename(SZipFileEntry& entry) const;
    AudexString Key(char const* name) const;

    using Entries = std::map<AudexString, SZipFileEntry, std::less<AudexString>,
                             AudexAllocator<std::pair<AudexString const, SZipFileEntry>>>;

    FileInterface* archiveFile = nullptr;
    AudexString archivePath;
    bool ignoreCase;
    bool ignorePaths;
    Entries entries;
    bool valid = false;
    bool fromTable = false;
};

} // namespace audex
