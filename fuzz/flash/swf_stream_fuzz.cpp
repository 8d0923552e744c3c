// SWF movies from arbitrary bytes: the file header, the body through the read-ahead file or
// the inflater, then every tag through the stream reader with the geometry records, strings
// and nested sprite tags; a backward seek restarts the body. Reading must end on any input.
#include <cstdint>
#include <cstdlib>

#include "vecta/core/Allocator.h"
#include "vecta/core/Color.h"
#include "vecta/core/CxForm.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/Rect.h"
#include "vecta/core/String.h"
#include "vecta/swf/File.h"
#include "vecta/swf/Stream.h"

using namespace vecta;

namespace {

void readTagBody(Stream& s, int code, int depth)
{
    Matrix m;
    CxForm cx;
    Rect r;
    Color c;
    String text;
    switch (code) {
    case 39: // a sprite: its own tags inside this one
        s.readU16();
        s.readU16();
        for (int i = 0; i < 4096 && depth < 4 && !s.hasEnded() && s.getPosition() < s.getTagEndPosition(); ++i) {
            int inner = s.openTag();
            readTagBody(s, inner, depth + 1);
            s.closeTag();
            if (inner == 0)
                break;
        }
        break;
    case 26:
        s.readU8();
        s.readU16();
        m.read(&s);
        cx.read_rgba(&s);
        s.readString(&text);
        break;
    case 9:
        c.read(&s, code);
        break;
    case 43:
        s.readString(&text);
        s.readStringWithLength(&text);
        break;
    default:
        r.read(&s);
        cx.read_rgb(&s);
        s.readVU32();
        s.readFloat16();
        s.readDouble();
        s.readStringWithLength(static_cast<int>(s.readU16()), &text);
        break;
    }
}

void readBody(Stream& s, long long limit)
{
    Rect frame;
    frame.read(&s);
    s.readU16();
    s.readU16();
    int tags = 0;
    while (!s.hasEnded() && s.getPosition() < limit && tags++ < 100000) {
        int before = s.getPosition();
        int code = s.openTag();
        readTagBody(s, code, 0);
        s.closeTag();
        if (code == 0)
            break;
        if (s.getPosition() <= before) // cannot happen: a tag always moves on
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    initMemoryAllocator();
    {
        File file(File::memory_buffer, static_cast<int>(size), const_cast<uint8_t*>(data));
        unsigned char header[8];
        if (file.read(header, 8) == 8 && (header[0] == 'F' || header[0] == 'C')) {
            bool compressed = header[0] == 'C';
            long long length = header[4] | header[5] << 8 | header[6] << 16 |
                               static_cast<long long>(header[7]) << 24;
            File* body = compressed ? zlib_adapter::make_inflater(&file) : getBufferedFile(&file);
            {
                Stream s(body, compressed);
                readBody(s, compressed ? length - 8 : length);
                s.setPosition(compressed ? 0 : 8);
                readBody(s, compressed ? length - 8 : length);
            }
            destroy(body);
        }
    }
    closeMemoryAllocator();
    return 0;
}
