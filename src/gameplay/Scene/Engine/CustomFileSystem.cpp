/*
 * Answers file requests from the resource table first and from archives second. A path is cut down
 * to its short name, that name is looked up in FileManager::s_mgr, and an id of 0 or more opens as
 * a CustomReadFile, while other names go to CVnfFileSystem. The overload with an archive name
 * skips the table and walks the mounted archives. File streams reach that overload through Open
 * once MountDataArchives has made this object their archive source.
 */
#include "Scene/Engine/CustomFileSystem.h"

#include "Scene/Engine/CustomReadFile.h"

#include "Data/FileManager.h"
#include "Data/ResourcePath.h"

#include "lumora/io/CUnZipReader.h"
#include "lumora/io/CZipReader.h"

#include <cstring>
#include <unistd.h>
#include <vector>

CustomFileSystem::CustomFileSystem(vnf::Fs& fs) : CVnfFileSystem(fs) {}

CustomFileSystem::~CustomFileSystem()
{
    // FileStream was handed a plain pointer to this object, so it must be dropped before the
    // object goes. The test leaves another file system's registration in place.
    if (FileStream::GetArchiveSource() == this)
        FileStream::SetArchiveSource(nullptr);
}

void CustomFileSystem::MountDataArchives(lumora::io::IFileSystem* files)
{
    if (!files)
        return;
    // Archives that are not part of this data set are skipped rather than reported.
    static char const* const kArchives[] = {"data/DATA_2",   "data/DATA_2_1", "data/DATA_2_2",
                                            "data/DATA_4",   "data/DATA_4_1", "data/DATA_4_2",
                                            "data/DATA_4_3", "data/DATA_4_4", "data/DATA_1"};
    for (char const* archive : kArchives) {
        char const* path = resources::GetResourcePath(archive);
        if (path && access(path, R_OK) == 0)
            files->addZipFileArchive(archive, true, true, 1);
    }
    // A file system of another class still gets the archives mounted, but the file streams' source
    // stays as it was.
    if (auto* custom = dynamic_cast<CustomFileSystem*>(files))
        FileStream::SetArchiveSource(custom);
}

std::string CustomFileSystem::ShortNameOf(char const* path)
{
    if (!path)
        return std::string();
    char const* base = path;
    for (char const* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    // Converted in a buffer of its own size: no base name is too long.
    std::vector<char> name(base, base + std::strlen(base) + 1);
    // The conversion rewrites the text in place, hence the mutable copy with its terminator:
    // "rooms/Wall.TGA" gives "wall_tga".
    FileManager::StringToShortName(name.data());
    return std::string(name.data());
}

int CustomFileSystem::ResourceIdOf(char const* path)
{
    FileManager const* table = FileManager::s_mgr;
    if (!table || !path || !*path)
        return -1;
    const std::string shortName = ShortNameOf(path);
    return shortName.empty() ? -1 : table->_GetId(shortName.c_str());
}

boost::intrusive_ptr<lumora::io::IReadFile> CustomFileSystem::createAndOpenFile(char const* name)
{
    const int id = ResourceIdOf(name);
    if (id < 0)
        return CVnfFileSystem::createAndOpenFile(name);
    boost::intrusive_ptr<CustomReadFile> file(new CustomReadFile(id));
    // A resource whose bytes are missing gives no file, as a missing file does.
    if (!file->isOpen())
        return nullptr;
    return file;
}

boost::intrusive_ptr<lumora::io::IReadFile> CustomFileSystem::createAndOpenFile(char const* name,
                                                                             char const* archiveName)
{
    if (!name)
        return nullptr;
    const std::string wanted = archiveName ? archiveName : "";
    for (auto const& archive : mZipArchives) {
        // An empty wanted name skips this filter, so the first archive holding the file wins. Zip
        // archives are tried before folders.
        if (!wanted.empty()) {
            boost::intrusive_ptr<lumora::io::IReadFile> file = archive->getArchiveFile();
            if (!file || wanted != file->getFileName())
                continue;
        }
        if (boost::intrusive_ptr<lumora::io::IReadFile> member = archive->openFile(name))
            return member;
    }
    for (auto const& folder : mFolderArchives) {
        if (!wanted.empty() && wanted != folder->getBasePath())
            continue;
        if (boost::intrusive_ptr<lumora::io::IReadFile> member = folder->openFile(name))
            return member;
    }
    return nullptr;
}

std::string CustomFileSystem::getAbsolutePath(std::string const& path) const
{
    return ShortNameOf(getFileBasename(path, true).c_str());
}
