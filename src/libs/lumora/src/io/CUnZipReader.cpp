/*
 * Presents a folder on disk as an archive, so loose files can be found and opened through the
 * CZipReader interface. Names are appended to a base path that ends in a separator, and
 * CUnzipReadFile opens the real path while keeping the name the caller asked for.
 */
#include "lumora/io/CUnZipReader.h"

#include "vnf/io/Fs.h"

namespace lumora::io {

CUnZipReader::CUnZipReader(IFileSystem* fileSystem, const char* basePath, bool ignoreCase,
                           bool ignorePaths, bool initialReference)
    : CZipReader(ignoreCase, ignorePaths, initialReference), mFileSystem(fileSystem),
      mBasePath(basePath ? basePath : "")
{
    if (mBasePath.empty() || (mBasePath.back() != '/' && mBasePath.back() != '\\'))
        mBasePath += '/';
}

// Reports presence, not a position: 1 for found, -1 for missing.
int CUnZipReader::findFile(const char* name) const
{
    if (!name)
        return -1;
    return vnf::fs::DoesFileExist((mBasePath + name).c_str()) ? 1 : -1;
}

boost::intrusive_ptr<IReadFile> CUnZipReader::openFile(const char* name)
{
    if (findFile(name) < 0)
        return nullptr;
    boost::intrusive_ptr<CUnzipReadFile> file(new CUnzipReadFile(mBasePath + name, name));
    if (!file->isOpen())
        return nullptr;
    return file;
}

CUnzipReadFile::CUnzipReadFile(const std::string& realName, const char* requestedName)
    : CVnfReadFile(realName.c_str()), mRequestedName(requestedName ? requestedName : "")
{
}

// Opens the file anew, so the copy is moved to the current position only on request.
boost::intrusive_ptr<IReadFile> CUnzipReadFile::clone(bool keepPosition) const
{
    boost::intrusive_ptr<IReadFile> copy(new CUnzipReadFile(mName, mRequestedName.c_str()));
    if (keepPosition)
        copy->seek(getPos(), false);
    return copy;
}

} // namespace lumora::io
