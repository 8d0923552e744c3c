#pragma once
// A stream over one data or save file. A data path is found, in this order: inside the data
// archives (hashed names only), as a plain file, and finally as the compressed file whose
// hashed name derives from the path ("data/<hash>.obfs"), looked for in the archives and then
// as a plain file, and decoded into memory when opened. The archive searched is chosen from
// the extension of the name (Row 4 onwards of the archive table).
//
// Opening reads the data folder from vnf::m_appPath; hashed names are built in a shared
// buffer, so streams are opened on the main thread only.
#include "Data/Stream.h"

#include "lumora/io/IReadFile.h"
#include "vnf/io/FileStream.h"

#include <boost/intrusive_ptr.hpp>

#include <optional>

// The data archives: the application installs one once it has mounted them.
class IArchiveSource {
public:
    virtual ~IArchiveSource() = default;
    // The entry name inside the archive file archive, or null.
    virtual boost::intrusive_ptr<lumora::io::IReadFile> Open(char const* archive, char const* name) = 0;
};

class FileStream : public Stream {
public:
    // Open flags of the game.
    enum { kRead = 1, kWrite = 2, kCreate = 0x20 };
    static constexpr int kArchiveRows = 13;
    static constexpr int kTempNameSize = 255;

    FileStream();
    FileStream(char const* path, int flags);
    ~FileStream() override;

    // nameForArchive (or the path when null) gives the extension that picks the archives.
    bool Open(char const* path, int flags, char const* nameForArchive = nullptr);
    void Close() override;
    int Read(void* buffer, int count) override;
    int Write(void const* data, int count) override;
    using Stream::Read;
    using Stream::Write;
    void Seek(int offset, int origin) override;
    int Tell() const override;
    int Size() const override;
    bool IsValid() const;

    bool InMemory() const { return m_inMemory; }

    // The whole file in a new buffer (release it with Unload), or null with *size 0.
    static unsigned char* Load(char const* path, int* size);
    static void Unload(void* buffer);
    static bool Exist(char const* path);
    static bool Create(char const* path);
    // Removes "./" + name; false for a name too long for the 260-byte buffer.
    static bool Delete(char const* name);
    static unsigned fletcher32(unsigned char const* data, int length);
    // A path under "data/" that does not exist as it is becomes "data/<hash>.sobfs"
    // (in the shared name buffer); any other path comes back unchanged.
    static char const* GetSoftObfuscatedFileName(char const* path);
    // The archive of the first row from row on whose key equals the extension; row becomes that
    // row, or 13 with "data/DATA_1" when none does.
    static char const* getZipFile(char const* extension, int& row);

    // The mounted archives, or null when there are none (not owned).
    static void SetArchiveSource(IArchiveSource* source);
    static IArchiveSource* GetArchiveSource();

    // Opens that failed because a compressed file did not decode (a damaged file, not a
    // missing one): counted so that start-up can tell the two apart.
    static int DamagedCount();

protected:
    // Opens a data file by its own name for reading, as GetSoftObfuscatedFileName looks for it.
    bool OpenPlain(char const* name);

private:
    bool SearchArchives(char const* name, char const* nameForArchive);
    // Opens the file layer's stream in this stream's own storage; false (and none) when it fails.
    bool OpenFile(char const* path, unsigned flags);
    bool Decode();
    void ReleaseSources();

    // The open plain file, in m_fileStorage: a level load opens many small files, and a stream
    // of the file layer on the heap (over a kilobyte, its path buffer) cost each open an
    // allocation and its release the C library's merging of freed blocks.
    vnf::FileStream* m_file = nullptr;
    std::optional<vnf::FileStream> m_fileStorage;
    boost::intrusive_ptr<lumora::io::IReadFile> m_readFile;
    bool m_inArchive = false;
    bool m_inMemory = false;
    unsigned char* m_memory = nullptr;
    int m_memorySize = 0;
    int m_memoryPosition = 0;
    bool m_memoryHandedOver = false;
};

// A stream over a resource of the resource table, opened for reading. Whether it opened is for
// the reader to ask (IsValid).
class ResStream : public FileStream {
public:
    explicit ResStream(int id);
    ~ResStream() override;

    // Whether a ResStream of the resource would open, and its Size when it would (0 otherwise).
    // A plain file that a stat shows readable and not empty, where the open would take it as it
    // is, is not opened; every other answer, and whatever its open logs, comes from opening it.
    static bool Probe(int id, int& size);
};
