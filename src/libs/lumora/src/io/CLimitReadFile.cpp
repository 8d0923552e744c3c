/*
 * Presents a stretch of another file as a file of its own. mStart, mEnd and mPos are positions in
 * the underlying file, with mStart <= mPos <= mEnd, while the offsets callers pass to readAt(),
 * readAsync() and an absolute seek() count from the window's start. Each read is cut to the window
 * and names its position in the underlying file, so windows do not depend on where that file
 * stands. Without an underlying file, reads give nothing and seeks fail.
 */
#include "lumora/io/CLimitReadFile.h"

namespace lumora::io {

// The window begins where the given file stands at this moment, so it must be positioned before
// the call.
CLimitReadFile::CLimitReadFile(const boost::intrusive_ptr<IReadFile>& file, long size,
                               const char* name)
    : mName(name ? name : "")
{
    init(file, size, nullptr, true);
}

CLimitReadFile::CLimitReadFile(const boost::intrusive_ptr<IReadFile>& file, long size,
                               const char* name, const char* fullPath, bool cloneFile)
    : mName(name ? name : "")
{
    init(file, size, fullPath, cloneFile);
}

// Takes the start explicitly, so the file's current position plays no part.
CLimitReadFile::CLimitReadFile(const boost::intrusive_ptr<IReadFile>& file, long start, long size,
                               const char* name, const char* fullPath, bool cloneFile)
    : mName(name ? name : "")
{
    initAt(file, start, size, fullPath, cloneFile);
}

void CLimitReadFile::init(const boost::intrusive_ptr<IReadFile>& file, long size,
                          const char* fullPath, bool cloneFile)
{
    if (file)
        initAt(file, file->getPos(), size, fullPath, cloneFile);
}

void CLimitReadFile::initAt(const boost::intrusive_ptr<IReadFile>& file, long start, long size,
                            const char* fullPath, bool cloneFile)
{
    if (!file)
        return;
    mStart = start < 0 ? 0 : start;
    // A negative size would put the end before the start; such a window is empty.
    if (size < 0 || __builtin_add_overflow(mStart, size, &mEnd))
        mEnd = mStart;
    mPos = mStart;
    // Without a given path, the name is put under the underlying file's path: "pack.zip" and
    // "a.txt" give "pack.zip/a.txt".
    if (fullPath) {
        mFullPath = fullPath;
    } else {
        const char* base = file->getFullPath();
        mFullPath = base ? base : "";
        mFullPath += '/';
        mFullPath += mName;
    }
    // Reads are positioned, so the clone's own position does not matter.
    mFile = cloneFile ? file->clone(false) : file;
}

int CLimitReadFile::read(void* buffer, unsigned int size)
{
    if (!mFile || mPos >= mEnd)
        return 0;
    // In a window from 100 to 150 with mPos at 140, a request for 20 bytes has 10 left and is cut
    // to 10.
    long left = mEnd - mPos;
    unsigned int n = static_cast<long>(size) < left ? size : static_cast<unsigned int>(left);
    // A positioned read: another window (or the archive) may share the underlying file and
    // move it, and reading from anywhere but our own position would hand out another member.
    int got = mFile->readAt(buffer, n, mPos);
    // Moves by what was really read, so a short read goes on at the right byte next time.
    if (got > 0)
        mPos += got;
    return got > 0 ? got : 0;
}

// Leaves mPos alone, so it can be mixed with read(). With mStart at 100, offset 10 reads from 110.
int CLimitReadFile::readAt(void* buffer, unsigned int size, long offset)
{
    long at = 0;
    if (!mFile || offset < 0 || __builtin_add_overflow(mStart, offset, &at) || at >= mEnd)
        return 0;
    long left = mEnd - at;
    unsigned int n = static_cast<long>(size) < left ? size : static_cast<unsigned int>(left);
    int got = mFile->readAt(buffer, n, at);
    return got > 0 ? got : 0;
}

bool CLimitReadFile::readAsync(void* buffer, unsigned int size, AsyncCallback callback,
                               void* userData)
{
    return readAsync(buffer, size, getPos(), callback, userData);
}

bool CLimitReadFile::readAsync(void* buffer, unsigned int size, long offset,
                               AsyncCallback callback, void* userData)
{
    long at = 0;
    if (!mFile || offset < 0 || __builtin_add_overflow(mStart, offset, &at) || at >= mEnd)
        return false;
    mPos = at;
    long left = mEnd - at;
    unsigned int n = static_cast<long>(size) < left ? size : static_cast<unsigned int>(left);
    bool queued = mFile->readAsync(buffer, n, at, callback, userData);
    // Moves past the whole request without waiting for the data, so the next sequential request
    // asks for the bytes after it.
    mPos += n;
    return queued;
}

bool CLimitReadFile::seek(long offset, bool relative)
{
    if (!mFile)
        return false;
    long target = 0;
    if (relative) {
        // Kept inside the window: a negative move stops at the start, a positive one at the end.
        if (__builtin_add_overflow(mPos, offset, &target))
            target = offset < 0 ? mStart : mEnd;
        if (target > mEnd)
            target = mEnd;
        if (target < mStart)
            target = mStart;
    } else {
        // An absolute offset outside the window is refused and the position kept, unlike a
        // relative move, which is clamped. The end itself is a valid target.
        if (offset < 0 || __builtin_add_overflow(mStart, offset, &target) || target > mEnd)
            return false;
    }
    // Reads are positioned, so the underlying file itself need not move.
    mPos = target;
    return true;
}

boost::intrusive_ptr<IReadFile> CLimitReadFile::clone(bool keepPosition) const
{
    if (!mFile)
        return boost::intrusive_ptr<IReadFile>(
            new CLimitReadFile(nullptr, 0, mName.c_str(), mFullPath.c_str(), false));
    // Built from the explicit start, and with its own clone of the underlying file.
    auto* copy =
        new CLimitReadFile(mFile, mStart, getSize(), mName.c_str(), mFullPath.c_str(), true);
    copy->mPos = keepPosition ? mPos : mStart;
    return boost::intrusive_ptr<IReadFile>(copy);
}

boost::intrusive_ptr<IReadFile> createLimitReadFile(const char* name,
                                                    const boost::intrusive_ptr<IReadFile>& file,
                                                    long size)
{
    return boost::intrusive_ptr<IReadFile>(new CLimitReadFile(file, size, name));
}

} // namespace lumora::io
