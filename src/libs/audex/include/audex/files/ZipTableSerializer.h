#pragma once
// The member table at the end of a sound archive: body (int32 count, entries), "ZET_", and the
// int32 body size + 8. Mode 0 reads a table, 1 appends one to an archive without one, 2 writes
// a new table file; the trailer is written when a writing serializer goes.
#include <cstdint>

namespace audex {

class FileInterface;

enum AudexZipStreamMode : int {
    AudexZipStream_Read = 0,
    AudexZipStream_Append = 1,
    AudexZipStream_Write = 2,
};

class ZipTableSerializer {
public:
    ZipTableSerializer(char const* path, AudexZipStreamMode mode);
    ~ZipTableSerializer();
    ZipTableSerializer(ZipTableSerializer const&) = delete;
    ZipTableSerializer& operator=(ZipTableSerializer const&) = delete;

    // -1 closed or unusable, 0 a table to read, 1 writable (or, reading, no table present).
    int GetStatus() const { return status; }
    int32_t GetTableSize() const { return tableSize; }
    char const* GetFilePath() const;
    void Close();

    // Read mode with a table: the value and 1 (Read: length), else 0.
    unsigned Read(void* buffer, unsigned length);
    int ReadByte(unsigned char& value);
    int ReadInt(int& value);
    int ReadShort(short& value);
    // Writing modes: 1 (Write: length), else 0.
    unsigned Write(void const* buffer, unsigned length);
    int WriteByte(unsigned char value);
    int WriteInt(int value);
    int WriteShort(short value);

private:
    bool ParseExtensionHeader();

    FileInterface* file = nullptr;
    AudexZipStreamMode mode;
    int32_t tableSize = 0;
    int32_t byteCount = 0;
    int32_t status = -1;
};

} // namespace audex
