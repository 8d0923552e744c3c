#pragma once
// Read-only engine file. Every engine reader (archives, XML, images, scene data) takes its
// bytes through this interface, so a member of an archive, a block of memory and a file of
// the data folder look the same to them. Positions and sizes are byte counts from the start
// of the file as the reader sees it (a window file counts from its own start).
#include "lumora/core/IReferenceCounted.h"

#include <atomic>
#include <boost/intrusive_ptr.hpp>

namespace lumora::io {

class IReadFile : public IReferenceCounted {
public:
    // count: bytes delivered, or -1; failed: non-zero when the read did not deliver what was
    // asked; file: the file that served the read (for a window, its underlying file).
    using AsyncCallback = void (*)(int count, int failed, IReadFile* file, void* userData);

    // Bytes read into buffer; 0 at the end.
    virtual int read(void* buffer, unsigned int size) = 0;
    // Asynchronous read at the current position, or at offset.
    virtual bool readAsync(void* buffer, unsigned int size, AsyncCallback callback,
                           void* userData) = 0;
    virtual bool readAsync(void* buffer, unsigned int size, long offset, AsyncCallback callback,
                           void* userData) = 0;
    // From the start, or from the current position when relative; true on success.
    virtual bool seek(long offset, bool relative = false) = 0;
    // A new independent file over the same data.
    virtual boost::intrusive_ptr<IReadFile> clone(bool keepPosition) const = 0;
    virtual long getSize() const = 0;
    virtual long getPos() const = 0;
    virtual const char* getFileName() const = 0;
    // Changes only the name getFileName returns.
    virtual void setFileName(const char* name) = 0;
    virtual const char* getFullPath() const = 0;
    // The file's bytes when all of them are in memory (and the position, when asked).
    virtual const void* getBuffer(long* position) { return nullptr; }
    virtual const void* getExternalBuffer(const char* name, long* size) { return nullptr; }
    virtual bool isAllInMemory() const { return false; }

    // Reads at an absolute offset. Window files read their underlying file this way, so
    // members sharing one handle need no repositioning and a disk file reads with one
    // positioned read. Files that keep no independent positioned access seek and read (their
    // position then moves); the others leave the position where it is.
    virtual int readAt(void* buffer, unsigned int size, long offset)
    {
        return offset >= 0 && seek(offset, false) ? read(buffer, size) : 0;
    }

    // True while an asynchronous read of this file is queued or running.
    bool isReadingAsync() const { return mReadingAsync.load(std::memory_order_acquire); }

protected:
    // Set by the queuing thread and cleared by the reader thread.
    std::atomic<bool> mReadingAsync{false};
};

} // namespace lumora::io
