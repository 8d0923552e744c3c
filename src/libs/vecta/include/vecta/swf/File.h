#pragma once
// Every byte the player reads from outside goes through File: a handle and a table of
// callbacks. Files open by path through the host, over stdio, over memory, or wrap another
// file (read-ahead buffer, zlib inflater). A file that failed to open has error kErrorOpen
// and reads nothing.
#include <cstdio>

namespace vecta {

class MemBuf;

class File {
public:
    using read_func = int (*)(void* dst, int bytes, void* handle);
    using write_func = int (*)(void const* src, int bytes, void* handle);
    using seek_func = int (*)(int pos, void* handle);
    using seek_to_end_func = int (*)(void* handle);
    using tell_func = int (*)(void const* handle);
    using get_eof_func = bool (*)(void* handle);
    using close_func = int (*)(void* handle);

    enum memory_buffer_enum { memory_buffer };
    enum Error { kErrorNone = 0, kErrorOpen = 1, kErrorSeek = 4, kErrorClose = 5 };

    File(void* handle, read_func read, write_func write, seek_func seek,
         seek_to_end_func seekToEnd, tell_func tell, get_eof_func getEof, close_func close);
    // Asks the host for the stream; stays in kErrorOpen when there is none or it did not open.
    File(char const* path, char const* mode);
    // The stream is closed with the file only when autoClose is set.
    File(std::FILE* fp, bool autoClose);
    // An empty, growable memory file.
    explicit File(memory_buffer_enum);
    // A read-only view of the caller's bytes (not copied).
    File(memory_buffer_enum, int size, void* data);
    ~File();
    File(File const&) = delete;
    File& operator=(File const&) = delete;

    void close();
    int getError() const { return mError; }
    bool isOpen() const { return mError == kErrorNone && mHandle != nullptr; }

    // Bytes delivered; 0 for a closed or failed file or a count of 0 or less.
    int read(void* dst, int count);
    // Points data at up to count of the next bytes and steps past them without copying, for
    // files that hold their bytes in memory: a read-only memory buffer (the bytes stay valid
    // while the file is open), the inflater and the read-ahead file (valid until the next
    // read, seek or readInPlace on the file). 0 at the end; -1 (data untouched) for any other
    // file, which must be read through read.
    int readInPlace(unsigned char const** data, int count);
    using read_in_place_func = int (*)(unsigned char const** data, int count, void* handle);
    // Gives a file made from callbacks the in-place reading above.
    void setReadInPlace(read_in_place_func readInPlace) { mReadInPlace = readInPlace; }
    int write(void const* src, int count);
    int seek(int pos);
    int seekToEnd();
    int tell() const;
    bool getEof();

    // Reads into the buffer from its start; count -1 means the buffer's size. Bytes read.
    int readFully(MemBuf* buffer, int count = -1);
    // Appends the rest of the file to the buffer.
    void copyTo(MemBuf* buffer);
    void copyFrom(File* source);
    int copyBytes(File* source, int count);
    // Up to max bytes until the delimiter (replaced by a zero): its index, or -1 when max
    // bytes passed without it (the last place then holds a zero).
    int readString(char* buffer, int max, char delimiter);
    void writeString(char const* text);
    int printf(char const* format, ...) __attribute__((format(printf, 2, 3)));

private:
    void* mHandle = nullptr;
    read_func mRead = nullptr;
    write_func mWrite = nullptr;
    seek_func mSeek = nullptr;
    seek_to_end_func mSeekToEnd = nullptr;
    tell_func mTell = nullptr;
    get_eof_func mGetEof = nullptr;
    close_func mClose = nullptr;
    read_in_place_func mReadInPlace = nullptr;
    int mError = kErrorNone;
};

// A read-ahead file over inner (not owned), reading it in blocks of 4096 bytes. Made in library
// storage: release with vecta::destroy.
File* getBufferedFile(File* inner);

namespace zlib_adapter {
// A file that inflates the zlib stream read from inner's current position (inner not owned);
// it seeks inside the inflated bytes. Closing it leaves inner just after the bytes inflated.
// Made in library storage: release with vecta::destroy.
File* make_inflater(File* inner);
} // namespace zlib_adapter

} // namespace vecta
