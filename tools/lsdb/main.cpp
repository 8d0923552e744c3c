// vnlsdb: writes sample scene database files.
//   vnlsdb sample <out.lsdb> [--archive]   a small scene: nodes, a mesh, a material, a light
//   vnlsdb corpus <dir>                    seed files for the database fuzz target
//   vnlsdb animation-corpus <dir>          seed files for the animation track fuzz target
//   vnlsdb timeline-corpus <dir>           seed files for the timeline and event fuzz target
//   vnlsdb scene-corpus <dir>              seed files for the scene construction fuzz target
//   vnlsdb streaming-corpus <dir>          seed files for the animation streaming fuzz target
//   vnlsdb defaults <dir>                  the default effects database, the Flash player's effect
//                                          database ("vecta_effects.lsdb") and their shaders
#include "vntools/FileIo.h"
#include "vntools/LsdbDefaultEffects.h"
#include "vntools/LsdbSamples.h"
#include "vntools/LsdbScenes.h"
#include "vntools/LsdbWriter.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "sample") == 0) {
        std::string bytes = vntools::lsdb::WriteDatabase(vntools::lsdb::SampleDatabase());
        if (argc >= 4 && std::strcmp(argv[3], "--archive") == 0)
            bytes = vntools::lsdb::WrapInArchive(bytes);
        if (!vntools::WriteWholeFile(argv[2], bytes)) {
            std::fprintf(stderr, "vnlsdb: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    const bool animation = argc >= 3 && std::strcmp(argv[1], "animation-corpus") == 0;
    const bool timeline = argc >= 3 && std::strcmp(argv[1], "timeline-corpus") == 0;
    const bool scenes = argc >= 3 && std::strcmp(argv[1], "scene-corpus") == 0;
    const bool streaming = argc >= 3 && std::strcmp(argv[1], "streaming-corpus") == 0;
    if (argc >= 3 && (animation || timeline || scenes || streaming || std::strcmp(argv[1], "corpus") == 0)) {
        int n = 0;
        for (const auto& [name, bytes] : animation  ? vntools::lsdb::AnimationCorpus()
                                         : timeline ? vntools::lsdb::TimelineCorpus()
                                         : scenes    ? vntools::lsdb::SceneCorpus()
                                         : streaming ? vntools::lsdb::StreamingCorpus()
                                                     : vntools::lsdb::CorpusDatabases()) {
            if (!vntools::WriteWholeFile(std::string(argv[2]) + "/" + name, bytes)) {
                std::fprintf(stderr, "vnlsdb: cannot write into %s\n", argv[2]);
                return 1;
            }
            ++n;
        }
        std::printf("%d files\n", n);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "defaults") == 0) {
        if (!vntools::lsdb::WriteDefaultEffects(argv[2])) {
            std::fprintf(stderr, "vnlsdb: cannot write into %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: vnlsdb sample <out.lsdb> [--archive] | vnlsdb corpus <dir> | vnlsdb animation-corpus <dir> | vnlsdb timeline-corpus <dir> | vnlsdb scene-corpus <dir> | vnlsdb streaming-corpus <dir> | vnlsdb defaults <dir>\n");
    return 2;
}
