#pragma once
// Reading a stream's content in full: a read may deliver less than asked, so callers loop.
#include "vnf/io/FileStream.h"

#include <cstddef>

namespace vnf {

// Reads from the current position until `size` bytes have arrived or a read gives nothing;
// returns the number of bytes read.
inline std::size_t ReadFully(FileStream& file, void* out, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < size) {
        int got = file.Read(bytes + done, static_cast<unsigned>(size - done));
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace vnf
