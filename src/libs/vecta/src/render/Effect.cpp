#include "vecta/render/Effect.h"

#include "vecta/core/Log.h"
#include "vecta/swf/Stream.h"

namespace vecta {

Effect const Effect::identity{};

namespace {

// Bytes after the type byte of the fixed-size filters; -1 for the variable ones.
int fixedFilterSize(int type)
{
    switch (type) {
    case 0: return 23; // drop shadow
    case 1: return 9;  // blur
    case 2: return 15; // glow
    case 3: return 27; // bevel
    case 6: return 80; // colour matrix
    default: return -1;
    }
}

void copyBytes(Stream* in, Filter* f, long long count)
{
    int end = in->getTagEndPosition();
    for (long long i = 0; i < count && in->getPosition() < end && !in->hasEnded(); ++i)
        f->data.push_back(in->readU8());
}

} // namespace

void readFilterList(Stream* in, Effect* effect)
{
    int count = in->readU8();
    for (int i = 0; i < count; ++i) {
        if (in->getPosition() >= in->getTagEndPosition() || in->hasEnded())
            return;
        Filter f;
        f.type = in->readU8();
        int size = fixedFilterSize(f.type);
        if (size >= 0) {
            copyBytes(in, &f, size);
        } else if (f.type == 4 || f.type == 7) {
            // Gradient glow and bevel: a colour count, then colours and ratios, then 19 bytes.
            std::uint8_t colours = in->readU8();
            f.data.push_back(colours);
            copyBytes(in, &f, colours * 5LL + 19);
        } else if (f.type == 5) {
            // Convolution: a matrix of x by y floats between a fixed head and tail.
            std::uint8_t x = in->readU8();
            std::uint8_t y = in->readU8();
            f.data.push_back(x);
            f.data.push_back(y);
            copyBytes(in, &f, 8 + x * y * 4LL + 4 + 1);
        } else {
            logError("readFilterList: unknown filter type %d\n", f.type);
            return;
        }
        effect->filters.push_back(f);
    }
}

} // namespace vecta
