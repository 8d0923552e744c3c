#pragma once
// Archive images in memory, written by the project's archive tools.
#include "lumora/io/CMemoryReadFile.h"

#include <cstring>
#include <string>

namespace iotest {

// A read file over a copy of the bytes (the file owns its copy).
inline boost::intrusive_ptr<lumora::io::IReadFile> MemoryFile(std::string const& bytes,
                                                              char const* name = "archive")
{
    void* block = ::operator new(bytes.size() + 1);
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    return lumora::io::createMemoryReadFile(block, static_cast<long>(bytes.size()), name, true);
}

inline std::string ReadAll(lumora::io::IReadFile& file)
{
    std::string out(static_cast<std::size_t>(file.getSize()), '\0');
    int n = file.read(out.data(), static_cast<unsigned int>(out.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

} // namespace iotest
