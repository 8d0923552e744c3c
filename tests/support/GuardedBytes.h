#pragma once
// Bytes placed so that they end right before a page nobody may read: a read past the last
// byte faults at once, whatever the allocator would have left there.
#include <cstddef>
#include <string>

namespace vntest {

class GuardedBytes {
public:
    explicit GuardedBytes(std::string const& bytes);
    ~GuardedBytes();
    GuardedBytes(GuardedBytes const&) = delete;
    GuardedBytes& operator=(GuardedBytes const&) = delete;

    char const* Data() const { return mData; }
    std::size_t Size() const { return mSize; }

private:
    char* mMap = nullptr;
    std::size_t mMapSize = 0;
    char* mData = nullptr;
    std::size_t mSize = 0;
};

} // namespace vntest
