/*
 * Indexes the members of a zip archive so that a name can be resolved to the offset and size of
 * its data. The constructor fills the index from a serialized table or, failing that, by walking
 * the local headers in the archive itself. Both routes shape names with extractFilename and store
 * entries under simpleName, while lookups shape the requested name with Key, so those two
 * functions have to agree. ExportHeader writes the field sequence that ImportHeader reads, and the
 * two must change together.
 */
#include "audex/files/CZipReader.h"

#include <cstring>

#include "audex/core/AudexLog.h"
#include "audex/decoder/AdpcmDecoder.h"
#include "audex/files/FileSystemInterface.h"
#include "audex/files/ZipTableSerializer.h"

namespace audex {

namespace {

// Folds only A to Z and leaves other bytes alone, so the result does not depend on the locale.
// Index and lookup both use it.
void LowerAscii(AudexString& s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
}

// A name as the index stores it: the text up to its first NUL.
AudexString NameFrom(char const* bytes, size_t length)
{
    size_t n = 0;
    while (n < length && bytes[n] != '\0')
        ++n;
    return AudexString(bytes, n);
}

} // namespace

CZipReader::CZipReader(char const* path, bool ignoreCase, bool ignorePaths)
    : ignoreCase(ignoreCase), ignorePaths(ignorePaths)
{
    ZipTableSerializer serializer(path, AudexZipStream_Read);
    // Status 0 means a table is ready and the local headers need no walk. Status 1 leads to the
    // walk, and any other status skips both branches.
    if (serializer.GetStatus() == 0) {
        fromTable = true;
        ImportHeader(serializer);
        if (char const* p = serializer.GetFilePath())
            archivePath = p;
        valid = true;
    } else if (serializer.GetStatus() == 1) {
        serializer.Close();
        FileSystemInterface* fs = FileSystemInterface::GetInstance();
        archiveFile = fs ? fs->OpenFile(path, AudexFileAccess_Read) : nullptr;
        if (archiveFile) {
            valid = true;
            archivePath = archiveFile->GetFilePath();
            // Each successful call adds one member. A false result just ends the walk, and valid
            // is already set, so members found before a damaged header remain available and even
            // an empty index counts as valid.
            while (scanLocalHeader()) {
            }
        }
    }
}

CZipReader::~CZipReader()
{
    if (archiveFile) {
        if (FileSystemInterface* fs = FileSystemInterface::GetInstance())
            fs->CloseFile(archiveFile);
    }
}

// Shapes a requested name like the stored keys. With both options on, "SFX/Hit.WAV" becomes
// "hit.wav". A name whose only separator is its first character keeps it, matching the slash == 0
// case in extractFilename.
AudexString CZipReader::Key(char const* name) const
{
    AudexString key = name;
    if (ignorePaths) {
        size_t cut = key.find_last_of("/\\");
        if (cut != AudexString::npos && cut != 0)
            key.erase(0, cut + 1);
    }
    if (ignoreCase)
        LowerAscii(key);
    return key;
}

// Expects a key already in stored form: unlike getFileInfo, it does not apply the case and path
// options.
SZipFileEntry const* CZipReader::FindEntry(char const* key) const
{
    auto it = entries.find(AudexString(key));
    return it == entries.end() ? nullptr : &it->second;
}

bool CZipReader::getFileInfo(char const* name, int& offset, int& size)
{
    if (!name || !valid)
        return false;
    auto it = entries.find(Key(name));
    if (it == entries.end())
        return false;
    SZipFileEntry const& e = it->second;
    // Method 0 means stored without compression. Callers read the member's bytes straight from the
    // archive, so anything else has to be turned away here.
    if (static_cast<int16_t>(e.header.compressionMethod) != 0) {
        Log(2, "Archive file %s has unsupported compression method.\n", e.simpleName.c_str());
        return false;
    }
    offset = e.dataOffset;
    size = static_cast<int>(e.header.uncompressedSize);
    return true;
}

// Splits a full name at its last slash. With ignoreCase, "Music/Boss/Loop.ogg" gives the path
// "music/boss/" and the simple name "loop.ogg". The header's nameLength must be set before the
// call, since zero returns early.
void CZipReader::extractFilename(SZipFileEntry& entry) const
{
    if (entry.header.nameLength == 0)
        return;
    if (ignoreCase)
        LowerAscii(entry.fullName);
    size_t slash = entry.fullName.rfind('/');
    if (slash == AudexString::npos || slash == 0) {
        entry.simpleName = entry.fullName;
        entry.pathPart.clear();
    } else {
        entry.simpleName = entry.fullName.substr(slash + 1);
        entry.pathPart = entry.fullName.substr(0, slash + 1);
    }
    // Both loaders use simpleName as the map key, so when paths count it has to hold the full
    // name; pathPart keeps the split-off folder.
    if (!ignorePaths)
        entry.simpleName = entry.fullName;
}

bool CZipReader::scanLocalHeader()
{
    // This is the fixed part of a local header. Reading it as one 30-byte item means a truncated
    // header gives 0 items and ends the walk.
    unsigned char raw[30] = {};
    if (!archiveFile || archiveFile->Read(raw, 30, 1) != 1)
        return false;
    SZipFileEntry entry;
    SZipFileDataHeader& h = entry.header;
    h.signature = ReadU32(raw);
    if (h.signature != kZipSignature && h.signature != kZipSignatureAlt)
        return false;
    h.versionNeeded = ReadU16(raw + 4);
    h.generalFlags = ReadU16(raw + 6);
    h.compressionMethod = ReadU16(raw + 8);
    h.modTime = ReadU16(raw + 10);
    h.modDate = ReadU16(raw + 12);
    h.crc32 = ReadU32(raw + 14);
    h.compressedSize = ReadU32(raw + 18);
    h.uncompressedSize = ReadU32(raw + 22);
    h.nameLength = ReadU16(raw + 26);
    h.extraLength = ReadU16(raw + 28);
    // The name must fit its buffer; a longer one ends the walk (earlier members stay usable).
    if (h.nameLength >= kZipNameCapacity) {
        Log(2, "Archive %s: member name of %d bytes refused\n", archivePath.c_str(), h.nameLength);
        return false;
    }
    char name[kZipNameCapacity] = {};
    if (h.nameLength > 0 && archiveFile->Read(name, h.nameLength, 1) != 1)
        return false;
    entry.fullName = NameFrom(name, h.nameLength);
    extractFilename(entry);
    if (h.extraLength != 0 && archiveFile->Seek(h.extraLength, 1) != 0)
        return false;
    if (h.generalFlags & 8) {
        // Sizes follow the header fields in a descriptor.
        unsigned char descriptor[12];
        if (archiveFile->Read(descriptor, 12, 1) != 1)
            return false;
        h.crc32 = ReadU32(descriptor);
        h.compressedSize = ReadU32(descriptor + 4);
        h.uncompressedSize = ReadU32(descriptor + 8);
    }
    // Name and extra field have been consumed by now, so the position is where the member's data
    // is taken to start. A first member with a 9-byte name, no extra field and flag bit 3 clear
    // starts at 30 + 9 = 39.
    int position = archiveFile->Tell();
    if (position < 0)
        return false;
    entry.dataOffset = position;
    // Sizes beyond the 32-bit positions of a file (and so a walk that could go backwards)
    // end the scan.
    if (h.compressedSize > static_cast<uint32_t>(INT32_MAX - position) ||
        h.uncompressedSize > static_cast<uint32_t>(INT32_MAX) ||
        archiveFile->Seek(static_cast<int>(h.compressedSize), 1) != 0) {
        Log(2, "Archive %s: member %s has a size beyond the file\n", archivePath.c_str(),
            entry.fullName.c_str());
        return false;
    }
    AudexString key = entry.simpleName;
    // A later member with the same key replaces the earlier one. With ignorePaths this also
    // applies to equal file names in different folders.
    entries[key] = std::move(entry);
    return true;
}

// Returns false only if the serializer is not ready. A missing count or a table that breaks off
// still returns true and keeps the entries completed so far.
bool CZipReader::ImportHeader(ZipTableSerializer& s)
{
    if (s.GetStatus() != 0)
        return false;
    int count = 0;
    if (!s.ReadInt(count))
        return true;
    for (int i = 0; i < count; ++i) {
        int nameLength = 0;
        if (!s.ReadInt(nameLength))
            break;
        if (nameLength < 0 || nameLength > kZipNameCapacity - 1) {
            Log(2, "Archive table: member name of %d bytes refused\n", nameLength);
            break;
        }
        char name[kZipNameCapacity] = {};
        if (nameLength > 0 && s.Read(name, static_cast<unsigned>(nameLength)) == 0)
            break;
        SZipFileEntry entry;
        SZipFileDataHeader& h = entry.header;
        int dataOffset = 0, compressedSize = 0, uncompressedSize = 0;
        short flags = 0, method = 0, extra = 0;
        // The order of these reads is the table's format and must match the writes in
        // ExportHeader. Evaluation stops at the first failure, and the incomplete entry is
        // dropped.
        if (!s.ReadInt(dataOffset) || !s.ReadShort(flags) || !s.ReadShort(method) ||
            !s.ReadInt(compressedSize) || !s.ReadInt(uncompressedSize) || !s.ReadShort(extra))
            break;
        entry.fullName = NameFrom(name, static_cast<size_t>(nameLength));
        entry.dataOffset = dataOffset;
        h.generalFlags = static_cast<uint16_t>(flags);
        h.compressionMethod = static_cast<uint16_t>(method);
        h.compressedSize = static_cast<uint32_t>(compressedSize);
        h.uncompressedSize = static_cast<uint32_t>(uncompressedSize);
        h.extraLength = static_cast<uint16_t>(extra);
        h.nameLength = static_cast<uint16_t>(nameLength);
        // The table does not hold these header fields, so they get fixed fillers. getFileInfo
        // reads none of them.
        h.signature = kZipSignatureAlt;
        h.versionNeeded = h.modTime = h.modDate = 0xFFFF;
        h.crc32 = 0xFFFFFFFFu;
        extractFilename(entry);
        AudexString key = entry.simpleName;
        entries[key] = std::move(entry);
    }
    return true;
}

// Writes nothing and returns false for an empty index. Keys are not stored, because ImportHeader
// rebuilds them from the full name under its own options; names already lowered by ignoreCase are
// written lowered.
bool CZipReader::ExportHeader(ZipTableSerializer& s) const
{
    if (entries.empty())
        return false;
    s.WriteInt(static_cast<int>(entries.size()));
    for (auto const& [key, e] : entries) {
        s.WriteInt(static_cast<int>(e.fullName.size()));
        s.Write(e.fullName.data(), static_cast<unsigned>(e.fullName.size()));
        s.WriteInt(e.dataOffset);
        s.WriteShort(static_cast<short>(e.header.generalFlags));
        s.WriteShort(static_cast<short>(e.header.compressionMethod));
        s.WriteInt(static_cast<int>(e.header.compressedSize));
        s.WriteInt(static_cast<int>(e.header.uncompressedSize));
        s.WriteShort(static_cast<short>(e.header.extraLength));
    }
    return true;
}

} // namespace audex
