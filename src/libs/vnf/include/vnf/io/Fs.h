#pragma once
// The application's file locations. There is one Fs, a member of the application object; the
// free functions of vnf::fs forward to it. Resolution turns a path plus open flags into the path
// handed to the C library: relative paths go under the location's base directory, "/<drive>/..."
// goes through a mounted drive, and a name listed in the file-name map is replaced by its stored
// name (the result then carries ios::obfuscated | ios::crcChecked).
//
// Directories, drives and the name map are written during start-up and only read afterwards;
// resolution takes no lock.
#include "vnf/io/Ios.h"

#include <cstdint>

namespace vnf {

class Fs;

// Platform half of Fs: the neutral base reports failure for every directory operation and
// copies files through two file streams.
class FsImplBase : public ios {
public:
    // What a stat of a path tells without opening it.
    struct FileInfo {
        bool regular = false;  // a plain file (not a directory, device or pipe)
        bool readable = false; // the process may open it for reading
        uint64_t size = 0;
    };

    virtual ~FsImplBase() = default;
    virtual bool MkDir(char const* path, openflag flags);
    virtual bool RmDir(char const* path, openflag flags);
    virtual bool EmptyDir(char const* path, openflag flags);
    virtual bool DoesFileExist(char const* path);
    // False when the path names nothing.
    virtual bool StatFile(char const* path, FileInfo& info);
    // False when either file does not open or the destination takes fewer bytes than were read.
    virtual bool CopyFile(char const* src, openflag srcFlags, char const* dst, openflag dstFlags);
};

class Fs : public ios {
public:
    class Impl;

    static constexpr unsigned kPathSize = 1024;
    static constexpr unsigned kMaxDrives = 16;
    static constexpr unsigned kDriveNameSize = 17; // 16 characters and the terminator

    struct Drive {
        char name[kDriveNameSize];
        char path[kPathSize];
        openflag flags;
    };

    // Registers itself as the process's file locations (the last one constructed wins; the one
    // before it comes back when it goes).
    Fs();
    ~Fs();
    Fs(Fs const&) = delete;
    Fs& operator=(Fs const&) = delete;

    // The registered Fs; a process-wide empty one when none is (every path then resolves
    // unchanged).
    static Fs& Get();

    void SetDataDir(char const* path);
    void SetTempDir(char const* path);
    // Also sets the home data directory: home joined with "__data__".
    void SetHomeDir(char const* path);
    char const* GetDataDir() const { return mDataDir; }
    char const* GetHomeDir() const { return mHomeDir; }
    char const* GetTmpDir() const { return mTmpDir; }
    char const* GetTempDir() const { return mTmpDir; }
    char const* GetHomeDataDir() const { return mHomeDataDir; }
    char const* GetNoCopyDir() const { return mNoCopyDir; }

    // Writes the real path of `path` into out (size bytes) and returns `flags`, possibly with
    // obfuscated, crcChecked and a drive's flags added. Never fails: an unplaceable path is
    // used unchanged; a result that does not fit leaves out empty.
    openflag ResolvePath(char const* path, openflag flags, char* out, unsigned size) const;

    bool DoesFileExist(char const* path, openflag flags);
    bool DoesFileExist(char const* path) { return DoesFileExist(path, data); }
    // The resolved path's kind, access and size, asked without opening it; *resolvedFlags (when
    // given) receives ResolvePath's flags. False when it names nothing or does not resolve.
    bool StatFile(char const* path, openflag flags, FsImplBase::FileInfo& info, openflag* resolvedFlags = nullptr);
    bool MkDir(char const* path, openflag flags);
    bool RmDir(char const* path, openflag flags);
    bool EmptyDir(char const* path, openflag flags);
    // unlink of the path as given (no resolution).
    bool RemoveFile(char const* path);
    bool CopyFile(char const* src, openflag srcFlags, char const* dst, openflag dstFlags);

    // False when 16 drives are mounted or the name or target does not fit.
    bool MountDrive(char const* name, char const* path, openflag flags);
    // Removes the first drive of that name (the last mounted drive takes its place); false only
    // when no drive is mounted.
    bool UnmountDrive(char const* name);
    char const* GetMountedDrive(char const* name) const;

    // Copies the data directory into the home data directory; clearing is not supported here.
    void UpdateHomeDataDir();
    bool ClearHomeDataDir();

    // Loads the name map `name` (and its ".crc" and ".dyn.crc" CRC maps) from the data
    // directory, descrambled with `key`. False when the map is missing or the key is wrong.
    bool LoadObfuscationMap(char const* name, unsigned char key);

    static char const* Win32OverrideDataPath(char const* path) { return path; }
    static char const* IphoneOverrideDataPath(char const* path) { return path; }
    static char const* MacOSXOverrideDataPath(char const* path) { return path; }

private:
    struct NoRegister {};
    explicit Fs(NoRegister);
    char const* BaseDir(openflag flags) const;
    void CopyTree(char const* relative, openflag flags);

    char mDataDir[kPathSize] = {};
    char mHomeDir[kPathSize] = {};
    char mTmpDir[kPathSize] = {};
    char mHomeDataDir[kPathSize] = {};
    char mNoCopyDir[kPathSize] = {};
    Drive mDrives[kMaxDrives] = {};
    unsigned mDriveCount = 0;
    Drive* mMounted[kMaxDrives] = {};
    alignas(16) unsigned char mImplBuffer[4096];
    Impl* mImpl = nullptr;
    Fs* mPrevious = nullptr;
};

namespace fs {

char const* GetHomeDir();
char const* GetTmpDir();
char const* GetNoCopyDir();
ios::openflag ResolvePath(char const* path, ios::openflag flags, char* out, unsigned size);
bool DoesFileExist(char const* path, ios::openflag flags);
bool DoesFileExist(char const* path);
bool StatFile(char const* path, ios::openflag flags, FsImplBase::FileInfo& info, ios::openflag* resolvedFlags = nullptr);
bool MkDir(char const* path, ios::openflag flags);
bool RemoveFile(char const* path);
bool MountDrive(char const* name, char const* path, ios::openflag flags);
bool UnmountDrive(char const* name);
char const* GetMountedDrive(char const* name);

// Eight alternate data directories, consulted by file streams opening data files while in use.
static constexpr unsigned kAlternateDataDirCount = 8;
static constexpr unsigned kAlternateDataDirSize = 64;
// False when the slot does not exist or the path does not fit 64 characters with terminator.
bool SetAlternateDataDir(unsigned index, char const* path);
char const* GetAlternateDataDir(unsigned index);
unsigned GetAlternateDataDirCount();
void SetIsUsingAlternateDataDirs(bool on);
bool IsUsingAlternateDataDirs();

} // namespace fs

} // namespace vnf
