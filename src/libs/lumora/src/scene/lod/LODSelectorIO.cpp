/*
 * Writes floats as four bytes each, lowest byte first on any machine, so 1.0 becomes 00 00 80 3F.
 * No count is stored, so a reader must know it; an empty list writes nothing and still succeeds.
 */
#include "lumora/scene/lod/LODSelectorIO.h"

#include "lumora/io/IWriteFile.h"

#include <cstdint>
#include <cstring>

namespace lumora::scene {

bool writeLODFloats(io::IWriteFile* file, const std::vector<float>& values)
{
    if (file == nullptr)
        return false;
    if (values.empty())
        return true;
    std::vector<unsigned char> bytes(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &values[i], 4);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return file->write(bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
}

} // namespace lumora::scene
