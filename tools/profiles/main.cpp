// vnprofiles: writes player profiles.
//
//   vnprofiles FILE        a local profile block with sample values into FILE
//   vnprofiles seeds DIR   the seed corpus of the profile fuzz target
#include "vntools/FileIo.h"
#include "vntools/ProfileWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace pw = vntools::profiles;

namespace {

pw::ProfileValues Sample()
{
    pw::ProfileValues v;
    v.xp = 4200;
    v.lifetimeXp = 9000;
    v.veteranRank = 2;
    v.credits = 12345;
    v.winsPerMode = 3;
    v.weaponKills = 17;
    v.powerAmmo = 60;
    v.onlineName = "Sample";
    v.avatar = "avatar";
    return v;
}

bool WriteSeeds(std::filesystem::path const& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    bool ok = vntools::WriteWholeFile((dir / "new.bin").string(), pw::LocalBlock(pw::ProfileValues{}));
    ok &= vntools::WriteWholeFile((dir / "sample.bin").string(), pw::LocalBlock(Sample()));
    ok &= vntools::WriteWholeFile((dir / "older.bin").string(), pw::LocalBlock(Sample(), 9));
    // Single parts: the fuzz target's first byte picks the part (pfil, msts, psts, pst2, stor).
    char const* const keys[] = {"pfil", "msts", "psts", "pst2", "stor"};
    for (int i = 0; i < 5; ++i) {
        std::string const bytes = std::string(1, char(i)).append(pw::Part(keys[i], Sample()));
        ok &= vntools::WriteWholeFile((dir / (std::string("part_") + keys[i] + ".bin")).string(), bytes);
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "seeds") == 0)
        return WriteSeeds(argv[2]) ? 0 : 1;
    if (argc == 2)
        return vntools::WriteWholeFile(argv[1], pw::LocalBlock(Sample())) ? 0 : 1;
    std::fprintf(stderr, "usage: vnprofiles FILE | vnprofiles seeds DIR\n");
    return 2;
}
