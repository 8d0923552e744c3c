#pragma once
// The application's folder paths for file handles: files and resources in the data folder,
// saves in the save folder (which ends with a separator, so names append directly).
namespace vnf {
class FileStream;
}

class FileSystemVnf {
public:
    static constexpr int kPathSize = 255;

    // Paths too long for a buffer leave it empty (Valid() false) rather than cut: a cut path
    // would name another folder.
    FileSystemVnf(char const* dataPath, char const* savePath);

    bool Valid() const { return m_files[0] && m_saves[0]; }
    char const* FilesPath() const { return m_files; }
    char const* ResourcesPath() const { return m_resources; }
    char const* SavesPath() const { return m_saves; }

    // Null when the file does not open: files and resources for reading, saves for writing.
    vnf::FileStream* openFile(char const* name);
    vnf::FileStream* openResource(char const* name);
    vnf::FileStream* openSavefile(char const* name);
    void closeFile(vnf::FileStream*& file);

private:
    vnf::FileStream* OpenIn(char const* folder, char const* name, unsigned flags);

    char m_files[kPathSize] = {};
    char m_resources[kPathSize] = {};
    char m_saves[kPathSize] = {};
};
