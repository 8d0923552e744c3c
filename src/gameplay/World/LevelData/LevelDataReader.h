#pragma once
// The element encoding shared by level descriptors and level object records: int (32-bit signed,
// little-endian), fixed (16.16, kept as a float), bool (one byte), string (int length, bytes; 0
// is the absent string), and counted lists of those. The reader walks either bytes in memory (a
// bounded cursor: the level files are read whole) or any DataStream.
//
// Level data is outside input: a count that is negative or larger than the bytes left, a string
// that runs past the end, or a short read makes the reader fail, and every later read gives a
// zero or empty value, so a record is read to its end and refused as a whole.
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

class DataStream;

class LevelDataReader {
public:
    // The little-endian int at b, as one load: assembled from its bytes, a run of them unrolled
    // was read a byte at a time and kept on the stack.
    [[gnu::always_inline]] static std::int32_t LittleInt(unsigned char const* b)
    {
        std::uint32_t v;
        std::memcpy(&v, b, 4);
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap32(v);
        return static_cast<std::int32_t>(v);
    }

    explicit LevelDataReader(DataStream& stream) : m_stream(&stream) {}
    LevelDataReader(unsigned char const* data, int size) : m_data(data), m_size(size < 0 ? 0 : size) {}

    [[gnu::always_inline]] std::int32_t Int()
    {
        // Bytes in memory: most fields are plain ints, read here without a call.
        if (!m_stream && !m_failed && m_size - m_position >= 4) {
            unsigned char const* b = m_data + m_position;
            m_position += 4;
            return LittleInt(b);
        }
        return SlowInt();
    }
    float Fixed();
    bool Bool();
    // Most strings and lists of a record are absent (a length or count of 0): those are taken
    // here without a call.
    std::string String() { return TakeZero() ? std::string() : ReadString(); }
    // The same into a string kept by the caller: its storage is used, no temporary is moved in.
    void String(std::string& out)
    {
        if (TakeZero())
            out.clear();
        else
            ReadString(out);
    }
    std::vector<std::int32_t> IntArray() { return TakeZero() ? std::vector<std::int32_t>() : ReadIntArray(); }
    std::vector<std::string> StringArray();
    std::vector<std::vector<std::int32_t>> IntLists();
    // The same into lists of another allocator (a record's, in the load's arena).
    template <class List>
    [[gnu::always_inline]] void IntArray(List& out)
    {
        // Most lists are empty: taken here without a call.
        if (TakeZero()) {
            out.clear();
            return;
        }
        ListOfInts(out);
    }
    template <class List>
    void FixedArray(List& out)
    {
        out.clear();
        int const count = TakeZero() ? 0 : Count(4);
        if (count == 0)
            return;
        out.resize(static_cast<std::size_t>(count));
        for (auto& v : out)
            v = Fixed();
    }
    // A list that is not taken as empty at once.
    template <class List>
    [[gnu::noinline]] void ListOfInts(List& out)
    {
        out.clear();
        int const count = Count(4);
        if (count == 0)
            return;
        // A list that can be sized without values (a record's) takes the file's ints as they
        // stand when their order is the machine's.
        if constexpr (std::endian::native == std::endian::little && requires { out.Overwrite(std::size_t{}); }) {
            if (!m_stream) {
                CopyInts(out.Overwrite(static_cast<std::size_t>(count)), m_data + m_position, count);
                m_position += count * 4;
                return;
            }
        }
        // Short lists (most are) are made at their size straight from the bytes, not filled
        // with zeros first and copied over.
        if (!m_stream && count <= kShortList) {
            unsigned char const* b = m_data + m_position;
            m_position += count * 4;
            out.assign(MemoryInts{b}, MemoryInts{b + count * 4});
            return;
        }
        out.resize(static_cast<std::size_t>(count));
        Ints(out.data(), count);
    }
    // count ints into out; in memory with one bounds check for them all. Inlined: most runs are
    // a few ints of a constant count, copied in a move or two.
    [[gnu::always_inline]] void Ints(std::int32_t* out, int count)
    {
        if constexpr (std::endian::native == std::endian::little) {
            // The file's order is the machine's.
            if (!m_stream && !m_failed && count > 0 && std::int64_t{count} * 4 <= m_size - m_position) {
                CopyInts(out, m_data + m_position, count);
                m_position += count * 4;
                return;
            }
        }
        SlowInts(out, count);
    }
    // count ints as out's whole contents (a grid's tiles). False (out emptied, the reader
    // failed) when they do not all follow.
    template <class List>
    bool IntsAsList(List& out, int count)
    {
        if (!m_stream && !m_failed && count >= 0 && std::int64_t{count} * 4 <= m_size - m_position) {
            unsigned char const* b = m_data + m_position;
            m_position += count * 4;
            if constexpr (std::endian::native == std::endian::little && sizeof(typename List::value_type) == 4 &&
                          std::is_trivially_copyable_v<typename List::value_type>) {
                // The file's order is the machine's: the list sized, then the bytes copied in,
                // each a library run many words at a time. A grid's 16 thousand words made one
                // by one took 5-7 us, zeroed and copied 1.3-1.5.
                out.resize(static_cast<std::size_t>(count));
                if (count > 0)
                    std::memcpy(out.data(), b, static_cast<std::size_t>(count) * 4);
            } else {
                out.assign(MemoryInts{b}, MemoryInts{b + std::ptrdiff_t{count} * 4});
            }
            return true;
        }
        out.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
        static_assert(sizeof(typename List::value_type) == sizeof(std::int32_t));
        Ints(reinterpret_cast<std::int32_t*>(out.data()), count);
        if (count >= 0 && !Failed())
            return true;
        m_failed = true;
        out.clear();
        return false;
    }
    // A list's count; 0 (and failed) when negative or when count elements of at least
    // minBytes each cannot remain.
    [[gnu::always_inline]] int Count(int minBytes)
    {
        // In memory, a count that fits what remains is taken here without a call.
        if (!m_stream && !m_failed && m_size - m_position >= 4) {
            std::int32_t const count = PeekMemoryInt();
            if (count >= 0 && std::int64_t{count} * minBytes <= std::int64_t{m_size} - m_position - 4) {
                m_position += 4;
                return count;
            }
        }
        return SlowCount(minBytes);
    }
    // The next int without consuming it (0 when none remains).
    std::int32_t PeekInt()
    {
        if (!m_stream && !m_failed && m_size - m_position >= 4)
            return PeekMemoryInt();
        return SlowPeekInt();
    }

    // The bytes in memory from the cursor on, for a caller that walks them itself and then
    // moves on with Skip: null (and left 0) for a stream or once the reader failed.
    unsigned char const* MemoryAt(int& left) const
    {
        if (m_stream || m_failed) {
            left = 0;
            return nullptr;
        }
        left = m_size - m_position;
        return m_data + m_position;
    }
    // Moves past n bytes of those (at most left).
    void Skip(int n) { m_position += n; }

    bool Failed() const { return m_failed || (m_stream && StreamFailed()); }
    // Position from the start, and an absolute move (clamped to the data).
    int Tell() const { return m_stream ? StreamTell() : m_position; }
    void Seek(int position)
    {
        if (m_stream)
            StreamSeek(position);
        else
            m_position = position < 0 ? 0 : (position > m_size ? m_size : position);
    }
    // Bytes left; -1 when the stream does not know its size.
    std::int64_t Remaining() const { return m_stream ? StreamRemaining() : std::int64_t{m_size} - m_position; }

    static float FromFixed(std::int32_t value) { return static_cast<float>(value) / 65536.0f; }

    // The bytes of a stored text up to its first zero (the game keeps C strings). A level's
    // names are a few bytes long: looked at here, not through a library call, eight bytes at a
    // time while eight remain.
    static std::size_t TextLength(char const* text, std::size_t length)
    {
        if (length > kShortText) {
            auto const* zero = static_cast<char const*>(std::memchr(text, 0, length));
            return zero ? static_cast<std::size_t>(zero - text) : length;
        }
        std::size_t i = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // A zero byte's high bit survives (w - 0x01..) & ~w; the lowest one set is the first
            // zero (a borrow only marks bytes after it).
            constexpr std::uint64_t kOnes = 0x0101010101010101u;
            for (; length - i >= 8; i += 8) {
                std::uint64_t w;
                std::memcpy(&w, text + i, 8);
                if (std::uint64_t const zeros = (w - kOnes) & ~w & (kOnes << 7))
                    return i + static_cast<std::size_t>(std::countr_zero(zeros) / 8);
            }
        }
        for (; i < length; ++i)
            if (text[i] == 0)
                return i;
        return length;
    }

    // count ints of the file's order (the machine's) to out, in moves of a constant width: a
    // copy of a size unknown here is expanded as a string move, whose start-up costs more than
    // the few ints of a run.
    [[gnu::always_inline]] static void CopyInts(std::int32_t* out, unsigned char const* from, int count)
    {
        auto* to = reinterpret_cast<unsigned char*>(out);
        std::size_t bytes = static_cast<std::size_t>(count) * 4;
        // A long run (a grid's tiles) in one string move, whose start-up it outweighs.
        if (bytes > kLongRunBytes) {
            std::memcpy(to, from, bytes);
            return;
        }
        for (; bytes >= 16; bytes -= 16, to += 16, from += 16)
            std::memcpy(to, from, 16);
        if (bytes >= 8) {
            std::memcpy(to, from, 8);
            to += 8;
            from += 8;
            bytes -= 8;
        }
        if (bytes != 0)
            std::memcpy(to, from, 4);
    }
private:
    static constexpr int kShortList = 16;
    static constexpr std::size_t kShortText = 32;
    static constexpr std::size_t kLongRunBytes = 256;
    // Little-endian ints in memory, walked as the elements of a list being made (random access:
    // the list takes its size from the distance at once instead of counting the elements first).
    struct MemoryInts {
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::int32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::int32_t;
        unsigned char const* at;
        std::int32_t operator*() const { return LittleInt(at); }
        std::int32_t operator[](difference_type n) const { return *(*this + n); }
        MemoryInts& operator++()
        {
            at += 4;
            return *this;
        }
        MemoryInts operator++(int)
        {
            MemoryInts const was = *this;
            at += 4;
            return was;
        }
        MemoryInts& operator--()
        {
            at -= 4;
            return *this;
        }
        MemoryInts operator--(int)
        {
            MemoryInts const was = *this;
            at -= 4;
            return was;
        }
        MemoryInts& operator+=(difference_type n)
        {
            at += n * 4;
            return *this;
        }
        MemoryInts& operator-=(difference_type n)
        {
            at -= n * 4;
            return *this;
        }
        friend MemoryInts operator+(MemoryInts i, difference_type n) { return i += n; }
        friend MemoryInts operator+(difference_type n, MemoryInts i) { return i += n; }
        friend MemoryInts operator-(MemoryInts i, difference_type n) { return i -= n; }
        friend difference_type operator-(MemoryInts a, MemoryInts b) { return (a.at - b.at) / 4; }
        bool operator==(MemoryInts const&) const = default;
        auto operator<=>(MemoryInts const&) const = default;
    };
    bool TakeZero()
    {
        if (m_stream || m_failed || m_size - m_position < 4)
            return false;
        unsigned char const* b = m_data + m_position;
        if ((b[0] | b[1] | b[2] | b[3]) != 0)
            return false;
        m_position += 4;
        return true;
    }
    std::string ReadString();
    void ReadString(std::string& out);
    std::vector<std::int32_t> ReadIntArray();
    bool Take(void* out, int count);
    std::int32_t SlowInt();
    int SlowCount(int minBytes);
    std::int32_t SlowPeekInt();
    // The stream's side of the cursor.
    bool StreamFailed() const;
    int StreamTell() const;
    void StreamSeek(int position);
    std::int64_t StreamRemaining() const;
    // The int at the cursor in memory (at least 4 bytes remain).
    std::int32_t PeekMemoryInt() const
    {
        return LittleInt(m_data + m_position);
    }
    void SlowInts(std::int32_t* out, int count);

    DataStream* m_stream = nullptr;
    unsigned char const* m_data = nullptr;
    int m_size = 0;
    int m_position = 0;
    bool m_failed = false;
};

// A counted list of strings, read alike by any reader of the encoding that has Count and
// String into a kept string (the stream's reader and a walk over a record's bytes in memory).
template <class Reader, class List>
void ReadStringArray(Reader& in, List& out)
{
    out.clear();
    int const count = in.Count(4);
    if (count == 0)
        return;
    out.resize(static_cast<std::size_t>(count));
    for (std::string& v : out)
        in.String(v);
}

// A counted list of int lists, read alike by any reader of the encoding that has Count and
// IntArray (the stream's reader and a walk over a record's bytes in memory).
template <class Reader, class Lists>
void ReadIntLists(Reader& in, Lists& out)
{
    out.clear();
    out.resize(static_cast<std::size_t>(in.Count(4)));
    for (auto& list : out)
        in.IntArray(list);
}
