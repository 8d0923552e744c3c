#pragma once
// The sound file system: every file the engine reads is opened here, from up to four sound
// archives or from disk, relative to an optional current directory. Input and output go
// through a table of six hooks that a platform binding (FileSystemVNF) installs.
#include <atomic>
#include <vector>

#include "audex/files/FileInterface.h"

namespace audex {

class CZipReader;

struct AudexIOFunctions {
    int (*read)(void* buffer, int size, int count, void* handle) = nullptr;
    int (*write)(void const* buffer, int size, int count, void* handle) = nullptr;
    int (*seek)(void* handle, int offset, int origin) = nullptr;  // 0 on success
    int (*tell)(void* handle) = nullptr;
    void* (*open)(char const* path, int mode) = nullptr;
    int (*close)(void* handle) = nullptr;
};

class FileSystemInterface {
public:
    static constexpr int kArchiveCount = 4;

    FileSystemInterface() = default;
    virtual ~FileSystemInterface();
    FileSystemInterface(FileSystemInterface const&) = delete;
    FileSystemInterface& operator=(FileSystemInterface const&) = delete;

    // Null when neither the archives nor the disk have the name (or the mode opens nothing).
    virtual FileInterface* OpenFile(char const* name, int mode);
    // Closes and frees a file OpenFile returned; null is ignored.
    virtual void CloseFile(FileInterface* file);
    // Opens the four sound archives "data/DATA_3", "data/DATA_3_1", "data/DATA_3_2" and
    // "data/DATA_3_3" (the name is not used); -1 when the first cannot be used.
    virtual int SetArchive(char const* name, bool ignoreCase, bool ignorePaths, bool archiveFirst);
    virtual int PushDirectory(char const* directory);
    // Always -1; removes the newest directory when there is one.
    virtual int PopDirectory();

    // The prefix of path up to and including its last '/'; 0, or -1 when there is none or
    // it does not fit.
    static int GetDirectory(char* destination, int capacity, char const* path);

    // The one file system, made (as a FileSystemVNF) on first use.
    static FileSystemInterface* GetInstance();
    static void DestroyInstance();
    // Installs a file system the caller keeps (tests); null uninstalls without destroying.
    static void SetInstance(FileSystemInterface* instance);

    static AudexIOFunctions m_IOFunc;

    CZipReader* GetArchive(int slot) const { return archives ? archives[slot] : nullptr; }

protected:
    void DestroyArchives();
    FileInterface* SearchArchives(AudexString const& name, int mode);

    bool archiveFirst = false;
    CZipReader** archives = nullptr;
    std::vector<AudexString, AudexAllocator<AudexString>> directoryStack;

    // Read by the update thread's file streams.
    static std::atomic<FileSystemInterface*> m_instance;
    static bool m_ownsInstance;
};

// The binding over the framework's file streams.
class FileSystemVNF : public FileSystemInterface {
public:
    FileSystemVNF();
    ~FileSystemVNF() override = default;
};

FileSystemInterface* AudexNewFileSystem();

} // namespace audex

// Allocation hooks for C libraries that allocate through the engine.
extern "C" void* AudexAlloc_c(unsigned size, char const* file, char const* function, int line);
extern "C" void AudexFree_c(void* block);
