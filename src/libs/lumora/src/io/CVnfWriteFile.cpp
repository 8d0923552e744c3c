/*
 * Writes a named file through a vnf stream that is opened in the constructor. The outcome of that
 * open is kept in a flag which write, seek and getPos test first. The factory returns either this
 * plain writer or the variant that also keeps a checksum.
 */
#include "lumora/io/CVnfWriteFile.h"

#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/CVnfWriteFileCRC.h"

#include <climits>

namespace lumora::io {

CVnfWriteFile::CVnfWriteFile(const char* name, bool append) : mName(name ? name : "")
{
    openFile(append);
}

bool CVnfWriteFile::openFile(bool append)
{
    mOpened = false;
    if (mName.empty())
        return false;
    // Appending requests neither truncation nor creation; a fresh write requests both.
    const vnf::ios::openflag flags = append ? (vnf::ios::out | vnf::ios::ate)
                                            : (vnf::ios::out | vnf::ios::trunc | vnf::ios::create);
    mOpened = CVnfFileSystem::open(mStream, mName.c_str(), flags, nullptr, append);
    return mOpened;
}

int CVnfWriteFile::write(const void* buffer, unsigned int size)
{
    if (!mOpened)
        return 0;
    int n = mStream.Write(buffer, size);
    // Negative stream results become 0, so callers detect failure by comparing the count with the
    // size they asked for.
    return n > 0 ? n : 0;
}

bool CVnfWriteFile::seek(long offset, bool relative)
{
    if (!mOpened || offset < INT_MIN || offset > INT_MAX)
        return false;
    return mStream.Seek(static_cast<int>(offset), relative ? vnf::ios::cur : vnf::ios::beg);
}

long CVnfWriteFile::getPos() const
{
    return mOpened ? static_cast<long>(mStream.Tell()) : 0;
}

const char* CVnfWriteFile::getFullPath() const
{
    vnf::ios::openflag location = 0;
    return mStream.GetPath(location);
}

boost::intrusive_ptr<IWriteFile> createWriteFile(const char* name, bool append, bool keepCrc)
{
    // Both classes report a failed open through isOpen, which is turned into a null pointer here.
    if (keepCrc) {
        boost::intrusive_ptr<CVnfWriteFileCRC> file(new CVnfWriteFileCRC(name, append));
        if (!file->isOpen())
            return nullptr;
        return file;
    }
    boost::intrusive_ptr<CVnfWriteFile> file(new CVnfWriteFile(name, append));
    if (!file->isOpen())
        return nullptr;
    return file;
}

} // namespace lumora::io
