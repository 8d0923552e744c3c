#pragma once
// A bounded cursor over bytes that came from outside (files, archives, saves, datagrams).
//
// Every read is checked against what remains. A read that does not fit fails without reading,
// returns 0 (or an empty span/string) and sets a sticky failure flag, so a parser can read a
// whole record and check ok() once at the end. After a failure every later read fails too.
// Multi-byte values are assembled from single bytes in the stated order: no casts of the
// buffer to wider types, no alignment needs, same result on any host.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace vnf {

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(void const* data, std::size_t size)
        : mData(static_cast<std::uint8_t const*>(data)), mSize(data ? size : 0) {}
    explicit ByteReader(std::span<std::uint8_t const> bytes) : ByteReader(bytes.data(), bytes.size()) {}
    explicit ByteReader(std::string_view bytes) : ByteReader(bytes.data(), bytes.size()) {}

    // State
    bool ok() const { return !mFailed; }
    bool failed() const { return mFailed; }
    void fail() { mFailed = true; }
    std::size_t size() const { return mSize; }
    std::size_t pos() const { return mPos; }
    std::size_t remaining() const { return mSize - mPos; }
    bool has(std::size_t n) const { return !mFailed && n <= remaining(); }
    std::uint8_t const* data() const { return mData; }
    std::uint8_t const* cursor() const { return mData + mPos; }

    // Little-endian reads
    std::uint8_t u8() { return static_cast<std::uint8_t>(le(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(le(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(le(4)); }
    std::uint64_t u64() { return le(8); }
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    float f32() { return bitsToFloat(u32()); }
    double f64() { return bitsToDouble(u64()); }

    // Big-endian reads
    std::uint16_t u16be() { return static_cast<std::uint16_t>(be(2)); }
    std::uint32_t u32be() { return static_cast<std::uint32_t>(be(4)); }
    std::uint64_t u64be() { return be(8); }
    std::int16_t i16be() { return static_cast<std::int16_t>(u16be()); }
    std::int32_t i32be() { return static_cast<std::int32_t>(u32be()); }
    std::int64_t i64be() { return static_cast<std::int64_t>(u64be()); }
    float f32be() { return bitsToFloat(u32be()); }
    double f64be() { return bitsToDouble(u64be()); }

    // Copies n bytes out; on failure nothing is copied and out is left untouched.
    bool bytes(void* out, std::size_t n)
    {
        if (!take(n))
            return false;
        if (n)
            std::memcpy(out, mData + mPos - n, n);
        return true;
    }

    // A view of the next n bytes (empty on failure); valid while the underlying buffer lives.
    std::span<std::uint8_t const> bytes(std::size_t n)
    {
        if (!take(n))
            return {};
        return {mData + mPos - n, n};
    }

    // The next n bytes as a string (empty on failure).
    std::string str(std::size_t n)
    {
        if (!take(n))
            return {};
        return std::string(reinterpret_cast<char const*>(mData + mPos - n), n);
    }

    // A string ended by a zero byte, which is consumed; fails when no terminator remains.
    std::string cstr()
    {
        // With nothing left there is no terminator; memchr must not see a null buffer.
        if (mFailed || remaining() == 0) {
            mFailed = true;
            return {};
        }
        void const* end = std::memchr(mData + mPos, 0, remaining());
        if (!end) {
            mFailed = true;
            return {};
        }
        std::size_t n = static_cast<std::uint8_t const*>(end) - (mData + mPos);
        std::string s(reinterpret_cast<char const*>(mData + mPos), n);
        mPos += n + 1;
        return s;
    }

    // A reader over the next n bytes, which this reader then skips; failed (empty) when they
    // do not fit.
    ByteReader sub(std::size_t n)
    {
        if (!take(n)) {
            ByteReader r;
            r.mFailed = true;
            return r;
        }
        return ByteReader(mData + mPos - n, n);
    }

    bool skip(std::size_t n) { return take(n); }

    // Moves to an absolute position; positions past the end fail (the end itself is allowed).
    // Takes 64 bits so offsets read from a file need no narrowing first.
    bool seek(std::uint64_t pos)
    {
        if (mFailed || pos > mSize) {
            mFailed = true;
            return false;
        }
        mPos = static_cast<std::size_t>(pos);
        return true;
    }

private:
    bool take(std::size_t n)
    {
        if (mFailed || n > remaining()) {
            mFailed = true;
            return false;
        }
        mPos += n;
        return true;
    }

    std::uint64_t le(std::size_t n) { return read(n, false); }
    std::uint64_t be(std::size_t n) { return read(n, true); }

    std::uint64_t read(std::size_t n, bool bigEndian)
    {
        if (!take(n))
            return 0;
        std::uint8_t const* p = mData + mPos - n;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = (v << 8) | p[bigEndian ? i : n - 1 - i];
        return v;
    }

    static float bitsToFloat(std::uint32_t bits)
    {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    static double bitsToDouble(std::uint64_t bits)
    {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    std::uint8_t const* mData = nullptr;
    std::size_t mSize = 0;
    std::size_t mPos = 0;
    bool mFailed = false;
};

} // namespace vnf
