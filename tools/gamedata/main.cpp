// vngamedata: writes the game's data.
//
//   vngamedata FOLDER            the start-up data (resource table and string tables) into
//                                FOLDER, the program's data folder
//   vngamedata compress IN OUT   IN as a compressed data file
//   vngamedata name DVDNAME      the soft hashed and compressed names of a data file
#include "vntools/FileIo.h"
#include "vntools/GameData.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace gd = vntools::gamedata;

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") != 0) {
        std::string error;
        if (!gd::WriteGameData(argv[1], gd::DefaultGameData(), &error)) {
            std::fprintf(stderr, "vngamedata: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "compress") == 0) {
        std::string in;
        if (!vntools::ReadWholeFile(argv[2], in)) {
            std::fprintf(stderr, "vngamedata: cannot read %s\n", argv[2]);
            return 1;
        }
        std::string const out = gd::Compress(in);
        if (out.empty() || !vntools::WriteWholeFile(argv[3], out)) {
            std::fprintf(stderr, "vngamedata: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "name") == 0) {
        std::printf("%s\n%s\n", gd::StoredName(argv[2], gd::Storage::SoftHashed).c_str(),
                    gd::StoredName(argv[2], gd::Storage::Compressed).c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: vngamedata FOLDER\n"
                         "       vngamedata compress IN OUT\n"
                         "       vngamedata name DVDNAME\n");
    return 2;
}
