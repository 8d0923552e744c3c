/*
 * Turns requested file names into real paths and performs file operations on them. Fs objects form
 * a chain in which the latest registered one is current, and the free functions in fs forward to
 * it. Operations such as StatFile and MkDir first call ResolvePath, which applies the file-name
 * map, the base directory picked by the location flags and the mounted drives, then pass the
 * result to mImpl; an empty result means failure and stops there. The file-name map and the
 * alternate data directories are shared by the whole process and have no lock, so fill them before
 * other threads use them.
 */
#include "vnf/io/Fs.h"

#include "io/PathJoin.h"
#include "io/ReadFully.h"
#include "vnf/console/Console.h"
#include "vnf/io/CrcChecker.h"
#include "vnf/io/DirHandle.h"
#include "vnf/io/FileStream.h"
#include "vnf/io/NameMap.h"
#include "vnf/io/Path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace vnf {

namespace {

Fs* gFs = nullptr;

// The framework's file-name map: requested name to stored name. Filled during start-up only.
std::map<std::string, std::string, std::less<>>& NameMap()
{
    // Built on first use, so static objects elsewhere can reach it whatever their construction
    // order. The transparent comparison lets ResolvePath search with a string_view and build no
    // string.
    static std::map<std::string, std::string, std::less<>> map;
    return map;
}

// Static storage starts zeroed, so a slot that was never set reads as an empty string.
char gAlternateDataDirs[fs::kAlternateDataDirCount][fs::kAlternateDataDirSize];
bool gUsingAlternateDataDirs = false;

// Copies text that must fit whole; false (and dst unchanged) when it does not.
bool CopyWhole(char* dst, size_t size, char const* src)
{
    size_t n = std::strlen(src);
    if (n + 1 > size)
        return false;
    std::memcpy(dst, src, n + 1);
    return true;
}

// Unlike CopyWhole, this empties the buffer when the text does not fit, so callers of ResolvePath
// can test the first character and never act on a cut path.
bool CopyResult(char* out, unsigned size, char const* src)
{
    if (!out || !size)
        return false;
    if (!CopyWhole(out, size, src)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

} // namespace

// The defaults report failure and touch nothing, so an implementation overrides just the
// operations it supports.
bool FsImplBase::MkDir(char const*, openflag)
{
    return false;
}

bool FsImplBase::RmDir(char const*, openflag)
{
    return false;
}

bool FsImplBase::EmptyDir(char const*, openflag)
{
    return false;
}

bool FsImplBase::DoesFileExist(char const*)
{
    return false;
}

bool FsImplBase::StatFile(char const*, FileInfo&)
{
    return false;
}

// Copies in blocks of up to 1024 bytes through two streams, so source and destination may have
// different location flags. The source is opened first: if that fails, the destination is neither
// created nor truncated.
bool FsImplBase::CopyFile(char const* src, openflag srcFlags, char const* dst, openflag dstFlags)
{
    FileStream in(src, srcFlags | ios::in);
    if (!in.IsOpened())
        return false;
    FileStream out(dst, dstFlags | ios::create | ios::trunc | ios::out);
    if (!out.IsOpened())
        return false;
    unsigned char buffer[1024];
    for (;;) {
        int got = in.Read(buffer, sizeof(buffer));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        // A short write (full disk, failing device) is a failed copy, not a good one.
        if (out.Write(buffer, static_cast<unsigned>(got)) != got)
            return false;
    }
    // A failure reported on closing also fails the copy.
    return out.Close();
}

class Fs::Impl : public FsImplBase {
public:
    explicit Impl(Fs* owner) : mOwner(owner) {}

    // The mode is still cut down by the process's umask. The result is also false when the
    // directory already exists, which is why CopyTree and UpdateHomeDataDir ignore it.
    bool MkDir(char const* path, openflag) override { return ::mkdir(path, 0775) == 0; }

    bool DoesFileExist(char const* path) override
    {
        struct stat st;
        return ::stat(path, &st) == 0;
    }

    bool StatFile(char const* path, FileInfo& info) override
    {
        struct stat st;
        if (::stat(path, &st) != 0)
            return false;
        info.regular = S_ISREG(st.st_mode);
        // As an open for reading would be judged: by the effective ids. A file of the process's
        // own user with the owner's read bit is readable (the owner's bits are all that are
        // asked of the owner, ACLs or not): the data files are, and a load asks of a dozen.
        // Anything else is left to the system's own check.
        static uid_t const effectiveUser = ::geteuid();
        // The owner test comes first to spare a system call. Its user id is read once, on the
        // first call, so a later change of effective user is not noticed here.
        info.readable = (st.st_uid == effectiveUser && (st.st_mode & S_IRUSR) != 0) ||
                        ::faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) == 0;
        info.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
        return true;
    }

private:
    [[maybe_unused]] Fs* mOwner;
};

// The delegated constructor builds mImpl before the object becomes current, so Get never hands out
// one without an implementation.
Fs::Fs() : Fs(NoRegister{})
{
    mPrevious = gFs;
    gFs = this;
}

Fs::Fs(NoRegister)
{
    static_assert(sizeof(Impl) <= sizeof(mImplBuffer), "Fs::Impl must fit its buffer");
    // Built in place inside the object, with no heap allocation; the destructor must therefore
    // call ~Impl itself.
    mImpl = new (mImplBuffer) Impl(this);
}

Fs::~Fs()
{
    // Only the current instance puts its predecessor back, so instances must end in the reverse
    // order of their creation.
    if (gFs == this)
        gFs = mPrevious;
    mImpl->~Impl();
}

// With no instance registered, callers still get a usable object. The fallback is built with
// NoRegister so that gFs stays null and never points to it.
Fs& Fs::Get()
{
    if (gFs)
        return *gFs;
    static Fs empty{NoRegister{}};
    return empty;
}

// A null or overlong path leaves the previous directory in force; SetTempDir behaves the same way.
void Fs::SetDataDir(char const* path)
{
    if (path)
        CopyWhole(mDataDir, sizeof(mDataDir), path);
}

void Fs::SetTempDir(char const* path)
{
    if (path)
        CopyWhole(mTmpDir, sizeof(mTmpDir), path);
}

// Also derives the home data directory, so the two stay in step: "/home/app" gives
// "/home/app/__data__". If the home path is refused, neither changes.
void Fs::SetHomeDir(char const* path)
{
    if (!path || !CopyWhole(mHomeDir, sizeof(mHomeDir), path))
        return;
    char const* parts[] = {mHomeDir, "__data__"};
    JoinPathList(mHomeDataDir, sizeof(mHomeDataDir), parts, 2);
}

// No location bits means the data directory. homeData is tested as a bit after the exact matches;
// a combination that matches nothing gets an empty base.
char const* Fs::BaseDir(openflag flags) const
{
    switch (flags & location) {
    case 0:
    case data:
        return mDataDir;
    case home:
        return mHomeDir;
    case temp:
        return mTmpDir;
    default:
        return (flags & homeData) ? mHomeDataDir : "";
    }
}

// Returns the flags to open the path with, which may have gained bits from the name map or a
// drive. A path that does not fit leaves out empty, while the flags are still returned.
ios::openflag Fs::ResolvePath(char const* path, openflag flags, char* out, unsigned size) const
{
    if (out && size)
        out[0] = '\0';
    if (!path)
        return flags;
    char const* base = BaseDir(flags);
    size_t baseLength = std::strlen(base);

    auto const& map = NameMap();
    if (!map.empty()) {
        char const* name = path;
        if (name[0] == '.' && (name[1] == '/' || name[1] == '\\'))
            name += 2;
        // Map names are relative to the base: with base "/app", "/app/gfx/a.png" is looked up as
        // "gfx/a.png". The extra 1 skips the separator, unless the name ends right there.
        if (baseLength && std::strncmp(name, base, baseLength) == 0)
            name += baseLength + (name[baseLength] ? 1 : 0);
        auto found = map.find(std::string_view(name));
        if (found != map.end()) {
            // The stored name now passes through the same base and drive rules as any other path.
            // It points into the map's own string, so the entry must not change while this runs.
            path = found->second.c_str();
            flags |= obfuscated | crcChecked;
        }
    }

    if (path[0] && path[1] == ':') {
        CopyResult(out, size, path);
    } else if (std::strncmp(path, base, baseLength) == 0) {
        // The path already starts with the base. An empty base also lands here, since comparing 0
        // characters always matches, so drives are then not consulted.
        CopyResult(out, size, path);
    } else if (path[0] != '/') {
        char const* parts[] = {base, path};
        JoinPathList(out, size, parts, 2);
    } else {
        char const* component = path + 1;
        char const* second = std::strchr(component, '/');
        Drive const* drive = nullptr;
        // The component must be the drive's whole name: compared over the component's length
        // alone, "/sav/x" would reach a drive "saves" and "/data/x" a drive "data2". An empty
        // component ("//host/...") names no drive.
        if (second && second > component && mDriveCount) {
            size_t length = static_cast<size_t>(second - component);
            for (unsigned i = 0; i < mDriveCount && !drive; ++i)
                if (std::strncmp(mMounted[i]->name, component, length) == 0 &&
                    mMounted[i]->name[length] == '\0')
                    drive = mMounted[i];
        }
        if (drive) {
            // With base "/app" and a drive "sav" mounted on "slots/1", "/sav/a.dat" becomes
            // "/app/slots/1/a.dat".
            char const* parts[] = {base, drive->path, second + 1};
            JoinPathList(out, size, parts, 3);
            flags |= drive->flags;
        } else {
            CopyResult(out, size, path);
        }
    }
    return flags;
}

bool Fs::DoesFileExist(char const* path, openflag flags)
{
    char resolved[kPathSize];
    ResolvePath(path, flags, resolved, sizeof(resolved));
    return resolved[0] && mImpl->DoesFileExist(resolved);
}

// Both outputs are set even on failure: info is cleared first, and resolvedFlags is written before
// the path is tested.
bool Fs::StatFile(char const* path, openflag flags, FsImplBase::FileInfo& info, openflag* resolvedFlags)
{
    info = {};
    char resolved[kPathSize];
    openflag const got = ResolvePath(path, flags, resolved, sizeof(resolved));
    if (resolvedFlags)
        *resolvedFlags = got;
    return resolved[0] && mImpl->StatFile(resolved, info);
}

bool Fs::MkDir(char const* path, openflag flags)
{
    char resolved[kPathSize];
    openflag got = ResolvePath(path, flags, resolved, sizeof(resolved));
    return resolved[0] && mImpl->MkDir(resolved, got);
}

bool Fs::RmDir(char const* path, openflag flags)
{
    char resolved[kPathSize];
    openflag got = ResolvePath(path, flags, resolved, sizeof(resolved));
    return resolved[0] && mImpl->RmDir(resolved, got);
}

bool Fs::EmptyDir(char const* path, openflag flags)
{
    char resolved[kPathSize];
    openflag got = ResolvePath(path, flags, resolved, sizeof(resolved));
    return resolved[0] && mImpl->EmptyDir(resolved, got);
}

// Takes the path as it stands, without ResolvePath, so base directories, drives and the name map
// play no part.
bool Fs::RemoveFile(char const* path)
{
    return path && ::unlink(path) == 0;
}

// The paths go on unresolved, together with their location flags, because the implementation opens
// them as streams.
bool Fs::CopyFile(char const* src, openflag srcFlags, char const* dst, openflag dstFlags)
{
    return mImpl->CopyFile(src, srcFlags, dst, dstFlags);
}

// Names are not checked for duplicates; a lookup takes the first match in mMounted.
bool Fs::MountDrive(char const* name, char const* path, openflag flags)
{
    if (!name || !path || mDriveCount >= kMaxDrives)
        return false;
    if (std::strlen(name) >= kDriveNameSize || std::strlen(path) >= kPathSize)
        return false;
    // A free record: one no mounted pointer refers to.
    Drive* record = nullptr;
    // Records stay in place while the mMounted pointers are reordered, so a free one has to be
    // searched for. The code below relies on finding one.
    for (Drive& d : mDrives) {
        bool used = false;
        for (unsigned i = 0; i < mDriveCount; ++i)
            used = used || mMounted[i] == &d;
        if (!used) {
            record = &d;
            break;
        }
    }
    CopyWhole(record->name, sizeof(record->name), name);
    CopyWhole(record->path, sizeof(record->path), path);
    record->flags = flags;
    mMounted[mDriveCount++] = record;
    return true;
}

bool Fs::UnmountDrive(char const* name)
{
    if (mDriveCount == 0)
        return false;
    for (unsigned i = 0; i < mDriveCount; ++i) {
        if (name && std::strcmp(mMounted[i]->name, name) == 0) {
            // The last pointer fills the gap, keeping the first mDriveCount entries in use:
            // unmounting a from a, b, c leaves c, b.
            mMounted[i] = mMounted[mDriveCount - 1];
            mMounted[--mDriveCount] = nullptr;
            break;
        }
    }
    return true;
}

// The result points into the drive's record, which a later MountDrive may reuse once this drive is
// unmounted.
char const* Fs::GetMountedDrive(char const* name) const
{
    for (unsigned i = 0; name && i < mDriveCount; ++i)
        if (std::strcmp(mMounted[i]->name, name) == 0)
            return mMounted[i]->path;
    return nullptr;
}

// Walks the tree depth first. The same relative path names the source under data and the target
// under homeData; flags only steer the directory search.
void Fs::CopyTree(char const* relative, openflag flags)
{
    fs::DirHandle dir;
    for (bool more = dir.FindFirst(relative, flags); more; more = dir.FindNext()) {
        char child[kPathSize];
        char const* parts[] = {relative, dir.name};
        // An entry whose path does not fit is skipped, and the walk goes on.
        if (!JoinPathList(child, sizeof(child), parts, 2))
            continue;
        if (dir.isDir) {
            // The directory must exist before the recursion copies files into it.
            MkDir(child, homeData);
            Console::Print("dir: %s\n", child);
            CopyTree(child, flags);
        } else {
            Console::Print("copy %s from data to home\n", child);
            CopyFile(child, data, child, homeData);
        }
    }
}

void Fs::UpdateHomeDataDir()
{
    // The empty path resolves to the home data directory itself, because joining skips empty
    // parts.
    MkDir("", homeData);
    CopyTree(".", dirs | files);
}

bool Fs::ClearHomeDataDir()
{
    return RmDir("", homeData);
}

bool Fs::LoadObfuscationMap(char const* name, unsigned char key)
{
    if (!name)
        return false;
    std::string base(name);
    // Both checksum lists are registered before the map is opened, so this happens even when the
    // map cannot be read.
    CrcChecker::AddCrcMap((base + ".crc").c_str(), false);
    CrcChecker::AddCrcMap((base + ".dyn.crc").c_str(), true);

    FileStream file(name, data | in);
    if (!file.IsOpened())
        return false;
    std::vector<uint8_t> bytes(file.GetSize());
    if (ReadFully(file, bytes.data(), bytes.size()) != bytes.size())
        return false;
    std::string_view text;
    // text is a view into bytes, which must stay alive until the records have been read.
    if (!UnpackNameMap(bytes.data(), bytes.size(), key, text))
        return false;
    auto& map = NameMap();
    for (NameMapRecord const& record : ReadNameMapRecords(text)) {
        // A repeated requested name replaces the earlier entry, also across several loads. The
        // checksum is filed under the requested name, not the stored one.
        map[record.requested] = record.stored;
        CrcChecker::SetFileEntry(record.requested.c_str(), record.crc, false);
    }
    return true;
}

namespace fs {

char const* GetHomeDir()
{
    return Fs::Get().GetHomeDir();
}

char const* GetTmpDir()
{
    return Fs::Get().GetTmpDir();
}

char const* GetNoCopyDir()
{
    return Fs::Get().GetNoCopyDir();
}

ios::openflag ResolvePath(char const* path, ios::openflag flags, char* out, unsigned size)
{
    return Fs::Get().ResolvePath(path, flags, out, size);
}

bool DoesFileExist(char const* path, ios::openflag flags)
{
    return Fs::Get().DoesFileExist(path, flags);
}

bool DoesFileExist(char const* path)
{
    return Fs::Get().DoesFileExist(path);
}

bool StatFile(char const* path, ios::openflag flags, FsImplBase::FileInfo& info, ios::openflag* resolvedFlags)
{
    return Fs::Get().StatFile(path, flags, info, resolvedFlags);
}

bool MkDir(char const* path, ios::openflag flags)
{
    return Fs::Get().MkDir(path, flags);
}

bool RemoveFile(char const* path)
{
    return Fs::Get().RemoveFile(path);
}

bool MountDrive(char const* name, char const* path, ios::openflag flags)
{
    return Fs::Get().MountDrive(name, path, flags);
}

bool UnmountDrive(char const* name)
{
    return Fs::Get().UnmountDrive(name);
}

char const* GetMountedDrive(char const* name)
{
    return Fs::Get().GetMountedDrive(name);
}

// A bad index, a null path or one that does not fit returns false and keeps the slot's old
// content.
bool SetAlternateDataDir(unsigned index, char const* path)
{
    if (index >= kAlternateDataDirCount || !path)
        return false;
    return CopyWhole(gAlternateDataDirs[index], kAlternateDataDirSize, path);
}

char const* GetAlternateDataDir(unsigned index)
{
    return index < kAlternateDataDirCount ? gAlternateDataDirs[index] : nullptr;
}

// Counts the slots, not the ones that were set, so a caller looping over them must expect empty
// strings. Switching the directories off gives 0 but keeps their paths.
unsigned GetAlternateDataDirCount()
{
    return gUsingAlternateDataDirs ? kAlternateDataDirCount : 0;
}

void SetIsUsingAlternateDataDirs(bool on)
{
    gUsingAlternateDataDirs = on;
}

bool IsUsingAlternateDataDirs()
{
    return gUsingAlternateDataDirs;
}

} // namespace fs

} // namespace vnf
