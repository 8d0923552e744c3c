#include "Data/FileStream.h"

#include "Core/Sys.h"
#include "Data/CompressedData.h"
#include "Data/FileManager.h"
#include "Data/ResourcePath.h"

#include "vnf/app/App.h"
#include "vnf/io/CrcChecker.h"
#include "vnf/io/FileStream.h"
#include "vnf/io/Fs.h"
#include "vnf/memory/CustomAllocator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

struct ArchiveRow {
    char const* extension;
    char const* archive;
};

ArchiveRow const kArchives[FileStream::kArchiveRows] = {
    {"", "data/DATA_3"},      {"", "data/DATA_3_1"},    {"", "data/DATA_3_2"},
    {"", "data/DATA_3_3"},    {"tga", "data/DATA_2"},   {"tga", "data/DATA_2_1"},
    {"tga", "data/DATA_2_2"}, {"lsdb", "data/DATA_4"},  {"lsdb", "data/DATA_4_1"},
    {"lsdb", "data/DATA_4_2"}, {"lsdb", "data/DATA_4_3"}, {"lsdb", "data/DATA_4_4"},
    {"", "data/DATA_1"},
};

char s_tempFileName[FileStream::kTempNameSize];
IArchiveSource* gArchives = nullptr;
int gDamaged = 0;

unsigned MapFlags(int flags)
{
    static constexpr struct {
        int game;
        unsigned framework;
    } kMap[] = {{1, 1}, {2, 2}, {4, 4}, {8, 4}, {0x10, 8}, {0x20, 0x10}};
    unsigned out = 0;
    for (auto const& m : kMap)
        if (flags & m.game)
            out |= m.framework;
    if (!(out & 3))
        out |= 2;
    return out;
}

// The soft hashed name of a data path, in the shared name buffer.
char const* SoftHashedName(char const* path)
{
    std::snprintf(s_tempFileName, sizeof s_tempFileName, "data/%u.sobfs",
                  FileStream::fletcher32(reinterpret_cast<unsigned char const*>(path),
                                         static_cast<int>(std::strlen(path))));
    return s_tempFileName;
}

// Whether the look-up's open of a data file by its own name (GetSoftObfuscatedFileName) and
// Open's later open of the application's path for it reach the same file the same way: then the
// first open is the second one and can be kept. Open searches the archives first for a name
// with a hashed ending, and checks a CRC entry of the whole path of its own: not the same then.
bool PlainProbeIsTheOpen(char const* name)
{
    if (std::strncmp(name, "data/", 5) != 0 || !resources::IsSoftObfuscatedRes(name))
        return false;
    if (gArchives && (std::strstr(name, ".obfs") || std::strstr(name, ".sobfs")))
        return false;
    char whole[resources::kPathBufferSize];
    int const n = std::snprintf(whole, sizeof whole, "%s/%s", vnf::m_appPath, name);
    if (n < 0 || n >= static_cast<int>(sizeof whole))
        return false;
    char probed[vnf::FileStream::kPathSize];
    char opened[vnf::FileStream::kPathSize];
    vnf::ios::openflag const probedFlags = vnf::fs::ResolvePath(name, vnf::ios::in, probed, sizeof probed);
    vnf::ios::openflag const openedFlags = vnf::fs::ResolvePath(whole, vnf::ios::in, opened, sizeof opened);
    if (!probed[0] || probedFlags != openedFlags || std::strcmp(probed, opened) != 0)
        return false;
    return !(openedFlags & vnf::ios::crcChecked) || !vnf::CrcChecker::HasFileEntry(whole);
}

// Whether a plain open for reading of the path would succeed with a file of bytes, told by a stat:
// a readable regular file not empty, no CRC to check and no other folders to try first, whose
// size is the stream's. False says only that the stat cannot tell.
bool StatAsPlainOpen(char const* path, int& size)
{
    vnf::FsImplBase::FileInfo info;
    vnf::ios::openflag resolved = 0;
    bool const plain = vnf::fs::StatFile(path, vnf::ios::in, info, &resolved) && info.regular && info.readable &&
                       info.size > 0 && info.size <= 0x7FFFFFFF && !(resolved & vnf::ios::crcChecked) &&
                       !((resolved & vnf::ios::data) && vnf::fs::IsUsingAlternateDataDirs());
    size = plain ? static_cast<int>(info.size) : 0;
    return plain;
}

} // namespace

FileStream::FileStream() = default;

FileStream::FileStream(char const* path, int flags)
{
    Open(path, flags, nullptr);
}

FileStream::~FileStream()
{
    FileStream::Close();
    m_readFile = nullptr;
}

void FileStream::SetArchiveSource(IArchiveSource* source)
{
    gArchives = source;
}

IArchiveSource* FileStream::GetArchiveSource()
{
    return gArchives;
}

int FileStream::DamagedCount()
{
    return gDamaged;
}

char const* FileStream::getZipFile(char const* extension, int& row)
{
    for (int r = std::max(row, 0); r <= 11; ++r) {
        if (std::strcmp(kArchives[r].extension, extension) == 0) {
            row = r;
            return kArchives[r].archive;
        }
    }
    row = 13;
    return kArchives[12].archive;
}

bool FileStream::SearchArchives(char const* name, char const* nameForArchive)
{
    if (!gArchives)
        return false;
    char const* source = nameForArchive ? nameForArchive : name;
    // A name without an extension searches only the last archive.
    char const* dot = std::strchr(source, '.');
    char const* extension = dot ? dot + 1 : "";
    for (int row = 4; row <= 13; ++row) {
        char const* archive = getZipFile(extension, row);
        m_readFile = gArchives->Open(archive, name);
        if (m_readFile)
            return true;
    }
    return false;
}

bool FileStream::Open(char const* path, int flags, char const* nameForArchive)
{
    Close();
    if (!path)
        return false;
    unsigned const mapped = MapFlags(flags);
    bool const dataPath = std::strstr(path, "data/") != nullptr;
    if (gArchives && dataPath && (std::strstr(path, ".obfs") || std::strstr(path, ".sobfs")) &&
        SearchArchives(path, nameForArchive)) {
        m_inArchive = true;
        m_isOpen = true;
        return true;
    }
    if (OpenFile(path, mapped)) {
        m_isOpen = true;
        return true;
    }
    if (!dataPath)
        return false;

    // The compressed form is named after the hash of the path from its last "data/" on.
    char const* tail = path;
    for (char const* at = std::strstr(path, "data/"); at; at = std::strstr(at + 1, "data/"))
        tail = at;
    int const n = std::snprintf(s_tempFileName, sizeof s_tempFileName, "%s/data/%u.obfs", vnf::m_appPath,
                                fletcher32(reinterpret_cast<unsigned char const*>(tail),
                                           static_cast<int>(std::strlen(tail))));
    if (n < 0 || n >= static_cast<int>(sizeof s_tempFileName))
        return false; // the data folder's path is too long to name the file
    char compressedName[kTempNameSize];
    std::memcpy(compressedName, s_tempFileName, sizeof compressedName);
    if (!SearchArchives(compressedName, nameForArchive)) {
        if (!OpenFile(compressedName, vnf::ios::in))
            return false;
    }
    if (!Decode()) {
        ++gDamaged;
        sys::println("damaged data file: %s", compressedName);
        return false;
    }
    m_isOpen = true;
    return true;
}

bool FileStream::OpenPlain(char const* name)
{
    Close();
    if (OpenFile(name, vnf::ios::in)) {
        m_isOpen = true;
        return true;
    }
    return false;
}

bool FileStream::OpenFile(char const* path, unsigned flags)
{
    vnf::FileStream& file = m_fileStorage.emplace(path, flags);
    if (file.IsOpened()) {
        m_file = &file;
        return true;
    }
    m_fileStorage.reset();
    return false;
}

bool FileStream::Decode()
{
    std::int64_t size = 0;
    if (m_readFile)
        size = m_readFile->getSize();
    else if (m_file)
        size = m_file->GetSize();
    unsigned char* raw = nullptr;
    bool whole = size >= 0 && size <= (std::int64_t{compressed::kMaxDecodedSize} * 2);
    if (whole) {
        raw = static_cast<unsigned char*>(CustomAlloc(static_cast<std::size_t>(std::max<std::int64_t>(size, 1))));
        whole = raw != nullptr;
    }
    if (whole) {
        int const got = m_readFile ? m_readFile->read(raw, static_cast<unsigned>(size))
                                   : m_file->Read(raw, static_cast<unsigned>(size));
        whole = got == size;
    }
    int decoded = 0;
    unsigned char* memory = whole ? compressed::Decode(raw, static_cast<std::size_t>(size), decoded) : nullptr;
    CustomFree(raw);
    ReleaseSources();
    if (!memory)
        return false;
    m_memory = memory;
    m_memorySize = decoded;
    m_memoryPosition = 0;
    m_memoryHandedOver = false;
    m_inMemory = true;
    return true;
}

void FileStream::ReleaseSources()
{
    m_readFile = nullptr;
    m_inArchive = false;
    if (m_file) {
        m_file->Close();
        m_file = nullptr;
        m_fileStorage.reset();
    }
}

void FileStream::Close()
{
    if (m_inMemory) {
        if (!m_memoryHandedOver)
            CustomFree(m_memory);
        m_memory = nullptr;
        m_memorySize = 0;
        m_memoryPosition = 0;
        m_inMemory = false;
    }
    ReleaseSources();
    Stream::Close();
}

bool FileStream::IsValid() const
{
    return m_inMemory || (m_inArchive && m_readFile) || m_file;
}

int FileStream::Read(void* buffer, int count)
{
    if (count <= 0)
        return 0;
    if (m_inMemory) {
        // All or nothing, as the game's readers expect of decoded data.
        if (m_memoryPosition < 0 || std::int64_t{m_memoryPosition} + count > m_memorySize)
            return 0;
        std::memcpy(buffer, m_memory + m_memoryPosition, static_cast<std::size_t>(count));
        m_memoryPosition += count;
        return count;
    }
    if (m_inArchive && m_readFile)
        return std::max(m_readFile->read(buffer, static_cast<unsigned>(count)), 0);
    if (m_file)
        return std::max(m_file->Read(buffer, static_cast<unsigned>(count)), 0);
    return 0;
}

int FileStream::Write(void const* data, int count)
{
    if (m_inMemory || m_inArchive || !m_file || count <= 0)
        return 0;
    return std::max(m_file->Write(data, static_cast<unsigned>(count)), 0);
}

void FileStream::Seek(int offset, int origin)
{
    if (m_inMemory) {
        std::int64_t target = m_memoryPosition;
        if (origin == 0)
            target = offset;
        else if (origin == 1)
            target = std::int64_t{m_memoryPosition} + offset;
        else if (origin == 2)
            target = std::int64_t{m_memorySize} + offset; // from the end, as for a file
        else
            return;
        m_memoryPosition = static_cast<int>(std::clamp<std::int64_t>(target, 0, m_memorySize));
    } else if (m_inArchive && m_readFile) {
        if (origin == 0 || origin == 1)
            m_readFile->seek(offset, origin == 1);
    } else if (m_file && origin >= 0 && origin <= 2) {
        m_file->Seek(offset, static_cast<vnf::ios::seek>(origin));
    }
}

int FileStream::Tell() const
{
    if (m_inMemory)
        return m_memoryPosition;
    if (m_inArchive && m_readFile)
        return static_cast<int>(m_readFile->getPos());
    if (m_file)
        return m_file->Tell();
    return 0;
}

int FileStream::Size() const
{
    if (m_inMemory)
        return m_memorySize;
    if (m_inArchive && m_readFile)
        return static_cast<int>(m_readFile->getSize());
    if (m_file)
        return static_cast<int>(std::min<unsigned>(m_file->GetSize(), 0x7FFFFFFF));
    return 0;
}

unsigned char* FileStream::Load(char const* path, int* size)
{
    if (size)
        *size = 0;
    FileStream stream;
    if (!stream.Open(path, kRead))
        return nullptr;
    int const n = stream.Size();
    unsigned char* buffer = nullptr;
    if (stream.m_inMemory) {
        stream.m_memoryHandedOver = true;
        buffer = stream.m_memory;
    } else {
        buffer = static_cast<unsigned char*>(CustomAlloc(static_cast<std::size_t>(std::max(n, 1))));
        if (!buffer || stream.Read(buffer, n) != n) {
            CustomFree(buffer);
            return nullptr;
        }
    }
    stream.Close();
    if (size)
        *size = n;
    return buffer;
}

void FileStream::Unload(void* buffer)
{
    CustomFree(buffer);
}

bool FileStream::Exist(char const* path)
{
    FileStream stream;
    return stream.Open(path, kRead);
}

bool FileStream::Create(char const* path)
{
    FileStream stream;
    bool const ok = stream.Open(path, kCreate);
    stream.Close();
    return ok;
}

bool FileStream::Delete(char const* name)
{
    char path[260];
    int const n = std::snprintf(path, sizeof path, "./%s", name);
    if (n < 0 || n >= static_cast<int>(sizeof path))
        return false;
    return std::remove(path) == 0;
}

unsigned FileStream::fletcher32(unsigned char const* data, int length)
{
    std::uint32_t s1 = 0xFFFF;
    std::uint32_t s2 = 0xFFFF;
    while (length > 0) {
        int const n = std::min(length, 360);
        for (int i = 0; i < n; ++i) {
            s1 += *data++;
            s2 += s1;
        }
        length -= n;
        s1 = (s1 & 0xFFFF) + (s1 >> 16);
        s2 = (s2 & 0xFFFF) + (s2 >> 16);
    }
    return ((s1 & 0xFFFF) + (s1 >> 16)) | (((s2 & 0xFFFF) + (s2 >> 16)) << 16);
}

char const* FileStream::GetSoftObfuscatedFileName(char const* path)
{
    if (std::strncmp(path, "data/", 5) != 0)
        return path;
    {
        vnf::FileStream plain(path, vnf::ios::in);
        if (plain.IsOpened())
            return path;
    }
    return SoftHashedName(path);
}

ResStream::ResStream(int id)
{
    FileManager* table = FileManager::s_mgr;
    if (!table || id < 0 || id >= table->_GetNumMappings())
        return;
    char const* name = table->_GetDvdName(id);
    char const* path = nullptr;
    if (name && PlainProbeIsTheOpen(name)) {
        // The look-up opens the plain file to choose between it and the hashed name, and the
        // open that follows would open it again: the look-up's stream is kept instead.
        table->_Debug_SetResUsed(id);
        if (OpenPlain(name))
            return;
        // A hashed name is of no hashed kind: this only joins it to the data folder.
        path = resources::GetResourcePath(SoftHashedName(name));
    } else {
        path = resources::GetResourcePath(id);
    }
    if (path)
        Open(path, kRead, name);
}

ResStream::~ResStream()
{
    Close();
}

bool ResStream::Probe(int id, int& size)
{
    size = 0;
    FileManager* table = FileManager::s_mgr;
    if (!table || id < 0 || id >= table->_GetNumMappings())
        return false;
    char const* name = table->_GetDvdName(id);
    if (name && PlainProbeIsTheOpen(name)) {
        // The open would be OpenPlain's of the name itself.
        if (StatAsPlainOpen(name, size)) {
            table->_Debug_SetResUsed(id);
            return true;
        }
    } else if (name && !resources::IsSoftObfuscatedRes(name)) {
        // The open would be Open's of this path, which tries it as a plain file first unless it
        // goes to the archives.
        char const* path = resources::GetResourcePath(id);
        if (!path)
            return false; // as the stream, which opens nothing (the path's fault is logged once)
        bool const archived = gArchives && std::strstr(path, "data/") &&
                              (std::strstr(path, ".obfs") || std::strstr(path, ".sobfs"));
        if (!archived && StatAsPlainOpen(path, size))
            return true;
    }
    ResStream stream(id);
    if (!stream.IsValid())
        return false;
    size = stream.Size();
    return true;
}
