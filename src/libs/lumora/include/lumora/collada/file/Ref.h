#pragma once
// References inside a scene database image. A stored reference is one 32-bit word: 0 for none,
// otherwise bit 31 names the file it points into (clear: the file itself; set: the shared file
// it depends on, or, in a shared file, the shared file) and the low 31 bits are a byte offset
// in that file. The loader checks every listed word and keeps them 32-bit; nothing is turned
// into a machine pointer inside the image. Records are reached only through res::File::get,
// which checks that the whole record lies inside the loaded bytes before handing it out.
//
// Records are plain structs of 32-bit, 16-bit and 8-bit fields laid out exactly as stored
// (little-endian host, sizes and offsets pinned by static_asserts next to each record).
#include <bit>
#include <cstdint>

namespace lumora::res {

static_assert(std::endian::native == std::endian::little,
              "scene database records are read in place and are little-endian");

template <class T>
struct Ref {
    std::uint32_t Value;

    explicit operator bool() const { return Value != 0; }
    template <class U>
    Ref<U> as() const { return Ref<U>{Value}; }
};

// A text: reference to a NUL-terminated string.
struct String {
    std::uint32_t Value;

    explicit operator bool() const { return Value != 0; }
};

// A list of records: count, then a reference to that many consecutive records.
template <class T>
struct vector {
    std::int32_t Count;
    Ref<T> Data;
};

static_assert(sizeof(Ref<int>) == 4 && sizeof(String) == 4 && sizeof(vector<int>) == 8);

} // namespace lumora::res
