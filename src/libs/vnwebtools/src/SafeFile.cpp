/*
 * Replaces a file in one step and reads files whole. The new bytes go to a sibling ".tmp" file
 * that is then renamed over the target, so readers meet the old or the new content; the fixed name
 * calls for one writer per path at a time.
 */
#include "vnwebtools/SafeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace vnwt {

bool WriteFileAtomically(std::string const& path, std::string const& bytes)
{
    std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // Synced before the rename, so the name can't reach disk ahead of the bytes.
    bool ok = written == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool ReadWholeFile(std::string const& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

} // namespace vnwt
