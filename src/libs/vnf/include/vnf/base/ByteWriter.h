#pragma once
// Appends values in an explicit byte order to a byte vector or a string. The writing side of
// ByteReader: fixture writers and savers use it so that what they write is exactly what the
// readers expect, independent of the host's byte order and struct padding.
//
// In place, it writes into a caller's buffer of fixed size instead and never past its end: a
// value that does not fit is not written at all and sets a sticky overflow flag, so a packer can
// write a whole message and check ok() once. A vector or a string never overflows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vnf {

class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : mVec(&out) {}
    explicit ByteWriter(std::string& out) : mStr(&out) {}
    // In place: writes from the start of buffer, at most capacity bytes.
    ByteWriter(void* buffer, std::size_t capacity)
        : mBuf(static_cast<std::uint8_t*>(buffer)), mCapacity(buffer ? capacity : 0) {}

    // The bytes the target holds (in place: those written so far).
    std::size_t size() const { return mVec ? mVec->size() : mStr ? mStr->size() : mPos; }
    bool ok() const { return !mOverflow; }
    bool overflowed() const { return mOverflow; }

    // Little-endian
    ByteWriter& u8(std::uint8_t v) { return le(v, 1); }
    ByteWriter& u16(std::uint16_t v) { return le(v, 2); }
    ByteWriter& u32(std::uint32_t v) { return le(v, 4); }
    ByteWriter& u64(std::uint64_t v) { return le(v, 8); }
    ByteWriter& i8(std::int8_t v) { return le(static_cast<std::uint8_t>(v), 1); }
    ByteWriter& i16(std::int16_t v) { return le(static_cast<std::uint16_t>(v), 2); }
    ByteWriter& i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }
    ByteWriter& i64(std::int64_t v) { return le(static_cast<std::uint64_t>(v), 8); }
    ByteWriter& f32(float v) { return le(floatBits(v), 4); }
    ByteWriter& f64(double v) { return le(doubleBits(v), 8); }

    // Big-endian
    ByteWriter& u16be(std::uint16_t v) { return be(v, 2); }
    ByteWriter& u32be(std::uint32_t v) { return be(v, 4); }
    ByteWriter& u64be(std::uint64_t v) { return be(v, 8); }
    ByteWriter& i16be(std::int16_t v) { return be(static_cast<std::uint16_t>(v), 2); }
    ByteWriter& i32be(std::int32_t v) { return be(static_cast<std::uint32_t>(v), 4); }
    ByteWriter& i64be(std::int64_t v) { return be(static_cast<std::uint64_t>(v), 8); }
    ByteWriter& f32be(float v) { return be(floatBits(v), 4); }
    ByteWriter& f64be(double v) { return be(doubleBits(v), 8); }

    ByteWriter& bytes(void const* data, std::size_t n)
    {
        append(static_cast<std::uint8_t const*>(data), n);
        return *this;
    }
    ByteWriter& bytes(std::string_view s) { return bytes(s.data(), s.size()); }
    // The text followed by a zero byte.
    ByteWriter& cstr(std::string_view s)
    {
        if (room(s.size() + 1))
            bytes(s).u8(0);
        return *this;
    }
    ByteWriter& zeros(std::size_t n)
    {
        if (!room(n))
            return *this;
        for (std::size_t i = 0; i < n; ++i)
            u8(0);
        return *this;
    }

    // Overwrites an already written little-endian field (sizes and offsets known only later).
    // Returns false, writing nothing, when the field does not lie inside what was written.
    bool patchU16(std::size_t pos, std::uint16_t v) { return patch(pos, v, 2); }
    bool patchU32(std::size_t pos, std::uint32_t v) { return patch(pos, v, 4); }

private:
    ByteWriter& le(std::uint64_t v, std::size_t n)
    {
        std::uint8_t b[8];
        for (std::size_t i = 0; i < n; ++i)
            b[i] = static_cast<std::uint8_t>(v >> (8 * i));
        append(b, n);
        return *this;
    }

    ByteWriter& be(std::uint64_t v, std::size_t n)
    {
        std::uint8_t b[8];
        for (std::size_t i = 0; i < n; ++i)
            b[n - 1 - i] = static_cast<std::uint8_t>(v >> (8 * i));
        append(b, n);
        return *this;
    }

    bool patch(std::size_t pos, std::uint64_t v, std::size_t n)
    {
        if (pos > size() || n > size() - pos)
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            auto b = static_cast<std::uint8_t>(v >> (8 * i));
            if (mVec)
                (*mVec)[pos + i] = b;
            else if (mStr)
                (*mStr)[pos + i] = static_cast<char>(b);
            else
                mBuf[pos + i] = b;
        }
        return true;
    }

    // Whether n more bytes fit; in place, a value that does not marks the overflow.
    bool room(std::size_t n)
    {
        if (mVec || mStr)
            return true;
        if (mOverflow || n > mCapacity - mPos)
            mOverflow = true;
        return !mOverflow;
    }

    void append(std::uint8_t const* p, std::size_t n)
    {
        if (!room(n) || n == 0)
            return;
        if (mBuf) {
            std::memcpy(mBuf + mPos, p, n);
            mPos += n;
        } else if (mVec) {
            // Grown then copied: GCC 12 at -O3 reports a false overflow for insert() of a range.
            std::size_t const at = mVec->size();
            mVec->resize(at + n);
            std::memcpy(mVec->data() + at, p, n);
        } else
            mStr->append(reinterpret_cast<char const*>(p), n);
    }

    static std::uint32_t floatBits(float f)
    {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    }

    static std::uint64_t doubleBits(double d)
    {
        std::uint64_t u;
        std::memcpy(&u, &d, sizeof u);
        return u;
    }

    std::vector<std::uint8_t>* mVec = nullptr;
    std::string* mStr = nullptr;
    std::uint8_t* mBuf = nullptr;
    std::size_t mCapacity = 0;
    std::size_t mPos = 0;
    bool mOverflow = false;
};

} // namespace vnf
