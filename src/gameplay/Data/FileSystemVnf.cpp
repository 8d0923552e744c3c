/*
 * Joins a folder path fixed at construction with a file name and opens the result as a
 * heap-allocated vnf stream. The three open calls differ in folder and flags only; the caller owns
 * the stream and gives it back through closeFile.
 */
#include "Data/FileSystemVnf.h"

#include "vnf/io/FileStream.h"

#include <cstdio>
#include <cstring>

namespace {

void CopyPath(char (&out)[FileSystemVnf::kPathSize], char const* path)
{
    if (path && std::strlen(path) < sizeof out)
        std::memcpy(out, path, std::strlen(path) + 1);
    else
        out[0] = '\0';
}

} // namespace

FileSystemVnf::FileSystemVnf(char const* dataPath, char const* savePath)
{
    CopyPath(m_files, dataPath);
    CopyPath(m_resources, dataPath);
    CopyPath(m_saves, savePath);
}

vnf::FileStream* FileSystemVnf::OpenIn(char const* folder, char const* name, unsigned flags)
{
    // An empty folder means its path was refused as too long; going on would build "/name" and
    // open at the root.
    if (!folder[0] || !name)
        return nullptr;
    char path[vnf::FileStream::kPathSize];
    std::size_t const length = std::strlen(folder);
    char const* separator = length && folder[length - 1] == '/' ? "" : "/";
    // snprintf returns the length it needed, so n at or above the buffer size means a cut path,
    // which is refused.
    int const n = std::snprintf(path, sizeof path, "%s%s%s", folder, separator, name);
    if (n < 0 || n >= static_cast<int>(sizeof path))
        return nullptr;
    auto* file = new vnf::FileStream(path, flags);
    if (!file->IsOpened()) {
        delete file;
        return nullptr;
    }
    return file;
}

vnf::FileStream* FileSystemVnf::openFile(char const* name)
{
    return OpenIn(m_files, name, vnf::ios::in);
}

vnf::FileStream* FileSystemVnf::openResource(char const* name)
{
    return OpenIn(m_resources, name, vnf::ios::in);
}

vnf::FileStream* FileSystemVnf::openSavefile(char const* name)
{
    return OpenIn(m_saves, name, vnf::ios::out | vnf::ios::create);
}

void FileSystemVnf::closeFile(vnf::FileStream*& file)
{
    if (!file)
        return;
    file->Close();
    delete file;
    file = nullptr;
}
