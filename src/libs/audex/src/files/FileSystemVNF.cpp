/*
 * Implements the I/O table on top of vnf::FileStream, translating between item counts and byte
 * counts. Constructing a FileSystemVNF installs these functions in the static m_IOFunc, which
 * affects every file object in the process. A handle is a stream allocated by openVNF, and
 * closeVNF must be its last use.
 */
#include "audex/files/FileSystemInterface.h"

#include "vnf/io/FileStream.h"

namespace audex {

namespace {

vnf::FileStream* StreamOf(void* handle) { return static_cast<vnf::FileStream*>(handle); }

int readVNF(void* buffer, int size, int count, void* handle)
{
    if (size <= 0 || count <= 0)
        return 0;
    // The product is formed in 64 bits because 65536 * 65536 would overflow an int. Requests above
    // INT32_MAX return 0 without touching the stream.
    int64_t bytes = int64_t{size} * count;
    if (bytes > INT32_MAX)
        return 0;
    int n = StreamOf(handle)->Read(buffer, static_cast<unsigned>(bytes));
    // Only whole items are reported: 10 bytes read with an item size of 4 count as 2. Errors and
    // end of file both become 0.
    return n <= 0 ? 0 : static_cast<int>(static_cast<unsigned>(n) / static_cast<unsigned>(size));
}

int writeVNF(void const* buffer, int size, int count, void* handle)
{
    if (size <= 0 || count <= 0)
        return 0;
    int64_t bytes = int64_t{size} * count;
    if (bytes > INT32_MAX)
        return 0;
    int n = StreamOf(handle)->Write(buffer, static_cast<unsigned>(bytes));
    return n <= 0 ? 0 : static_cast<int>(static_cast<unsigned>(n) / static_cast<unsigned>(size));
}

// The framework's answer is passed on: a failed seek must not move a member window.
int seekVNF(void* handle, int offset, int origin)
{
    vnf::ios::seek o = origin == 2 ? vnf::ios::end : (origin == 1 ? vnf::ios::cur : vnf::ios::beg);
    return StreamOf(handle)->Seek(offset, o) ? 0 : -1;
}

int tellVNF(void* handle) { return StreamOf(handle)->Tell(); }

void* openVNF(char const* path, int mode)
{
    vnf::ios::openflag flags;
    // Modes six apart open alike, such as 0 and 6 for reading. Values without a case, for example
    // 2, 5 and 8, give a null handle.
    switch (mode) {
    case 0:
    case 6:
        flags = vnf::ios::in;
        break;
    case 1:
    case 7:
        flags = vnf::ios::out | vnf::ios::create;
        break;
    case 3:
    case 9:
        flags = vnf::ios::in | vnf::ios::out;
        break;
    case 4:
    case 10:
        flags = vnf::ios::in | vnf::ios::out | vnf::ios::create;
        break;
    default:
        return nullptr;
    }
    vnf::FileStream* stream = New<vnf::FileStream>();
    if (!stream)
        return nullptr;
    // A stream that failed to open never becomes a handle, so closeVNF would not get to delete it.
    if (!stream->Open(path, flags)) {
        Delete(stream);
        return nullptr;
    }
    return stream;
}

int closeVNF(void* handle)
{
    StreamOf(handle)->Close();
    Delete(StreamOf(handle));
    return 0;
}

} // namespace

FileSystemVNF::FileSystemVNF()
{
    m_IOFunc.read = &readVNF;
    m_IOFunc.write = &writeVNF;
    m_IOFunc.seek = &seekVNF;
    m_IOFunc.tell = &tellVNF;
    m_IOFunc.open = &openVNF;
    m_IOFunc.close = &closeVNF;
}

} // namespace audex
