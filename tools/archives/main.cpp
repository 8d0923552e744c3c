// vnarchive: writes the engine's data archives and their companion files.
//
//   vnarchive zet OUT [NAME=]FILE...   numeric-name archive; NAME defaults to FILE's base name
//   vnarchive pak OUT [NAME=]FILE...   PAK archive; NAME (up to 56 bytes) defaults likewise
//   vnarchive crclist OUT NAME...      ".crc" list of the names to check
//   vnarchive dyncrc OUT [NAME=]FILE... ".dyn.crc" map of the files' CRC-32 values
//   vnarchive namemap OUT KEY STORED=REQUESTED=FILE...
//                                      file-name map scrambled with KEY (1-255); FILE gives the
//                                      content whose CRC-32 the record carries
//   vnarchive mapfile IN OUT           IN as stored under a file-name map (header altered)
#include "vntools/CrcLists.h"
#include "vntools/FileIo.h"
#include "vntools/NameMapFile.h"
#include "vntools/PakArchive.h"
#include "vntools/ZetArchive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Declared ahead of its definition because WriteArchive calls it first.
bool Write(char const* path, std::string const& bytes);

// Returns 2, the exit status for a wrong command line; failures while reading, building or writing
// give 1.
int Usage()
{
    std::fprintf(stderr,
                 "usage: vnarchive zet OUT [NAME=]FILE...\n"
                 "       vnarchive pak OUT [NAME=]FILE...\n"
                 "       vnarchive crclist OUT NAME...\n"
                 "       vnarchive dyncrc OUT [NAME=]FILE...\n"
                 "       vnarchive namemap OUT KEY STORED=REQUESTED=FILE...\n"
                 "       vnarchive mapfile IN OUT\n");
    return 2;
}

// Reads the arguments from index first onwards into members, keeping their order. It stops at the
// first file it can't read and reports that itself, so callers only return 1; members read up to
// then stay in the vector.
bool ReadMembers(int argc, char** argv, int first, std::vector<vntools::ArchiveMember>& members)
{
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        std::string name, path;
        // The first '=' splits the argument, so "12=a=b.bin" is member "12" from the path
        // "a=b.bin". A path that contains '=' therefore needs an explicit NAME in front.
        std::size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            name = arg.substr(0, eq);
            path = arg.substr(eq + 1);
        } else {
            path = arg;
            // "data/0001.bin" gives the name "0001.bin"; a path without a slash is its own name.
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

// The archive is built whole in memory and OUT is written last, so an unreadable input or a
// refused member leaves an existing OUT as it was.
int WriteArchive(bool pak, int argc, char** argv)
{
    // argv[2] is OUT and the members start at argv[3]. Three arguments are enough, which makes an
    // archive from an empty member list.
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
    return Write(argv[2], bytes) ? 0 : 1;
}

// Reports a failed write itself, so the commands only turn its result into an exit status.
bool Write(char const* path, std::string const& bytes)
{
    if (vntools::WriteWholeFile(path, bytes))
        return true;
    std::fprintf(stderr, "vnarchive: cannot write %s\n", path);
    return false;
}

int WriteCrcList(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    // The names go into the list as typed; none of them is opened as a file.
    std::vector<std::string> names(argv + 3, argv + argc);
    return Write(argv[2], vntools::CrcListText(names)) ? 0 : 1;
}

int WriteDynamicCrcMap(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    std::vector<vntools::ArchiveMember> files;
    if (!ReadMembers(argc, argv, 3, files))
        return 1;
    // The map sorts the entries by name whatever the argument order; a name given twice keeps the
    // CRC of its last file.
    std::map<std::string, std::uint32_t> entries;
    for (auto const& file : files)
        entries[file.name] = vntools::Crc32(file.data);
    return Write(argv[2], vntools::DynamicCrcMapText(entries)) ? 0 : 1;
}

int WriteNameMap(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    // Text that doesn't start with a number comes back as 0, which the range check refuses. The
    // check also makes the later cast to eight bits exact.
    long key = std::strtol(argv[3], nullptr, 10);
    if (key < 1 || key > 255) {
        std::fprintf(stderr, "vnarchive: the key must be 1 to 255\n");
        return 2;
    }
    std::vector<vntools::NameMapEntry> entries;
    for (int i = 4; i < argc; ++i) {
        std::string arg = argv[i];
        std::size_t a = arg.find('=');
        // Without a first '=' b is npos as well, so the one test below catches both missing
        // separators. In "x=y=z" a is 1 and b is 3, which gives stored "x", requested "y" and path
        // "z"; further '=' signs belong to the path.
        std::size_t b = a == std::string::npos ? a : arg.find('=', a + 1);
        if (b == std::string::npos)
            return Usage();
        vntools::NameMapEntry entry;
        entry.stored = arg.substr(0, a);
        entry.requested = arg.substr(a + 1, b - a - 1);
        std::string path = arg.substr(b + 1);
        if (!vntools::ReadWholeFile(path, entry.content)) {
            std::fprintf(stderr, "vnarchive: cannot read %s\n", path.c_str());
            return 1;
        }
        entries.push_back(std::move(entry));
    }
    return Write(argv[2], vntools::NameMapImage(entries, static_cast<std::uint8_t>(key))) ? 0 : 1;
}

int WriteMappedFile(int argc, char** argv)
{
    // Takes exactly IN and OUT, in that order: here argv[2] is the input, while the other commands
    // have their output there.
    if (argc != 4)
        return Usage();
    std::string content;
    if (!vntools::ReadWholeFile(argv[2], content)) {
        std::fprintf(stderr, "vnarchive: cannot read %s\n", argv[2]);
        return 1;
    }
    return Write(argv[3], vntools::StoredMappedFile(content)) ? 0 : 1;
}

} // namespace

// Picks the command by an exact match of argv[1]. Each command checks its own argument count, and
// its result becomes the exit status: 0 done, 1 failed, 2 wrong usage.
int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    if (std::strcmp(argv[1], "zet") == 0)
        return WriteArchive(false, argc, argv);
    if (std::strcmp(argv[1], "pak") == 0)
        return WriteArchive(true, argc, argv);
    if (std::strcmp(argv[1], "crclist") == 0)
        return WriteCrcList(argc, argv);
    if (std::strcmp(argv[1], "dyncrc") == 0)
        return WriteDynamicCrcMap(argc, argv);
    if (std::strcmp(argv[1], "namemap") == 0)
        return WriteNameMap(argc, argv);
    if (std::strcmp(argv[1], "mapfile") == 0)
        return WriteMappedFile(argc, argv);
    return Usage();
}
