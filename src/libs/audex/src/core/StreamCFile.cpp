/*
 * Reads a file through the installed file system. StreamCFile keeps a copy of the path and
 * measures the size once, and each cursor opens the file for itself, so cursors move
 * independently. A cursor caches its position in mPosition, where a negative value means unknown
 * and makes the next call ask the file. Cursors point back to their stream and must be destroyed
 * before it.
 */
#include "audex/core/StreamCFile.h"

#include <cstring>

#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/files/FileSystemInterface.h"

namespace audex {

StreamCFile::StreamCFile(char const* path)
{
    if (!path)
        return;
    size_t n = std::strlen(path) + 1;
    mPath = static_cast<char*>(AudexAlloc(n));
    if (mPath)
        std::memcpy(mPath, path, n);
    Init();
}

StreamCFile::~StreamCFile() { AudexFree(mPath); }

void StreamCFile::Init()
{
    size = 0;
    mFileSystem = FileSystemInterface::GetInstance();
    if (!mPath || !*mPath || !mFileSystem)
        return;
    FileInterface* file = mFileSystem->OpenFile(mPath, 6);
    if (!file) {
        Log(1, "%s could not access %s\n", "Init", mPath);
        return;
    }
    // The size is the offset at the end of the file. If it can't be found it stays 0, and
    // CreateNewCursor then returns null.
    if (file->Seek(0, 2) == 0) {
        int end = file->Tell();
        size = end > 0 ? end : 0;
    }
    mFileSystem->CloseFile(file);
}

StreamCursorInterface* StreamCFile::CreateNewCursor()
{
    if (size <= 0)
        return nullptr;
    StreamCFileCursor* cursor = New<StreamCFileCursor>(this);
    // The cursor is returned even if its file didn't open. Read then gives 0, Seek and Tell give
    // -1, and EndOfStream is true.
    if (cursor)
        cursor->Init();
    return cursor;
}

void StreamCFile::DestroyCursor(StreamCursorInterface* cursor) { Delete(cursor); }

StreamInterface* StreamCFileFactory(void* params) { return New<StreamCFile>(static_cast<char const*>(params)); }

StreamCFileCursor::~StreamCFileCursor() { Shutdown(); }

void StreamCFileCursor::Init()
{
    if (mFile || !mStream || !mStream->GetFileSystem())
        return;
    mFile = mStream->GetFileSystem()->OpenFile(mStream->GetPath(), 6);
    if (!mFile)
        Log(2, "Could not load file %s\n\n", mStream->GetPath());
}

void StreamCFileCursor::Shutdown()
{
    if (!mFile)
        return;
    // The file is closed by the file system that opened it, even if another has been installed
    // since.
    FileSystemInterface* fs = mStream ? mStream->GetFileSystem() : FileSystemInterface::GetInstance();
    if (fs)
        fs->CloseFile(mFile);
    mFile = nullptr;
}

int32_t StreamCFileCursor::Tell()
{
    if (!mFile)
        return -1;
    if (mPosition < 0)
        mPosition = mFile->Tell();
    return mPosition;
}

int32_t StreamCFileCursor::Read(unsigned char* buffer, int count)
{
    if (!mFile || count <= 0 || !buffer)
        return 0;
    if (mPosition < 0)
        mPosition = mFile->Tell();
    int n = mFile->Read(buffer, 1, count);
    if (n < 0)
        n = 0;
    mPosition += n;
    return n;
}

int StreamCFileCursor::Seek(int offset, int origin)
{
    if (!mFile)
        return -1;
    // Only a seek relative to the current position needs to know where the cursor stands.
    if (origin == 1 && mPosition < 0)
        mPosition = mFile->Tell();
    int64_t size = mStream ? mStream->Size() : 0;
    int64_t target = SeekTarget(mPosition, size, offset, origin);
    // Seeking exactly to the end is allowed: with a size of 1000, target 1000 passes and 1001
    // fails. A refused seek doesn't move the file, so the cached position is merely marked
    // unknown.
    if (target < 0 || target > size) {
        mPosition = -1;
        return -1;
    }
    mPosition = static_cast<int32_t>(target);
    return mFile->Seek(mPosition, 0);
}

bool StreamCFileCursor::EndOfStream()
{
    if (!mFile)
        return true;
    if (mPosition < 0)
        mPosition = mFile->Tell();
    // At the size, as the memory cursor says: one byte earlier would drop the file's last byte.
    return mPosition >= (mStream ? mStream->Size() : 0);
}

} // namespace audex
