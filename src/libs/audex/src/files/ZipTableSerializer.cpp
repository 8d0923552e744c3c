/*
 * Reads or writes a table kept at the end of a file, followed by an 8-byte trailer: the marker
 * ZET_ and a little-endian total that counts the trailer too. The constructor opens the file and
 * sets status, which gates later calls: 0 allows Read, 1 allows Write and -1 neither. The typed
 * calls go through Read and Write, which advance byteCount. On destruction a writer turns
 * byteCount into the trailer, so the table is complete only once the object is gone.
 */
#include "audex/files/ZipTableSerializer.h"

#include <cstring>

#include "audex/core/AudexLog.h"
#include "audex/files/FileSystemInterface.h"

namespace audex {

ZipTableSerializer::ZipTableSerializer(char const* path, AudexZipStreamMode mode) : mode(mode)
{
    FileSystemInterface* fs = FileSystemInterface::GetInstance();
    bool ok = false;
    if (path && fs) {
        switch (mode) {
        case AudexZipStream_Read:
            file = fs->OpenFile(path, AudexFileAccess_Read);
            if (file) {
                // Without the marker the file still counts as loaded, but status becomes 1 and
                // Read returns 0.
                ok = true;
                // The body starts tableSize + 8 bytes before the end; a table that does not fit
                // the file is not read.
                if (ParseExtensionHeader() && file->Seek(-(tableSize + 8), 2) != 0)
                    Close();
            }
            break;
        case AudexZipStream_Append:
            file = fs->OpenFile(path, AudexFileAccess_Append);
            if (file) {
                // A file that already ends in a table is refused, so a second table is not stacked
                // on the first.
                if (ParseExtensionHeader()) {
                    Close();
                } else if (file->Seek(0, 2) == 0) {
                    ok = true;
                    status = 1;
                } else {
                    Close();
                }
            }
            break;
        case AudexZipStream_Write:
            file = fs->OpenFile(path, AudexFileAccess_Write);
            if (file) {
                ok = true;
                status = 1;
            }
            break;
        }
    }
    if (!ok)
        Log(2, "Could not load file %s\n\n", path ? path : "(null)");
}

ZipTableSerializer::~ZipTableSerializer()
{
    if (file && status != -1 && (mode == AudexZipStream_Append || mode == AudexZipStream_Write)) {
        // A 20-byte body gives a total of 28, stored as 1C 00 00 00.
        int32_t total = byteCount + 8;
        unsigned char trailer[8] = {'Z', 'E', 'T', '_',
                                    static_cast<unsigned char>(total & 0xFF),
                                    static_cast<unsigned char>((total >> 8) & 0xFF),
                                    static_cast<unsigned char>((total >> 16) & 0xFF),
                                    static_cast<unsigned char>((total >> 24) & 0xFF)};
        file->Write(trailer, 1, 8);
    }
    Close();
}

char const* ZipTableSerializer::GetFilePath() const { return file ? file->GetFilePath() : nullptr; }

// Clearing file lets the destructor call this again after an earlier close without closing the
// file twice.
void ZipTableSerializer::Close()
{
    if (file) {
        if (FileSystemInterface* fs = FileSystemInterface::GetInstance())
            fs->CloseFile(file);
    }
    file = nullptr;
    status = -1;
}

// Looks for the trailer in the last 8 bytes and derives tableSize from it. On success the file
// position is behind the trailer, so the caller must seek back before reading the body.
bool ZipTableSerializer::ParseExtensionHeader()
{
    if (!file)
        return false;
    unsigned char marker[4] = {0, 0, 0, 0};
    if (file->Seek(-8, 2) != 0 || file->Read(marker, 1, 4) != 4 ||
        std::memcmp(marker, "ZET_", 4) != 0) {
        status = 1;
        return false;
    }
    unsigned char total[4];
    if (file->Read(total, 1, 4) != 4)
        return false;
    int32_t value = static_cast<int32_t>(static_cast<uint32_t>(total[0]) | (static_cast<uint32_t>(total[1]) << 8) |
                                         (static_cast<uint32_t>(total[2]) << 16) |
                                         (static_cast<uint32_t>(total[3]) << 24));
    // The total includes the 8 trailer bytes, so 8 or less leaves no body to read.
    if (value <= 8)
        return false;
    tableSize = value - 8;
    status = 0;
    return true;
}

// Delivers the full length or returns 0. With tableSize 20 and byteCount 18, a 4-byte request
// would end at 22 and is refused before the file is touched.
unsigned ZipTableSerializer::Read(void* buffer, unsigned length)
{
    if (!file || status != 0 || mode != AudexZipStream_Read || length > INT32_MAX)
        return 0;
    // Reads stay inside the table body.
    if (int64_t{byteCount} + length > tableSize)
        return 0;
    if (length > 0 && file->Read(buffer, 1, static_cast<int>(length)) != static_cast<int>(length))
        return 0;
    byteCount += static_cast<int32_t>(length);
    return length;
}

int ZipTableSerializer::ReadByte(unsigned char& value) { return Read(&value, 1) == 1 ? 1 : 0; }

int ZipTableSerializer::ReadInt(int& value)
{
    unsigned char b[4];
    if (Read(b, 4) != 4)
        return 0;
    // Joining the bytes by shifts gives the same value on any host byte order, and the unsigned
    // casts keep the top byte from being shifted into a sign bit.
    value = static_cast<int>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                             (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    return 1;
}

int ZipTableSerializer::ReadShort(short& value)
{
    unsigned char b[2];
    if (Read(b, 2) != 2)
        return 0;
    value = static_cast<short>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    return 1;
}

unsigned ZipTableSerializer::Write(void const* buffer, unsigned length)
{
    if (!file || status != 1 || (mode != AudexZipStream_Append && mode != AudexZipStream_Write) ||
        length > INT32_MAX)
        return 0;
    if (length > 0 && file->Write(buffer, 1, static_cast<int>(length)) != static_cast<int>(length))
        return 0;
    // Counted only after a complete write, since the destructor derives the trailer from it.
    byteCount += static_cast<int32_t>(length);
    return length;
}

int ZipTableSerializer::WriteByte(unsigned char value) { return Write(&value, 1) == 1 ? 1 : 0; }

int ZipTableSerializer::WriteInt(int value)
{
    uint32_t v = static_cast<uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return Write(b, 4) == 4 ? 1 : 0;
}

int ZipTableSerializer::WriteShort(short value)
{
    uint16_t v = static_cast<uint16_t>(value);
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    return Write(b, 2) == 2 ? 1 : 0;
}

} // namespace audex
