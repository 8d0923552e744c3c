#pragma once
// One relocatable resource image (a scene database file, magic "BRES"):
//
//   header (60 bytes) | relocation table (N u32) | strings | body (records) |
//   removable part: segment table (S x {size, offset}), segments | tail: on-demand blocks
//
// Loading reads the header, strings and body into one block and the removable part into one
// shared block or one block per segment (header word 13), then checks every relocation entry: the
// slot it names must lie in the header, the body or a segment, and the slot's value must point
// into the header, the body or a segment of this file, or into the body of the shared file
// this one depends on. Stored values already are what Ref means (bit 31 names the file, the
// rest is its offset), so a checked image is used as read; the only value changed is a body
// reference to a segment, which is moved past the segment's kind mask. Nothing process-wide
// is kept, so different files may load on different threads at once. Segments may be freed
// early by kind (releaseSegments); their records then resolve to nothing.
//
// An image that breaks the layout gives a logged error and ok() false, never a read or write
// outside the block. Records are reached through get(), which checks the whole record.
#include "lumora/collada/file/Ref.h"
#include "lumora/collada/file/SOnDemandPointer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumora::collada {
struct SCollada;
}

namespace lumora::res {

// Sequential reader the loader takes its bytes from.
class FileReader {
public:
    virtual ~FileReader() = default;
    virtual long tell() = 0;
    virtual int read(void* buffer, std::uint32_t size) = 0;
    virtual bool seek(long position, bool relative) = 0;
    virtual long getSize() = 0;
};

// Reader of on-demand blocks at absolute offsets.
class onDemandReader {
public:
    using Callback = void (*)(int, int, void*, void*);

    virtual ~onDemandReader() = default;
    virtual int read(int size, int offset, void* buffer) = 0;
    virtual int read(int size, int offset, void* buffer, Callback callback, void* userData) = 0;
};

class File {
public:
    static constexpr std::uint32_t HeaderSize = 60;
    static constexpr std::uint32_t Magic = 0x53455242u; // "BRES"
    static constexpr std::uint16_t RelocatedFlag = 0x8000u;
    static constexpr std::uint32_t MaxDependencyLength = 256;

    // Finds (loading it when needed) the shared file a file names in its dependency record;
    // null when it cannot be had.
    using DependencyLoader = std::function<const File*(const char* name)>;

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Loads and checks a file from a reader; 0 on success, 1 on failure.
    int Init(FileReader* reader, const DependencyLoader& loadDependency = {});
    // Checks, in place, a whole file already in memory (the caller keeps the block, which must
    // stay alive and unchanged while this object is used). Offsets count plainly from the
    // block's start: no base, no shared file. A file with a removable part is refused (its
    // segment references need moving); see hasRemovablePart. 0 on success, 1 on failure.
    int Init(const void* image, std::size_t size);
    // Whether the whole file in memory has a removable part (header word 11), so that it must
    // be loaded through a reader rather than used in place.
    static bool hasRemovablePart(const void* image, std::size_t size);
    // Checks the image this object holds: -1 on failure (wrong magic, broken layout), 0 on
    // success or when it was checked already.
    int Init();

    bool ok() const { return mOk; }
    // Frees the segments whose kind mask shares a bit with kindMask (bit 0 geometry, bit 1
    // controller data); a shared block goes once every segment in it is released. Records in a
    // freed segment resolve to nothing afterwards. Not while other threads read its records.
    // Answers how many segments were released by this call.
    int releaseSegments(std::uint8_t kindMask);
    // How many segments still hold their data.
    std::size_t liveSegmentCount() const;

    // The reason of the last failure, for messages.
    const std::string& error() const { return mError; }

    // Header words.
    std::uint32_t word(int index) const;
    std::uint32_t base() const { return word(5); }
    std::uint32_t size() const { return mSize; }
    std::uint32_t relocationCount() const { return word(4); }
    std::uint32_t removableSize() const { return word(11); }
    std::uint32_t segmentCount() const { return word(12); }
    std::uint32_t tailSize() const { return word(14); }
    std::uint16_t flags() const;
    bool isRelocated() const { return mOk; }
    bool isInPlace() const { return mInPlace; }
    // The name of the shared file this one depends on; empty when none.
    const std::string& dependencyName() const { return mDependency; }
    const File* sharedFile() const { return mSpaces[1] == this ? nullptr : mSpaces[1]; }

    const collada::SCollada* root() const;

    // The record(s) a reference names, or null when it is none or its records do not lie whole
    // inside the loaded bytes (or an on-demand block that is loaded).
    template <class T>
    [[gnu::always_inline]] const T* get(Ref<T> ref) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return static_cast<const T*>(resolve(ref.Value, sizeof(T), alignmentMask<T>()));
    }
    // count records; empty when count is not positive or they do not lie whole in the bytes.
    // In line wherever it is called: a scene's construction reads a few lists a record.
    template <class T>
    [[gnu::always_inline]] std::span<const T> get(Ref<T> ref, std::int64_t count) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        // Past this the bytes would not fit a 32-bit offset (nor wrap around): no file holds them.
        constexpr std::uint64_t MaxCount = std::numeric_limits<std::uint32_t>::max() / sizeof(T);
        if (count <= 0 || static_cast<std::uint64_t>(count) > MaxCount)
            return {};
        const void* data =
            resolve(ref.Value, static_cast<std::uint64_t>(count) * sizeof(T), alignmentMask<T>());
        return data ? std::span<const T>(static_cast<const T*>(data), static_cast<std::size_t>(count))
                    : std::span<const T>();
    }
    template <class T>
    std::span<const T> get(const vector<T>& list) const
    {
        return get(list.Data, static_cast<std::int64_t>(list.Count));
    }
    // How many records of that size the image (with its shared file) can hold at most: walks
    // over records that reference each other stop there, so a looping file cannot hang them.
    std::size_t recordCapacity(std::size_t recordSize) const
    {
        const File* shared = sharedFile();
        return (mLoaded + (shared ? shared->mLoaded : 0)) / (recordSize ? recordSize : 1) + 1;
    }
    // The text, or null when none or when it does not end inside its bytes. In line up to the
    // common end (a text of the body ending within its first 16 bytes: ids and names).
    const char* text(String s) const
    {
        if (s.Value == 0)
            return nullptr;
#if defined(__SSE2__)
        if (mOk) {
            const File* owner = mSpaces[s.Value >> 31];
            if (owner != nullptr && owner->mOk) {
                const std::uint32_t offset = owner->mInPlace ? s.Value : (s.Value & 0x7FFFFFFFu);
                if (offset < owner->mLimit && owner->mLimit - offset >= 16) {
                    const char* first = reinterpret_cast<const char*>(owner->bytes()) + offset;
                    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
                    if (_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())) != 0)
                        return first;
                }
            }
        }
#endif
        return textFound(s);
    }

    // get for a loop over many records: what get finds for a record of this file's own body
    // (bit 31 clear) is found from a pointer and bound read once, without the owner's look-up;
    // everything else goes to get. Valid while the file lives and is not loaded again. Without
    // a file it finds nothing.
    class BodyReader {
    public:
        explicit BodyReader(const File* file)
            : mFile(file), mBytes(file != nullptr && file->mOk && file->mSpaces[0] == file ? file->bytes() : nullptr),
              mLimit(mBytes != nullptr ? file->mLimit : 0)
        {
        }
        template <class T>
        [[gnu::always_inline]] const T* get(Ref<T> ref) const
        {
            if (const void* data = inBody(ref.Value, sizeof(T), alignmentMask<T>()))
                return static_cast<const T*>(data);
            return mFile != nullptr ? mFile->get(ref) : nullptr;
        }
        template <class T>
        [[gnu::always_inline]] std::span<const T> get(Ref<T> ref, std::int64_t count) const
        {
            constexpr std::uint64_t MaxCount = std::numeric_limits<std::uint32_t>::max() / sizeof(T);
            if (count <= 0 || static_cast<std::uint64_t>(count) > MaxCount)
                return {};
            if (const void* data = inBody(ref.Value, static_cast<std::uint64_t>(count) * sizeof(T), alignmentMask<T>()))
                return std::span<const T>(static_cast<const T*>(data), static_cast<std::size_t>(count));
            return mFile != nullptr ? mFile->get(ref, count) : std::span<const T>();
        }

    private:
        // Null where get's own steps are needed (no record, the shared file's, past the body).
        [[gnu::always_inline]] const void* inBody(std::uint32_t value, std::uint64_t bytesWanted,
                                                  std::uint32_t alignmentMask) const
        {
            if (value - 1u < 0x7FFFFFFFu && (value & alignmentMask) == 0 && value + bytesWanted <= mLimit)
                return mBytes + value;
            return nullptr;
        }
        const File* mFile;
        const std::uint8_t* mBytes;
        std::uint64_t mLimit;
    };

    // The reference that names a record of this file (or of its shared file); 0 when the
    // address lies in neither. Lets a record found by address be compared with stored words.
    std::uint32_t refOf(const void* address) const;
    // Whether an address lies in the bytes this file holds (its block or a loaded block).
    bool contains(const void* address) const { return refOf(address) != 0; }

    // On-demand blocks. acquire counts one more user and reads and checks the block on first
    // use; it returns the block's data or null (block outside the tail, unreadable, broken).
    // release counts one user less and frees the data with the last one.
    const void* acquire(const SOnDemandPointer& pointer, onDemandReader& reader);
    void release(const SOnDemandPointer& pointer);
    std::uint32_t useCount(const SOnDemandPointer& pointer) const;
    // The loaded data of the block, or null.
    const void* loadedData(const SOnDemandPointer& pointer) const;

private:
    struct Segment {
        std::uint32_t Size;
        std::uint32_t Offset;
        const std::uint8_t* Data = nullptr; // the segment's kind mask; null once released
        std::unique_ptr<std::uint8_t[]> Own; // when allocated singly
    };
    struct Block {
        std::uint32_t UseCount = 0;
        std::uint32_t DataOffset = 0; // file offset of the data
        std::uint32_t Size = 0;
        std::unique_ptr<std::uint8_t[]> Data;
    };

    int relocate();
    bool fail(std::string reason);
    bool checkHeader(std::uint64_t fileSize);
    bool readDependency(const DependencyLoader& loadDependency);
    bool readSegments(FileReader& reader);
    // The quick check of relocate() on the entries whose slots lie in the first `available`
    // bytes, in order from mQuickChecked; false at the first entry it cannot decide.
    bool quickCheck(std::uint32_t available);
    // The bytes at a file offset held in memory and how many follow contiguously; null when
    // the offset lies in none of them.
    const std::uint8_t* locate(std::uint32_t offset, std::uint64_t& available) const;
    const Segment* segmentAt(std::uint32_t offset) const;
    // Records are stored at most 4-aligned; the mask of the offset bits that must be clear.
    template <class T>
    static constexpr std::uint32_t alignmentMask()
    {
        return static_cast<std::uint32_t>(alignof(T) < 4 ? alignof(T) : 4) - 1;
    }
    // Masks and a bound on the count instead of divisions, and in line up to the common end (a
    // record in the body): every record read goes through here.
    [[gnu::always_inline]] const void* resolve(std::uint32_t value, std::uint64_t bytesWanted,
                                               std::uint32_t alignmentMask) const
    {
        if (value == 0 || !mOk)
            return nullptr;
        const File* owner = mSpaces[value >> 31];
        if (!owner || !owner->mOk)
            return nullptr;
        const std::uint32_t offset = owner->mInPlace ? value : (value & 0x7FFFFFFFu);
        if ((offset & alignmentMask) != 0)
            return nullptr;
        return owner->resolveOwn(offset, bytesWanted);
    }
    [[gnu::always_inline]] const void* resolveOwn(std::uint32_t offset, std::uint64_t bytesWanted) const
    {
        if (offset + bytesWanted <= mLimit)
            return bytes() + offset;
        return resolveOutsideBody(offset, bytesWanted);
    }
    const void* resolveOutsideBody(std::uint32_t offset, std::uint64_t bytesWanted) const;
    // text() past its in-line steps.
    const char* textFound(String s) const;
    std::uint32_t read32(std::uint32_t offset) const;
    void write32(std::uint32_t offset, std::uint32_t value);
    const std::uint8_t* bytes() const { return mInPlace ? mExternal : mImage.get(); }

    std::unique_ptr<std::uint8_t[]> mImage;
    const std::uint8_t* mExternal = nullptr;
    std::uint32_t mLoaded = 0;   // bytes read: the file less its tail
    std::uint32_t mSize = 0;     // header word 3
    std::uint32_t mTableEnd = 0; // 60 + 4N
    std::uint32_t mLimit = 0;    // end of the body
    std::vector<Segment> mSegments;
    std::unique_ptr<std::uint8_t[]> mSharedSegments; // segments allocated together
    std::uint32_t mFirstSegment = 0;                  // offset of segment 0
    std::uint32_t mQuickChecked = 1; // entries below it (but 0) passed the quick check on reading,
    std::vector<std::uint32_t> mDeferred; // except these, left to the full rules
    static constexpr std::size_t kMaxDeferred = 4096;
    std::string mDependency;
    // File for references with bit 31 clear and set.
    const File* mSpaces[2] = {nullptr, nullptr};
    bool mOk = false;
    bool mInPlace = false;
    bool mChecked = false;
    std::string mError;

    mutable std::mutex mBlockLock;
    std::map<const SOnDemandPointer*, Block> mBlocks;
    std::map<std::uint32_t, const Block*> mBlocksByOffset; // loaded blocks by data offset
};

} // namespace lumora::res
