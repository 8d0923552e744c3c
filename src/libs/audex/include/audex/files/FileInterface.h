#pragma once
// One open file of the sound file system: a whole file, or (FileLimited) a window onto one
// archive member. The real input and output go through the file system's hook table.
#include <string>

#include "audex/core/AudexNew.h"

namespace audex {

using AudexString = std::basic_string<char, std::char_traits<char>, AudexAllocator<char>>;

// How a file is opened: 0 and 6 read, 1 and 7 write a new file, 3 and 9 read and write,
// 4 and 10 read, write and create; other values open nothing.
enum AudexFileAccessMode : int {
    AudexFileAccess_Read = 6,
    AudexFileAccess_Append = 9,
    AudexFileAccess_Write = 10,
};

// Seeks from the end go to size + offset here (unlike stream cursors).
enum AudexFileSeekOrigin : int {
    AudexFileSeek_Start = 0,
    AudexFileSeek_Current = 1,
    AudexFileSeek_End = 2,
};

class FileInterface {
public:
    FileInterface() = default;
    FileInterface(void* handle, char const* path) : path(path ? path : ""), handle(handle) {}
    // Does not close the handle: CloseFile does.
    virtual ~FileInterface() = default;
    // Whole items of size bytes read.
    virtual int Read(void* buffer, int size, int count);
    // 0 on success.
    virtual int Seek(int offset, int origin);
    virtual int Tell();
    virtual int Write(void const* buffer, int size, int count);
    virtual char const* GetFilePath() { return path.c_str(); }
    virtual void* GetFilePtr() { return handle; }

protected:
    AudexString path;
    void* handle = nullptr;
    bool limited = false;
};

// A read-only window of memberSize bytes at memberOffset of an archive, over its own handle.
class FileLimited : public FileInterface {
public:
    FileLimited(void* handle, char const* path, int memberOffset, int memberSize);
    int Read(void* buffer, int size, int count) override;
    int Seek(int offset, int origin) override;
    int Tell() override { return memberPosition; }
    int Write(void const*, int, int) override { return 0; }

private:
    int memberOffset = 0;
    int memberSize = 0;
    int memberPosition = 0;  // -1 after a seek below the start
};

} // namespace audex
