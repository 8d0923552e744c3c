#pragma once
// The folder archive: loose files below a base folder of the data folder, opened by name. It
// has no archive file and reads no member table.
#include "lumora/io/CVnfReadFile.h"
#include "lumora/io/CZipReader.h"

#include <string>

namespace lumora::io {

class IFileSystem;

class CUnZipReader : public CZipReader {
public:
    CUnZipReader(IFileSystem* fileSystem, const char* basePath, bool ignoreCase,
                 bool ignorePaths, bool initialReference);

    boost::intrusive_ptr<IReadFile> openFile(const char* name) override;
    // 1 when base path + name exists, else -1.
    int findFile(const char* name) const;
    void buildDirectory() {}

    // Always ends in "/".
    const std::string& getBasePath() const { return mBasePath; }

private:
    [[maybe_unused]] IFileSystem* mFileSystem;
    std::string mBasePath;
};

// A loose file of a folder archive: opened by base path + name, named by the request.
class CUnzipReadFile : public CVnfReadFile {
public:
    CUnzipReadFile(const std::string& realName, const char* requestedName);

    const char* getFileName() const override { return mRequestedName.c_str(); }
    void setFileName(const char* name) override { mRequestedName = name ? name : ""; }
    // Opens base path + name again, not the request.
    boost::intrusive_ptr<IReadFile> clone(bool keepPosition) const override;

private:
    std::string mRequestedName;
};

} // namespace lumora::io
