#pragma once
// The engine's file system. A name is looked up in the numeric-name archives, then the PAK
// archives, then the folder archives, each kind in the order added (first hit wins), and last
// as a file of the data folder. Files opened from disk pass the file-name map and their CRC-map
// entry. The archive lists and the name map are guarded by one reader/writer lock shared by all
// instances; the thread holding it for writing may take it again.
#include "lumora/io/CPakReader.h"
#include "lumora/io/CUnZipReader.h"
#include "lumora/io/CZipReader.h"
#include "lumora/io/IFileSystem.h"

#include "vnf/io/FileStream.h"

#include <map>
#include <string>
#include <vector>

namespace vnf {
class Fs;
class ReadWriteMutexLock;
}

namespace lumora::io {

class CVnfFileSystem : public IFileSystem {
public:
    explicit CVnfFileSystem(vnf::Fs& fs);
    ~CVnfFileSystem() override;

    boost::intrusive_ptr<IReadFile> createAndOpenFile(const char* name) override;
    boost::intrusive_ptr<IReadFile> createMemoryReadFile(void* memory, int size, const char* name,
                                                         bool deleteMemoryWhenDropped) override;
    boost::intrusive_ptr<IWriteFile> createAndWriteFile(const char* name, bool append = false,
                                                        bool keepCrc = false) override;
    boost::intrusive_ptr<IWriteFile> createAndWriteTempFile() override { return nullptr; }

    bool addZipFileArchive(const char* name, bool ignoreCase = true, bool ignorePaths = true,
                           unsigned int pooled = 0) override;
    bool addFolderFileArchive(const char* name, bool ignoreCase = true,
                              bool ignorePaths = true) override;
    bool addPakFileArchive(const char* name, bool ignoreCase = true,
                           bool ignorePaths = true) override;
    bool addObfuscationFileMap(const char* name, unsigned char key,
                               const std::string& unused) override;
    bool removeFileArchive(const char* name) override;

    const char* getWorkingDirectory() override { return WorkingDirectory; }
    // False (and no change) for a path of 1024 characters or more.
    bool changeWorkingDirectoryTo(const char* path) override;
    std::string getAbsolutePath(const std::string& path) const override;
    std::string getFileDir(const std::string& path) const override;
    std::string getFileBasename(const std::string& path, bool keepExtension = true) const override;

    boost::intrusive_ptr<IFileList> createFileList() const override;
    bool existFile(const char* name) const override;
    bool existFile(const std::string& name) const override { return existFile(name.c_str()); }

    boost::intrusive_ptr<IXMLReader> createXMLReader(const char* name) override;
    boost::intrusive_ptr<IXMLReader> createXMLReader(
        const boost::intrusive_ptr<IReadFile>& file) override;
    boost::intrusive_ptr<IXMLReaderUTF8> createXMLReaderUTF8(const char* name) override;
    boost::intrusive_ptr<IXMLReaderUTF8> createXMLReaderUTF8(
        const boost::intrusive_ptr<IReadFile>& file) override;
    boost::intrusive_ptr<IXMLWriter> createXMLWriter(const char* name) override;
    boost::intrusive_ptr<IXMLWriter> createXMLWriter(
        const boost::intrusive_ptr<IWriteFile>& file) override;

    boost::intrusive_ptr<IAttributes> createEmptyAttributes(
        video::IVideoDriver* driver = nullptr) override;

    void clear() override;
    int releaseUnusedPoolHandles() override;
    int releaseUnusedPoolHandles(const char* name) override;

    static std::string normalizePath(std::string path);
    static std::string resolvePath(const std::string& path);

    // Opens a framework stream for `name` through the name map and, with checkCrc, checks the
    // file against its CRC-map entry. `mapped` (when given) tells whether the map supplied the
    // stored name.
    static bool open(vnf::FileStream& stream, const char* name, vnf::ios::openflag flags,
                     bool* mapped, bool checkCrc);

    // Class-wide: working directory (at most 1023 characters), name map and lock.
    static char WorkingDirectory[1024];
    static std::map<std::string, std::string>& ObfuscationMap();
    static vnf::ReadWriteMutexLock& RWLock();

    // The numeric-name archives in search order (read by derived file systems).
    const std::vector<boost::intrusive_ptr<CZipReader>>& getZipArchives() const
    {
        return mZipArchives;
    }

protected:
    std::vector<boost::intrusive_ptr<CZipReader>> mZipArchives;
    std::vector<boost::intrusive_ptr<CPakReader>> mPakArchives;
    std::vector<boost::intrusive_ptr<CUnZipReader>> mFolderArchives;
    vnf::Fs& mFs;
};

boost::intrusive_ptr<IFileSystem> createFileSystem(vnf::Fs& fs);

} // namespace lumora::io
