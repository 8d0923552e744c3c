#pragma once
// The element encoding shared by level descriptors and level object records, over a
// little-endian DataStream: int (32-bit signed), fixed (16.16, kept as a float), bool (one byte),
// string (int length, bytes; 0 is the absent string), and counted lists of those.
//
// Level data is outside input: a count that is negative or larger than the bytes left, a string
// that runs past the end, or a short read makes the reader fail, and every later read gives a
// zero or empty value, so a record is read to its end and refused as a whole.
#include <cstdint>
#include <string>
#include <vector>

class DataStream;

class LevelDataReader {
public:
    explicit LevelDataReader(DataStream& stream) : m_stream(stream) {}

    std::int32_t Int();
    float Fixed();
    bool Bool();
    std::string String();
    std::vector<std::int32_t> IntArray();
    std::vector<float> FixedArray();
    std::vector<std::string> StringArray();
    std::vector<std::vector<std::int32_t>> IntLists();
    // count ints into out.
    void Ints(std::int32_t* out, int count);

    // A list's count; 0 (and failed) when negative or when count elements of at least
    // minBytes each cannot remain.
    int Count(int minBytes);

    bool Failed() const;
    DataStream& Stream() { return m_stream; }

    static float FromFixed(std::int32_t value) { return static_cast<float>(value) / 65536.0f; }

private:
    DataStream& m_stream;
    bool m_failed = false;
};
