#pragma once
// The SWF reader: bit fields most significant bit first, little-endian integers, fixed and
// floating point numbers, strings, and the tag structure. Bytes the input cannot deliver read
// as zero; the first such short read is logged and marks the stream as ended, so loops over
// tags stop on truncated or corrupt movies.
#include <cstdint>

#include "vecta/core/Array.h"

namespace vecta {

class File;
class String;

class Stream {
public:
    Stream(File* input, bool compressedBody);
    Stream(Stream const&) = delete;
    Stream& operator=(Stream const&) = delete;

    std::uint32_t readUInt(int bits);
    std::int32_t readSInt(int bits);
    bool readBool() { return readUInt(1) != 0; }
    void align() { mPendingBits = 0; }
    // Bits of the current byte not read yet by the bit-field readers.
    int getPendingBits() const { return mPendingBits; }

    std::uint8_t readU8();
    std::int8_t readS8() { return static_cast<std::int8_t>(readU8()); }
    std::uint16_t readU16();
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

    int getPosition() const;
    void setPosition(int pos);

    // Reads a tag header and returns the tag code; its end, never past the end of the tag it
    // lies in, is pushed on the tag stack.
    int openTag();
    // Leaves the innermost tag at its end, whatever its reader consumed.
    void closeTag();
    // The end of the innermost open tag; the current position when none is open.
    int getTagEndPosition() const;
    int getOpenTagCount() const { return mTagStack.size(); }

    bool isCompressedBody() const { return mCompressedBody; }
    // True once the input delivered fewer bytes than asked.
    bool hasEnded() const { return mEnded; }
    File* getInput() const { return mInput; }

private:
    void readBytes(void* dst, int count);
    void storeString(String* out);

    bool mCompressedBody;
    File* mInput;
    std::uint8_t mCurrentByte = 0;
    std::uint8_t mPendingBits = 0;
    array<int> mTagStack;
    array<char> mStringBuffer;
    bool mEnded = false;
};

} // namespace vecta
