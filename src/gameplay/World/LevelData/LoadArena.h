#pragma once
// Level records and objects are made by the thousand while a level loads and mostly go away
// together when it unloads. While a LoadArenaScope is open on a thread, their blocks are cut
// from large chunks instead of one heap block each; at other times they come from the heap.
// Each block carries a header naming its chunk (none for a heap block), so delete is right for
// either kind. A chunk is given back when its last block is freed and no scope cuts from it any
// more, so blocks may outlive the load that made them; the thread keeps the chunks it was given
// back (as many as a large level takes) for its next load instead of returning them to the heap.
#include <algorithm>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace level {

void* LoadArenaAllocate(std::size_t size);
void LoadArenaFree(void* block) noexcept;

// The lists of a level's records: cut from the arena with the records, not one heap block each.
template <class T>
struct LoadArenaAllocator {
    using value_type = T;
    LoadArenaAllocator() = default;
    template <class U>
    LoadArenaAllocator(LoadArenaAllocator<U> const&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(LoadArenaAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { LoadArenaFree(p); }
    friend bool operator==(LoadArenaAllocator, LoadArenaAllocator) { return true; }
};

template <class T>
using ArenaVector = std::vector<T, LoadArenaAllocator<T>>;

// Equal to a list of the heap when the elements are, in order.
template <class T, class U>
bool operator==(ArenaVector<T> const& a, std::vector<U> const& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](T const& x, U const& y) { return x == y; });
}

// A list of plain values that keeps up to N of them in itself and longer ones in the load's
// arena: most of a record's lists hold a few values, made and freed without a block of their own.
template <class T, std::size_t N>
class InlineList {
    static_assert(std::is_trivially_copyable_v<T> && N > 0, "plain values kept in place");

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = T const&;
    using pointer = T*;
    using const_pointer = T const*;
    using iterator = T*;
    using const_iterator = T const*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    InlineList() noexcept = default;
    explicit InlineList(size_type n) { resize(n); }
    InlineList(size_type n, T const& value) { assign(n, value); }
    InlineList(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    InlineList(It first, It last)
    {
        assign(first, last);
    }
    InlineList(InlineList const& other) { CopyFrom(other.m_data, other.m_size); }
    InlineList(InlineList&& other) noexcept { Take(other); }
    ~InlineList() { Free(); }
    InlineList& operator=(InlineList const& other)
    {
        if (this != &other)
            CopyFrom(other.m_data, other.m_size);
        return *this;
    }
    InlineList& operator=(InlineList&& other) noexcept
    {
        if (this != &other) {
            Free();
            m_data = m_inline;
            m_size = 0;
            m_capacity = static_cast<std::uint32_t>(N);
            Take(other);
        }
        return *this;
    }
    InlineList& operator=(std::initializer_list<T> values)
    {
        assign(values.begin(), values.end());
        return *this;
    }

    void assign(size_type n, T const& value)
    {
        m_size = 0;
        reserve(n);
        std::fill_n(m_data, n, value);
        m_size = static_cast<std::uint32_t>(n);
    }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    void assign(It first, It last)
    {
        if constexpr (std::is_base_of_v<std::forward_iterator_tag, typename std::iterator_traits<It>::iterator_category>) {
            auto const n = static_cast<size_type>(std::distance(first, last));
            m_size = 0;
            reserve(n);
            std::copy(first, last, m_data);
            m_size = static_cast<std::uint32_t>(n);
        } else {
            clear();
            for (; first != last; ++first)
                push_back(*first);
        }
    }
    void assign(std::initializer_list<T> values) { assign(values.begin(), values.end()); }

    iterator begin() noexcept { return m_data; }
    iterator end() noexcept { return m_data + m_size; }
    const_iterator begin() const noexcept { return m_data; }
    const_iterator end() const noexcept { return m_data + m_size; }
    const_iterator cbegin() const noexcept { return m_data; }
    const_iterator cend() const noexcept { return m_data + m_size; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    size_type size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    size_type capacity() const noexcept { return m_capacity; }
    T* data() noexcept { return m_data; }
    T const* data() const noexcept { return m_data; }
    T& operator[](size_type i) { return m_data[i]; }
    T const& operator[](size_type i) const { return m_data[i]; }
    T& at(size_type i)
    {
        if (i >= m_size)
            throw std::out_of_range("InlineList::at");
        return m_data[i];
    }
    T const& at(size_type i) const
    {
        if (i >= m_size)
            throw std::out_of_range("InlineList::at");
        return m_data[i];
    }
    T& front() { return m_data[0]; }
    T const& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    T const& back() const { return m_data[m_size - 1]; }

    void clear() noexcept { m_size = 0; }
    // Makes the list n values long without giving them a value, for a caller that writes them
    // all at once (a reader copying them from a file's bytes): the values it held are lost.
    T* Overwrite(size_type n)
    {
        m_size = 0;
        reserve(n);
        m_size = static_cast<std::uint32_t>(n);
        return m_data;
    }
    void reserve(size_type n)
    {
        if (n > m_capacity)
            Grow(n);
    }
    void resize(size_type n) { resize(n, T()); }
    void resize(size_type n, T const& value)
    {
        reserve(n);
        if (n > m_size)
            std::fill(m_data + m_size, m_data + n, value);
        m_size = static_cast<std::uint32_t>(n);
    }
    void push_back(T const& value)
    {
        if (m_size == m_capacity) {
            T const copy = value; // the value may be one of the list's own
            Grow(size_type{m_capacity} * 2);
            m_data[m_size++] = copy;
            return;
        }
        m_data[m_size++] = value;
    }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        push_back(T(std::forward<Args>(args)...));
        return back();
    }
    void pop_back() noexcept { --m_size; }
    void swap(InlineList& other) noexcept
    {
        InlineList held(std::move(other));
        other = std::move(*this);
        *this = std::move(held);
    }

    friend bool operator==(InlineList const& a, InlineList const& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    // Equal to a list of the heap when the elements are, in order.
    template <class U>
    friend bool operator==(InlineList const& a, std::vector<U> const& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](T const& x, U const& y) { return x == y; });
    }

private:
    bool Inline() const noexcept { return m_data == m_inline; }
    void Free() noexcept
    {
        if (!Inline())
            LoadArenaFree(m_data);
    }
    void Grow(size_type n)
    {
        if (n > UINT32_MAX / sizeof(T))
            throw std::bad_array_new_length();
        n = std::max<size_type>(n, size_type{m_capacity} * 2);
        T* const grown = static_cast<T*>(LoadArenaAllocate(n * sizeof(T)));
        if (m_size != 0)
            std::memcpy(grown, m_data, m_size * sizeof(T));
        Free();
        m_data = grown;
        m_capacity = static_cast<std::uint32_t>(n);
    }
    void CopyFrom(T const* from, size_type n)
    {
        m_size = 0;
        reserve(n);
        if (n != 0)
            std::memcpy(m_data, from, n * sizeof(T));
        m_size = static_cast<std::uint32_t>(n);
    }
    // Takes other's values (its block, or a copy of its kept ones) and leaves it empty, kept in
    // place; this list is empty and in place beforehand.
    void Take(InlineList& other) noexcept
    {
        if (other.Inline()) {
            std::memcpy(m_inline, other.m_inline, other.m_size * sizeof(T));
            m_size = other.m_size;
        } else {
            m_data = other.m_data;
            m_size = other.m_size;
            m_capacity = other.m_capacity;
            other.m_data = other.m_inline;
            other.m_capacity = static_cast<std::uint32_t>(N);
        }
        other.m_size = 0;
    }

    T* m_data = m_inline;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = static_cast<std::uint32_t>(N);
    T m_inline[N];
};

// Opens the thread's arena for its lifetime (scopes nest; the outermost one closes it).
class LoadArenaScope {
public:
    LoadArenaScope();
    ~LoadArenaScope();
    LoadArenaScope(LoadArenaScope const&) = delete;
    LoadArenaScope& operator=(LoadArenaScope const&) = delete;
};

} // namespace level

