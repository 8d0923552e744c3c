/*
 * Gives one file interface to host streams, stdio files, memory buffers and a read-ahead layer
 * over another File. Each backend is a set of free functions working on an opaque handle, and the
 * constructors or getBufferedFile() store these in the File. The methods check the handle and the
 * function pointer and then forward the call. The copy and string helpers are built on those
 * methods, so they work alike on each backend.
 */
#include "vecta/swf/File.h"

#include <cstdarg>
#include <cstring>

#include "vecta/core/Allocator.h"
#include "vecta/core/HostInterface.h"
#include "vecta/core/MemBuf.h"
#include "vnf/io/Stream.h"

namespace vecta {
namespace {

constexpr int kBlock = 4096;

// Framework streams.
int vnf_read_func(void* dst, int bytes, void* handle)
{
    int n = static_cast<vnf::IOStream*>(handle)->Read(dst, static_cast<unsigned>(bytes));
    // A negative result from the stream becomes 0, so callers have one value for "no bytes".
    return n < 0 ? 0 : n;
}
int vnf_write_func(void const*, int, void*)
{
    return 0;
}
int vnf_seek_func(int pos, void* handle)
{
    auto* s = static_cast<vnf::IOStream*>(handle);
    s->Seek(pos, vnf::ios::beg);
    // Success is judged by where the stream ended up, not by the result of Seek().
    return s->Tell() == pos ? 0 : File::kErrorSeek;
}
int vnf_seek_to_end_func(void* handle)
{
    static_cast<vnf::IOStream*>(handle)->Seek(0, vnf::ios::end);
    return 0;
}
int vnf_tell_func(void const* handle)
{
    return static_cast<vnf::IOStream const*>(handle)->Tell();
}
bool vnf_get_eof_func(void* handle)
{
    return static_cast<vnf::IOStream*>(handle)->IsEof();
}
int vnf_close_func(void* handle)
{
    destroy(static_cast<vnf::IOStream*>(handle));
    return 0;
}

// stdio.
int std_read_func(void* dst, int bytes, void* handle)
{
    // An item size of 1 makes fread() return a byte count, so a short read is reported exactly.
    return static_cast<int>(std::fread(dst, 1, static_cast<std::size_t>(bytes), static_cast<std::FILE*>(handle)));
}
int std_write_func(void const* src, int bytes, void* handle)
{
    return static_cast<int>(std::fwrite(src, 1, static_cast<std::size_t>(bytes), static_cast<std::FILE*>(handle)));
}
int std_seek_func(int pos, void* handle)
{
    auto* fp = static_cast<std::FILE*>(handle);
    // A successful fseek() clears only the end-of-file flag; this resets the error flag as well.
    std::clearerr(fp);
    return std::fseek(fp, pos, SEEK_SET) != 0 ? File::kErrorSeek : 0;
}
int std_seek_to_end_func(void* handle)
{
    return std::fseek(static_cast<std::FILE*>(handle), 0, SEEK_END) != 0 ? File::kErrorSeek : 0;
}
int std_tell_func(void const* handle)
{
    return static_cast<int>(std::ftell(static_cast<std::FILE*>(const_cast<void*>(handle))));
}
bool std_get_eof_func(void* handle)
{
    return std::feof(static_cast<std::FILE*>(handle)) != 0;
}
int std_close_func(void* handle)
{
    return std::fclose(static_cast<std::FILE*>(handle)) != 0 ? File::kErrorClose : 0;
}

// Memory.
struct MemoryRecord {
    MemBuf buffer;
    int position = 0;
    bool readOnly = false;
};
int mem_read_func(void* dst, int bytes, void* handle)
{
    auto* r = static_cast<MemoryRecord*>(handle);
    int left = r->buffer.size() - r->position;
    int n = bytes < left ? bytes : left;
    if (n <= 0)
        return 0;
    std::memcpy(dst, r->buffer.data() + r->position, static_cast<std::size_t>(n));
    r->position += n;
    return n;
}
int mem_write_func(void const* src, int bytes, void* handle)
{
    auto* r = static_cast<MemoryRecord*>(handle);
    if (bytes <= 0)
        return 0;
    // Number of bytes that fall beyond the current end, computed in 64 bits so the sum cannot
    // overflow. At position 10 in a 12-byte buffer, writing 6 gives 4, and the buffer grows to 16.
    // Zero or less means the write only overwrites.
    long long extra = static_cast<long long>(r->position) + bytes - r->buffer.size();
    if (extra > 0) {
        if (r->readOnly)
            return 0;
        // Positions are ints, so a write that would end beyond the largest int is refused as a
        // whole.
        if (static_cast<long long>(r->position) + bytes > 0x7FFFFFFF)
            return 0;
        r->buffer.resize(r->position + bytes);
    } else if (r->readOnly) {
        // The caller's bytes are a view for reading; nothing writes through it.
        return 0;
    }
    std::memcpy(r->buffer.data() + r->position, src, static_cast<std::size_t>(bytes));
    r->position += bytes;
    return bytes;
}
// The caller's bytes of a read-only buffer (a writable one may move when written).
int mem_read_in_place(unsigned char const** data, int count, void* handle)
{
    auto* r = static_cast<MemoryRecord*>(handle);
    // The -1 says that reading in place is not available here, while 0 means there is nothing left
    // to read.
    if (!r->readOnly)
        return -1;
    int const left = r->buffer.size() - r->position;
    int const n = count < left ? count : left;
    if (n <= 0)
        return 0;
    *data = static_cast<unsigned char const*>(r->buffer.data()) + r->position;
    r->position += n;
    return n;
}
int mem_seek_func(int pos, void* handle)
{
    auto* r = static_cast<MemoryRecord*>(handle);
    // A target outside the buffer moves to the nearest end and still reports an error: with 50
    // bytes, seeking to 80 leaves the position at 50.
    if (pos < 0) {
        r->position = 0;
        return File::kErrorSeek;
    }
    if (pos > r->buffer.size()) {
        r->position = r->buffer.size();
        return File::kErrorSeek;
    }
    r->position = pos;
    return 0;
}
int mem_seek_to_end_func(void* handle)
{
    auto* r = static_cast<MemoryRecord*>(handle);
    r->position = r->buffer.size();
    return 0;
}
int mem_tell_func(void const* handle)
{
    return static_cast<MemoryRecord const*>(handle)->position;
}
bool mem_get_eof_func(void* handle)
{
    auto* r = static_cast<MemoryRecord*>(handle);
    return r->position >= r->buffer.size();
}
int mem_close_func(void* handle)
{
    destroy(static_cast<MemoryRecord*>(handle));
    return 0;
}

// Read-ahead.
struct BufferedRecord {
    File* inner = nullptr;
    unsigned char buffer[kBlock];
    int base = 0;
    int undelivered = 0;
    int offset = 0;
};
// Serves the request from the block and refills as often as needed. With 100 bytes waiting, a read
// of 5000 copies 100, then 4096, then 804. A result below the request means that the inner file
// gave no more.
int buffered_read(void* dst, int bytes, void* handle)
{
    auto* r = static_cast<BufferedRecord*>(handle);
    if (bytes <= 0)
        return 0;
    auto* out = static_cast<unsigned char*>(dst);
    int delivered = 0;
    while (bytes > 0) {
        if (r->undelivered == 0) {
            // Must be taken before the read below, which moves the inner position past the block.
            r->base = r->inner->tell();
            int n = r->inner->read(r->buffer, kBlock);
            r->offset = 0;
            r->undelivered = n;
            if (n <= 0) {
                r->undelivered = 0;
                break;
            }
        }
        int n = r->undelivered < bytes ? r->undelivered : bytes;
        std::memcpy(out, r->buffer + r->offset, static_cast<std::size_t>(n));
        r->offset += n;
        r->undelivered -= n;
        bytes -= n;
        out += n;
        delivered += n;
    }
    return delivered;
}
// Hands out a pointer into the block instead of copying. It gives at most what the block still
// holds, so a short count does not mean the end of the file. The pointer is good only until the
// next refill overwrites the block.
int buffered_read_in_place(unsigned char const** data, int count, void* handle)
{
    auto* r = static_cast<BufferedRecord*>(handle);
    if (count <= 0)
        return 0;
    if (r->undelivered == 0) {
        r->base = r->inner->tell();
        int n = r->inner->read(r->buffer, kBlock);
        r->offset = 0;
        r->undelivered = n > 0 ? n : 0;
        if (n <= 0)
            return 0;
    }
    int const n = r->undelivered < count ? r->undelivered : count;
    *data = r->buffer + r->offset;
    r->offset += n;
    r->undelivered -= n;
    return n;
}
int buffered_write(void const*, int, void*)
{
    return 0;
}
int buffered_seek(int pos, void* handle)
{
    auto* r = static_cast<BufferedRecord*>(handle);
    int held = r->offset + r->undelivered;
    // A target inside the block only moves the offset. With base 4096 and 4096 valid bytes,
    // seeking to 4100 sets offset to 4 and undelivered to 4092. The first position after the block
    // counts as outside.
    if ((r->undelivered != 0 || r->offset != 0) && pos >= r->base &&
        static_cast<long long>(pos) < static_cast<long long>(r->base) + held) {
        r->offset = pos - r->base;
        r->undelivered = held - r->offset;
    } else {
        r->inner->seek(pos);
        // Asks the inner file where it really is, so a seek that it cut short still leaves base
        // correct.
        r->base = r->inner->tell();
        r->offset = 0;
        r->undelivered = 0;
    }
    return r->base + r->offset;
}
int buffered_seek_to_end(void* handle)
{
    auto* r = static_cast<BufferedRecord*>(handle);
    r->inner->seekToEnd();
    r->base = r->inner->tell();
    r->offset = 0;
    r->undelivered = 0;
    return 0;
}
int buffered_tell(void const* handle)
{
    auto const* r = static_cast<BufferedRecord const*>(handle);
    return r->base + r->offset;
}
bool buffered_get_eof(void* handle)
{
    auto* r = static_cast<BufferedRecord*>(handle);
    // The inner file may reach its end as soon as the last block is loaded, so the waiting bytes
    // have to be used up as well.
    return r->undelivered == 0 && r->inner->getEof();
}
int buffered_close(void* handle)
{
    // Frees only the read-ahead record. The inner file still belongs to whoever passed it in.
    destroy(static_cast<BufferedRecord*>(handle));
    return 0;
}

} // namespace

File::File(void* handle, read_func read, write_func write, seek_func seek,
           seek_to_end_func seekToEnd, tell_func tell, get_eof_func getEof, close_func close)
    : mHandle(handle), mRead(read), mWrite(write), mSeek(seek), mSeekToEnd(seekToEnd), mTell(tell),
      mGetEof(getEof), mClose(close)
{
}

// The error is set first and cleared only at the very end, so each early return leaves a File that
// reports a failed open.
File::File(char const* path, char const* mode) : mError(kErrorOpen)
{
    HostInterface* host = getHostInterface();
    if (!host || !path)
        return;
    vnf::IOStream* stream = host->getFile(path, mode);
    if (!stream)
        return;
    if (!stream->IsOpened()) {
        // The stream belongs to this constructor even when it failed to open, so it has to be
        // destroyed here.
        destroy(stream);
        return;
    }
    mHandle = stream;
    mRead = vnf_read_func;
    mWrite = vnf_write_func;
    mSeek = vnf_seek_func;
    mSeekToEnd = vnf_seek_to_end_func;
    mTell = vnf_tell_func;
    mGetEof = vnf_get_eof_func;
    mClose = vnf_close_func;
    mError = kErrorNone;
}

// Without autoClose there is no close function, so close() drops the handle and leaves the FILE
// open for the caller.
File::File(std::FILE* fp, bool autoClose)
    : File(fp, std_read_func, std_write_func, std_seek_func, std_seek_to_end_func, std_tell_func,
           std_get_eof_func, autoClose ? std_close_func : nullptr)
{
    if (!fp)
        mError = kErrorOpen;
}

File::File(memory_buffer_enum)
    : File(create<MemoryRecord>(), mem_read_func, mem_write_func, mem_seek_func,
           mem_seek_to_end_func, mem_tell_func, mem_get_eof_func, mem_close_func)
{
}

File::File(memory_buffer_enum, int size, void* data) : File(memory_buffer)
{
    auto* r = static_cast<MemoryRecord*>(mHandle);
    // The delegated constructor made an empty writable buffer. It is ended by hand and rebuilt in
    // the same place as a read-only view, so the caller's data must outlive this File. A negative
    // size counts as 0.
    r->buffer.~MemBuf();
    new (&r->buffer) MemBuf(MemBuf::read_only, data, size < 0 ? 0 : size);
    r->readOnly = true;
    mReadInPlace = mem_read_in_place;
}

File::~File()
{
    close();
}

void File::close()
{
    // Clearing both members afterwards makes a second call do nothing, which matters because the
    // destructor calls close() too. Later reads and writes see the null handle and return 0.
    if (mClose && mHandle)
        mClose(mHandle);
    mHandle = nullptr;
    mClose = nullptr;
}

int File::readInPlace(unsigned char const** data, int count)
{
    // On -1 the caller has to fall back to read().
    if (!mHandle || !mReadInPlace)
        return -1;
    return mReadInPlace(data, count, mHandle);
}

int File::read(void* dst, int count)
{
    if (!mHandle || !mRead || count <= 0)
        return 0;
    return mRead(dst, count, mHandle);
}

int File::write(void const* src, int count)
{
    if (!mHandle || !mWrite || count <= 0)
        return 0;
    return mWrite(src, count, mHandle);
}

int File::seek(int pos)
{
    if (!mHandle || !mSeek)
        return kErrorSeek;
    return mSeek(pos, mHandle);
}

int File::seekToEnd()
{
    if (!mHandle || !mSeekToEnd)
        return kErrorSeek;
    return mSeekToEnd(mHandle);
}

int File::tell() const
{
    if (!mHandle || !mTell)
        return 0;
    return mTell(mHandle);
}

bool File::getEof()
{
    // Without a handle the file counts as ended, so loops that wait for the end also stop on a
    // closed file.
    if (!mHandle || !mGetEof)
        return true;
    return mGetEof(mHandle);
}

// A negative count means the buffer's present size. The buffer grows to fit the count but is not
// shrunk after a short read, so only the returned number of bytes is valid.
int File::readFully(MemBuf* buffer, int count)
{
    if (count < 0)
        count = buffer->size();
    if (count > buffer->size())
        buffer->resize(count);
    int done = 0;
    while (done < count) {
        int n = read(buffer->data() + done, count - done);
        if (n <= 0)
            break;
        done += n;
        if (mError != kErrorNone || getEof())
            break;
    }
    return done;
}

// Appends to what the buffer already holds. Each round adds a whole block and then cuts off the
// unused part: 5000 bytes read into an empty buffer take 4096 and then 904, with a final size of
// 5000.
void File::copyTo(MemBuf* buffer)
{
    while (mError == kErrorNone && !getEof()) {
        int start = buffer->size();
        buffer->resize(start + kBlock);
        int n = read(buffer->data() + start, kBlock);
        if (n < kBlock) {
            buffer->resize(start + (n > 0 ? n : 0));
            if (n <= 0)
                break;
        }
    }
}

void File::copyFrom(File* source)
{
    unsigned char b;
    while (source->getError() == kErrorNone && !source->getEof()) {
        if (source->read(&b, 1) != 1)
            break;
        write(&b, 1);
    }
}

// Returns the number of bytes taken from the source; a short read ends the copy. If 10000 are
// asked for and the source has 5000, the first round leaves 5904, the second reads 904, and the
// result is 10000 - 5904 + 904 = 5000.
int File::copyBytes(File* source, int count)
{
    unsigned char buffer[kBlock];
    int left = count;
    while (left > 0) {
        int piece = left < kBlock ? left : kBlock;
        int n = source->read(buffer, piece);
        if (n > 0)
            write(buffer, n);
        if (n < piece)
            return count - left + (n > 0 ? n : 0);
        left -= n;
    }
    return count;
}

// Returns the text length without the delimiter, which is consumed but not stored. The result is
// -1 if the file ends first or the buffer fills up; the text so far is terminated in both cases.
int File::readString(char* buffer, int max, char delimiter)
{
    if (max <= 0)
        return -1;
    for (int i = 0; i < max; ++i) {
        char c = 0;
        if (read(&c, 1) != 1) {
            // The file ended before the delimiter.
            buffer[i] = 0;
            return -1;
        }
        if (c == delimiter) {
            buffer[i] = 0;
            return i;
        }
        buffer[i] = c;
    }
    // The last character read gives way to the terminator: with max 4 and input "abcdef", four
    // bytes are consumed and the buffer holds "abc".
    buffer[max - 1] = 0;
    return -1;
}

void File::writeString(char const* text)
{
    // The terminating zero is written too, so "abc" takes 4 bytes and readString() can find its
    // end with a zero delimiter.
    write(text, static_cast<int>(std::strlen(text)) + 1);
}

int File::printf(char const* format, ...)
{
    char buffer[1000];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return 0;
    // vsnprintf() returns the length the full text would have had. Longer text was cut to 999
    // characters, so the count is lowered to match what is in the buffer.
    if (n >= static_cast<int>(sizeof buffer))
        n = sizeof buffer - 1;
    return write(buffer, n);
}

// Reading starts at the inner file's current position. The inner file runs ahead by up to one
// block, so it should not be read or moved directly while the wrapper is in use, and it has to
// outlive the wrapper's last access.
File* getBufferedFile(File* inner)
{
    auto* r = create<BufferedRecord>();
    r->inner = inner;
    r->base = inner->tell();
    File* f = create<File>(r, buffered_read, buffered_write, buffered_seek, buffered_seek_to_end,
                           buffered_tell, buffered_get_eof, buffered_close);
    f->setReadInPlace(buffered_read_in_place);
    return f;
}

} // namespace vecta
