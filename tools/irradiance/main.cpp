// vnirradiance: writes an irradiance file of one volume whose samples grade along x.
//
//   vnirradiance OUT [SPACING]   a volume over (0, 0, 0) - (4, 2, 2), blend distance 1
#include "vntools/IrradianceWriter.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: vnirradiance OUT [SPACING]\n");
        return 2;
    }
    const float spacing = argc == 3 ? std::strtof(argv[2], nullptr) : 1.0f;
    if (!(spacing > 0.0f)) {
        std::fprintf(stderr, "vnirradiance: the spacing must be positive\n");
        return 2;
    }
    const float min[3] = {0, 0, 0};
    const float max[3] = {4, 2, 2};
    vntools::IrradianceFile file;
    file.volumes.push_back(vntools::makeIrradianceVolume(
        min, max, spacing, 1.0f, [](int x, int, int, int e) { return e % 9 == 0 ? 0.25f * static_cast<float>(x) : 0.0f; }));
    const std::vector<unsigned char> bytes = vntools::writeIrradianceFile(file);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "vnirradiance: cannot write %s\n", argv[1]);
        if (f != nullptr)
            std::fclose(f);
        return 1;
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
