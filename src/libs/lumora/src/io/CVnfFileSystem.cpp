/*
 * Finds and opens files by name, looking through added zip, pak and folder archives before the
 * disk. The working directory, the name map and the lock are static, so instances share them. Code
 * that changes the archive lists or the map takes the write lock, and so does createAndOpenFile;
 * existFile, getAbsolutePath and the name lookup in open take the read lock. open translates a
 * requested name through the map, opens the stream and can check its CRC. The XML readers are
 * built on createAndOpenFile.
 */
#include "lumora/io/CVnfFileSystem.h"

#include "lumora/io/CAttributes.h"
#include "lumora/io/CLimitReadFile.h"
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/CVnfFileList.h"
#include "lumora/io/CVnfReadFile.h"
#include "lumora/io/CVnfWriteFile.h"
#include "lumora/io/CXMLWriter.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "vnf/console/Console.h"
#include "vnf/io/CrcChecker.h"
#include "vnf/io/Fs.h"
#include "vnf/io/NameMap.h"
#include "vnf/io/Path.h"
#include "vnf/thread/ReadWriteMutexLock.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumora::io {

namespace {

constexpr unsigned kPathBufferSize = 1024;

// Holds the read lock for a scope, so the early returns in the lookups release it too. Copying is
// disabled because a copy would unlock a second time.
class ScopedReadLock {
public:
    explicit ScopedReadLock(vnf::ReadWriteMutexLock& lock) : mLock(lock) { mLock.readLock(0); }
    ~ScopedReadLock() { mLock.readUnlock(); }
    ScopedReadLock(const ScopedReadLock&) = delete;
    ScopedReadLock& operator=(const ScopedReadLock&) = delete;

private:
    vnf::ReadWriteMutexLock& mLock;
};

// npos is the largest size_t, so max alone would return it when one kind of separator is absent;
// those cases are handled first. With neither present the result is npos.
std::size_t lastSeparator(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    std::size_t backslash = path.rfind('\\');
    if (slash == std::string::npos)
        return backslash;
    if (backslash == std::string::npos)
        return slash;
    return std::max(slash, backslash);
}

} // namespace

// While this is empty, open removes no directory prefix. The constructor clears it, so creating a
// second file system also resets the directory seen by the first.
char CVnfFileSystem::WorkingDirectory[1024] = {};

// Maps a requested name to the stored name that open uses in its place. Hold RWLock while using
// it.
std::map<std::string, std::string>& CVnfFileSystem::ObfuscationMap()
{
    static auto* map = new std::map<std::string, std::string>; // lives until exit, never emptied
    return *map;
}

// Created on first use and not destroyed, so file systems torn down during program exit can still
// lock it in clear.
vnf::ReadWriteMutexLock& CVnfFileSystem::RWLock()
{
    static auto* lock = new vnf::ReadWriteMutexLock;
    return *lock;
}

CVnfFileSystem::CVnfFileSystem(vnf::Fs& fs) : mFs(fs)
{
    std::memset(WorkingDirectory, 0, sizeof WorkingDirectory);
}

CVnfFileSystem::~CVnfFileSystem()
{
    clear();
}

// Archives win over the disk, zip before pak before folder, and within a kind the one added first
// wins. The methods that add zip and pak archives call this with the write lock held, so the lock
// must let the same thread take it again.
boost::intrusive_ptr<IReadFile> CVnfFileSystem::createAndOpenFile(const char* name)
{
    if (!name)
        return nullptr;
    vnf::ScopedWriteMutexLock lock(RWLock());
    for (auto& archive : mZipArchives)
        if (auto file = archive->openFile(name))
            return file;
    for (auto& archive : mPakArchives)
        if (auto file = archive->openFile(name))
            return file;
    for (auto& archive : mFolderArchives)
        if (auto file = archive->openFile(name))
            return file;
    return createReadFile(name);
}

boost::intrusive_ptr<IReadFile> CVnfFileSystem::createMemoryReadFile(void* memory, int size,
                                                                     const char* name,
                                                                     bool deleteMemoryWhenDropped)
{
    if (!memory)
        return nullptr;
    return boost::intrusive_ptr<IReadFile>(
        new CMemoryReadFile(memory, size, name, deleteMemoryWhenDropped, false));
}

boost::intrusive_ptr<IWriteFile> CVnfFileSystem::createAndWriteFile(const char* name, bool append,
                                                                    bool keepCrc)
{
    return createWriteFile(name, append, keepCrc);
}

// Follows the search order of createAndOpenFile but gives just a yes or no. The zip identifier
// depends on the name alone, so it is computed once for the whole list.
bool CVnfFileSystem::existFile(const char* name) const
{
    if (!name)
        return false;
    ScopedReadLock lock(RWLock());
    const unsigned int id = CZipReader::getFileIndexWithFilename(name);
    for (const auto& archive : mZipArchives)
        if (archive->findFile(id) >= 0)
            return true;
    for (const auto& archive : mPakArchives)
        if (archive->findFile(name) >= 0)
            return true;
    for (const auto& archive : mFolderArchives)
        if (archive->findFile(name) >= 0)
            return true;
    return vnf::fs::DoesFileExist(name, vnf::ios::in | vnf::ios::data);
}

// The list shows the working directory as it is at the time of the call; a later change of
// directory does not update it.
boost::intrusive_ptr<IFileList> CVnfFileSystem::createFileList() const
{
    return boost::intrusive_ptr<IFileList>(new CVnfFileList(WorkingDirectory));
}

// The archive file is itself opened through createAndOpenFile, so it may sit inside an archive
// added earlier. False is returned when it cannot be opened.
bool CVnfFileSystem::addZipFileArchive(const char* name, bool ignoreCase, bool ignorePaths,
                                       unsigned int pooled)
{
    vnf::ScopedWriteMutexLock lock(RWLock());
    boost::intrusive_ptr<IReadFile> file = createAndOpenFile(name);
    if (!file)
        return false;
    mZipArchives.emplace_back(new CZipReader(file, ignoreCase, ignorePaths, pooled, false));
    return true;
}

// Succeeds once the file opens. If the header or directory is bad, CPakReader logs the problem and
// stays in the list with no members.
bool CVnfFileSystem::addPakFileArchive(const char* name, bool ignoreCase, bool ignorePaths)
{
    vnf::ScopedWriteMutexLock lock(RWLock());
    boost::intrusive_ptr<IReadFile> file = createAndOpenFile(name);
    if (!file)
        return false;
    mPakArchives.emplace_back(new CPakReader(file, ignoreCase, ignorePaths, false));
    return true;
}

// Does not look at the disk, so a folder that does not exist still returns true and shows up later
// as failed lookups.
bool CVnfFileSystem::addFolderFileArchive(const char* name, bool ignoreCase, bool ignorePaths)
{
    vnf::ScopedWriteMutexLock lock(RWLock());
    mFolderArchives.emplace_back(new CUnZipReader(this, name, ignoreCase, ignorePaths, false));
    return true;
}

// Loads a table that redirects requested names to stored ones and registers a CRC under the
// requested name. The last argument is ignored. If a step fails, no name from this table is added,
// though the two AddCrcMap calls have been made by then.
bool CVnfFileSystem::addObfuscationFileMap(const char* name, unsigned char key,
                                           const std::string&)
{
    if (!name)
        return false;
    vnf::ScopedWriteMutexLock lock(RWLock());
    const std::string base(name);
    vnf::CrcChecker::AddCrcMap((base + ".crc").c_str(), false);
    vnf::CrcChecker::AddCrcMap((base + ".dyn.crc").c_str(), true);

    boost::intrusive_ptr<IReadFile> file = createAndOpenFile(name);
    if (!file)
        return false;
    const long size = file->getSize();
    // The upper bound matters where long has 64 bits: read reports its count as an int, which
    // cannot express more.
    if (size <= 0 || size > 0x7FFFFFFF)
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    const int got = file->read(bytes.data(), static_cast<unsigned int>(bytes.size()));
    file = nullptr;
    // From here got is used and not size, so after a short read just the bytes that arrived are
    // unpacked.
    if (got <= 0)
        return false;
    // A string_view owns no characters, so bytes has to stay in scope until the records have been
    // read.
    std::string_view text;
    if (!vnf::UnpackNameMap(bytes.data(), static_cast<std::size_t>(got), key, text))
        return false;
    for (const vnf::NameMapRecord& record : vnf::ReadNameMapRecords(text)) {
        // Assignment replaces an existing entry, so for a repeated name the last record wins, also
        // across several tables.
        ObfuscationMap()[record.requested] = record.stored;
        vnf::CrcChecker::SetFileEntry(record.requested.c_str(), record.crc, false);
    }
    return true;
}

// Removes the first match, trying zip, pak and folder archives in that order, so an archive added
// twice needs two calls. Names are compared exactly, including case.
bool CVnfFileSystem::removeFileArchive(const char* name)
{
    if (!name)
        return false;
    vnf::ScopedWriteMutexLock lock(RWLock());
    auto fileNamed = [name](const boost::intrusive_ptr<IReadFile>& file) {
        return file && std::strcmp(file->getFileName(), name) == 0;
    };
    for (auto it = mZipArchives.begin(); it != mZipArchives.end(); ++it) {
        if (fileNamed((*it)->getArchiveFile())) {
            // Erasing invalidates the iterator, so the loop must not continue after it.
            mZipArchives.erase(it);
            return true;
        }
    }
    for (auto it = mPakArchives.begin(); it != mPakArchives.end(); ++it) {
        if (fileNamed((*it)->getArchiveFile())) {
            mPakArchives.erase(it);
            return true;
        }
    }
    for (auto it = mFolderArchives.begin(); it != mFolderArchives.end(); ++it) {
        if ((*it)->getBasePath() == name) {
            mFolderArchives.erase(it);
            return true;
        }
    }
    return false;
}

void CVnfFileSystem::clear()
{
    // Locked: another thread may be opening through these lists.
    vnf::ScopedWriteMutexLock lock(RWLock());
    mZipArchives.clear();
    mPakArchives.clear();
    mFolderArchives.clear();
}

// Sums the counts of the zip archives; pak and folder archives take no part.
int CVnfFileSystem::releaseUnusedPoolHandles()
{
    vnf::ScopedWriteMutexLock lock(RWLock());
    int released = 0;
    for (auto& archive : mZipArchives)
        released += archive->releaseUnusedPoolHandles();
    return released;
}

// Stops at the first archive with this name. A result of 0 can mean an unknown name as well as
// nothing to release.
int CVnfFileSystem::releaseUnusedPoolHandles(const char* name)
{
    if (!name)
        return 0;
    vnf::ScopedWriteMutexLock lock(RWLock());
    for (auto& archive : mZipArchives) {
        const auto& file = archive->getArchiveFile();
        if (file && std::strcmp(file->getFileName(), name) == 0)
            return archive->releaseUnusedPoolHandles();
    }
    return 0;
}

// Stores the text without checking that the folder exists; on failure the old value stays. The
// 1024-byte buffer includes the terminator, so 1023 characters is the longest path accepted.
bool CVnfFileSystem::changeWorkingDirectoryTo(const char* path)
{
    if (!path)
        return false;
    const std::size_t length = std::strlen(path);
    if (length >= sizeof WorkingDirectory)
        return false;
    // The extra byte copies the terminating zero.
    std::memcpy(WorkingDirectory, path, length + 1);
    return true;
}

// Backslashes are converted first, so NormalizePath receives one kind of separator.
std::string CVnfFileSystem::normalizePath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    char buffer[kPathBufferSize];
    // Makes the result an empty string if the call below writes nothing.
    buffer[0] = '\0';
    vnf::NormalizePath(buffer, sizeof buffer, path.c_str());
    return buffer;
}

// Resolves the name to a disk path and normalises the answer, so it has the same form as paths
// that come straight from normalizePath.
std::string CVnfFileSystem::resolvePath(const std::string& path)
{
    char buffer[kPathBufferSize];
    buffer[0] = '\0';
    vnf::fs::ResolvePath(path.c_str(), vnf::ios::in | vnf::ios::data, buffer, sizeof buffer);
    return normalizePath(buffer);
}

// The result depends on where the name is found: for a zip member it is the argument untouched,
// for a pak member its lookup name, and for a folder member or plain file a resolved disk path.
std::string CVnfFileSystem::getAbsolutePath(const std::string& path) const
{
    ScopedReadLock lock(RWLock());
    const std::string normal = normalizePath(path);
    const unsigned int id = CZipReader::getFileIndexWithFilename(normal.c_str());
    for (const auto& archive : mZipArchives)
        if (archive->findFile(id) >= 0)
            return path;
    for (const auto& archive : mPakArchives) {
        int index = archive->findFile(normal.c_str());
        if (index >= 0)
            return archive->getFileInfo(index)->lookupName;
    }
    for (const auto& archive : mFolderArchives)
        if (archive->findFile(normal.c_str()) >= 0)
            return resolvePath(archive->getBasePath() + normal);
    return resolvePath(normal);
}

// Works from the last dot and the last separator. "dir/a.txt" has 9 characters and its dot at 5,
// so cut is 4 and the result is "a"; "a.tar.gz" gives "a.tar". With keepExtension cut stays 0.
std::string CVnfFileSystem::getFileBasename(const std::string& path, bool keepExtension) const
{
    const std::size_t separator = lastSeparator(path);
    const std::size_t dot = path.rfind('.');
    std::size_t cut = 0;
    if (!keepExtension && !path.empty() && dot != std::string::npos)
        cut = path.size() - dot;
    if (separator != std::string::npos) {
        std::string after = path.substr(separator + 1);
        // The dot belongs to a folder, as in "v1.2/readme", so the file name has no extension to
        // cut.
        if (dot != std::string::npos && dot < separator)
            return after;
        return after.substr(0, after.size() - std::min(cut, after.size()));
    }
    return path.substr(0, path.size() - cut);
}

// The separator is dropped as well: "a/b/c" gives "a/b" and "/c" gives an empty string. A bare
// name gives "." for the current folder.
std::string CVnfFileSystem::getFileDir(const std::string& path) const
{
    const std::size_t separator = lastSeparator(path);
    if (separator == std::string::npos)
        return ".";
    return path.substr(0, separator);
}

// Translates the name, opens the stream and, on request, verifies the content. On success the
// stream stands where Open left it. On failure the console shows the name that was tried, except
// for a null name, which just returns false. mapped, when given, reports whether the map supplied
// the name.
bool CVnfFileSystem::open(vnf::FileStream& stream, const char* name, vnf::ios::openflag flags,
                          bool* mapped, bool checkCrc)
{
    if (mapped)
        *mapped = false;
    if (!name)
        return false;
    // The requested name is the caller's; a copy is made only when the name map changes it.
    const char* const requested = name;
    // Declared outside the locked block because opened points into it until the method ends.
    std::string changed;
    const char* opened = name;
    {
        // The lock covers the lookup alone. The mapped name is copied out, so later changes to the
        // map cannot affect the opening below.
        ScopedReadLock lock(RWLock());
        const auto& map = ObfuscationMap();
        if (!map.empty()) {
            std::string reduced(name);
            if (reduced.size() >= 2 && reduced[0] == '.' && (reduced[1] == '/' || reduced[1] == '\\'))
                reduced.erase(0, 2);
            const std::size_t wdLength = std::strlen(WorkingDirectory);
            // With the working directory "C:/game", the name "C:/game/data/a.x" loses 7 + 1
            // characters and becomes "data/a.x". The min covers a name equal to the directory,
            // which has no separator left to drop.
            if (wdLength > 0 && reduced.compare(0, wdLength, WorkingDirectory) == 0)
                reduced.erase(0, std::min(wdLength + 1, reduced.size()));
            auto hit = map.find(reduced);
            if (hit != map.end()) {
                changed = hit->second;
                if (mapped)
                    *mapped = true;
            } else {
                // On a miss the shortened name is opened, not the one passed in.
                changed = std::move(reduced);
            }
            opened = changed.c_str();
        }
    }

    bool result = stream.Open(opened, flags);
    // The CRC is looked up under the caller's name, not the stored one. A file without a
    // registered CRC is opened unchecked.
    if (result && checkCrc && vnf::CrcChecker::HasFileEntry(requested)) {
        const int position = stream.Tell();
        // The check reads the whole file, so it needs a readable stream and memory for the full
        // size.
        std::vector<unsigned char> content(stream.GetSize());
        stream.Seek(0, vnf::ios::beg);
        const int got =
            content.empty() ? 0 : stream.Read(content.data(), static_cast<unsigned>(content.size()));
        // Back to where the open left it: an appending stream stays at the end.
        stream.Seek(position, vnf::ios::beg);
        // The map's CRC is that of the content as the program reads it, header restored, as
        // for files of the framework's map.
        if (mapped && *mapped && got > 0)
            vnf::RestoreScrambledHeader(content.data(), static_cast<std::size_t>(got), 0);
        // A short read counts as corruption too.
        if (got != static_cast<int>(content.size()) ||
            !vnf::CrcChecker::DoCrcCheck(requested, content.data(), got)) {
            os::Printer::log("Corrupted file", requested, ELL_ERROR);
            // Closed so that the caller cannot go on reading content that failed the check.
            stream.Close();
            result = false;
        }
    }
    if (!result) {
        vnf::Console::PushColor(vnf::Console::Red);
        vnf::Console::Println("Error: Cannot open file %s", opened);
        vnf::Console::PopColor();
    }
    return result;
}

// A name that cannot be opened gives a null reader, so callers must test the result.
boost::intrusive_ptr<IXMLReader> CVnfFileSystem::createXMLReader(const char* name)
{
    boost::intrusive_ptr<IReadFile> file = createAndOpenFile(name);
    if (!file)
        return nullptr;
    return createXMLReader(file);
}

boost::intrusive_ptr<IXMLReader> CVnfFileSystem::createXMLReader(
    const boost::intrusive_ptr<IReadFile>& file)
{
    if (!file)
        return nullptr;
    return createIXMLReader(file);
}

boost::intrusive_ptr<IXMLReaderUTF8> CVnfFileSystem::createXMLReaderUTF8(const char* name)
{
    boost::intrusive_ptr<IReadFile> file = createAndOpenFile(name);
    if (!file)
        return nullptr;
    return createIXMLReaderUTF8(file);
}

boost::intrusive_ptr<IXMLReaderUTF8> CVnfFileSystem::createXMLReaderUTF8(
    const boost::intrusive_ptr<IReadFile>& file)
{
    if (!file)
        return nullptr;
    return createIXMLReaderUTF8(file);
}

boost::intrusive_ptr<IXMLWriter> CVnfFileSystem::createXMLWriter(const char* name)
{
    return createXMLWriter(createAndWriteFile(name, false, false));
}

boost::intrusive_ptr<IXMLWriter> CVnfFileSystem::createXMLWriter(
    const boost::intrusive_ptr<IWriteFile>& file)
{
    return boost::intrusive_ptr<IXMLWriter>(new CXMLWriter(file, false));
}

boost::intrusive_ptr<IAttributes> CVnfFileSystem::createEmptyAttributes(video::IVideoDriver* driver)
{
    return boost::intrusive_ptr<IAttributes>(new CAttributes(boost::intrusive_ptr<video::IVideoDriver>(driver), false));
}

// The new object goes straight into an intrusive_ptr, so its lifetime follows the reference count.
boost::intrusive_ptr<IFileSystem> createFileSystem(vnf::Fs& fs)
{
    return boost::intrusive_ptr<IFileSystem>(new CVnfFileSystem(fs));
}

} // namespace lumora::io
