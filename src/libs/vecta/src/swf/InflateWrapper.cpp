/*
 * Inflates zlib data from a file into a caller's buffer, taking input up to a given end position.
 * It stops when the buffer is full, the zlib stream ends, the input runs out or an error occurs.
 * Errors are logged, and the return value is the number of bytes produced.
 */
#include "vecta/swf/InflateWrapper.h"

#include <zlib.h>

#include "vecta/core/Log.h"
#include "vecta/swf/File.h"

namespace vecta {

int inflate_wrapper(File* in, void* buffer, int bytes, int endPosition)
{
    z_stream zs{};
    int ret = inflateInit(&zs);
    if (ret != Z_OK) {
        logError("error: inflate_wrapper() inflateInit() returned %d\n", ret);
        return 0;
    }
    zs.next_out = static_cast<Bytef*>(buffer);
    zs.avail_out = static_cast<uInt>(bytes > 0 ? bytes : 0);
    unsigned char input[4096];
    while (zs.avail_out > 0) {
        if (zs.avail_in == 0) {
            // Limits each read to the region's end, so data behind it stays unread: with 5000
            // bytes left, 4096 are read and then 904.
            int left = endPosition - in->tell();
            if (left <= 0)
                break;
            int n = in->read(input, left < static_cast<int>(sizeof input) ? left : static_cast<int>(sizeof input));
            if (n <= 0)
                break;
            zs.next_in = input;
            zs.avail_in = static_cast<uInt>(n);
        }
        uInt inBefore = zs.avail_in;
        uInt outBefore = zs.avail_out;
        ret = inflate(&zs, Z_SYNC_FLUSH);
        if (ret == Z_STREAM_END)
            break;
        if (ret != Z_OK && ret != Z_BUF_ERROR) {
            logError("error: inflate_wrapper() inflate() returned %d\n", ret);
            break;
        }
        // If neither input nor output moved, another round would do the same again, so this keeps
        // the loop from running forever.
        if (zs.avail_in == inBefore && zs.avail_out == outBefore) {
            logError("error: inflate_wrapper() inflate() returned %d\n", ret);
            break;
        }
    }
    // Output written before an error still counts.
    int produced = bytes - static_cast<int>(zs.avail_out);
    ret = inflateEnd(&zs);
    if (ret != Z_OK)
        logError("error: inflate_wrapper() inflateEnd() return %d\n", ret);
    return produced;
}

} // namespace vecta
