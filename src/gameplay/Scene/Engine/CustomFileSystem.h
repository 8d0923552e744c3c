#pragma once
// The engine's file system as the game gives it: a file whose base name is a resource of the
// resource table (by its short name: lower case, '.' as '_') opens as that resource, wherever
// the engine thinks it lies; any other name goes to the engine's archives and folders. Files
// have no directories in the resource table, so a path's directory is always empty and its
// absolute form is its short name.
#include "lumora/io/CVnfFileSystem.h"

#include <string>

class CustomFileSystem : public lumora::io::CVnfFileSystem {
public:
    explicit CustomFileSystem(vnf::Fs& fs);
    ~CustomFileSystem() override;

    boost::intrusive_ptr<lumora::io::IReadFile> createAndOpenFile(char const* name) override;
    // The first file an archive of that file name opens (every archive for ""); null when none.
    boost::intrusive_ptr<lumora::io::IReadFile> createAndOpenFile(char const* name, char const* archiveName);
    std::string getAbsolutePath(std::string const& path) const override;
    std::string getFileDir(std::string const&) const override { return std::string(); }

    // The short name of a path's last component ('/' or '\\' separated).
    static std::string ShortNameOf(char const* path);
    // The resource id of a path's base name, or -1.
    static int ResourceIdOf(char const* path);
};
