/*
 * Turns the filter records of a tag into Filter objects. readFilterList reads a type byte, works
 * out how many bytes belong to that type, copies them as they stand into the filter's data and
 * hands the filter to decode, which picks the drawing fields out of those bytes. Bevel, gradient
 * and convolution filters are kept as bytes without decoded fields. An unknown type ends the list,
 * since its length is not known and the next record could not be found; filters read before it
 * stay in the effect.
 */
#include "vecta/render/Effect.h"

#include <cstring>

#include "vecta/core/Log.h"
#include "vecta/core/Matrix.h"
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
    // A record cut short by the tag or the stream gives a shorter data array, so the readers below
    // check its size themselves.
    int end = in->getTagEndPosition();
    for (long long i = 0; i < count && in->getPosition() < end && !in->hasEnded(); ++i)
        f->data.push_back(in->readU8());
}

std::uint32_t u32At(array<std::uint8_t> const& d, int at)
{
    if (at + 4 > d.size())
        return 0;
    // Little-endian: the bytes 00 00 01 00 give 0x00010000, which fixedAt turns into 1.0.
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

float fixedAt(array<std::uint8_t> const& d, int at)
{
    // The cast to signed comes before the division, so 0xFFFF8000 gives -0.5 rather than 65535.5.
    return static_cast<float>(static_cast<std::int32_t>(u32At(d, at))) / 65536.0f;
}

float floatAt(array<std::uint8_t> const& d, int at)
{
    std::uint32_t const bits = u32At(d, at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return finiteOrZero(f);
}

void colorAt(array<std::uint8_t> const& d, int at, std::uint8_t* out)
{
    if (at + 4 > d.size())
        return;
    out[0] = d[at + 2];
    out[1] = d[at + 1];
    out[2] = d[at];
    out[3] = d[at + 3];
}

// The fields of the kinds the renderer draws, from the record's bytes (short records leave
// zeros).
void decode(Filter& f)
{
    array<std::uint8_t> const& d = f.data;
    switch (f.type) {
    case 0:
        f.filterId = 0;
        colorAt(d, 0, f.color);
        f.blurX = fixedAt(d, 4);
        f.blurY = fixedAt(d, 8);
        f.angle = fixedAt(d, 12);
        f.distance = fixedAt(d, 16);
        f.flags = d.size() > 22 ? d[22] : 0;
        break;
    case 1:
        f.filterId = 1;
        f.blurX = fixedAt(d, 0);
        f.blurY = fixedAt(d, 4);
        break;
    case 2:
        f.filterId = 2;
        colorAt(d, 0, f.color);
        f.blurX = fixedAt(d, 4);
        f.blurY = fixedAt(d, 8);
        f.glowStrength = d.size() > 13 ? (d[13] & 0x1F) : 0;
        break;
    case 6:
        f.filterId = 6;
        for (int j = 0; j < 4; ++j) {
            // The record holds four rows of five floats, four factors and an offset. Row j is
            // stored with a stride of four: for j = 1 and k = 2, the float at byte 28 goes to
            // colorMatrix[9].
            for (int k = 0; k < 4; ++k)
                f.colorMatrix[4 * k + j] = floatAt(d, (5 * j + k) * 4);
            f.colorOffset[j] = floatAt(d, (5 * j + 4) * 4) * (1.0f / 256.0f);
        }
        break;
    default:
        break;
    }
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
            // Two colours make 2 * 5 + 19 = 29 bytes after the count.
            copyBytes(in, &f, colours * 5LL + 19);
        } else if (f.type == 5) {
            // Convolution: a matrix of x by y floats between a fixed head and tail.
            std::uint8_t x = in->readU8();
            std::uint8_t y = in->readU8();
            f.data.push_back(x);
            f.data.push_back(y);
            // A 3 by 3 matrix makes 8 + 36 + 5 = 49 bytes, or 51 in data with the two sizes.
            copyBytes(in, &f, 8 + x * y * 4LL + 4 + 1);
        } else {
            logError("readFilterList: unknown filter type %d\n", f.type);
            return;
        }
        decode(f);
        effect->filters.push_back(f);
    }
}

} // namespace vecta
