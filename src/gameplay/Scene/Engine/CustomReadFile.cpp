/*
 * Presents a resource as an engine read file on top of a ResStream. The constructor opens the
 * stream from the resource id, and reads, seeks and size queries go through isOpen first, so an
 * unopened resource acts as an empty file. The id is kept so that clone can open a second stream
 * and getFileName can find the table's name.
 */
#include "Scene/Engine/CustomReadFile.h"

#include "Data/FileManager.h"
#include "Data/FileStream.h"
#include "Data/ResourcePath.h"

#include <limits>

CustomReadFile::CustomReadFile(int resourceId) : m_resourceId(resourceId), m_stream(std::make_unique<ResStream>(resourceId))
{
    if (char const* path = resources::GetResourcePath(resourceId))
        m_fullPath = path;
}

CustomReadFile::~CustomReadFile() = default;

bool CustomReadFile::isOpen() const
{
    // A stream whose file could not be opened reads nothing: it is not reported as open.
    return m_stream && m_stream->IsValid();
}

int CustomReadFile::read(void* buffer, unsigned int size)
{
    if (!isOpen() || !buffer)
        return 0;
    // The stream takes an int count, so larger requests are cut to the int maximum and the caller
    // gets a short read.
    const int count = size > static_cast<unsigned>(std::numeric_limits<int>::max())
                          ? std::numeric_limits<int>::max()
                          : static_cast<int>(size);
    const int got = m_stream->Read(buffer, count);
    // A negative result from the stream is reported as 0 bytes.
    return got > 0 ? got : 0;
}

bool CustomReadFile::readAsync(void* buffer, unsigned int size, AsyncCallback callback, void* userData)
{
    // The read finishes here and the callback runs before this method returns. Its second argument
    // is 1 when no bytes were read, which includes the end of the file.
    const int got = read(buffer, size);
    if (callback)
        callback(got, got == 0 ? 1 : 0, this, userData);
    return true;
}

bool CustomReadFile::readAsync(void* buffer, unsigned int size, long offset, AsyncCallback callback, void* userData)
{
    seek(offset, false);
    return readAsync(buffer, size, callback, userData);
}

bool CustomReadFile::seek(long offset, bool relative)
{
    if (!isOpen())
        return false;
    const long base = relative ? getPos() : 0;
    // The target is used only for the range check; a target equal to the size, the end of the
    // file, is allowed.
    const long target = base + offset;
    // Streams address 31 bits; a position outside the file is refused rather than wrapped.
    if (offset < std::numeric_limits<int>::min() || offset > std::numeric_limits<int>::max() || target < 0 ||
        target > getSize())
        return false;
    // The stream gets the offset as given, with 1 for relative, and adds the position itself. At
    // position 10 an offset of -4 gives target 6 and the call Seek(-4, 1).
    m_stream->Seek(static_cast<int>(offset), relative ? 1 : 0);
    return true;
}

boost::intrusive_ptr<lumora::io::IReadFile> CustomReadFile::clone(bool keepPosition) const
{
    // The copy has its own stream, so moving one file does not move the other.
    boost::intrusive_ptr<CustomReadFile> copy(new CustomReadFile(m_resourceId));
    if (keepPosition)
        copy->seek(getPos(), false);
    return copy;
}

long CustomReadFile::getSize() const
{
    return isOpen() ? m_stream->Size() : 0;
}

long CustomReadFile::getPos() const
{
    return isOpen() ? m_stream->Tell() : 0;
}

char const* CustomReadFile::getFileName() const
{
    FileManager const* table = FileManager::s_mgr;
    // The id is checked against the table's size before it is used as an index; a missing table
    // gives an empty name.
    if (!table || m_resourceId < 0 || m_resourceId >= table->_GetNumMappings())
        return "";
    return table->_GetDvdName(m_resourceId);
}

char const* CustomReadFile::getFullPath() const
{
    return m_fullPath.c_str();
}
