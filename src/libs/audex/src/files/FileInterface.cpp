/*
 * Routes file access through the function table in FileSystemInterface::m_IOFunc and lets one
 * archive member behave like a file of its own. FileLimited tracks a position relative to the
 * member and adds memberOffset whenever it moves the underlying handle. Its constructor seeks to
 * the member's start, which has to happen before the first read.
 */
#include "audex/files/FileInterface.h"

#include "audex/files/FileSystemInterface.h"

namespace audex {

int FileInterface::Read(void* buffer, int size, int count)
{
    auto read = FileSystemInterface::m_IOFunc.read;
    if (!buffer || !handle || !read)
        return 0;
    return read(buffer, size, count, handle);
}

int FileInterface::Seek(int offset, int origin)
{
    auto seek = FileSystemInterface::m_IOFunc.seek;
    if (!handle || !seek)
        return -1;
    return seek(handle, offset, origin);
}

int FileInterface::Tell()
{
    auto tell = FileSystemInterface::m_IOFunc.tell;
    if (!handle || !tell)
        return -1;
    return tell(handle);
}

int FileInterface::Write(void const* buffer, int size, int count)
{
    auto write = FileSystemInterface::m_IOFunc.write;
    if (!buffer || !handle || !write)
        return 0;
    return write(buffer, size, count, handle);
}

FileLimited::FileLimited(void* handle, char const* path, int memberOffset, int memberSize)
    : FileInterface(handle, path), memberOffset(memberOffset), memberSize(memberSize)
{
    limited = true;
    Seek(0, 0);
}

int FileLimited::Read(void* buffer, int size, int count)
{
    if (size <= 0 || count <= 0 || memberPosition < 0)
        return 0;
    // The 64-bit product cannot overflow. A request past the end shrinks to whole items: with 10
    // bytes left and items of 4, count becomes 2.
    int64_t want = int64_t{size} * count;
    if (memberPosition + want > memberSize) {
        count = (memberSize - memberPosition) / size;
        if (count <= 0)
            return 0;
    }
    int items = FileInterface::Read(buffer, size, count);
    if (items > 0)
        memberPosition += size * items;
    return items;
}

int FileLimited::Seek(int offset, int origin)
{
    int64_t target;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = int64_t{memberPosition} + offset;
        break;
    case 2:
        target = int64_t{memberSize} + offset;
        break;
    default:
        return -1;
    }
    // Neither failure moves the handle. Past the end, the position sticks at memberSize and reads
    // return 0; before the start it becomes -1, which Read refuses until a seek succeeds.
    if (target > memberSize) {
        memberPosition = memberSize;
        return -1;
    }
    if (target < 0) {
        memberPosition = -1;
        return -1;
    }
    // Targets become absolute archive positions: for a member of 200 bytes at offset 1000,
    // Seek(-50, 2) goes to 1150.
    int result = FileInterface::Seek(static_cast<int>(memberOffset + target), 0);
    // The window moves only when the archive file did.
    if (result == 0)
        memberPosition = static_cast<int>(target);
    return result;
}

} // namespace audex
