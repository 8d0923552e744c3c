/*
 * Lists a directory with opendir, readdir and stat, writing each entry into the FileInfo that the
 * handle itself derives from. FindFirst resolves and opens the directory and returns its first
 * accepted entry; FindNext goes on from there with the same flags. Each successful call overwrites
 * the previous entry, so a caller copies what it wants to keep.
 */
#include "vnf/io/DirHandle.h"

#include "io/PathJoin.h"
#include "vnf/io/Fs.h"
#include "vnf/io/Path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace vnf::fs {

// Lives inside the owner's mImplBuffer and points back at the owner, so the two must stay at the
// same address for as long as they exist.
class DirHandle::Impl {
public:
    explicit Impl(DirHandle* owner) : mOwner(owner) {}
    ~Impl() { Close(); }

    bool Open(char const* resolved, openflag flags)
    {
        Close();
        size_t n = std::strlen(resolved);
        if (n + 1 > sizeof(mPath))
            return false;
        std::memcpy(mPath, resolved, n + 1);
        mFlags = flags;
        mDir = ::opendir(mPath);
        return mDir != nullptr;
    }

    void Close()
    {
        if (mDir)
            ::closedir(mDir);
        mDir = nullptr;
    }

    // Reads the next entry into the owner's FileInfo. False at the end or on a path that does
    // not fit (last error 14).
    bool ReadEntry()
    {
        FileInfo& info = *mOwner;
        for (;;) {
            dirent* entry = mDir ? ::readdir(mDir) : nullptr;
            if (!entry) {
                // An empty path marks the end; the other fields keep the last entry's values.
                info.path[0] = '\0';
                return false;
            }
            size_t nameLength = std::strlen(entry->d_name);
            if (std::strlen(mPath) + nameLength > sizeof(info.path)) {
                mOwner->mLastError = kErrorPathTooLong;
                return false;
            }
            // A name that FileInfo cannot hold whole is skipped rather than cut.
            if (nameLength + 1 > sizeof(info.name))
                continue;
            char const* parts[] = {mPath, entry->d_name};
            if (!JoinPathList(info.path, sizeof(info.path), parts, 2)) {
                mOwner->mLastError = kErrorPathTooLong;
                return false;
            }
            struct stat st;
            // stat follows links, so a link to a directory counts as one. If it fails, as on a
            // dangling link, the entry is still reported, with zero size and times and the type
            // readdir gave.
            if (::stat(info.path, &st) == 0) {
                info.modifyTime = static_cast<int64_t>(st.st_mtime);
                info.accessTime = static_cast<int64_t>(st.st_atime);
                // The record holds 32 bits: a larger file reads as the largest size, not as
                // its size modulo 4 GiB.
                info.size = st.st_size > off_t(UINT32_MAX) ? UINT32_MAX
                                                           : static_cast<uint32_t>(st.st_size);
                info.isDir = S_ISDIR(st.st_mode);
            } else {
                info.modifyTime = 0;
                info.accessTime = 0;
                info.size = 0;
                info.isDir = entry->d_type == DT_DIR;
            }
            // No entry is marked hidden here, so the hidden test in ReadAccepted drops none, dot
            // names included.
            info.isHidden = false;
            std::memcpy(info.name, entry->d_name, nameLength + 1);
            return true;
        }
    }

private:
    DirHandle* mOwner;
    DIR* mDir = nullptr;
    char mPath[1024] = {};
    openflag mFlags = 0;
};

DirHandle::DirHandle() : FileInfo{}
{
    static_assert(sizeof(Impl) <= sizeof(mImplBuffer), "DirHandle::Impl must fit its buffer");
    mImpl = new (mImplBuffer) Impl(this);
}

DirHandle::DirHandle(char const* path, openflag flags) : DirHandle()
{
    FindFirst(path, flags);
}

DirHandle::DirHandle(DirHandle const& parent, char const* name, openflag flags) : DirHandle()
{
    FindFirst(parent, name, flags);
}

DirHandle::~DirHandle()
{
    // Placement new built the Impl, so its destructor is called by hand; it closes the directory,
    // and there is no memory to free.
    mImpl->~Impl();
}

bool DirHandle::FindFirst(char const* path, openflag flags)
{
    char resolved[1024];
    openflag got = fs::ResolvePath(path, flags, resolved, sizeof(resolved));
    mLastError = kErrorNone;
    mDirPath[0] = '\0';
    // Keeps the path as the caller gave it, before resolution: the overload that takes a parent
    // joins a name to it and resolves the result afresh.
    if (path && std::strlen(path) < sizeof(mDirPath))
        std::memcpy(mDirPath, path, std::strlen(path) + 1);
    mFlags = got;
    if (!resolved[0] || !mImpl->Open(resolved, got)) {
        mLastError = kErrorOpen;
        return false;
    }
    // False with kErrorNone means that the directory opened but held no entry the flags accept.
    return ReadAccepted();
}

bool DirHandle::FindFirst(DirHandle const& parent, char const* name, openflag flags)
{
    char joined[1024];
    char const* parts[] = {parent.mDirPath, name};
    if (!JoinPathList(joined, sizeof(joined), parts, 2)) {
        mLastError = kErrorPathTooLong;
        return false;
    }
    return FindFirst(joined, flags);
}

bool DirHandle::FindNext()
{
    return ReadAccepted();
}

bool DirHandle::ReadAccepted()
{
    while (mImpl->ReadEntry()) {
        if (!IsValidDir(name))
            continue;
        // With files set and dirs not, a subdirectory is passed over and the loop reads on, so the
        // caller sees only the kinds it asked for.
        if (isDir ? !(mFlags & dirs) : !(mFlags & files))
            continue;
        if (isHidden && !(mFlags & hidden))
            continue;
        return true;
    }
    return false;
}

void DirHandle::Close()
{
    mImpl->Close();
}

} // namespace vnf::fs
