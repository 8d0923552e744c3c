/*
 * Maps whole pages plus one inaccessible page and copies the bytes against the boundary between
 * them.
 */
#include "support/GuardedBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace vntest {

GuardedBytes::GuardedBytes(std::string const& bytes) : mSize(bytes.size())
{
    std::size_t const page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up: with 4096-byte pages, 5000 bytes take 2 pages, the map is 12288 bytes and the
    // data starts at offset 3192.
    std::size_t const pages = (mSize + page - 1) / page;
    mMapSize = (pages + 1) * page;
    void* map = mmap(nullptr, mMapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        throw std::runtime_error("GuardedBytes: mmap failed");
    mMap = static_cast<char*>(map);
    if (mprotect(mMap + pages * page, page, PROT_NONE) != 0) {
        // The destructor does not run when a constructor throws.
        munmap(mMap, mMapSize);
        throw std::runtime_error("GuardedBytes: mprotect failed");
    }
    mData = mMap + pages * page - mSize;
    if (mSize > 0)
        std::memcpy(mData, bytes.data(), mSize);
}

GuardedBytes::~GuardedBytes() { munmap(mMap, mMapSize); }

} // namespace vntest
