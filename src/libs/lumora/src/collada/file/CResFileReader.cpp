#include "lumora/collada/file/CResFileReader.h"

namespace lumora::collada {

int CResFileReader::read(void* buffer, std::uint32_t size)
{
    if (!File)
        return 0;
    // Read files may deliver less than asked in one call (a window at its end, a slow disk).
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint32_t done = 0;
    while (done < size) {
        const int n = File->read(out + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::uint32_t>(n);
    }
    return static_cast<int>(done);
}

int COnDemandReader::read(int size, int offset, void* buffer)
{
    if (!File || size < 0 || offset < 0 || !File->seek(offset, false))
        return 0;
    CResFileReader reader(File);
    return reader.read(buffer, static_cast<std::uint32_t>(size));
}

} // namespace lumora::collada
