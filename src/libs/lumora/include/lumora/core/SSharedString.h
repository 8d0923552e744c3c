#pragma once
// Interned strings. Every distinct text exists once in a process-wide table of counted entries,
// so two handles name the same text exactly when they hold the same entry, and comparing names
// is one pointer comparison. A lookup made with create = false never grows the table: a null
// result means the text was never interned and can match nothing.
//
// Counts are atomic and the table is locked, so handles may be created, copied and dropped on
// any thread. An entry's text never changes or moves while a handle holds it.
#include <atomic>
#include <cstdint>

namespace lumora::core {

namespace detail {

struct SSharedStringHeapEntry {
    // One block: the count, then the text and its terminating zero (length + 5 bytes, at least 8).
    struct SData {
        constexpr explicit SData(int32_t count) : ReferenceCount(count) {}
        SData(const SData&) = delete;
        SData& operator=(const SData&) = delete;

        // The entry of text with one reference added for the caller, or null: null for a null
        // text; the empty entry for ""; a new entry only when create is set.
        static SData* get(const char* text, bool create);
        // Drops one reference; the last one takes the entry out of the table and frees it.
        static void release(SData* entry);

        const char* getText() const { return reinterpret_cast<const char*>(this) + sizeof(SData); }
        int32_t getReferenceCount() const { return ReferenceCount.load(std::memory_order_relaxed); }

        void grab() { ReferenceCount.fetch_add(1, std::memory_order_relaxed); }

        // A reference that is not the last is dropped in place; the last goes through release,
        // which decides under the table lock (a concurrent get may revive the entry).
        static void drop(SData* entry)
        {
            int32_t c = entry->ReferenceCount.load(std::memory_order_relaxed);
            while (c > 1) {
                if (entry->ReferenceCount.compare_exchange_weak(c, c - 1, std::memory_order_release,
                                                                std::memory_order_relaxed))
                    return;
            }
            release(entry);
        }

        std::atomic<int32_t> ReferenceCount;
    };
    static_assert(sizeof(SData) == 4, "the text follows the 32-bit count");

    SData* Data;
    // The text's hash, kept with the pointer so that growing the table and walking a bucket do
    // not go back to every entry's text.
    uint32_t Hash;
};

} // namespace detail

class SSharedString {
public:
    using SData = detail::SSharedStringHeapEntry::SData;

    SSharedString() noexcept : Data(nullptr) {}
    // Interns text (create) or only looks it up (create = false: a null handle when absent).
    SSharedString(const char* text, bool create = true) : Data(SData::get(text, create)) {}
    SSharedString(const SSharedString& other) noexcept : Data(other.Data)
    {
        if (Data)
            Data->grab();
    }
    SSharedString(SSharedString&& other) noexcept : Data(other.Data) { other.Data = nullptr; }
    ~SSharedString() { reset(); }

    SSharedString& operator=(const SSharedString& other)
    {
        if (other.Data)
            other.Data->grab();
        SData* old = Data;
        Data = other.Data;
        if (old)
            SData::drop(old);
        return *this;
    }
    SSharedString& operator=(SSharedString&& other) noexcept
    {
        if (this != &other) {
            reset();
            Data = other.Data;
            other.Data = nullptr;
        }
        return *this;
    }
    SSharedString& operator=(const char* text)
    {
        SData* fresh = SData::get(text, true);
        SData* old = Data;
        Data = fresh;
        if (old)
            SData::drop(old);
        return *this;
    }

    void reset()
    {
        if (Data) {
            SData* old = Data;
            Data = nullptr;
            SData::drop(old);
        }
    }

    // The text, or null for a null handle.
    const char* c_str() const { return Data ? Data->getText() : nullptr; }
    SData* getData() const { return Data; }
    bool isNull() const { return Data == nullptr; }

    bool operator==(const SSharedString& other) const { return Data == other.Data; }
    bool operator!=(const SSharedString& other) const { return Data != other.Data; }

private:
    SData* Data;
};

} // namespace lumora::core
