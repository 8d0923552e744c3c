#pragma once
// The player's growable array in library storage. It grows to half again the size asked
// for. Elements that are not trivially copyable are moved one by one when the storage moves,
// so any element type is safe; plain data, and types declared to relocate bitwise, move by
// reallocation.
#include <new>
#include <type_traits>
#include <utility>

#include "vecta/core/Allocator.h"
#include "vecta/core/Log.h"

namespace vecta {

// A type whose objects may change address by a byte copy, the old bytes then dropped without
// destruction (no pointers into themselves, none registered elsewhere). Records read by the
// thousand declare it next to their class, so growing their arrays does not move them one by one.
template <class T>
struct relocates_bitwise : std::is_trivially_copyable<T> {};

template <class T>
class array {
public:
    array() = default;
    array(array const& other) { *this = other; }
    ~array() { release_buffer(); }

    array& operator=(array const& other)
    {
        if (this == &other)
            return *this;
        resize(other.mSize);
        for (int i = 0; i < mSize; ++i)
            mData[i] = other.mData[i];
        return *this;
    }

    int size() const { return mSize; }
    int capacity() const { return mCapacity; }
    bool empty() const { return mSize == 0; }
    T* data() { return mData; }
    T const* data() const { return mData; }
    T& operator[](int i) { return mData[i]; }
    T const& operator[](int i) const { return mData[i]; }
    T& back() { return mData[mSize - 1]; }
    T* begin() { return mData; }
    T* end() { return mData + mSize; }
    T const* begin() const { return mData; }
    T const* end() const { return mData + mSize; }

    void reserve(int n)
    {
        if (mFixed)
            return;
        if (n > kMaxCapacity)
            n = kMaxCapacity;
        if (n <= 0) {
            destroyRange(0, mSize);
            mSize = 0;
            free_internal(mData, bytes(mCapacity));
            mData = nullptr;
            mCapacity = 0;
            return;
        }
        if (n < mSize) {
            destroyRange(n, mSize);
            mSize = n;
        }
        if constexpr (relocates_bitwise<T>::value) {
            mData = static_cast<T*>(mData ? realloc_internal(mData, bytes(n), bytes(mCapacity))
                                          : malloc_internal(bytes(n)));
        } else {
            T* fresh = static_cast<T*>(malloc_internal(bytes(n)));
            for (int i = 0; i < mSize; ++i) {
                new (fresh + i) T(std::move(mData[i]));
                mData[i].~T();
            }
            free_internal(mData, bytes(mCapacity));
            mData = fresh;
        }
        mCapacity = n;
    }

    void resize(int n)
    {
        if (n < 0)
            n = 0;
        if (mFixed && n > mCapacity) {
            // The caller's storage cannot grow: keep what fits rather than write past it.
            logError("array: fixed storage of %d elements cannot hold %d\n", int(mCapacity), n);
            n = mCapacity;
        }
        if (n > kMaxCapacity) {
            // A count read from a damaged file: keep what an array can hold.
            logError("array: %d elements are more than an array holds\n", n);
            n = kMaxCapacity;
        }
        destroyRange(n, mSize);
        if (n != 0 && mCapacity < n)
            reserve(grown(n));
        for (int i = mSize; i < n; ++i)
            new (mData + i) T();
        mSize = n;
    }

    // Appends a default value and answers it; only growing leaves the inline path.
    T& push_default()
    {
        if (mSize < mCapacity) {
            new (mData + mSize) T();
            return mData[mSize++];
        }
        if (mFixed) {
            // Full caller's storage: the value goes to a scratch slot instead of past its end.
            logError("array: fixed storage of %d elements is full\n", int(mCapacity));
            static T spill;
            spill = T();
            return spill;
        }
        resize(mSize + 1);
        return mData[mSize - 1];
    }

    // For readers making records by the thousand: they construct up to capacity() - size()
    // elements in order at end() themselves, then take them in with adopt_constructed.
    void adopt_constructed(int count) { mSize += count; }

    // Drops every element without running its destructor: only for elements whose
    // destructors are known to have nothing to do.
    void forget_elements() { mSize = 0; }

    // Cuts the array to n elements (no growth).
    void truncate(int n)
    {
        if (n < 0)
            n = 0;
        if (n < mSize) {
            destroyRange(n, mSize);
            mSize = n;
        }
    }

    void push_back(T const& value)
    {
        int s = mSize + 1;
        if (mFixed && mCapacity < s) {
            logError("array: fixed storage of %d elements is full\n", int(mCapacity));
            return;
        }
        if (s > kMaxCapacity) {
            logError("array: %d elements are more than an array holds\n", s);
            return;
        }
        if (mCapacity < s) {
            // The value may live in this array's storage.
            T copy(value);
            reserve(grown(s));
            new (mData + mSize) T(std::move(copy));
        } else {
            new (mData + mSize) T(value);
        }
        mSize = s;
    }

    void append(array const& other)
    {
        int old = mSize;
        int n = other.mSize;
        resize(old + n);
        if (n > mSize - old)
            n = mSize - old; // fixed storage kept only what fits
        for (int i = 0; i < n; ++i)
            mData[old + i] = other.mData[i];
    }

    // Keeps the order of the others.
    void remove(int index)
    {
        if (index < 0 || index >= mSize)
            return;
        for (int i = index; i + 1 < mSize; ++i)
            mData[i] = std::move(mData[i + 1]);
        mData[mSize - 1].~T();
        --mSize;
    }

    void clear()
    {
        destroyRange(0, mSize);
        mSize = 0;
    }

    void release_buffer()
    {
        clear();
        if (!mFixed) {
            // Most arrays of small records never allocate: no call for them.
            if (mData)
                free_internal(mData, bytes(mCapacity));
            mData = nullptr;
            mCapacity = 0;
        }
    }

    // Exchanges contents with another array that owns its storage, without copying elements.
    void swap(array& other)
    {
        std::swap(mData, other.mData);
        std::swap(mSize, other.mSize);
        int const capacity = mCapacity;
        mCapacity = other.mCapacity;
        other.mCapacity = capacity;
        unsigned const fixed = mFixed;
        mFixed = other.mFixed;
        other.mFixed = fixed;
    }

    // Uses storage the array does not own: it never grows or frees it.
    void setFixedBuffer(T* storage, int capacity)
    {
        release_buffer();
        mData = storage;
        mCapacity = capacity;
        mFixed = 1;
    }

private:
    // The most elements the capacity's 31 bits count.
    static constexpr int kMaxCapacity = (1 << 30) - 1;
    static std::size_t bytes(int n) { return static_cast<std::size_t>(n) * sizeof(T); }
    // Half as much again, without passing what the capacity counts.
    static int grown(int n) { return n > kMaxCapacity - n / 2 ? kMaxCapacity : n + n / 2; }
    void destroyRange(int from, int to)
    {
        for (int i = from; i < to; ++i)
            mData[i].~T();
    }

    // The flag shares the capacity's word: an array is 16 bytes, which matters for records
    // such as styles that embed arrays and come by the thousand.
    T* mData = nullptr;
    int mSize = 0;
    int mCapacity : 31 = 0;
    unsigned mFixed : 1 = 0;
};

} // namespace vecta
