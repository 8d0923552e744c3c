#pragma once
// Directory enumeration. A handle resolves its path like any file operation, then walks the
// entries, skipping "." and ".." and whatever the flags do not accept (ios::dirs, ios::files,
// ios::hidden). The accepted entry is described by the FileInfo the handle begins with.
#include "vnf/io/Ios.h"

#include <cstdint>

namespace vnf::fs {

struct FileInfo {
    char name[64];    // entries whose name does not fit are skipped
    char path[1024];  // directory path joined with the name
    int64_t modifyTime;
    int64_t accessTime;
    uint32_t size;    // larger files read as 0xFFFFFFFF
    bool isDir;
    bool isHidden;    // never set on this platform
};

class DirHandle : public FileInfo, public ios {
public:
    class Impl;

    enum Error { kErrorNone = 0, kErrorOpen = 2, kErrorPathTooLong = 14 };

    DirHandle();
    DirHandle(char const* path, openflag flags);
    DirHandle(DirHandle const& parent, char const* name, openflag flags);
    ~DirHandle();
    DirHandle(DirHandle const&) = delete;
    DirHandle& operator=(DirHandle const&) = delete;

    // True while an accepted entry is current.
    bool FindFirst(char const* path, openflag flags);
    // The path is the parent's path joined with `name`.
    bool FindFirst(DirHandle const& parent, char const* name, openflag flags);
    bool FindNext();
    void Close();

    int GetLastError() const { return mLastError; }
    openflag GetFlag() const { return mFlags; }
    // The directory path as the caller gave it.
    char const* GetDirPath() const { return mDirPath; }

private:
    bool ReadAccepted();

    int mLastError = 0;
    char mDirPath[1024] = {};
    openflag mFlags = 0;
    alignas(16) unsigned char mImplBuffer[2100];
    Impl* mImpl = nullptr;
};

} // namespace vnf::fs
