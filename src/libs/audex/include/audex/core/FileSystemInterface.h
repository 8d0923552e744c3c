#pragma once
// What the file stream needs of the sound file system: open a file by name, read, seek, tell
// and close it. The sound file system installs itself as the instance; without one, file
// streams open nothing.
namespace audex {

class FileInterface {
public:
    virtual ~FileInterface() = default;
    // Items of size bytes read; like fread.
    virtual int Read(void* buffer, int size, int count) = 0;
    // Origins 0 start, 1 current, 2 end (size + offset); 0 on success.
    virtual int Seek(int offset, int origin) = 0;
    virtual int Tell() = 0;
};

class FileSystemInterface {
public:
    virtual ~FileSystemInterface() = default;
    // Access mode 6 is read-only.
    virtual FileInterface* OpenFile(char const* path, int mode) = 0;
    virtual void CloseFile(FileInterface* file) = 0;

    static FileSystemInterface* GetInstance();
    // The caller keeps ownership; null uninstalls.
    static void SetInstance(FileSystemInterface* instance);
};

} // namespace audex
