/*
 * Reads bits, numbers, strings and nested tags from a File through a read-ahead buffer. The unread
 * bytes are those of mData from mBufferNext to mBufferEnd, where mData is either a view into the
 * input's own memory or mBuffer. The input itself stands at the end of the buffered bytes, so the
 * logical position is the input's position less the unread bytes. A stack of tag ends bounds
 * nested tags, and each openTag needs its closeTag. Past the end of the data reads yield zeros and
 * mEnded is set.
 */
#include "vecta/swf/Stream.h"

#include <cstring>

#include "vecta/core/Log.h"
#include "vecta/core/String.h"
#include "vecta/swf/File.h"

namespace vecta {

Stream::Stream(File* input, bool compressedBody) : mCompressedBody(compressedBody), mInput(input)
{
    mStringBuffer.reserve(256);
}

// Copies count bytes to dst, from the buffer first and then from the input. Bytes that do not
// arrive are set to zero, so callers get defined values and test hasEnded for the failure.
void Stream::readBytes(void* dst, int count)
{
    auto* out = static_cast<unsigned char*>(dst);
    int const buffered = mBufferEnd - mBufferNext;
    if (buffered >= count) {
        std::memcpy(out, mData + mBufferNext, static_cast<std::size_t>(count));
        mBufferNext += count;
        return;
    }
    std::memcpy(out, mData + mBufferNext, static_cast<std::size_t>(buffered));
    mBufferNext = mBufferEnd = 0;
    out += buffered;
    count -= buffered;
    int n = 0;
    // A large request goes straight to the destination; passing it through the buffer would copy
    // it twice.
    if (!mEnded && count >= kReadAhead / 2) {
        mInputPos = -1;
        n = mInput->read(out, count);
    } else if (!mEnded) {
        // Read ahead no further than the end of the innermost tag: past it lies what the
        // tag's reader may take straight from the input.
        int limit = kViewAhead;
        // The buffer is empty here, so the input stands at the read position. With a tag ending at
        // 500 and the input at 480, a 4-byte request reads ahead at most 20 bytes. A request that
        // itself crosses the tag's end keeps the full limit.
        if (!mTagStack.empty()) {
            int const left = mTagStack.back() - inputPosition();
            if (left >= count && left < limit)
                limit = left;
        }
        // The input is about to move, so the remembered position is void until tell gives the new
        // one.
        mInputPos = -1;
        unsigned char const* view = nullptr;
        int got = mInput->readInPlace(&view, limit);
        int const most = limit < kReadAhead ? limit : kReadAhead;
        if (got >= count) {
            mData = view;
        } else if (got > 0) {
            // The input's block ends within the bytes asked for (count < most): those and what
            // follows them are copied together.
            std::memcpy(mBuffer, view, static_cast<std::size_t>(got));
            int const more = mInput->read(mBuffer + got, most - got);
            got += more > 0 ? more : 0;
            mData = mBuffer;
        } else {
            // A negative result means the input offers no view, so the bytes are copied into
            // mBuffer instead.
            if (got < 0)
                got = mInput->read(mBuffer, most);
            mData = mBuffer;
        }
        mInputPos = mInput->tell();
        mBufferEnd = got > 0 ? got : 0;
        n = mBufferEnd < count ? mBufferEnd : count;
        std::memcpy(out, mData, static_cast<std::size_t>(n));
        mBufferNext = n;
    }
    if (n < 0)
        n = 0;
    dst = out;
    if (n < count) {
        std::memset(static_cast<unsigned char*>(dst) + n, 0, static_cast<std::size_t>(count - n));
        if (!mEnded) {
            // Set before logging and tested above, so the early end is reported once and not on
            // each later read.
            mEnded = true;
            logError("error: movie data ends early at %d\n", getPosition());
        }
    }
}

// Takes bits from the highest down. With the bytes 0xB5 0x80, the first 5 bits give 22 and leave
// the low 3 bits (value 5) pending. The next 5 take those as 5 << 2 = 20 and two bits of 0x80,
// value 2, which makes 22 again.
std::uint32_t Stream::readUIntSlow(int bits)
{
    std::uint32_t value = 0;
    int wanted = bits;
    while (wanted > 0) {
        if (mPendingBits == 0) {
            mCurrentByte = nextByte();
            mPendingBits = 8;
        } else if (mPendingBits <= wanted) {
            wanted -= mPendingBits;
            value |= static_cast<std::uint32_t>(mCurrentByte) << wanted;
            mCurrentByte = 0;
            mPendingBits = 0;
        } else {
            int drop = mPendingBits - wanted;
            value |= static_cast<std::uint32_t>(mCurrentByte >> drop);
            // The bits already used are masked off, so that the next call can shift the rest
            // without cleaning it.
            mCurrentByte = static_cast<std::uint8_t>(mCurrentByte & ((1u << drop) - 1));
            mPendingBits = static_cast<std::uint8_t>(drop);
            wanted = 0;
        }
    }
    return value;
}

std::uint8_t Stream::readU8Slow()
{
    std::uint8_t b;
    readBytes(&b, 1);
    return b;
}

// Puts the input back at the logical read position and forgets the buffered bytes, so that others
// can read the input directly.
void Stream::dropBuffer()
{
    if (mBufferNext < mBufferEnd)
        mInput->seek(inputPosition() - (mBufferEnd - mBufferNext));
    mBufferNext = mBufferEnd = 0;
    // Whoever takes the input next may move it.
    mInputPos = -1;
}

// Hands out the raw input at the position the next byte read would have. Pending bits are not
// touched, so a caller in the middle of a byte aligns first.
File* Stream::getInput()
{
    dropBuffer();
    return mInput;
}

int Stream::inputPosition() const
{
    return mInputPos >= 0 ? mInputPos : mInput->tell();
}

std::uint16_t Stream::readU16Slow()
{
    unsigned char b[2];
    readBytes(b, 2);
    // The low byte comes first: 0x34 0x12 gives 0x1234.
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t Stream::readU32()
{
    align();
    unsigned char b[4];
    readBytes(b, 4);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Reads 7 bits a byte, lowest group first, with the top bit marking that more follow. E5 8E 26
// gives 0x65, then 18277 with the marker at bit 14 set; clearing it leaves 1893, and 0x26 << 14
// brings it to 624485.
std::uint32_t Stream::readVU32()
{
    std::uint32_t v = readU8();
    if ((v & 0x80) == 0)
        return v;
    v = (v & 0x7F) | static_cast<std::uint32_t>(readU8()) << 7;
    if ((v & (1u << 14)) == 0)
        return v;
    v = (v & 0x3FFF) | static_cast<std::uint32_t>(readU8()) << 14;
    if ((v & (1u << 21)) == 0)
        return v;
    v = (v & 0x1FFFFF) | static_cast<std::uint32_t>(readU8()) << 21;
    if ((v & (1u << 28)) == 0)
        return v;
    // The fifth byte is the last, whatever its top bit says, and only its low four bits fit in the
    // result.
    return (v & 0x0FFFFFFF) | static_cast<std::uint32_t>(readU8()) << 28;
}

float Stream::readFixed()
{
    // 16.16 fixed point: 0x00018000 is 98304, which gives 1.5.
    return static_cast<float>(readS32()) * (1.0f / 65536.0f);
}

float Stream::readFloat()
{
    std::uint32_t bits = readU32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

float Stream::readFloat16()
{
    std::uint32_t h = readU16();
    std::uint32_t exponent = (h >> 10) & 0x1F;
    // The exponent has a bias of 16 here, not the 15 of an IEEE half, so 127 - 16 = 111 is added.
    // For example 0x4000 has exponent 16, which becomes 127, the value 1.0.
    std::uint32_t bits = (h & 0x8000u) << 16 | (exponent != 0 ? (exponent + 111) << 23 : 0) |
                         (h & 0x3FFu) << 13;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double Stream::readDouble()
{
    align();
    unsigned char b[8];
    readBytes(b, 8);
    std::uint64_t bits = 0;
    // The bytes are stored lowest first, so they are gathered from the last one down.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | b[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void Stream::storeString(String* out)
{
    // The text is assigned from a bare pointer, so it needs this closing zero.
    mStringBuffer.push_back(0);
    *out = mStringBuffer.data();
    out->resetHash();
}

void Stream::readString(String* out)
{
    align();
    mStringBuffer.clear();
    for (;;) {
        std::uint8_t c;
        readBytes(&c, 1);
        // Data that ends early also stops here, because readBytes then delivers zeros.
        if (c == 0)
            break;
        mStringBuffer.push_back(static_cast<char>(c));
    }
    storeString(out);
}

void Stream::readStringWithLength(String* out)
{
    int count = readU8();
    readStringWithLength(count, out);
}

void Stream::readStringWithLength(int count, String* out)
{
    mStringBuffer.clear();
    // Read in pieces so that a length from a damaged file allocates no more than arrives.
    char piece[256];
    while (count > 0 && !mEnded) {
        int n = count < static_cast<int>(sizeof piece) ? count : static_cast<int>(sizeof piece);
        readBytes(piece, n);
        for (int i = 0; i < n; ++i)
            mStringBuffer.push_back(piece[i]);
        count -= n;
    }
    storeString(out);
}

int Stream::getPositionSlow() const
{
    return inputPosition() - (mBufferEnd - mBufferNext);
}

// Moves to pos, dropping pending bits, and clears the ended state. closeTag uses seekTo instead,
// so that leaving a tag does not hide an early end of the data.
void Stream::setPosition(int pos)
{
    align();
    seekTo(pos);
    // Reading may go on from a position the input still holds.
    mEnded = false;
}

void Stream::seekTo(int pos)
{
    // Within what is buffered: no seek on the input (a compressed one steps back badly).
    int const filePos = inputPosition();
    int const bufferStart = filePos - mBufferEnd;
    // With the input at 1000 and 256 bytes buffered, the buffer covers 744 to 1000; position 800
    // just sets mBufferNext to 56.
    if (mBufferEnd > 0 && pos >= bufferStart && pos <= filePos) {
        mBufferNext = pos - bufferStart;
        return;
    }
    mBufferNext = mBufferEnd = 0;
    mInputPos = -1;
    mInput->seek(pos);
}

// Reads a tag header and pushes the tag's end position. The code is in the upper 10 bits and the
// length in the lower 6: 0x0243 is code 9 with 3 bytes. A length of 63 means that the real one
// follows in 32 bits.
int Stream::openTag()
{
    align();
    std::uint16_t header = readU16();
    int code = header >> 6;
    std::uint32_t length = header & 0x3F;
    if (length == 0x3F)
        length = readU32();
    // Ends are kept in 32 bits: a length from a damaged file must not wrap the position.
    long long end = static_cast<long long>(getPosition()) + length;
    if (end > 0x7FFFFFFF)
        end = 0x7FFFFFFF;
    // A tag inside another (a sprite's) ends with it at the latest, so closing it never
    // leaves the outer tag.
    if (!mTagStack.empty() && end > mTagStack.back())
        end = mTagStack.back();
    mTagStack.push_back(static_cast<int>(end));
    return code;
}

// Goes to the end of the innermost tag however much of it was read, which lets loaders stop early
// or skip fields they do not use.
void Stream::closeTag()
{
    if (mTagStack.empty())
        return;
    int end = mTagStack.back();
    mTagStack.remove(mTagStack.size() - 1);
    seekTo(end);
    // Bits left over from the tag must not run into the next header.
    align();
}

} // namespace vecta
