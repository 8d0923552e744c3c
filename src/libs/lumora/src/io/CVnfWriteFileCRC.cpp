#include "lumora/io/CVnfWriteFileCRC.h"

#include "vnf/io/CrcChecker.h"

#include <string>
#include <vector>

namespace lumora::io {

CVnfWriteFileCRC::CVnfWriteFileCRC(const char* name, bool append) : CVnfWriteFile(name, append)
{
    if (!append)
        vnf::CrcChecker::SetFileEntry(mName.c_str(), 0, true);
}

int CVnfWriteFileCRC::write(const void* buffer, unsigned int size)
{
    int n = CVnfWriteFile::write(buffer, size);
    if (!mBatch && n > 0)
        vnf::CrcChecker::UpdateFileEntry(mName.c_str(), buffer, n);
    return n;
}

void CVnfWriteFileCRC::end()
{
    mBatch = false;
    if (!mOpened)
        return;
    // The write stream may not be readable: close it (which also writes out what it buffers),
    // read the file back through its resolved path, then reopen it where it was.
    const long position = getPos();
    const std::string path = getFullPath();
    mStream.Close();
    unsigned crc = 0;
    {
        vnf::FileStream in;
        if (in.Open(path.c_str(), vnf::ios::in)) {
            std::vector<unsigned char> bytes(in.GetSize());
            int got = bytes.empty() ? 0 : in.Read(bytes.data(), static_cast<unsigned>(bytes.size()));
            crc = vnf::CrcChecker::CRC32(bytes.data(), got > 0 ? got : 0, 0);
        }
    }
    vnf::CrcChecker::SetFileEntry(mName.c_str(), crc, true);
    mOpened = mStream.Open(path.c_str(), vnf::ios::out);
    if (mOpened)
        mStream.Seek(static_cast<int>(position), vnf::ios::beg);
}

} // namespace lumora::io
