/*
 * Loads a resource image that starts with "BRES" and makes its internal references usable, either
 * read into memory of its own or used in place in the caller's buffer. References stay stored as
 * 32-bit numbers: bit 31 picks the ordinary or the shared file, the rest is an offset. Both
 * loading paths check the header first and end in relocate, which walks the relocation table and
 * sets mOk last; text lookup and on-demand loading refuse until then. Data in the file's tail is
 * read later by acquire, counted, and dropped by release, with mBlockLock guarding the block maps.
 */
#include "lumora/collada/file/File.h"

#include "lumora/collada/file/SCollada.h"
#include "lumora/os/Printer.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumora::res {

namespace {

// Splits a reference: 0x80000100 means offset 0x100 in mSpaces[1], while 0x100 means the same
// offset in mSpaces[0].
constexpr std::uint32_t kBit31 = 0x80000000u;
// Base of a shared file. Its own references carry bit 31, so subtracting the base gives the plain
// offset.
constexpr std::uint32_t kSharedBase = 0x80000000u;

// Puts the low byte first whatever the host's byte order, and needs no alignment: bytes 78 56 34
// 12 give 0x12345678.
std::uint32_t load32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Mirror of load32, so a value written back into the image reads the same through it.
void store32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Where a slot lies; decides what its value may point at.
enum class Region { Header, Body, Segment };

} // namespace

// The result is false in every case, so that a check can end with "return fail(...)". The text
// stays in mError until relocate succeeds.
bool File::fail(std::string reason)
{
    mOk = false;
    mError = std::move(reason);
    os::Printer::logf(ELL_ERROR, "Resource file: %s", mError.c_str());
    return false;
}

// No bounds check: the caller must have shown that offset + 4 lies within the body. Segments are
// held in other blocks and cannot be reached from here.
std::uint32_t File::read32(std::uint32_t offset) const { return load32(bytes() + offset); }

// Writes into the owned block, so it must not be used on an in-place image, for which mImage is
// null.
void File::write32(std::uint32_t offset, std::uint32_t value) { store32(mImage.get() + offset, value); }

// The 60-byte header holds 15 words, so index 14, at byte 56, is the last. A bad index or a header
// not yet loaded gives 0, which a caller cannot tell from a stored 0.
std::uint32_t File::word(int index) const
{
    const std::uint8_t* b = bytes();
    if (!b || index < 0 || index >= 15 || mLoaded < HeaderSize)
        return 0;
    return load32(b + 4 * index);
}

std::uint16_t File::flags() const
{
    const std::uint8_t* b = bytes();
    if (!b || mLoaded < HeaderSize)
        return 0;
    return static_cast<std::uint16_t>(b[6] | b[7] << 8);
}

// Fixes the layout that the later bounds checks rest on: header, relocation table, body, removable
// part, tail. With 1000 bytes, 10 entries, a removable part of 200 and a tail of 100, mTableEnd is
// 60 + 40 = 100, mLimit (end of body) is 700 and mLoaded (start of tail) is 900. The three limits
// are set once the checks have passed.
bool File::checkHeader(std::uint64_t fileSize)
{
    const std::uint8_t* b = bytes();
    if (load32(b) != Magic)
        return fail("wrong magic (not \"BRES\")");
    if (load32(b + 8) != HeaderSize)
        return fail("header size is not 60");
    mSize = load32(b + 12);
    if (mSize != fileSize)
        return fail("size in the header (" + std::to_string(mSize) + ") differs from the file's (" +
                    std::to_string(fileSize) + ")");
    // Keeps bit 31 free to tell the spaces apart, and lets offsets fit the int parameters of the
    // on-demand reader.
    if (mSize >= kBit31)
        return fail("file larger than 2 GiB");
    const std::uint32_t base = load32(b + 20);
    if (base != 0 && base != kSharedBase)
        return fail("base is neither 0 nor 0x80000000");
    // Summed in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass the
    // test below.
    const std::uint64_t tableEnd = HeaderSize + 4ull * load32(b + 16);
    const std::uint64_t removable = load32(b + 44);
    const std::uint64_t tail = load32(b + 56);
    if (tableEnd + removable + tail > mSize)
        return fail("relocation table, removable part and tail exceed the file");
    if (removable != 0 && base != 0)
        return fail("a shared file has a removable part");
    mTableEnd = static_cast<std::uint32_t>(tableEnd);
    mLimit = static_cast<std::uint32_t>(mSize - removable - tail);
    mLoaded = static_cast<std::uint32_t>(mSize - tail);
    return true;
}

// Returns 0 on success and 1 on failure, with the reason in mError. The reader is used strictly
// forwards after the first seek: header, body, then removable part, so readSegments relies on the
// position the body loop leaves behind.
int File::Init(FileReader* reader, const DependencyLoader& loadDependency)
{
    mOk = mChecked = mInPlace = false;
    mExternal = nullptr;
    mImage.reset();
    mLoaded = 0;
    mSegments.clear();
    mSharedSegments.reset();
    mFirstSegment = 0;
    mDependency.clear();
    mSpaces[0] = mSpaces[1] = nullptr;
    if (!reader) {
        fail("no reader");
        return 1;
    }
    const long fileSize = reader->getSize();
    std::uint8_t header[HeaderSize];
    if (fileSize < static_cast<long>(HeaderSize) || !reader->seek(0, false) ||
        reader->read(header, HeaderSize) != static_cast<int>(HeaderSize)) {
        fail("truncated header");
        return 1;
    }
    // checkHeader reads the header through bytes(); the block is made once its size is known.
    mExternal = header;
    mInPlace = true;
    mLoaded = HeaderSize;
    const bool headerOk = checkHeader(static_cast<std::uint64_t>(fileSize));
    // The header is a local array, so the pointer to it is dropped before either outcome is acted
    // on.
    mExternal = nullptr;
    mInPlace = false;
    if (!headerOk) {
        mLoaded = 0;
        return 1;
    }
    // The block ends at mLimit; the removable part gets memory of its own so that it can be freed
    // separately. checkHeader has shown that mLimit is at least HeaderSize, so the copy fits.
    mImage.reset(new std::uint8_t[mLimit]);
    std::memcpy(mImage.get(), header, HeaderSize);
    // Read in steps, each followed by the quick check of the entries whose slots it completed
    // while those bytes are still in the cache: a level is larger than the cache, and checking
    // it afterwards would fetch every slot from memory again.
    constexpr std::uint32_t kStep = 1024 * 1024;
    std::uint32_t done = HeaderSize;
    bool quick = true;
    // Starts at 1 because entry 0 is left to relocate, which treats it differently.
    mQuickChecked = 1;
    mDeferred.clear();
    while (done < mLimit) {
        const std::uint32_t step = std::min(kStep, mLimit - done);
        if (reader->read(mImage.get() + done, step) != static_cast<int>(step)) {
            fail("truncated file");
            return 1;
        }
        done += step;
        // Entries cannot be read before the whole table is in memory. With mTableEnd at 1,500,000
        // the first step ends at 1,048,636 and checks nothing; the second ends at up to 2,097,212
        // and starts the check.
        if (quick && done >= mTableEnd)
            quick = quickCheck(done);
    }
    if (removableSize() != 0 && !readSegments(*reader))
        return 1;
    const bool shared = (base() & kBit31) != 0;
    // The index equals bit 31 of the file's own references. A shared file has no ordinary file at
    // index 0, since relocate refuses references in that direction.
    mSpaces[0] = shared ? nullptr : this;
    mSpaces[1] = shared ? this : nullptr;
    if (!shared && !readDependency(loadDependency))
        return 1;
    // Comes after the segments and the dependency because it checks references into both.
    if (relocate() != 0)
        return 1;
    // Marks the copy in memory as relocated, keeping the other flag bits, and only once relocate
    // has succeeded.
    std::uint8_t* flagsField = mImage.get() + 6;
    const std::uint16_t f = static_cast<std::uint16_t>(flags() | RelocatedFlag);
    flagsField[0] = static_cast<std::uint8_t>(f);
    flagsField[1] = static_cast<std::uint8_t>(f >> 8);
    return 0;
}

// Nothing is copied, so the caller's memory must outlive this object's use of it. There is no
// loader here, and mSpaces[1] stays null.
int File::Init(const void* image, std::size_t size)
{
    mOk = mChecked = false;
    mImage.reset();
    mSegments.clear();
    mSharedSegments.reset();
    mFirstSegment = 0;
    mQuickChecked = 1;
    mDeferred.clear();
    mDependency.clear();
    mInPlace = true;
    mExternal = static_cast<const std::uint8_t*>(image);
    mLoaded = 0;
    mSpaces[0] = this;
    mSpaces[1] = nullptr;
    if (!image || size < HeaderSize) {
        fail("truncated header");
        return 1;
    }
    // Offsets that are multiples of 4 give aligned records only if the image itself starts
    // aligned; root hands out such an address as a typed pointer.
    if (reinterpret_cast<std::uintptr_t>(image) % 4 != 0) {
        fail("image in memory is not 4-byte aligned");
        return 1;
    }
    mLoaded = HeaderSize;
    if (!checkHeader(size)) {
        mLoaded = 0;
        return 1;
    }
    // Body references to a segment name its kind mask and must be moved past it, which needs
    // a block of our own to write in: such a file is read, not used in place.
    if (removableSize() != 0) {
        fail("a file with a removable part cannot be used in place");
        return 1;
    }
    return relocate() == 0 ? 0 : 1;
}

// Skips the walk if it has already succeeded. Running it again would be wrong for a file with
// segments, because body references already moved past the kind mask no longer name the start of
// their segment. Failure is -1 here but 1 in the other two, so test for non-zero.
int File::Init()
{
    if (mChecked && mOk)
        return 0;
    return relocate();
}

// Goes on from mQuickChecked and accepts entries whose aligned body slot points into the body. It
// stops at the first slot not read yet, so a table out of order only means that more is left to
// relocate. A false result tells Init to stop calling it.
bool File::quickCheck(std::uint32_t available)
{
    const std::uint8_t* const b = mImage.get();
    const std::uint32_t base = this->base();
    const std::uint32_t count = relocationCount();
    std::uint32_t i = mQuickChecked;
    for (; i < count; ++i) {
        // An entry below the base wraps to a large number and looks like a slot not yet read: base
        // 0x80000000 and entry 0x100 give 0x80000100. The walk then stays at that entry and
        // relocate judges it. The 64-bit sum below keeps values near the top from wrapping back
        // into range.
        const std::uint32_t h = load32(b + HeaderSize + 4 * i) - base;
        if (static_cast<std::uint64_t>(h) + 4 > available)
            break; // not read yet: taken up after the next step
        if (h % 4 == 0 && h >= mTableEnd && h <= mLimit - 4) {
            const std::uint32_t hv = load32(b + h) - base;
            // The position just past the body is accepted too, as an end position.
            if (hv >= mTableEnd && hv <= mLimit)
                continue;
        }
        // The full rules decide this one; past a few of those, all after it too.
        if (mDeferred.size() == kMaxDeferred) {
            // Entry i itself is not settled, so relocate has to resume at it and not after it.
            mQuickChecked = i;
            return false;
        }
        mDeferred.push_back(i);
    }
    mQuickChecked = i;
    return true;
}

// Expects the reader to stand at mLimit. The removable part begins with one 8-byte record for each
// segment, its size and then its offset, followed by the segments themselves.
bool File::readSegments(FileReader& reader)
{
    const std::uint32_t removable = removableSize();
    const std::uint64_t count = segmentCount();
    // Bounds the count before memory is taken for it: each segment needs 8 bytes of table and at
    // least 4 for its kind mask, so 3 segments need 36 bytes.
    if (count == 0 || 8 * count + 4 * count > removable)
        return fail("segment count does not fit the removable part");
    std::vector<std::uint8_t> table(static_cast<std::size_t>(8 * count));
    if (reader.read(table.data(), static_cast<std::uint32_t>(table.size())) != static_cast<int>(table.size()))
        return fail("truncated file");
    // Segments follow their table without gaps, in increasing order, and fill the part.
    const std::uint32_t removableEnd = mLimit + removable;
    // With mLimit at 1000 and two segments the first must start at 1016; if its size is 40, the
    // second must start at 1056. This strict order is what lets segmentAt use a binary search.
    std::uint64_t expected = mLimit + 8 * count;
    mFirstSegment = static_cast<std::uint32_t>(expected);
    mSegments.resize(static_cast<std::size_t>(count));
    for (std::uint32_t j = 0; j < count; ++j) {
        Segment& segment = mSegments[j];
        segment.Size = load32(table.data() + 8 * j);
        segment.Offset = load32(table.data() + 8 * j + 4);
        if (segment.Offset != expected || segment.Size < 4 || segment.Size % 4 != 0 ||
            expected + segment.Size > removableEnd)
            return fail("segment " + std::to_string(j) + " does not follow the one before it");
        expected += segment.Size;
    }
    if (expected != removableEnd)
        return fail("segments do not fill the removable part");
    // Word 13 chooses how the segments are held. Zero puts them in one block filled by a single
    // read, which is freed when none is left; otherwise each has its own block and can be freed
    // alone.
    if (word(13) == 0) {
        const std::uint32_t size = removableEnd - mFirstSegment;
        mSharedSegments.reset(new std::uint8_t[size]);
        if (reader.read(mSharedSegments.get(), size) != static_cast<int>(size))
            return fail("truncated file");
        for (Segment& segment : mSegments)
            segment.Data = mSharedSegments.get() + (segment.Offset - mFirstSegment);
        return true;
    }
    for (Segment& segment : mSegments) {
        segment.Own.reset(new std::uint8_t[segment.Size]);
        if (reader.read(segment.Own.get(), segment.Size) != static_cast<int>(segment.Size))
            return fail("truncated file");
        segment.Data = segment.Own.get();
    }
    return true;
}

// The first word of a segment is its kind mask, and one bit in common with kindMask is enough:
// with segments of masks 1, 2 and 3, a kindMask of 2 drops the last two. Offsets and sizes stay
// listed, so references into a dropped segment are still recognised and give null. Addresses
// obtained from it earlier must no longer be used.
int File::releaseSegments(std::uint8_t kindMask)
{
    int released = 0;
    bool live = false;
    for (Segment& segment : mSegments) {
        if (segment.Data && (load32(segment.Data) & kindMask) != 0) {
            segment.Data = nullptr;
            segment.Own.reset();
            ++released;
        }
        live = live || segment.Data != nullptr;
    }
    // A shared block goes with its last segment: the others still read from it.
    if (!live)
        mSharedSegments.reset();
    return released;
}

std::size_t File::liveSegmentCount() const
{
    return static_cast<std::size_t>(std::count_if(mSegments.begin(), mSegments.end(),
                                                  [](const Segment& segment) { return segment.Data != nullptr; }));
}

// Finds the first segment that starts after the offset and takes the one before it. With segments
// at 1016 (40 bytes) and 1056 (24 bytes), 1060 falls in the second and 1080 in neither. The
// segment found may already have been released; callers look at Data themselves.
const File::Segment* File::segmentAt(std::uint32_t offset) const
{
    auto after = std::upper_bound(mSegments.begin(), mSegments.end(), offset,
                                  [](std::uint32_t o, const Segment& segment) { return o < segment.Offset; });
    if (after == mSegments.begin())
        return nullptr;
    const Segment& segment = *(after - 1);
    return offset - segment.Offset < segment.Size ? &segment : nullptr;
}

// Three ranges in file order: below mLimit the body, below mLoaded the segments, above that the
// on-demand blocks. On success, available is the number of bytes that can be read on from the
// address; on null it is 0. The last range takes mBlockLock, so a caller must not hold it, and an
// address into a block lasts only until its final release.
const std::uint8_t* File::locate(std::uint32_t offset, std::uint64_t& available) const
{
    if (offset < mLimit) {
        available = mLimit - offset;
        return bytes() + offset;
    }
    available = 0;
    if (offset < mLoaded) {
        const Segment* segment = segmentAt(offset);
        if (!segment || !segment->Data)
            return nullptr;
        available = segment->Offset + segment->Size - offset;
        // Segments of one shared block read on into the live ones after them.
        if (mSharedSegments) {
            // With segments of 40, 24 and 16 bytes, the third released, an offset 8 bytes into the
            // first gives 32 + 24 = 56.
            for (const Segment* next = segment + 1; next != mSegments.data() + mSegments.size() && next->Data; ++next)
                available += next->Size;
        }
        return segment->Data + (offset - segment->Offset);
    }
    std::lock_guard<std::mutex> lock(mBlockLock);
    auto it = mBlocksByOffset.upper_bound(offset);
    if (it == mBlocksByOffset.begin())
        return nullptr;
    --it;
    const Block& block = *it->second;
    if (offset - block.DataOffset >= block.Size)
        return nullptr;
    available = block.DataOffset + block.Size - offset;
    return block.Data.get() + (offset - block.DataOffset);
}

// Lets a caller find out beforehand whether in-place use would be refused. Neither the magic nor
// anything else in the header is checked.
bool File::hasRemovablePart(const void* image, std::size_t size)
{
    return image != nullptr && size >= HeaderSize && load32(static_cast<const std::uint8_t*>(image) + 44) != 0;
}

// Word 9 is the offset of a record made of a 4-byte length and the name. No record, a length of 0
// or 1, or an empty name all mean no dependency and count as success.
bool File::readDependency(const DependencyLoader& loadDependency)
{
    const std::uint32_t record = word(9);
    if (record == 0)
        return true;
    if (static_cast<std::uint64_t>(record) + 4 > mLimit || record % 4 != 0)
        return fail("dependency record lies outside the body");
    const std::uint32_t length = read32(record);
    if (length <= 1)
        return true;
    // The length comes from the file; the name buffer of the format is 256 bytes.
    if (length > MaxDependencyLength)
        return fail("dependency name longer than 256 bytes");
    if (static_cast<std::uint64_t>(record) + 4 + length > mLimit)
        return fail("dependency name runs past the body");
    const char* name = reinterpret_cast<const char*>(bytes() + record + 4);
    // The name need not be terminated within its length; it is cut at the first zero byte or at
    // the length, whichever comes first.
    mDependency.assign(name, strnlen(name, length));
    if (mDependency.empty())
        return true;
    // A null result is not an error here: relocate lets references into a named but missing shared
    // file stand, and looks at mDependency to tell that case from an unnamed one.
    if (loadDependency)
        mSpaces[1] = loadDependency(mDependency.c_str());
    return true;
}

// Checks every reference the table names but leaves the numbers as they are, except for body
// references to segments, which are moved by 4. Returns 0 or -1. mOk is false from the start until
// the last check has passed, so a failure on the way leaves the file unusable.
int File::relocate()
{
    mChecked = true;
    mOk = false;
    if (!bytes() || mLoaded < HeaderSize) {
        fail("no image");
        return -1;
    }
    if (read32(0) != Magic) {
        fail("wrong magic (not \"BRES\")");
        return -1;
    }
    // In place, stored values are taken as plain offsets whatever base the header gives.
    const std::uint32_t base = mInPlace ? 0 : this->base();
    const std::uint32_t count = relocationCount();
    const std::uint32_t removable = mInPlace ? 0 : removableSize();
    const std::uint32_t removableEnd = mLimit + removable;

    const std::uint32_t firstSegment = removable ? mFirstSegment : removableEnd;
    // Slots inside segments are read below, so segments may be released only after this has run.
    if (removable && (mSegments.empty() || liveSegmentCount() != mSegments.size())) {
        fail("segments are not held");
        return -1;
    }
    const std::uint32_t ownSpace = base & kBit31;

    const std::uint8_t* const b = bytes();
    const std::uint32_t bodyEnd = mInPlace ? mLoaded : mLimit;
    // Entries 1 to mQuickChecked - 1 passed the quick check while the file was read, but for
    // the deferred ones: entry 0, those, then the rest in order.
    const std::uint32_t resume = std::max<std::uint32_t>(mQuickChecked, 1);
    std::vector<std::uint32_t> deferred;
    // Taking the list and resetting the counter makes any later call walk the whole table.
    deferred.swap(mDeferred);
    mQuickChecked = 1;
    for (std::uint64_t step = 0;; ++step) {
        // With mQuickChecked at 500 and entries 7 and 40 deferred, the steps visit 0, 7, 40, 500,
        // 501 and so on up to count.
        const std::uint64_t at = step == 0                   ? 0
                                 : step <= deferred.size() ? deferred[step - 1]
                                                           : resume + (step - 1 - deferred.size());
        if (at >= count)
            break;
        const std::uint32_t i = static_cast<std::uint32_t>(at);
        const std::uint32_t entry = load32(b + HeaderSize + 4 * i);
        const std::uint32_t h = entry - base;
        // Most entries name a body slot that points into the body: decided here in a few
        // compares, the rest take the full rules below.
        if (!mInPlace && h % 4 == 0 && h >= mTableEnd && h <= bodyEnd - 4 && i != 0) {
            const std::uint32_t hv = load32(b + h) - base;
            if (hv >= mTableEnd && hv <= mLimit)
                continue;
        }
        Region region;
        const Segment* segment = nullptr;
        // Limiting h to mSize, which is below 2 GiB, also keeps the h + 4 sums below from
        // wrapping.
        if (h % 4 != 0 || h > mSize) {
            fail("relocation entry " + std::to_string(i) + " names a slot outside the file");
            return -1;
        }
        if (h + 4 <= HeaderSize) {
            region = Region::Header;
        } else if (h < mTableEnd) {
            fail("relocation entry " + std::to_string(i) + " names a slot in the relocation table");
            return -1;
        } else if (h + 4 <= (mInPlace ? mLoaded : mLimit)) {
            region = Region::Body;
        } else if (removable && h >= mLimit && h + 4 <= removableEnd) {
            // The segment table, the kind mask and the 8 bytes after it hold no slot.
            if (h < firstSegment + 12)
                continue;
            region = Region::Segment;
            segment = segmentAt(h);
            if (!segment || h + 4 > segment->Offset + segment->Size) {
                fail("relocation entry " + std::to_string(i) + " names a slot across two segments");
                return -1;
            }
        } else {
            fail("relocation entry " + std::to_string(i) + " names a slot outside the image");
            return -1;
        }
        // For entry 0 the place of the slot is checked, but its value is not followed.
        if (i == 0)
            continue;

        // A slot in a segment is read from that segment's memory, because the image block ends at
        // mLimit.
        const std::uint32_t value = segment ? load32(segment->Data + (h - segment->Offset)) : read32(h);
        const std::uint32_t hv = value - base;
        if (mInPlace) {
            // Since mLoaded is below 2 GiB, this also refuses any value with bit 31 set: an image
            // used in place cannot refer to a shared file.
            if (value > mLoaded) {
                fail("slot of entry " + std::to_string(i) + " points outside the image");
                return -1;
            }
            continue;
        }
        if (hv <= mSize) {
            // Offsets inside the header pass, and so does the value 0, which in an ordinary file
            // stands for no reference.
            if (hv < mTableEnd) {
                if (hv >= HeaderSize) {
                    fail("slot of entry " + std::to_string(i) + " points into the relocation table");
                    return -1;
                }
            } else if (hv > mLimit) {
                if (hv > removableEnd) {
                    fail("slot of entry " + std::to_string(i) + " points outside the image");
                    return -1;
                }
                // A slot inside a segment may point anywhere from the first segment on; a slot
                // elsewhere must name a segment's exact start.
                if (region != Region::Segment) {
                    // A body reference to a segment names its start and means its data.
                    auto it = std::find_if(mSegments.begin(), mSegments.end(),
                                           [hv](const Segment& s) { return s.Offset == hv; });
                    if (it == mSegments.end()) {
                        fail("slot of entry " + std::to_string(i) +
                             " points into a segment but not at its start");
                        return -1;
                    }
                    // A slot holding 1016, the start of a segment, becomes 1020, the first byte
                    // after the kind mask.
                    write32(h, value + 4);
                } else if (hv < firstSegment) {
                    fail("slot of entry " + std::to_string(i) + " points into the segment table");
                    return -1;
                }
            }
            continue;
        }
        // Another file: only an ordinary file's references into its shared file.
        const std::uint32_t space = value & kBit31;
        // In an ordinary file of 1000 bytes, 0x500 has the file's own space and is refused as out
        // of range, while 0x80000100 goes on to the shared file. A shared file may refer to
        // nothing but itself.
        if (space == ownSpace || ownSpace != 0) {
            fail("slot of entry " + std::to_string(i) + " points outside the file");
            return -1;
        }
        const File* other = mSpaces[1];
        if (!other) {
            if (mDependency.empty()) {
                fail("slot of entry " + std::to_string(i) + " points into a shared file, but none is named");
                return -1;
            }
            continue; // the named shared file is missing: its references resolve to nothing
        }
        // Measured against the shared file's own limits, so that file must have been loaded before
        // this one is relocated.
        const std::uint32_t ho = value & ~kBit31;
        if (!(ho < HeaderSize || (ho >= other->mTableEnd && ho <= other->mLimit))) {
            fail("slot of entry " + std::to_string(i) + " points outside the shared file");
            return -1;
        }
    }
    // Needed even when the table is empty: an image without a usable root does not count as
    // loaded.
    if (!root()) {
        fail("root record lies outside the image");
        return -1;
    }
    mOk = true;
    mError.clear();
    return 0;
}

// All or nothing: if fewer than bytesWanted bytes follow without a break, the result is null.
const void* File::resolveOutsideBody(std::uint32_t offset, std::uint64_t bytesWanted) const
{
    std::uint64_t available = 0;
    const std::uint8_t* at = locate(offset, available);
    return at && bytesWanted <= available ? at : nullptr;
}

// Gives the address of the text inside the file that owns it, without copying. Null comes back for
// the value 0, for a shared file that is missing or not ok, for a released segment or block, and
// for a text with no terminator in the bytes held.
const char* File::textFound(String s) const
{
    if (s.Value == 0 || !mOk)
        return nullptr;
    const File* owner = mSpaces[s.Value >> 31];
    if (owner == nullptr || !owner->mOk)
        return nullptr;
    const std::uint32_t offset = owner->mInPlace ? s.Value : (s.Value & ~kBit31);
    // The text is whole when its terminator lies in the bytes that hold its start. Texts in
    // the image (nearly all of them) take the first branch.
    if (offset < owner->mLimit) {
        const char* first = reinterpret_cast<const char*>(owner->bytes()) + offset;
#if defined(__SSE2__)
        // Most texts are ids and names of a few letters: their end is in the first 16 bytes,
        // found without the call.
        if (owner->mLimit - offset >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())) != 0)
                return first;
        }
#endif
        return std::memchr(first, 0, owner->mLimit - offset) ? first : nullptr;
    }
    std::uint64_t available = 0;
    const std::uint8_t* first = owner->locate(offset, available);
    return first && std::memchr(first, 0, static_cast<std::size_t>(available)) ? reinterpret_cast<const char*>(first)
                                                                               : nullptr;
}

// Word 8 must name a 4-byte aligned place after the relocation table in this very file, with room
// for the whole record. It does not look at mOk, because relocate calls it before setting that.
const collada::SCollada* File::root() const
{
    if (!bytes() || mLoaded < HeaderSize)
        return nullptr;
    const std::uint32_t value = word(8);
    if (value == 0)
        return nullptr;
    // Checked before ok is set: the root is part of what makes an image whole.
    const File* owner = mSpaces[value >> 31];
    if (owner != this)
        return nullptr;
    const std::uint32_t offset = mInPlace ? value : (value & ~kBit31);
    if (offset % 4 != 0 || offset < mTableEnd)
        return nullptr;
    return static_cast<const collada::SCollada*>(resolveOwn(offset, sizeof(collada::SCollada)));
}

// Turns an address back into a reference: 0x200 bytes into a shared file's body gives 0x80000200.
// It tries the body, the held segments, the loaded blocks and then the shared file, and gives 0 if
// none holds the address. It takes mBlockLock, so the caller must not hold it.
std::uint32_t File::refOf(const void* address) const
{
    const auto* p = static_cast<const std::uint8_t*>(address);
    const std::uint8_t* b = bytes();
    const std::uint32_t space = mInPlace ? 0 : (base() & kBit31);
    if (b && p >= b && p < b + mLimit)
        return static_cast<std::uint32_t>(p - b) | space;
    for (const Segment& segment : mSegments)
        if (segment.Data && p >= segment.Data && p < segment.Data + segment.Size)
            return (segment.Offset + static_cast<std::uint32_t>(p - segment.Data)) | space;
    {
        std::lock_guard<std::mutex> lock(mBlockLock);
        for (const auto& entry : mBlocksByOffset) {
            const Block& block = *entry.second;
            if (p >= block.Data.get() && p < block.Data.get() + block.Size)
                return (block.DataOffset + static_cast<std::uint32_t>(p - block.Data.get())) | space;
        }
    }
    const File* shared = sharedFile();
    return shared ? shared->refOf(address) : 0;
}

// The first call for a pointer record reads its block; later ones add a use and return the same
// memory. The record's address is the key, so callers must pass the record where it lies in the
// file, not a copy. Each non-null result needs one release. The lock is held while reading, so two
// threads cannot load the same block twice.
const void* File::acquire(const SOnDemandPointer& pointer, onDemandReader& reader)
{
    if (!mOk)
        return nullptr;
    // Done before the lock is taken, since refOf takes it as well. A record lying in the shared
    // file is refused: its offsets would refer to that file's tail, not to this one's.
    const std::uint32_t own = refOf(&pointer);
    if (own == 0 || (own & kBit31) != (mInPlace ? 0 : (base() & kBit31)))
        return nullptr;
    std::lock_guard<std::mutex> lock(mBlockLock);
    auto found = mBlocks.find(&pointer);
    if (found != mBlocks.end()) {
        ++found->second.UseCount;
        return found->second.Data.get();
    }
    const std::uint64_t entries = pointer.RelocationCount;
    const std::uint64_t start = pointer.Offset;
    const std::uint64_t size = pointer.Size;
    // The block's own relocation table comes before its data: Offset 900 with 3 entries and Size
    // 40 means a table at 900 to 911 and data at 912 to 951. Both must lie in the tail.
    if (size % 4 != 0 || start < mLoaded || start + 4 * entries + size > mSize) {
        os::Printer::logf(ELL_ERROR, "Resource file: on-demand block at %u lies outside the tail",
                          pointer.Offset);
        return nullptr;
    }
    Block block;
    block.DataOffset = static_cast<std::uint32_t>(start + 4 * entries);
    block.Size = static_cast<std::uint32_t>(size);
    block.Data.reset(new std::uint8_t[size ? size : 4]);
    std::vector<std::uint8_t> table(static_cast<std::size_t>(4 * entries));
    if ((size && reader.read(static_cast<int>(size), static_cast<int>(block.DataOffset),
                             block.Data.get()) != static_cast<int>(size)) ||
        (entries && reader.read(static_cast<int>(4 * entries), static_cast<int>(start),
                                table.data()) != static_cast<int>(4 * entries))) {
        os::Printer::logf(ELL_ERROR, "Resource file: on-demand block at %u cannot be read",
                          pointer.Offset);
        return nullptr;
    }
    const std::uint32_t space = mInPlace ? 0 : (base() & kBit31);
    for (std::uint64_t i = 0; i < entries; ++i) {
        // An entry holds the distance from itself to its slot, and the table's length is taken off
        // to count from the start of the data. With 3 entries, entry 1 holding 24 gives 4 + 24 -
        // 12 = 16.
        const std::int64_t slot = static_cast<std::int64_t>(4 * i) +
                                  static_cast<std::int64_t>(load32(table.data() + 4 * i)) -
                                  static_cast<std::int64_t>(4 * entries);
        if (slot < 0 || slot % 4 != 0 || slot + 4 > static_cast<std::int64_t>(size)) {
            os::Printer::logf(ELL_ERROR, "Resource file: on-demand block at %u: entry %u names a "
                              "slot outside the block", pointer.Offset, static_cast<unsigned>(i));
            return nullptr;
        }
        std::uint8_t* at = block.Data.get() + slot;
        // The slot holds a signed distance from itself: 8 at slot 16 means byte 24 of the data.
        // With the data at 912 it is then stored as 936, plus the file's space bit. A target equal
        // to size passes as an end position.
        const std::int64_t target = slot + static_cast<std::int32_t>(load32(at));
        if (target < 0 || target > static_cast<std::int64_t>(size)) {
            os::Printer::logf(ELL_ERROR, "Resource file: on-demand block at %u: entry %u points "
                              "outside the block", pointer.Offset, static_cast<unsigned>(i));
            return nullptr;
        }
        // Stored as a reference like any other, so records in the block read the same way.
        store32(at, (block.DataOffset + static_cast<std::uint32_t>(target)) | space);
    }
    // The block enters the maps only when every entry has been accepted; the early returns above
    // free it and leave no trace.
    block.UseCount = 1;
    auto inserted = mBlocks.emplace(&pointer, std::move(block)).first;
    // This map keeps the address of the block stored in mBlocks, so the two entries have to be
    // added and erased together.
    mBlocksByOffset[inserted->second.DataOffset] = &inserted->second;
    return inserted->second.Data.get();
}

// Takes back one acquire. A pointer that is not loaded is ignored; the last release frees the
// memory, and addresses into the block end with it.
void File::release(const SOnDemandPointer& pointer)
{
    std::lock_guard<std::mutex> lock(mBlockLock);
    auto found = mBlocks.find(&pointer);
    if (found == mBlocks.end() || found->second.UseCount == 0)
        return;
    if (--found->second.UseCount != 0)
        return;
    // Goes first because it reads DataOffset from the block that the next line destroys.
    mBlocksByOffset.erase(found->second.DataOffset);
    mBlocks.erase(found);
}

std::uint32_t File::useCount(const SOnDemandPointer& pointer) const
{
    std::lock_guard<std::mutex> lock(mBlockLock);
    auto found = mBlocks.find(&pointer);
    return found == mBlocks.end() ? 0 : found->second.UseCount;
}

// Does not add a use, so the address is good only while someone's acquire is still outstanding.
const void* File::loadedData(const SOnDemandPointer& pointer) const
{
    std::lock_guard<std::mutex> lock(mBlockLock);
    auto found = mBlocks.find(&pointer);
    return found == mBlocks.end() ? nullptr : found->second.Data.get();
}

} // namespace lumora::res
