#pragma once
// The selectors' stored form: each value as a 32-bit IEEE float, little-endian.
#include <vector>

namespace lumora::io {
class IWriteFile;
}

namespace lumora::scene {

// False when the file is null or refused a byte.
bool writeLODFloats(io::IWriteFile* file, const std::vector<float>& values);

} // namespace lumora::scene
