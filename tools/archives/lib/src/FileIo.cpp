/*
 * Reads and writes whole files in binary mode, reporting any failure as false.
 */
#include "vntools/FileIo.h"

#include <cstdio>

namespace vntools {

bool ReadWholeFile(std::string const& path, std::string& out)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // Cleared only after a successful open; a read error later leaves the part read so far.
    out.clear();
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteWholeFile(std::string const& path, std::string const& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short write; it can also report a failed
    // flush.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

} // namespace vntools
