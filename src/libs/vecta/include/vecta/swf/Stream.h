#pragma once
// The SWF reader: bit fields most significant bit first, little-endian integers, fixed and
// floating point numbers, strings, and the tag structure. Bytes the input cannot deliver read
// as zero; the first such short read is logged and marks the stream as ended, so loops over
// tags stop on truncated or corrupt movies.
#include <cstdint>
#include <cstring>

#include "vecta/core/Array.h"

namespace vecta {

class File;
class String;

class Stream {
public:
    Stream(File* input, bool compressedBody);
    Stream(Stream const&) = delete;
    Stream& operator=(Stream const&) = delete;

    // Inline for fields within the current byte or across whole bytes already read ahead, the
    // common case of shape and matrix records.
    std::uint32_t readUInt(int bits)
    {
        if (bits <= 0)
            return 0;
        if (bits > 32)
            bits = 32;
        if (bits <= mPendingBits) {
            int const drop = mPendingBits - bits;
            std::uint32_t const value = static_cast<std::uint32_t>(mCurrentByte >> drop);
            mCurrentByte = static_cast<std::uint8_t>(mCurrentByte & ((1u << drop) - 1));
            mPendingBits = static_cast<std::uint8_t>(drop);
            return value;
        }
        int const bytes = (bits - mPendingBits + 7) >> 3;
        if (bytes > mBufferEnd - mBufferNext)
            return readUIntSlow(bits);
        // align() leaves the old byte behind: only its pending bits count.
        std::uint64_t v = mCurrentByte & ((1u << mPendingBits) - 1);
        if (mBufferEnd - mBufferNext >= 8) {
            // The 1 to 4 bytes needed from one load, without a loop of unpredictable length
            // (field widths in shape and matrix records vary from field to field).
            std::uint64_t word;
            std::memcpy(&word, mData + mBufferNext, sizeof word);
            v = v << (8 * bytes) | __builtin_bswap64(word) >> (64 - 8 * bytes);
        } else {
            for (int i = 0; i < bytes; ++i)
                v = v << 8 | mData[mBufferNext + i];
        }
        mBufferNext += bytes;
        int const drop = mPendingBits + 8 * bytes - bits;
        mCurrentByte = static_cast<std::uint8_t>(v & ((1u << drop) - 1));
        mPendingBits = static_cast<std::uint8_t>(drop);
        return static_cast<std::uint32_t>(v >> drop);
    }
    std::int32_t readSInt(int bits)
    {
        if (bits <= 0)
            return 0;
        std::uint32_t value = readUInt(bits);
        if (bits < 32 && (value & (1u << (bits - 1))) != 0)
            value |= ~0u << bits;
        return static_cast<std::int32_t>(value);
    }
    // One bit, as readUInt(1) gives it: shape records are read mostly bit by bit.
    bool readBool()
    {
        if (mPendingBits == 0) {
            mCurrentByte = nextByte();
            mPendingBits = 8;
        }
        --mPendingBits;
        bool const bit = (mCurrentByte >> mPendingBits) & 1;
        mCurrentByte = static_cast<std::uint8_t>(mCurrentByte & ((1u << mPendingBits) - 1));
        return bit;
    }
    void align() { mPendingBits = 0; }
    // Bits of the current byte not read yet by the bit-field readers.
    int getPendingBits() const { return mPendingBits; }

    std::uint8_t readU8()
    {
        align();
        return nextByte();
    }
    std::int8_t readS8() { return static_cast<std::int8_t>(readU8()); }
    std::uint16_t readU16()
    {
        align();
        if (mBufferEnd - mBufferNext >= 2) {
            std::uint16_t const v = static_cast<std::uint16_t>(mData[mBufferNext] | mData[mBufferNext + 1] << 8);
            mBufferNext += 2;
            return v;
        }
        return readU16Slow();
    }
    std::int16_t readS16() { return static_cast<std::int16_t>(readU16()); }
    std::uint32_t readU32();
    std::int32_t readS32() { return static_cast<std::int32_t>(readU32()); }
    std::uint32_t readVU32();
    float readFixed();
    float readFloat();
    float readFloat16();
    double readDouble();

    void readString(String* out);
    void readStringWithLength(String* out);
    void readStringWithLength(int count, String* out);

    int getPosition() const
    {
        return mInputPos >= 0 ? mInputPos - (mBufferEnd - mBufferNext) : getPositionSlow();
    }
    void setPosition(int pos);

    // Reads a tag header and returns the tag code; its end, never past the end of the tag it
    // lies in, is pushed on the tag stack.
    int openTag();
    // Leaves the innermost tag at its end, whatever its reader consumed.
    void closeTag();
    // The end of the innermost open tag; the current position when none is open.
    int getTagEndPosition() const { return mTagStack.empty() ? getPosition() : mTagStack[mTagStack.size() - 1]; }
    int getOpenTagCount() const { return mTagStack.size(); }

    // The bytes read ahead past the stream's position, for readers of many small records that
    // take whole records from them without a call per byte. Only byte-aligned (after align()).
    int getBufferedCount() const { return mBufferEnd - mBufferNext; }
    std::uint8_t const* getBuffered() const { return mData + mBufferNext; }
    // Moves past count of the buffered bytes (at most getBufferedCount()).
    void skipBuffered(int count) { mBufferNext += count; }
    // Moves past bits read from the buffered bytes by a reader of its own (less than
    // 8 * getBufferedCount()); a byte begun stays with the bit-field readers.
    void skipBufferedBits(int bits)
    {
        mBufferNext += bits >> 3;
        mPendingBits = 0;
        if ((bits & 7) != 0) {
            mPendingBits = static_cast<std::uint8_t>(8 - (bits & 7));
            mCurrentByte = static_cast<std::uint8_t>(mData[mBufferNext++] & ((1u << mPendingBits) - 1));
        }
    }

    bool isCompressedBody() const { return mCompressedBody; }
    // True once the input delivered fewer bytes than asked.
    bool hasEnded() const { return mEnded; }
    // The input at the stream's position, for readers that take bytes from it directly.
    File* getInput();

private:
    // Bytes are read ahead into a small buffer, or taken where the input holds them (the
    // inflater's output, a movie in memory) without a copy, up to kViewAhead at a time; the
    // input's own position runs ahead of the stream's by what is still buffered.
    static constexpr int kReadAhead = 1024;
    static constexpr int kViewAhead = 16384;

    void readBytes(void* dst, int count);
    std::uint8_t nextByte() { return mBufferNext < mBufferEnd ? mData[mBufferNext++] : readU8Slow(); }
    std::uint8_t readU8Slow();
    // readUInt when the field needs bytes not read ahead yet (1 to 32 bits).
    std::uint32_t readUIntSlow(int bits);
    std::uint16_t readU16Slow();
    // Where the input stands: known after each read into the buffer, asked of the input
    // otherwise (a tell through a compressed input costs calls for every record checked).
    int inputPosition() const;
    int getPositionSlow() const;
    // Empties the buffer, leaving the input at the stream's position.
    void dropBuffer();
    // Moves to the position, within the buffer when it holds it.
    void seekTo(int pos);
    void storeString(String* out);

    bool mCompressedBody;
    File* mInput;
    std::uint8_t mCurrentByte = 0;
    std::uint8_t mPendingBits = 0;
    array<int> mTagStack;
    array<char> mStringBuffer;
    bool mEnded = false;
    int mBufferNext = 0;
    int mBufferEnd = 0;
    // The input's position after the last read into the buffer; -1 when not known.
    int mInputPos = -1;
    // The read-ahead bytes: mBuffer, or the input's own bytes (valid until the next call on it).
    std::uint8_t const* mData = mBuffer;
    std::uint8_t mBuffer[kReadAhead];
};

} // namespace vecta
