#pragma once
// A stream over a file of the sound file system. The stream opens the file once to learn its
// size; every cursor opens it again for itself and caches its position.
#include <cstdint>

#include "audex/core/StreamInterface.h"

namespace audex {

class FileInterface;
class FileSystemInterface;

class StreamCFile : public StreamInterface {
public:
    explicit StreamCFile(char const* path);
    ~StreamCFile() override;

    void Init() override;
    StreamCursorInterface* CreateNewCursor() override;
    void DestroyCursor(StreamCursorInterface* cursor) override;
    int GetType() override { return 1; }

    char const* GetPath() const { return mPath ? mPath : ""; }
    FileSystemInterface* GetFileSystem() const { return mFileSystem; }

private:
    char* mPath = nullptr;
    FileSystemInterface* mFileSystem = nullptr;
};

class StreamCFileCursor : public StreamCursorInterface {
public:
    explicit StreamCFileCursor(StreamCFile* stream) : mStream(stream) {}
    ~StreamCFileCursor() override;

    void Init() override;
    void Shutdown() override;
    int Seek(int offset, int origin) override;
    bool IsSeekable() override { return true; }
    int32_t Tell() override;
    int32_t Read(unsigned char* buffer, int count) override;
    bool EndOfStream() override;

private:
    StreamCFile* mStream;
    FileInterface* mFile = nullptr;
    int32_t mPosition = -1;
};

// params is the file path, a NUL-terminated string.
StreamInterface* StreamCFileFactory(void* params);

} // namespace audex
