#include <zlib.h>

#include <cstring>

#include "vecta/core/Adler32.h"
#include "vecta/core/Allocator.h"
#include "vecta/core/Log.h"
#include "vecta/swf/File.h"

namespace vecta::zlib_adapter {
namespace {

constexpr int kBlock = 4096;
// Input handed to zlib at a time from a file in memory; what it has not taken when the
// inflater closes goes back to the file.
constexpr int kInPlaceBlock = 1 << 20;
// Inflated bytes are handed out from a buffer: a movie is read a few bytes at a time, and a
// call into zlib for each of them costs more than the inflation itself.
constexpr int kOutBlock = 16384;
// Bytes kept before the fresh ones on each refill, so a reader that read ahead can step back.
constexpr int kKeep = 4096;

struct InflaterRecord {
    File* inner = nullptr;
    z_stream zs{};
    int start = 0;
    // Bytes handed out so far.
    int position = 0;
    bool atEnd = false;
    bool error = false;
    // zlib is told not to check the stream (its checksum is the slower half of inflating);
    // this is the checksum of the bytes inflated so far, and the last four compressed bytes
    // taken, which at the stream's end are its stored checksum.
    std::uint32_t check = 1;
    std::uint32_t lastTaken = 0;
    int outNext = 0;
    int outEnd = 0;
    unsigned char input[kBlock];
    unsigned char output[kKeep + kOutBlock];
};

void fail(InflaterRecord* r, char const* what, int code)
{
    r->error = true;
    logError("error: compressed movie data: %s (%d)\n", what, code);
}

void noteTaken(InflaterRecord* r, unsigned char const* from, unsigned char const* to)
{
    if (to - from >= 4) {
        r->lastTaken = static_cast<std::uint32_t>(to[-4]) << 24 | static_cast<std::uint32_t>(to[-3]) << 16 |
                       static_cast<std::uint32_t>(to[-2]) << 8 | to[-1];
        return;
    }
    for (; from < to; ++from)
        r->lastTaken = r->lastTaken << 8 | *from;
}

// zlib still reads the stream's header and stored checksum; it leaves comparing them to us.
int startChecking(InflaterRecord* r)
{
    r->check = 1;
    r->lastTaken = 0;
    return inflateValidate(&r->zs, 0);
}

// Inflates up to count bytes; stops when the inner file runs dry, at the end of the zlib
// stream, or on bad data (the error then holds every later read at 0).
int inflateInto(InflaterRecord* r, unsigned char* dst, int count)
{
    if (r->error || r->atEnd || count <= 0)
        return 0;
    r->zs.next_out = dst;
    r->zs.avail_out = static_cast<uInt>(count);
    while (r->zs.avail_out > 0) {
        if (r->zs.avail_in == 0) {
            // A movie in memory is inflated where it lies, without a copy into the input.
            unsigned char const* view = nullptr;
            int n = r->inner->readInPlace(&view, kInPlaceBlock);
            if (n < 0) {
                n = r->inner->read(r->input, kBlock);
                view = r->input;
            }
            if (n <= 0)
                break;
            // zlib only reads its input.
            r->zs.next_in = const_cast<unsigned char*>(view);
            r->zs.avail_in = static_cast<uInt>(n);
        }
        unsigned char const* const in = r->zs.next_in;
        unsigned char* const out = r->zs.next_out;
        int ret = inflate(&r->zs, Z_SYNC_FLUSH);
        r->check = updateAdler32(r->check, out, static_cast<std::size_t>(r->zs.next_out - out));
        noteTaken(r, in, r->zs.next_in);
        if (ret == Z_STREAM_END) {
            if (r->check != r->lastTaken) {
                fail(r, "incorrect data check", Z_DATA_ERROR);
                break;
            }
            r->atEnd = true;
            break;
        }
        if (ret != Z_OK) {
            fail(r, r->zs.msg ? r->zs.msg : "inflate failed", ret);
            break;
        }
    }
    return count - static_cast<int>(r->zs.avail_out);
}

// Inflates the next block into the output buffer, after the last bytes handed out; false
// when nothing more came.
bool refill(InflaterRecord* r)
{
    int const keep = r->outEnd < kKeep ? r->outEnd : kKeep;
    std::memmove(r->output, r->output + r->outEnd - keep, static_cast<std::size_t>(keep));
    int const n = inflateInto(r, r->output + keep, kOutBlock);
    r->outNext = r->outEnd = keep;
    r->outEnd += n;
    return n > 0;
}

// Hands out up to count bytes (into dst, or dropped when dst is null).
int take(InflaterRecord* r, unsigned char* dst, int count)
{
    int done = 0;
    while (done < count) {
        if (r->outNext == r->outEnd) {
            // Large reads go straight to the caller.
            if (dst && count - done >= kOutBlock) {
                done += inflateInto(r, dst + done, count - done);
                r->outNext = r->outEnd = 0;
                break;
            }
            if (!refill(r))
                break;
        }
        int n = r->outEnd - r->outNext < count - done ? r->outEnd - r->outNext : count - done;
        if (dst)
            std::memcpy(dst + done, r->output + r->outNext, static_cast<std::size_t>(n));
        r->outNext += n;
        done += n;
    }
    r->position += done;
    return done;
}

int inflate_read(void* dst, int bytes, void* handle)
{
    if (bytes <= 0)
        return 0;
    return take(static_cast<InflaterRecord*>(handle), static_cast<unsigned char*>(dst), bytes);
}

// The inflated bytes where they lie in the output buffer.
int inflate_read_in_place(unsigned char const** data, int count, void* handle)
{
    auto* r = static_cast<InflaterRecord*>(handle);
    if (count <= 0)
        return 0;
    if (r->outNext == r->outEnd && !refill(r))
        return 0;
    int const n = r->outEnd - r->outNext < count ? r->outEnd - r->outNext : count;
    *data = r->output + r->outNext;
    r->outNext += n;
    r->position += n;
    return n;
}

int inflate_write(void const*, int, void*)
{
    return 0;
}

int inflate_seek(int pos, void* handle)
{
    auto* r = static_cast<InflaterRecord*>(handle);
    if (r->error)
        return r->position;
    if (pos < r->position) {
        // Still in the buffer: step back within it.
        if (r->position - pos <= r->outNext) {
            r->outNext -= r->position - pos;
            r->position = pos;
            return r->position;
        }
        r->atEnd = false;
        int ret = inflateReset(&r->zs);
        if (ret == Z_OK)
            ret = startChecking(r);
        if (ret != Z_OK) {
            fail(r, "reset failed", ret);
            return r->position;
        }
        r->zs.avail_in = 0;
        r->zs.next_in = nullptr;
        r->inner->seek(r->start);
        r->position = 0;
        r->outNext = r->outEnd = 0;
    }
    if (pos > r->position)
        take(r, nullptr, pos - r->position);
    return r->position;
}

int inflate_seek_to_end(void* handle)
{
    auto* r = static_cast<InflaterRecord*>(handle);
    while (!r->error) {
        if (take(r, nullptr, kOutBlock) == 0)
            break;
    }
    return r->position;
}

int inflate_tell(void const* handle)
{
    return static_cast<InflaterRecord const*>(handle)->position;
}

bool inflate_get_eof(void* handle)
{
    auto* r = static_cast<InflaterRecord*>(handle);
    return r->atEnd && r->outNext == r->outEnd;
}

int inflate_close(void* handle)
{
    auto* r = static_cast<InflaterRecord*>(handle);
    if (r->zs.avail_in > 0)
        r->inner->seek(r->inner->tell() - static_cast<int>(r->zs.avail_in));
    int ret = inflateEnd(&r->zs);
    destroy(r);
    return ret != Z_OK ? File::kErrorClose : 0;
}

} // namespace

File* make_inflater(File* inner)
{
    auto* r = create<InflaterRecord>();
    r->inner = inner;
    r->start = inner->tell();
    // The initialisation macro passes this build's zlib version and stream record size.
    int ret = inflateInit(&r->zs);
    if (ret == Z_OK)
        ret = startChecking(r);
    if (ret != Z_OK)
        fail(r, "initialisation failed", ret);
    File* f = create<File>(r, inflate_read, inflate_write, inflate_seek, inflate_seek_to_end,
                           inflate_tell, inflate_get_eof, inflate_close);
    f->setReadInPlace(inflate_read_in_place);
    return f;
}

} // namespace vecta::zlib_adapter
