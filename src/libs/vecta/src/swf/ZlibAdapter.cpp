#include <zlib.h>

#include "vecta/core/Allocator.h"
#include "vecta/core/Log.h"
#include "vecta/swf/File.h"

namespace vecta::zlib_adapter {
namespace {

constexpr int kBlock = 4096;

struct InflaterRecord {
    File* inner = nullptr;
    z_stream zs{};
    int start = 0;
    int position = 0;
    bool atEnd = false;
    unsigned char input[kBlock];
    bool error = false;
};

void fail(InflaterRecord* r, char const* what, int code)
{
    r->error = true;
    logError("error: compressed movie data: %s (%d)\n", what, code);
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
            int n = r->inner->read(r->input, kBlock);
            if (n <= 0)
                break;
            r->zs.next_in = r->input;
            r->zs.avail_in = static_cast<uInt>(n);
        }
        int ret = inflate(&r->zs, Z_SYNC_FLUSH);
        if (ret == Z_STREAM_END) {
            r->atEnd = true;
            break;
        }
        if (ret != Z_OK) {
            fail(r, r->zs.msg ? r->zs.msg : "inflate failed", ret);
            break;
        }
    }
    int produced = count - static_cast<int>(r->zs.avail_out);
    r->position += produced;
    return produced;
}

int inflate_read(void* dst, int bytes, void* handle)
{
    return inflateInto(static_cast<InflaterRecord*>(handle), static_cast<unsigned char*>(dst), bytes);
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
        r->atEnd = false;
        int ret = inflateReset(&r->zs);
        if (ret != Z_OK) {
            fail(r, "reset failed", ret);
            return r->position;
        }
        r->zs.avail_in = 0;
        r->zs.next_in = nullptr;
        r->inner->seek(r->start);
        r->position = 0;
    }
    unsigned char scratch[kBlock];
    while (r->position < pos && !r->error) {
        int want = pos - r->position < kBlock ? pos - r->position : kBlock;
        if (inflateInto(r, scratch, want) == 0)
            break;
    }
    return r->position;
}

int inflate_seek_to_end(void* handle)
{
    auto* r = static_cast<InflaterRecord*>(handle);
    unsigned char scratch[kBlock];
    while (!r->error) {
        if (inflateInto(r, scratch, kBlock) == 0)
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
    return static_cast<InflaterRecord*>(handle)->atEnd;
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
    if (ret != Z_OK)
        fail(r, "initialisation failed", ret);
    return create<File>(r, inflate_read, inflate_write, inflate_seek, inflate_seek_to_end,
                        inflate_tell, inflate_get_eof, inflate_close);
}

} // namespace vecta::zlib_adapter
