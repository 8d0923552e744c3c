// vnirradiance: writes an irradiance file of one volume whose samples grade along x.
//
//   vnirradiance OUT [SPACING]   a volume over (0, 0, 0) - (4, 2, 2), blend distance 1
//   vnirradiance level-corpus DIR   seeds of the game's level irradiance files ("ShIM")
#include "vntools/IrradianceWriter.h"
#include "vntools/LevelIrradianceWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool writeFile(const char* path, const std::vector<unsigned char>& bytes)
{
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "vnirradiance: cannot write %s\n", path);
        if (f != nullptr)
            std::fclose(f);
        return false;
    }
    // Buffered bytes may reach the disk only in fclose, so its result decides success too.
    return std::fclose(f) == 0;
}

// One file per version: version 2 without volumes, then a graded 2 x 2 x 2 grid in one or two
// sets.
int writeLevelCorpus(const std::string& dir)
{
    for (int version = 2; version <= 5; ++version) {
        vntools::LevelIrradianceFile file;
        file.version = version;
        file.defaultPoint = vntools::levelAmbientPoint(0.2f, 0.3f, 0.4f);
        if (version > 2) {
            vntools::LevelIrradianceVolume v;
            v.id = version;
            v.max[0] = v.max[1] = v.max[2] = 4.0f;
            // Spacing equal to the extent leaves just the two end samples on an axis, so
            // levelPointsFor gives 2 * 2 * 2 = 8 points a set.
            v.spacing = 4.0f;
            // The writer puts out a set count from version 5 on, so only that version gets two
            // sets.
            for (int s = 0; s < (version >= 5 ? 2 : 1); ++s) {
                vntools::LevelIrradianceSet set;
                set.number = s;
                for (std::int64_t i = 0; i < vntools::levelPointsFor(v); ++i) {
                    // Red climbs with the point index from 0 to 0.7 and blue equals the set
                    // number, so points and sets can be told apart by their values.
                    vntools::LevelIrradiancePoint p = vntools::levelAmbientPoint(0.1f * float(i), 0.5f, float(s));
                    p[27] = 0.0f;
                    p[28] = 1.0f;
                    p[32] = 0.5f;
                    set.points.push_back(p);
                }
                v.sets.push_back(set);
            }
            file.volumes.push_back(v);
        }
        const std::string path = dir + "/v" + std::to_string(version) + ".sh";
        // The first failure ends the run and leaves the files of earlier versions in place.
        if (!writeFile(path.c_str(), vntools::writeLevelIrradianceFile(file)))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Tested before the ordinary form, which also allows two arguments and would take level-corpus
    // as an output path.
    if (argc == 3 && std::strcmp(argv[1], "level-corpus") == 0)
        return writeLevelCorpus(argv[2]);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: vnirradiance OUT [SPACING]\n");
        return 2;
    }
    const float spacing = argc == 3 ? std::strtof(argv[2], nullptr) : 1.0f;
    // The negated comparison refuses NaN as well; text that strtof cannot read gives 0 and is
    // refused too.
    if (!(spacing > 0.0f)) {
        std::fprintf(stderr, "vnirradiance: the spacing must be positive\n");
        return 2;
    }
    const float min[3] = {0, 0, 0};
    const float max[3] = {4, 2, 2};
    vntools::IrradianceFile file;
    // The values with e a multiple of nine carry the gradient: x = 0 gives 0 and x = 4 gives 1.
    // The others are zero.
    file.volumes.push_back(vntools::makeIrradianceVolume(
        min, max, spacing, 1.0f, [](int x, int, int, int e) { return e % 9 == 0 ? 0.25f * static_cast<float>(x) : 0.0f; }));
    return writeFile(argv[1], vntools::writeIrradianceFile(file)) ? 0 : 1;
}
