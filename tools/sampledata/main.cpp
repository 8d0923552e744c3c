// vnsampledata: writes the sample game data.
//
//   vnsampledata FOLDER   the start-up data and the sample campaign mission (its level, the
//                         soldier and rifle models, their shaders) into FOLDER, the program's
//                         data folder
#include "vntools/SampleMission.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: vnsampledata FOLDER\n");
        return 2;
    }
    std::string error;
    if (!vntools::sample::WriteSampleData(argv[1], &error)) {
        std::fprintf(stderr, "vnsampledata: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
