/*
 * Implements file streams over a C FILE, with path resolution, alternate data directories, CRC
 * checks and a scrambled four-byte header. Open picks the file and may check its contents before
 * the caller sees it; Read and Write then move the C stream and mFilePosition together.
 * Asynchronous reads go to FileStreamReader, which calls back into ReadWithOffset on its own
 * thread. Close therefore settles pending requests before the FILE goes away, and opening again or
 * destroying the stream passes through Close first.
 */
#include "vnf/io/FileStream.h"

#include "io/FileStreamReader.h"
#include "io/PathJoin.h"
#include "io/ReadFully.h"
#include "vnf/console/Console.h"
#include "vnf/io/CrcChecker.h"
#include "vnf/io/Fs.h"
#include "vnf/io/NameMap.h"
#include "vnf/memory/CustomAllocator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace vnf {

// Does the actual file work. It reads and sets the file size in the owner's mFilePosition, so that
// member must be kept up to date by the outer methods.
class FileStream::Impl : public FileStreamImplBase {
public:
    explicit Impl(FileStream* owner) : mOwner(owner) {}
    ~Impl() override { Close(); }

    bool Open(char const* path, openflag flags) override
    {
        if (!(flags & (in | out)))
            return false;
        // Runs before the real open because "r+b" and "rb" both fail on a missing file.
        if (flags & create) {
            // "a+b" creates a missing file and leaves an existing one as it is.
            std::FILE* made = std::fopen(path, "a+b");
            if (!made)
                return false;
            std::fclose(made);
        }
        // trunc counts only together with out; a stream opened for reading alone never empties its
        // file.
        char const* mode = !(flags & out) ? "rb" : (flags & trunc) ? "wb" : "r+b";
        mFile = std::fopen(path, mode);
        if (!mFile)
            return false;
        struct stat st;
        // On Linux fopen can open a directory for reading, so the type is tested here rather than
        // left to the first read.
        if (::fstat(::fileno(mFile), &st) != 0 || S_ISDIR(st.st_mode)) {
            Close();
            return false;
        }
        // A regular file's size comes with the stat; seeking a fresh stream to its end and
        // back costs three more system calls and a buffer fill, which archives pay per member.
        long size = S_ISREG(st.st_mode) ? static_cast<long>(st.st_size) : -1;
        bool atEnd = false;
        if (size < 0 || (flags & ate)) {
            if (std::fseek(mFile, 0, SEEK_END) != 0) {
                Close();
                return false;
            }
            size = std::ftell(mFile);
            atEnd = true;
        }
        // Sizes and positions are 32-bit signed: larger files are refused, not misread.
        if (size < 0 || size > INT32_MAX) {
            Close();
            return false;
        }
        // The size is set first, since the seek to the end below is relative to it.
        mOwner->mFilePosition.SetFileSize(static_cast<uint32_t>(size));
        if (flags & ate) {
            mOwner->mFilePosition.Seek(0, end);
        } else {
            // The stream moves back only if measuring its size took it to the end; a regular file
            // opened without ate never left the start.
            if (atEnd)
                std::fseek(mFile, 0, SEEK_SET);
            mOwner->mFilePosition.Seek(0, beg);
        }
        return true;
    }

    bool Close() override
    {
        if (!mFile)
            return false;
        // fclose flushes: a write that fails only now still makes Close report failure.
        bool flushed = std::fclose(mFile) == 0;
        mFile = nullptr;
        mDirection = kNone;
        return flushed;
    }

    bool Seek(int offset, seek origin) override
    {
        static constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
        // The range test also guards the index into kOrigins, whose order must match beg, cur and
        // end.
        if (!mFile || origin < beg || origin > end)
            return false;
        // The fseek below already allows a change between reading and writing, so the next call
        // needs no extra one.
        mDirection = kNone;
        return std::fseek(mFile, offset, kOrigins[origin]) == 0;
    }

    int Tell() override
    {
        if (!mFile)
            return 0;
        long pos = std::ftell(mFile);
        return pos > INT32_MAX ? INT32_MAX : static_cast<int>(pos);
    }

    int Read(void* buffer, unsigned size) override
    {
        if (!mFile)
            return 0;
        long pos = std::ftell(mFile);
        int64_t left = int64_t(mOwner->mFilePosition.GetFileSize()) - pos;
        if (pos < 0 || left <= 0)
            return 0;
        // Reads stop at the recorded size: with 100 bytes and the position at 90, a request for 20
        // reads 10.
        size_t want = size < uint64_t(left) ? size : static_cast<size_t>(left);
        SwitchTo(kReading);
        return static_cast<int>(std::fread(buffer, 1, want, mFile));
    }

    int ReadWithOffset(void* buffer, unsigned size, unsigned offset) override
    {
        if (!mFile)
            return -1;
        uint32_t fileSize = mOwner->mFilePosition.GetFileSize();
        // An offset at or past the end gives 0, whereas a closed file or a failed read gives -1.
        // The test also keeps the subtraction below from wrapping.
        if (offset >= fileSize)
            return 0;
        size_t want = size < fileSize - offset ? size : fileSize - offset;
        // pread takes its own offset and leaves the file position alone, so a request served on
        // the reader thread does not shift the owner's next Read.
        ssize_t got = ::pread(::fileno(mFile), buffer, want, static_cast<off_t>(offset));
        if (got < 0) {
            Console::Print("ReadWithOffset error: %d\n", errno);
            return -1;
        }
        return static_cast<int>(got);
    }

    int Write(void const* buffer, unsigned size) override
    {
        if (!mFile)
            return 0;
        SwitchTo(kWriting);
        return static_cast<int>(std::fwrite(buffer, 1, size, mFile));
    }

private:
    enum Direction { kNone, kReading, kWriting };

    // C streams need a positioning call between reading and writing in either order.
    void SwitchTo(Direction direction)
    {
        if (mDirection != kNone && mDirection != direction)
            std::fseek(mFile, 0, SEEK_CUR);
        mDirection = direction;
    }

    FileStream* mOwner;
    std::FILE* mFile = nullptr;
    Direction mDirection = kNone;
};

FileStream::FileStream()
{
    static_assert(sizeof(Impl) <= sizeof(mImplBuffer), "FileStream::Impl must fit its buffer");
    mImpl = new (mImplBuffer) Impl(this);
}

FileStream::FileStream(char const* path, openflag flags) : FileStream()
{
    Open(path, flags);
}

FileStream::~FileStream()
{
    // Must come before the Impl is destroyed: queued requests still point at this stream and read
    // through its Impl.
    Close();
    mImpl->~Impl();
}

bool FileStream::Open(char const* path, openflag flags)
{
    if (mBusy) {
        mLastError = kErrorBusy;
        return false;
    }
    // Done before mPath and mFlags change, as reads still pending belong to the old file.
    Close();
    mFlags = flags;
    openflag got = fs::ResolvePath(path, flags, mPath, sizeof(mPath));
    // ResolvePath can add these two marks by itself; Read and CheckCrc test them in mFlags, so
    // they are copied over.
    mFlags |= got & (obfuscated | crcChecked);

    if ((got & data) && fs::IsUsingAlternateDataDirs()) {
        unsigned count = fs::GetAlternateDataDirCount();
        for (unsigned i = 0; i < count; ++i) {
            char const* alternate = fs::GetAlternateDataDir(i);
            char candidate[kPathSize];
            char const* parts[] = {alternate, mPath};
            if (!alternate || !*alternate || !JoinPathList(candidate, sizeof(candidate), parts, 2))
                continue;
            // The first directory whose file opens decides the result. If that file fails its CRC
            // check, Open fails without trying later directories or the main path.
            if (mImpl->Open(candidate, got)) {
                std::memcpy(mPath, candidate, sizeof(mPath));
                mOpened = true;
                mLastError = kErrorNone;
                return CheckCrc(path);
            }
        }
    }

    mOpened = mPath[0] && mImpl->Open(mPath, got);
    // CheckCrc looks the file up under the caller's path, not the resolved one. Returning here
    // keeps the kErrorCrc it set from being cleared below.
    if (mOpened && !CheckCrc(path))
        return false;
    mLastError = kErrorNone;
    return mOpened;
}

bool FileStream::CheckCrc(char const* path)
{
    if (!(mFlags & crcChecked) || !CrcChecker::HasFileEntry(path))
        return true;
    // The whole file is loaded through Read, so the sum covers the content with its header
    // restored. An empty file passes null and length 0, which gives CRC 0.
    size_t size = GetSize();
    auto* content = static_cast<unsigned char*>(size ? CustomAlloc(size) : nullptr);
    if (size && !content) {
        Close();
        return false;
    }
    int start = Tell();
    Seek(0, beg);
    size_t done = ReadFully(*this, content, size);
    // Puts the position back where Open left it, which is the end for a stream opened with ate.
    Seek(start, beg);
    bool match = CrcChecker::DoCrcCheck(path, content, static_cast<int>(done));
    CustomFree(content);
    if (match)
        return true;
    Console::Println("Corrupted file : %s", path);
    mLastError = kErrorCrc;
    Close();
    return false;
}

bool FileStream::Close()
{
    // The reader thread would wait for itself, so there the requests are released instead. Any
    // other thread waits without limit, and only then is the FILE closed.
    if (FileStreamReader::IsReaderThread())
        FileStreamReader::Get().ReleaseFromReader(this);
    else
        WaitAllDone(this, -1);
    bool closed = mImpl->Close();
    mOpened = false;
    return closed;
}

int FileStream::Read(void* buffer, unsigned size)
{
    if (mBusy) {
        mLastError = kErrorBusy;
        return -1;
    }
    // Taken before the read moves the position. It stays -1 for plain files, which skips the
    // restore below.
    int start = (mFlags & obfuscated) ? Tell() : -1;
    int got = mImpl->Read(buffer, size);
    if (got >= 0)
        mFilePosition.Skip(got);
    mLastError = kErrorNone;
    // Only the first four bytes are scrambled. A read of 10 bytes from position 2 still covers two
    // of them, so the start is passed along; one from position 4 needs nothing.
    if (start >= 0 && start < 4 && got > 0)
        RestoreScrambledHeader(static_cast<uint8_t*>(buffer), static_cast<size_t>(got),
                               static_cast<uint64_t>(start));
    return got;
}

int FileStream::ReadWithOffset(void* buffer, unsigned size, unsigned offset)
{
    int got = mImpl->ReadWithOffset(buffer, size, offset);
    // Positioned (and so asynchronous) reads restore the header just as Read does.
    if ((mFlags & obfuscated) && offset < 4 && got > 0)
        RestoreScrambledHeader(static_cast<uint8_t*>(buffer), static_cast<size_t>(got), offset);
    return got;
}

int FileStream::Write(void const* buffer, unsigned size)
{
    if (mBusy) {
        mLastError = kErrorBusy;
        return -1;
    }
    // A write that would carry the file past the 32-bit position range is refused whole.
    if (int64_t(Tell()) + size > INT32_MAX)
        return -1;
    int put = mImpl->Write(buffer, size);
    // The recorded size has to follow the write, because Impl::Read uses it as its limit.
    if (put >= 0)
        mFilePosition.Append(put);
    mLastError = kErrorNone;
    return put;
}

int FileStream::Peek(void* buffer, unsigned size)
{
    if (mBusy) {
        mLastError = kErrorBusy;
        return -1;
    }
    // Uses Read so that a scrambled header is restored here too, then seeks back; near the end it
    // can return fewer bytes than asked.
    int start = Tell();
    int got = Read(buffer, size);
    Seek(start, beg);
    return got;
}

bool FileStream::Seek(int offset, seek origin)
{
    if (mBusy) {
        mLastError = kErrorBusy;
        return false;
    }
    // Both positions are moved, but the result is that of the C stream alone.
    mFilePosition.Seek(offset, origin);
    mLastError = kErrorNone;
    return mImpl->Seek(offset, origin);
}

int FileStream::Tell() const
{
    return mImpl->Tell();
}

char const* FileStream::GetPath(openflag& locationOut) const
{
    locationOut = mFlags & location;
    return mPath;
}

// Cuts a path that does not fit and still terminates it: "data/x" with size 5 gives "data".
ios::openflag FileStream::CopyPath(char* out, unsigned size) const
{
    if (out && size) {
        size_t n = std::strlen(mPath);
        if (n >= size)
            n = size - 1;
        std::memcpy(out, mPath, n);
        out[n] = '\0';
    }
    return mFlags & location;
}

bool FileStream::ReadASync(void* buffer, unsigned size, unsigned offset, Callback callback,
                           void* user)
{
    return FileStreamReader::Get().Queue(this, buffer, size, offset, callback, user);
}

bool FileStream::WaitASync(unsigned timeout)
{
    if (GetPendingCount() == 0)
        return true;
    // A timeout above INT_MAX turns negative in the cast and so waits without limit.
    return WaitAllDone(this, static_cast<int>(timeout));
}

bool FileStream::CancelAsync(Callback callback, void* user)
{
    // Matches on callback and user alone, not on this stream, so a request needs its own pair to
    // be cancelled by itself.
    return FileStreamReader::Get().Cancel(callback, user);
}

bool WaitAllDone(FileStream const* stream, int timeout)
{
    // Every close waits here: the common case, nothing pending, takes no lock.
    if (stream->GetPendingCount() == 0)
        return true;
    return FileStreamReader::Get().WaitIdle(stream, timeout);
}

} // namespace vnf
