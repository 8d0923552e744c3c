#pragma once
// The PAK archive: a 12-byte header ("PACK", directory offset:i32, directory length:i32), a
// directory of 64-byte records (name of up to 56 bytes, offset:i32, size:i32) and member data
// stored as it is. Members are found by name and opened as windows into the archive file.
// The directory and every record are checked against the file size before use.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/io/IReadFile.h"

#include <boost/intrusive_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace lumora::io {

struct SPakFileEntry {
    std::string fullName;
    std::string lookupName;
    std::string path;
    std::int32_t offset = 0;
    std::int32_t size = 0;

    bool operator<(const SPakFileEntry& other) const { return lookupName < other.lookupName; }
};

class CPakReader : public IReferenceCounted {
public:
    CPakReader(const boost::intrusive_ptr<IReadFile>& file, bool ignoreCase, bool ignorePaths,
               bool initialReference);

    // The member of that name, or null.
    virtual boost::intrusive_ptr<IReadFile> openFile(const char* name);
    // The member at that position of the sorted directory; null outside it.
    boost::intrusive_ptr<IReadFile> openFile(int index);
    // Position of the member, or -1.
    int findFile(const char* name) const;

    int getFileCount() const { return static_cast<int>(mEntries.size()); }
    const SPakFileEntry* getFileInfo(int index) const;
    const boost::intrusive_ptr<IReadFile>& getArchiveFile() const { return mFile; }

    // Reads header and directory; true when the header was accepted.
    bool scanLocalHeader();
    void extractFilename(SPakFileEntry* entry) const;
    // Keeps only what follows the last "/" or "\" (a separator that is the first character
    // stays).
    static void deletePathFromFilename(std::string& name);

private:
    boost::intrusive_ptr<IReadFile> mFile;
    unsigned char mHeader[12] = {};
    std::vector<SPakFileEntry> mEntries;
    bool mIgnoreCase;
    bool mIgnorePaths;
};

} // namespace lumora::io
