/*
 * Lists a folder on construction and answers index queries from the stored, sorted result. The
 * returned names point into that list, so they must not be used after it is gone.
 */
#include "lumora/io/CVnfFileList.h"

#include "lumora/core/heapsort.h"
#include "vnf/io/DirHandle.h"
#include "vnf/text/String.h"

namespace lumora::io {

// Folders sort before files; within either group names compare without regard to case.
bool CVnfFileList::SFileEntry::operator<(const SFileEntry& other) const
{
    if (isDirectory != other.isDirectory)
        return isDirectory;
    return vnf::Stricmp(name.c_str(), other.name.c_str()) < 0;
}

CVnfFileList::CVnfFileList(const char* path)
{
    const vnf::ios::openflag flags =
        vnf::ios::data | vnf::ios::dirs | vnf::ios::files | vnf::ios::hidden;
    vnf::fs::DirHandle dir;
    for (bool more = dir.FindFirst(path ? path : "", flags); more; more = dir.FindNext()) {
        SFileEntry entry;
        entry.name = dir.name;
        entry.fullName = dir.path;
        entry.isDirectory = dir.isDir;
        mFiles.push_back(std::move(entry));
    }
    core::heapsort(mFiles.data(), static_cast<int>(mFiles.size()));
}

// An index past the end gives null, which lets a caller tell a bad index from a name.
const char* CVnfFileList::getFileName(unsigned int index) const
{
    return index < mFiles.size() ? mFiles[index].name.c_str() : nullptr;
}

const char* CVnfFileList::getFullFileName(unsigned int index)
{
    return index < mFiles.size() ? mFiles[index].fullName.c_str() : nullptr;
}

bool CVnfFileList::isDirectory(unsigned int index) const
{
    return index < mFiles.size() && mFiles[index].isDirectory;
}

} // namespace lumora::io
