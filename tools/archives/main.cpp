// vnarchive: writes the engine's data archives and their companion files.
//
//   vnarchive zet OUT [NAME=]FILE...   numeric-name archive; NAME defaults to FILE's base name
//   vnarchive pak OUT [NAME=]FILE...   PAK archive; NAME (up to 56 bytes) defaults likewise
#include "vntools/FileIo.h"
#include "vntools/PakArchive.h"
#include "vntools/ZetArchive.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: vnarchive zet OUT [NAME=]FILE...\n"
                 "       vnarchive pak OUT [NAME=]FILE...\n");
    return 2;
}

bool ReadMembers(int argc, char** argv, int first, std::vector<vntools::ArchiveMember>& members)
{
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        std::string name, path;
        std::size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            name = arg.substr(0, eq);
            path = arg.substr(eq + 1);
        } else {
            path = arg;
            std::size_t slash = path.find_last_of('/');
            name = slash == std::string::npos ? path : path.substr(slash + 1);
        }
        vntools::ArchiveMember member;
        member.name = name;
        if (!vntools::ReadWholeFile(path, member.data)) {
            std::fprintf(stderr, "vnarchive: cannot read %s\n", path.c_str());
            return false;
        }
        members.push_back(std::move(member));
    }
    return true;
}

int WriteArchive(bool pak, int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    std::vector<vntools::ArchiveMember> members;
    if (!ReadMembers(argc, argv, 3, members))
        return 1;
    std::string bytes, error;
    bool ok = pak ? vntools::WritePakArchive(members, bytes, &error)
                  : vntools::WriteZetArchive(members, bytes, &error);
    if (!ok) {
        std::fprintf(stderr, "vnarchive: %s\n", error.c_str());
        return 1;
    }
    if (!vntools::WriteWholeFile(argv[2], bytes)) {
        std::fprintf(stderr, "vnarchive: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    if (std::strcmp(argv[1], "zet") == 0)
        return WriteArchive(false, argc, argv);
    if (std::strcmp(argv[1], "pak") == 0)
        return WriteArchive(true, argc, argv);
    return Usage();
}
