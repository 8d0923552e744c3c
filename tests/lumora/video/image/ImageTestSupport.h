#pragma once
// Files in memory for the image reader and writer tests: a write file that keeps its bytes, and
// a read file over a byte vector that counts its reads.
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/IWriteFile.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace imagetest {

class MemoryWriteFile : public lumora::io::IWriteFile {
public:
    // Writes beyond limit bytes in total come up short, as on a full disk.
    explicit MemoryWriteFile(std::size_t limit = static_cast<std::size_t>(-1)) : Limit(limit) {}

    int write(const void* buffer, unsigned int size) override
    {
        std::size_t const room = Limit > bytes.size() ? Limit - bytes.size() : 0;
        std::size_t const n = size < room ? size : room;
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        ++writes;
        return static_cast<int>(n);
    }
    bool flush() override { return true; }
    bool seek(long, bool) override { return false; }
    long getPos() const override { return static_cast<long>(bytes.size()); }
    const char* getFileName() const override { return "out.bin"; }
    const char* getFullPath() const override { return "out.bin"; }

    std::vector<std::uint8_t> bytes;
    int writes = 0;

private:
    std::size_t Limit;
};

// A read file over its own copy of the bytes.
class CountingReadFile : public lumora::io::CMemoryReadFile {
public:
    CountingReadFile(std::vector<std::uint8_t> data, const char* name)
        : CMemoryReadFile(false), Bytes(std::move(data))
    {
        set(Bytes.data(), static_cast<long>(Bytes.size()), name);
    }
    int read(void* buffer, unsigned int size) override
    {
        ++reads;
        return CMemoryReadFile::read(buffer, size);
    }

    int reads = 0;

private:
    std::vector<std::uint8_t> Bytes;
};

inline boost::intrusive_ptr<CountingReadFile> readFile(std::vector<std::uint8_t> data, const char* name = "test.bin")
{
    return boost::intrusive_ptr<CountingReadFile>(new CountingReadFile(std::move(data), name));
}

} // namespace imagetest
