#pragma once
// The engine's file system as the game gives it: a file whose base name is a resource of the
// resource table (by its short name: lower case, '.' as '_') opens as that resource, wherever
// the engine thinks it lies; any other name goes to the engine's archives and folders. Files
// have no directories in the resource table, so a path's directory is always empty and its
// absolute form is its short name. It is also the data archives the game's file streams search,
// once it has mounted them.
#include "Data/FileStream.h"

#include "lumora/io/CVnfFileSystem.h"

#include <string>

class CustomFileSystem : public lumora::io::CVnfFileSystem, public IArchiveSource {
public:
    explicit CustomFileSystem(vnf::Fs& fs);
    ~CustomFileSystem() override;

    boost::intrusive_ptr<lumora::io::IReadFile> createAndOpenFile(char const* name) override;
    // The first file an archive of that file name opens (every archive for ""); null when none.
    boost::intrusive_ptr<lumora::io::IReadFile> createAndOpenFile(char const* name, char const* archiveName);
    boost::intrusive_ptr<lumora::io::IReadFile> Open(char const* archive, char const* name) override
    {
        return createAndOpenFile(name, archive);
    }
    std::string getAbsolutePath(std::string const& path) const override;
    std::string getFileDir(std::string const&) const override { return std::string(); }

    // Mounts those of the game's data archives that lie in the data folder, in their search
    // order; when files is the game's own, the game's file streams search them from then on.
    static void MountDataArchives(lumora::io::IFileSystem* files);

    // The short name of a path's last component ('/' or '\\' separated).
    static std::string ShortNameOf(char const* path);
    // The resource id of a path's base name, or -1.
    static int ResourceIdOf(char const* path);
};
