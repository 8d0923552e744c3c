#pragma once
// The particle records of a system: one contiguous array of P, used like a vector. A
// composition may run its update and bake on the fields they touch every frame, kept in arrays
// of their own, while the records fall behind; it then registers a settle step here, and any
// access that can read or write a record runs it first (once), so callers always see whole,
// current records in drawing order. The count and the capacity never need it.
#include <cstddef>
#include <utility>
#include <vector>

namespace lumora::ps {

template <class P>
class ParticleRecords {
public:
    using Vector = std::vector<P>;
    using value_type = P;
    using size_type = std::size_t;
    using iterator = typename Vector::iterator;
    using const_iterator = typename Vector::const_iterator;
    // Brings the records of the registered owner up to date.
    using Settle = void (*)(void* owner);

    ParticleRecords() = default;
    ParticleRecords(const ParticleRecords&) = delete;
    ParticleRecords& operator=(const ParticleRecords&) = delete;

    std::size_t size() const { return SettleStep != nullptr ? AheadCount : Records.size(); }
    bool empty() const { return size() == 0; }
    std::size_t capacity() const { return Records.capacity(); }
    void reserve(std::size_t n) { Records.reserve(n); }

    iterator begin() { return current().begin(); }
    iterator end() { return current().end(); }
    const_iterator begin() const { return current().begin(); }
    const_iterator end() const { return current().end(); }
    P* data() { return current().data(); }
    const P* data() const { return current().data(); }
    P& operator[](std::size_t i) { return current()[i]; }
    const P& operator[](std::size_t i) const { return current()[i]; }
    P& front() { return current().front(); }
    P& back() { return current().back(); }
    void resize(std::size_t n) { current().resize(n); }
    void clear() { current().clear(); }
    template <class It>
    void assign(It first, It last)
    {
        current().assign(first, last);
    }
    operator const Vector&() const { return current(); }

    // Trades storage with another array. Fields kept ahead elsewhere belong to the storage
    // they were taken from: both sides drop them (a freed storage has none, and the records
    // only trade places with their spare once they are current).
    void swap(ParticleRecords& other)
    {
        Records.swap(other.Records);
        SettleStep = other.SettleStep = nullptr;
        BornCount = other.BornCount = 0;
    }

    // n fresh records at the end (within the capacity), the first of them returned. While the
    // fields are kept ahead, and the storage has room past the records the owner still uses,
    // they go there, to be taken by the owner (born()) rather than the records catching up.
    iterator append(std::size_t n)
    {
        if (SettleStep != nullptr && Records.size() + n <= Records.capacity()) {
            const std::size_t at = Records.size();
            if (BornCount == 0)
                BornFrom = at;
            Records.resize(at + n);
            BornCount += n;
            AheadCount += n;
            return Records.begin() + static_cast<std::ptrdiff_t>(at);
        }
        Vector& records = current();
        const std::size_t at = records.size();
        records.resize(at + n);
        return records.begin() + static_cast<std::ptrdiff_t>(at);
    }

    // The owner's side. The records as they lie, without settling (their count is the
    // owner's then), and the end iterator a step with no new particles hands around.
    Vector& unsettled() { return Records; }
    iterator unsettledEnd() { return Records.end(); }
    // From now on count particles live in the owner's arrays; the records catch up through
    // settle, run once (the array no longer counts as ahead while it runs).
    void aheadOfRecords(Settle settle, void* owner, std::size_t count)
    {
        SettleStep = settle;
        Owner = owner;
        AheadCount = count;
    }
    void setAheadCount(std::size_t count) { AheadCount = count; }
    bool isAhead() const { return SettleStep != nullptr; }
    // The records appended while ahead that the owner has yet to take: from, count.
    std::size_t bornFrom() const { return BornFrom; }
    std::size_t bornCount() const { return BornCount; }
    void bornTaken() { BornCount = 0; }

private:
    Vector& current() const
    {
        if (SettleStep != nullptr) {
            const Settle step = SettleStep;
            SettleStep = nullptr;
            step(Owner);
            BornCount = 0;
        }
        return Records;
    }

    mutable Vector Records;
    mutable Settle SettleStep = nullptr;
    void* Owner = nullptr;
    std::size_t AheadCount = 0;
    std::size_t BornFrom = 0;
    mutable std::size_t BornCount = 0;
};

} // namespace lumora::ps
