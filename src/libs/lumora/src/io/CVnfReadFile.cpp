/*
 * Reads a named file through a vnf stream, either at the stream's own position, at a given offset,
 * or asynchronously with a callback. The stream exists only after a successful open, so each
 * operation tests it first and gives zero or false without it. All three read paths restore the
 * start of a mapped file in the caller's buffer. Asynchronous reads carry their state in
 * descriptors from one mutex-guarded pool, taken when a read is queued and given back by its
 * completion.
 */
#include "lumora/io/CVnfReadFile.h"

#include "lumora/io/CVnfFileSystem.h"
#include "vnf/io/FileStream.h"
#include "vnf/io/NameMap.h"
#include "vnf/thread/LockGuard.h"
#include "vnf/thread/Mutex.h"

#include <boost/pool/object_pool.hpp>
#include <climits>

namespace lumora::io {

struct CVnfReadFile::SAsyncReadDesc {
    // Counted: the file stays alive until its completion has run, whoever drops it meanwhile.
    boost::intrusive_ptr<CVnfReadFile> file;
    AsyncCallback callback = nullptr;
    void* userData = nullptr;
    long offset = 0;
    unsigned int size = 0;
    void* buffer = nullptr;
};

namespace {

// Descriptors of the reads in flight; the queuing threads and the reader thread share them.
struct ReadDescPool {
    // Held around each construct and destroy, because boost::object_pool does no locking of its
    // own.
    vnf::Mutex mutex;
    boost::object_pool<CVnfReadFile::SAsyncReadDesc> pool{32};
};

ReadDescPool& Pool()
{
    static ReadDescPool* pool = new ReadDescPool; // outlives every reader-thread completion
    return *pool;
}

} // namespace

CVnfReadFile::CVnfReadFile(const char* name) : mName(name ? name : "")
{
    openFile(mName.c_str());
}

CVnfReadFile::~CVnfReadFile() = default;

void CVnfReadFile::openFile(const char* name)
{
    // Dropped first, so a failed open leaves the object closed instead of still reading the
    // previous file.
    mStream.reset();
    mMapped = false;
    if (!name || !*name)
        return;
    // Opened in a local and moved into the member only on success, so a non-null mStream always
    // means an open one.
    auto stream = std::make_unique<vnf::FileStream>();
    if (!CVnfFileSystem::open(*stream, name, vnf::ios::in | vnf::ios::data, &mMapped, true))
        return;
    vnf::ios::openflag location = 0;
    mFullPath = stream->GetPath(location);
    mStream = std::move(stream);
}

int CVnfReadFile::read(void* buffer, unsigned int size)
{
    if (!mStream)
        return 0;
    // Taken before the read, which moves the position. The -1 for an unmapped file makes the test
    // below fail.
    const int start = mMapped ? mStream->Tell() : -1;
    int got = mStream->Read(buffer, size);
    if (got <= 0)
        return 0;
    // Only a read that begins in the first four bytes needs restoring. With start 2 and got 10,
    // the buffer begins at file byte 2, and passing start tells the helper so.
    if (start >= 0 && start < 4)
        vnf::RestoreScrambledHeader(static_cast<std::uint8_t*>(buffer),
                                    static_cast<std::size_t>(got),
                                    static_cast<std::uint64_t>(start));
    return got;
}

int CVnfReadFile::readAt(void* buffer, unsigned int size, long offset)
{
    // The stream takes an unsigned offset, so a value outside that range is refused before the
    // cast could wrap it.
    if (!mStream || offset < 0 || offset > static_cast<long>(UINT_MAX))
        return 0;
    int got = mStream->ReadWithOffset(buffer, size, static_cast<unsigned>(offset));
    if (got <= 0)
        return 0;
    if (mMapped && offset < 4)
        vnf::RestoreScrambledHeader(static_cast<std::uint8_t*>(buffer),
                                    static_cast<std::size_t>(got),
                                    static_cast<std::uint64_t>(offset));
    return got;
}

bool CVnfReadFile::seek(long offset, bool relative)
{
    // Seek takes an int; a larger long is refused rather than narrowed to some other position.
    if (!mStream || offset < INT_MIN || offset > INT_MAX)
        return false;
    return mStream->Seek(static_cast<int>(offset), relative ? vnf::ios::cur : vnf::ios::beg);
}

long CVnfReadFile::getSize() const
{
    return mStream ? static_cast<long>(mStream->GetSize()) : 0;
}

long CVnfReadFile::getPos() const
{
    return mStream ? static_cast<long>(mStream->Tell()) : 0;
}

// Opens the same name again, so the copy has its own stream and position. If that open fails the
// result is still non-null, but closed.
boost::intrusive_ptr<IReadFile> CVnfReadFile::clone(bool keepPosition) const
{
    boost::intrusive_ptr<IReadFile> copy(new CVnfReadFile(mName.c_str()));
    if (keepPosition)
        copy->seek(getPos(), false);
    return copy;
}

bool CVnfReadFile::readAsync(void* buffer, unsigned int size, AsyncCallback callback,
                             void* userData)
{
    return readAsync(buffer, size, getPos(), callback, userData);
}

bool CVnfReadFile::readAsync(void* buffer, unsigned int size, long offset,
                             AsyncCallback callback, void* userData)
{
    if (!mStream || offset < 0 || offset > static_cast<long>(UINT_MAX))
        return false;
    SAsyncReadDesc* desc;
    {
        vnf::LockGuard<vnf::Mutex> guard(Pool().mutex);
        desc = Pool().pool.construct();
    }
    if (!desc)
        return false;
    // Every field is set before the request is queued, since the completion may run on the reader
    // thread before ReadASync returns.
    desc->file = this;
    desc->callback = callback;
    desc->userData = userData;
    desc->offset = offset;
    desc->size = size;
    desc->buffer = buffer;
    // Raised before queuing; raised afterwards, it could overwrite the false stored by a
    // completion that had already run.
    mReadingAsync.store(true, std::memory_order_release);
    if (mStream->ReadASync(buffer, size, static_cast<unsigned>(offset), onAsyncReadDone, desc))
        return true;
    // The request was not queued, so the flag, the file reference and the descriptor are all
    // undone here instead of in the completion.
    mReadingAsync.store(false, std::memory_order_release);
    desc->file.reset();
    vnf::LockGuard<vnf::Mutex> guard(Pool().mutex);
    Pool().pool.destroy(desc);
    return false;
}

void CVnfReadFile::onAsyncReadDone(int result, vnf::Stream&, void* user)
{
    auto* desc = static_cast<SAsyncReadDesc*>(user);
    // Moved to a local so the file outlives the descriptor, and its last release happens after the
    // pool lock is let go.
    boost::intrusive_ptr<CVnfReadFile> file = std::move(desc->file);
    file->mReadingAsync.store(false, std::memory_order_release);
    // Restored as synchronous reads are, so a mapped file reads the same either way.
    if (file->mMapped && result > 0 && desc->offset < 4)
        vnf::RestoreScrambledHeader(static_cast<std::uint8_t*>(desc->buffer),
                                    static_cast<std::size_t>(result),
                                    static_cast<std::uint64_t>(desc->offset));
    // The second argument is true for any result other than the full size: 1000 bytes of a
    // requested 4096, or a negative result.
    if (desc->callback)
        desc->callback(result, result != static_cast<int>(desc->size), file.get(),
                       desc->userData);
    {
        vnf::LockGuard<vnf::Mutex> guard(Pool().mutex);
        Pool().pool.destroy(desc);
    }
    // Dropping what may be the last reference here closes the stream on the reader thread,
    // which the framework allows.
}

boost::intrusive_ptr<IReadFile> createReadFile(const char* name)
{
    boost::intrusive_ptr<CVnfReadFile> file(new CVnfReadFile(name));
    if (!file->isOpen())
        return nullptr;
    return file;
}

} // namespace lumora::io
