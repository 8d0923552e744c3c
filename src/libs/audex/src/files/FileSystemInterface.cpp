/*
 * Opens files by name, from disk or from a fixed set of zip archives, through the replaceable
 * functions in m_IOFunc. OpenFile puts the current directory in front of the name and tries
 * archives and disk in the order SetArchive chose. Every opened file, archive members included,
 * has its own handle, which CloseFile closes along with the object. One shared instance is created
 * on first use or supplied through SetInstance.
 */
#include "audex/files/FileSystemInterface.h"

#include <cstring>

#include "audex/files/CZipReader.h"

namespace audex {

AudexIOFunctions FileSystemInterface::m_IOFunc;
std::atomic<FileSystemInterface*> FileSystemInterface::m_instance{nullptr};
// True only for an instance that GetInstance created. One supplied through SetInstance is not
// deleted by DestroyInstance.
bool FileSystemInterface::m_ownsInstance = false;

namespace {
char const* const kArchiveNames[FileSystemInterface::kArchiveCount] = {
    "data/DATA_3", "data/DATA_3_1", "data/DATA_3_2", "data/DATA_3_3"};
} // namespace

FileSystemInterface::~FileSystemInterface() { DestroyArchives(); }

void FileSystemInterface::DestroyArchives()
{
    if (!archives)
        return;
    for (int i = 0; i < kArchiveCount; ++i)
        Delete(archives[i]);
    delete[] archives;
    archives = nullptr;
}

// The first archive in array order that knows the name and can be opened wins. Opening the archive
// anew for each member gives each its own read position.
FileInterface* FileSystemInterface::SearchArchives(AudexString const& name, int mode)
{
    auto open = m_IOFunc.open;
    for (int i = 0; i < kArchiveCount && open; ++i) {
        CZipReader* reader = archives[i];
        int offset = 0;
        int size = 0;
        if (!reader || !reader->getFileInfo(name.c_str(), offset, size))
            continue;
        void* handle = open(reader->GetArchivePath(), mode);
        if (!handle)
            continue;
        FileInterface* file = New<FileLimited>(handle, name.c_str(), offset, size);
        // No object took over the handle, so it must be closed here or it would stay open.
        if (!file && m_IOFunc.close)
            m_IOFunc.close(handle);
        return file;
    }
    return nullptr;
}

FileInterface* FileSystemInterface::OpenFile(char const* name, int mode)
{
    if (!name)
        return nullptr;
    AudexString resolved;
    // Only the top of the stack counts, and no separator is inserted: "sound/" and "a.ogg" give
    // "sound/a.ogg", so a pushed directory needs its trailing slash.
    if (!directoryStack.empty())
        resolved = directoryStack.back();
    resolved += name;
    if (archives && archiveFirst) {
        if (FileInterface* member = SearchArchives(resolved, mode))
            return member;
    }
    FileInterface* file = nullptr;
    if (m_IOFunc.open) {
        if (void* handle = m_IOFunc.open(resolved.c_str(), mode)) {
            file = New<FileInterface>(handle, resolved.c_str());
            if (!file && m_IOFunc.close)
                m_IOFunc.close(handle);
        }
    }
    if (!file && archives && !archiveFirst)
        file = SearchArchives(resolved, mode);
    return file;
}

void FileSystemInterface::CloseFile(FileInterface* file)
{
    if (!file)
        return;
    if (file->GetFilePtr() && m_IOFunc.close)
        m_IOFunc.close(file->GetFilePtr());
    Delete(file);
}

int FileSystemInterface::SetArchive(char const*, bool ignoreCase, bool ignorePaths, bool first)
{
    DestroyArchives();
    // The parentheses set all slots to null. This matters because constructing a reader can call
    // OpenFile, which may search this array while later slots are still unfilled; SearchArchives
    // skips null readers.
    archives = new CZipReader*[kArchiveCount]();
    for (int i = 0; i < kArchiveCount; ++i)
        archives[i] = New<CZipReader>(kArchiveNames[i], ignoreCase, ignorePaths);
    archiveFirst = first;
    // Only the first archive is required. If it is unusable the whole set is dropped and files
    // come from disk alone; the others may be invalid, since getFileInfo then finds nothing in
    // them.
    if (!archives[0] || !archives[0]->IsValid()) {
        DestroyArchives();
        archiveFirst = false;
        return -1;
    }
    return 0;
}

int FileSystemInterface::PushDirectory(char const* directory)
{
    if (!directory)
        return -1;
    directoryStack.emplace_back(directory);
    return 0;
}

int FileSystemInterface::PopDirectory()
{
    if (!directoryStack.empty())
        directoryStack.pop_back();
    return -1;
}

// Copies the directory part with its slash: "a/b/c.wav" gives "a/b/", which needs a capacity of at
// least 5. Without a slash the result is an empty string and -1; a buffer that is too small is
// left untouched.
int FileSystemInterface::GetDirectory(char* destination, int capacity, char const* path)
{
    if (!destination || !path)
        return -1;
    char const* slash = std::strrchr(path, '/');
    if (!slash) {
        if (capacity > 0)
            destination[0] = '\0';
        return -1;
    }
    size_t length = static_cast<size_t>(slash - path) + 1;
    if (capacity <= 0 || length >= static_cast<size_t>(capacity))
        return -1;
    std::memcpy(destination, path, length);
    destination[length] = '\0';
    return 0;
}

FileSystemInterface* FileSystemInterface::GetInstance()
{
    // Made on first use, which the engine's initialisation does before its threads start.
    FileSystemInterface* instance = m_instance.load(std::memory_order_acquire);
    if (!instance) {
        instance = AudexNewFileSystem();
        m_ownsInstance = instance != nullptr;
        // The release store pairs with the acquire load above, so a thread that sees the pointer
        // also sees the finished object.
        m_instance.store(instance, std::memory_order_release);
    }
    return instance;
}

void FileSystemInterface::DestroyInstance()
{
    FileSystemInterface* instance = m_instance.exchange(nullptr, std::memory_order_acq_rel);
    if (instance && m_ownsInstance)
        Delete(instance);
    m_ownsInstance = false;
}

void FileSystemInterface::SetInstance(FileSystemInterface* instance)
{
    // Clears the ownership flag as well, so the new instance remains the caller's to delete.
    DestroyInstance();
    m_instance.store(instance, std::memory_order_release);
}

FileSystemInterface* AudexNewFileSystem() { return New<FileSystemVNF>(); }

} // namespace audex

extern "C" void* AudexAlloc_c(unsigned size, char const* file, char const* function, int line)
{
    return AudexAlloc(size, file, function, line);
}

extern "C" void AudexFree_c(void* block) { AudexFree(block); }
