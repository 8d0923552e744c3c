#pragma once
// The engine's file system: opens files by name through the registered archives (numeric-name
// archives first, then PAK archives, then folder archives) and last from the data folder,
// creates write files, and builds paths.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/io/IAttributes.h"
#include "lumora/io/IFileList.h"
#include "lumora/io/IReadFile.h"
#include "lumora/io/IWriteFile.h"
#include "lumora/io/IXMLReader.h"
#include "lumora/io/IXMLWriter.h"

#include <boost/intrusive_ptr.hpp>
#include <string>

namespace lumora::video {
class IVideoDriver;
}

namespace lumora::io {

class IFileSystem : public IReferenceCounted {
public:
    virtual boost::intrusive_ptr<IReadFile> createAndOpenFile(const char* name) = 0;
    virtual boost::intrusive_ptr<IReadFile> createMemoryReadFile(void* memory, int size,
                                                                 const char* name,
                                                                 bool deleteMemoryWhenDropped) = 0;
    virtual boost::intrusive_ptr<IWriteFile> createAndWriteFile(const char* name,
                                                                bool append = false,
                                                                bool keepCrc = false) = 0;
    virtual boost::intrusive_ptr<IWriteFile> createAndWriteTempFile() = 0;

    virtual bool addZipFileArchive(const char* name, bool ignoreCase = true,
                                   bool ignorePaths = true, unsigned int pooled = 0) = 0;
    virtual bool addFolderFileArchive(const char* name, bool ignoreCase = true,
                                      bool ignorePaths = true) = 0;
    virtual bool addPakFileArchive(const char* name, bool ignoreCase = true,
                                   bool ignorePaths = true) = 0;
    virtual bool addObfuscationFileMap(const char* name, unsigned char key,
                                       const std::string& unused) = 0;
    virtual bool removeFileArchive(const char* name) = 0;

    virtual const char* getWorkingDirectory() = 0;
    virtual bool changeWorkingDirectoryTo(const char* path) = 0;
    virtual std::string getAbsolutePath(const std::string& path) const = 0;
    virtual std::string getFileDir(const std::string& path) const = 0;
    virtual std::string getFileBasename(const std::string& path,
                                        bool keepExtension = true) const = 0;

    virtual boost::intrusive_ptr<IFileList> createFileList() const = 0;
    virtual bool existFile(const char* name) const = 0;
    virtual bool existFile(const std::string& name) const = 0;

    // Wide-character and byte-character XML readers over a file; null when it does not open.
    virtual boost::intrusive_ptr<IXMLReader> createXMLReader(const char* name) = 0;
    virtual boost::intrusive_ptr<IXMLReader> createXMLReader(
        const boost::intrusive_ptr<IReadFile>& file) = 0;
    virtual boost::intrusive_ptr<IXMLReaderUTF8> createXMLReaderUTF8(const char* name) = 0;
    virtual boost::intrusive_ptr<IXMLReaderUTF8> createXMLReaderUTF8(
        const boost::intrusive_ptr<IReadFile>& file) = 0;
    // A writer even when the file cannot be created; such a writer writes nothing.
    virtual boost::intrusive_ptr<IXMLWriter> createXMLWriter(const char* name) = 0;
    virtual boost::intrusive_ptr<IXMLWriter> createXMLWriter(
        const boost::intrusive_ptr<IWriteFile>& file) = 0;

    // A new empty attribute container for the driver.
    virtual boost::intrusive_ptr<IAttributes> createEmptyAttributes(
        video::IVideoDriver* driver = nullptr) = 0;

    virtual void clear() = 0;
    virtual int releaseUnusedPoolHandles() = 0;
    virtual int releaseUnusedPoolHandles(const char* name) = 0;
};

} // namespace lumora::io
