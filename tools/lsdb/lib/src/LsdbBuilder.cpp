/*
 * Assembles a database file in memory from growing byte sections: a string table, a body,
 * removable segments and on-demand blocks. Callers reserve zeroed space with alloc, fill it with
 * the put methods and record pointers as section-relative positions. Those pointers stay
 * unresolved until finish, because where each section starts depends on how many pointers the
 * entry table lists. finish lays out the sections, patches the recorded slots and joins
 * everything; it runs once, after all other building, since it appends to the body and turns a
 * stored offset into a file offset.
 */
#include "vntools/LsdbBuilder.h"

#include <cstring>
#include <stdexcept>

namespace vntools::lsdb {

namespace {

// Writes little-endian on any host, without a bounds check, so the caller must have four bytes at
// the offset.
void store32(std::string& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(v >> (8 * i));
}

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
std::uint32_t padTo4(std::uint32_t n) { return (n + 3u) & ~3u; }

} // namespace

Builder::Builder()
{
    mSections.resize(2);
    // The root is the first allocation in the body, so it sits at body offset 0, where finish
    // points header word 32.
    alloc(Body, RootSize);
}

// Returns the index into mSections that alloc and ref take; the segment's own ordinal, used for
// the segment tables, is kept in Segment.
int Builder::newSegment(std::uint32_t kindMask)
{
    Section s;
    s.Segment = static_cast<int>(mSegmentSections.size());
    s.KindMask = kindMask;
    mSections.push_back(std::move(s));
    mSegmentSections.push_back(static_cast<int>(mSections.size() - 1));
    return static_cast<int>(mSections.size() - 1);
}

int Builder::newBlock()
{
    Section s;
    s.Block = static_cast<int>(mBlockSections.size());
    mSections.push_back(std::move(s));
    mBlockSections.push_back(static_cast<int>(mSections.size() - 1));
    return static_cast<int>(mSections.size() - 1);
}

// An index out of range counts as not a block.
bool Builder::isBlock(int s) const
{
    return s >= 0 && static_cast<std::size_t>(s) < mSections.size() &&
           mSections[static_cast<std::size_t>(s)].Block >= 0;
}

Pos Builder::alloc(int s, std::uint32_t size, std::uint32_t align)
{
    if (s == Strings)
        throw std::logic_error("the string table takes only texts");
    std::string& bytes = section(s).Bytes;
    // Alignment is relative to the section's start. Sections begin at multiples of 4 in the file,
    // so a larger alignment would not carry over to file offsets.
    while (bytes.size() % align)
        bytes.push_back('\0');
    Pos p{s, static_cast<std::uint32_t>(bytes.size())};
    bytes.append(size, '\0');
    return p;
}

Pos Builder::text(int s, std::string_view value)
{
    // Outside blocks equal texts share one string table entry. The returned position is that of
    // the characters; the length word, which counts the NUL, lies 4 bytes before. "abcd" stores
    // length 5 and takes 4 + 5 bytes, padded to 12.
    if (!isBlock(s)) {
        auto found = mStringOffsets.find(value);
        if (found != mStringOffsets.end())
            return {Strings, found->second};
        std::string& bytes = section(Strings).Bytes;
        const auto length = static_cast<std::uint32_t>(value.size() + 1);
        std::string word(4, '\0');
        store32(word, 0, length);
        bytes += word;
        Pos p{Strings, static_cast<std::uint32_t>(bytes.size())};
        bytes.append(value);
        bytes.push_back('\0');
        while (bytes.size() % 4)
            bytes.push_back('\0');
        mStringOffsets.emplace(std::string(value), p.Offset);
        return p;
    }
    // A block gets its own copy, because its pointers cannot leave it. Alignment 1 keeps the
    // characters directly after the length word, and the NUL comes from alloc's zero fill.
    Pos length = alloc(s, 4);
    put32(length, static_cast<std::uint32_t>(value.size() + 1));
    Pos p = alloc(s, static_cast<std::uint32_t>(value.size() + 1), 1);
    putBytes(p, value);
    return p;
}

void Builder::put8(Pos at, std::uint8_t v) { section(at.Section).Bytes.at(at.Offset) = static_cast<char>(v); }

void Builder::put16(Pos at, std::uint16_t v)
{
    put8(at, static_cast<std::uint8_t>(v));
    put8(Builder::at(at, 1), static_cast<std::uint8_t>(v >> 8));
}

void Builder::put32(Pos at, std::uint32_t v)
{
    std::string& bytes = section(at.Section).Bytes;
    // The 64-bit sum keeps an offset near the 32-bit limit from wrapping past the check.
    if (at.Offset + 4ull > bytes.size())
        throw std::out_of_range("lsdb builder: word outside its section");
    store32(bytes, at.Offset, v);
}

void Builder::putF(Pos at, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(at, bits);
}

void Builder::putBytes(Pos at, std::string_view v)
{
    std::string& bytes = section(at.Section).Bytes;
    if (at.Offset + v.size() > bytes.size())
        throw std::out_of_range("lsdb builder: bytes outside their section");
    std::memcpy(bytes.data() + at.Offset, v.data(), v.size());
}

void Builder::ref(Pos slot, Pos target)
{
    // An invalid target records nothing, so the slot keeps its present value, zero if freshly
    // allocated.
    if (!target.valid())
        return;
    // Block slots are self-relative while other slots hold file offsets, so a pointer can neither
    // enter or leave a block nor join two blocks.
    if (isBlock(slot.Section) != isBlock(target.Section) ||
        (isBlock(slot.Section) && slot.Section != target.Section))
        throw std::logic_error("lsdb builder: a block's pointers stay inside the block");
    // Readers skip entries in the first 8 bytes after the first segment's kind mask.
    if (section(slot.Section).Segment == 0 && slot.Offset < 8)
        throw std::logic_error("lsdb builder: no pointer in the first 8 bytes of segment 0");
    mPointers.push_back({slot, target, false, 0});
}

// A null text records no pointer and leaves the slot as it is.
void Builder::textRef(Pos slot, const char* s)
{
    if (s)
        textRef(slot, std::string_view(s));
}

void Builder::textRef(Pos slot, std::string_view s) { ref(slot, text(slot.Section, s)); }

// finish stores the offset with the top bit set and without Base: 0x120 becomes 0x80000120.
void Builder::sharedRef(Pos slot, std::uint32_t offset)
{
    if (isBlock(slot.Section))
        throw std::logic_error("lsdb builder: a block's pointers stay inside the block");
    mPointers.push_back({slot, {}, true, offset});
}

// The offset goes into the entry table as given: Base is not added and no slot is written.
void Builder::rawEntry(std::uint32_t slotFileOffset) { mRawEntries.push_back(slotFileOffset); }

// Reserves nothing at the given position: the caller must have allocated 20 bytes there, which
// finish fills with five words.
void Builder::onDemand(Pos at, int block)
{
    if (!isBlock(block))
        throw std::logic_error("lsdb builder: not a block");
    alloc(block, 0); // keeps the block's size a multiple of 4 as it grows
    mDemandRefs.push_back({at, block});
}

// Gives a file position only once finish has set the section starts.
std::uint32_t Builder::fileOffset(Pos p) const
{
    const Section& s = mSections.at(static_cast<std::size_t>(p.Section));
    return s.FileStart + p.Offset;
}

std::string Builder::finish()
{
    // The dependency record ends the body: u32 length (with the NUL), the name, padding.
    {
        // An empty name leaves just a zero length word; "ab" gives length 3 and a record of 8
        // bytes.
        const auto length = static_cast<std::uint32_t>(Dependency.empty() ? 0 : Dependency.size() + 1);
        Pos record = alloc(Body, 4 + padTo4(length));
        put32(record, length);
        if (length)
            putBytes(at(record, 4), Dependency);
        mDependencyRecord = record.Offset; // section offset until laid out
    }
    for (int b : mBlockSections)
        while (section(b).Bytes.size() % 4)
            section(b).Bytes.push_back('\0');
    for (int s : mSegmentSections)
        while (section(s).Bytes.size() % 4)
            section(s).Bytes.push_back('\0');

    std::size_t mainPointers = 0;
    for (const Pointer& p : mPointers)
        if (!isBlock(p.Slot.Section))
            ++mainPointers;
    // Must equal the number of entries pushed to mEntries below, since the table is written by
    // this count. Block pointers are left out because each block carries its own entries. With 3
    // entries the table ends at 60 + 12 = 72.
    const auto entryCount = static_cast<std::uint32_t>((ListRootSlot ? 2 : 1) + mainPointers + mRawEntries.size());
    const std::uint32_t tableEnd = 60 + 4 * entryCount;

    section(Strings).FileStart = tableEnd;
    section(Body).FileStart = tableEnd + static_cast<std::uint32_t>(section(Strings).Bytes.size());
    const std::uint32_t limit = section(Body).FileStart + static_cast<std::uint32_t>(section(Body).Bytes.size());
    const auto segmentCount = static_cast<std::uint32_t>(mSegmentSections.size());
    // The segment table, 8 bytes per segment, lies between the body and the first segment.
    std::uint32_t cursor = limit + 8 * segmentCount;
    std::vector<std::uint32_t> segmentStart;
    for (int s : mSegmentSections) {
        segmentStart.push_back(cursor);
        section(s).FileStart = cursor + 4; // data after the kind mask
        cursor += 4 + static_cast<std::uint32_t>(section(s).Bytes.size());
    }
    const std::uint32_t removable = segmentCount ? cursor - limit : 0;
    // Blocks: R entries, then the data.
    std::vector<std::vector<const Pointer*>> blockPointers(mBlockSections.size());
    // Keeps addresses of elements of mPointers, so no pointer may be recorded from here on.
    for (const Pointer& p : mPointers)
        if (isBlock(p.Slot.Section))
            blockPointers[static_cast<std::size_t>(section(p.Slot.Section).Block)].push_back(&p);
    std::vector<std::uint32_t> blockStart;
    const std::uint32_t tailStart = cursor;
    for (std::size_t b = 0; b < mBlockSections.size(); ++b) {
        blockStart.push_back(cursor);
        const auto r = static_cast<std::uint32_t>(blockPointers[b].size());
        section(mBlockSections[b]).FileStart = cursor + 4 * r;
        cursor += 4 * r + static_cast<std::uint32_t>(section(mBlockSections[b]).Bytes.size());
    }
    const std::uint32_t size = cursor;
    const std::uint32_t tail = size - tailStart;
    mDependencyRecord += section(Body).FileStart;

    // On-demand pointers.
    for (const DemandRef& d : mDemandRefs) {
        const Section& block = section(d.Block);
        const auto b = static_cast<std::size_t>(block.Block);
        // The words are zero, the block's pointer count, its file offset (where its entries start,
        // without Base), its data size without the entries, and zero.
        put32(at(d.At, 0), 0);
        put32(at(d.At, 4), static_cast<std::uint32_t>(blockPointers[b].size()));
        put32(at(d.At, 8), blockStart[b]);
        put32(at(d.At, 12), static_cast<std::uint32_t>(block.Bytes.size()));
        put32(at(d.At, 16), 0);
    }
    // Image pointers and their entries.
    mEntries.clear();
    mEntries.push_back(24 + Base);
    if (ListRootSlot)
        mEntries.push_back(32 + Base);
    for (const Pointer& p : mPointers) {
        if (isBlock(p.Slot.Section))
            continue;
        std::uint32_t value;
        if (p.Shared) {
            value = 0x80000000u | p.SharedOffset;
        } else {
            const Section& target = section(p.Target.Section);
            const Section& slot = section(p.Slot.Section);
            // From outside the segments a pointer names the whole segment and resolves to its kind
            // mask, 4 bytes before the data: with a segment at 200 it stores 200, though the data
            // starts at 204. Pointers between segments resolve to the exact data position.
            if (target.Segment >= 0 && slot.Segment < 0) {
                if (p.Target.Offset != 0)
                    throw std::logic_error("lsdb builder: a body pointer to a segment names its start");
                value = segmentStart[static_cast<std::size_t>(target.Segment)] + Base;
            } else {
                value = fileOffset(p.Target) + Base;
            }
        }
        put32(p.Slot, value);
        // The entry records where the slot is, not what it points to.
        mEntries.push_back(fileOffset(p.Slot) + Base);
    }
    for (std::uint32_t raw : mRawEntries)
        mEntries.push_back(raw);
    // Block pointers: self-relative slots and entries.
    for (std::size_t b = 0; b < mBlockSections.size(); ++b) {
        const auto& list = blockPointers[b];
        const auto r = static_cast<std::uint32_t>(list.size());
        for (const Pointer* p : list)
            put32(p->Slot, p->Target.Offset - p->Slot.Offset);
        (void)r;
    }

    std::string out;
    out.reserve(size);
    std::string header(60, '\0');
    store32(header, 0, 0x53455242u);
    store32(header, 4, Word1Low);
    store32(header, 8, 60);
    store32(header, 12, size);
    store32(header, 16, entryCount);
    store32(header, 20, Base);
    store32(header, 24, 60);
    store32(header, 28, tableEnd);
    store32(header, 32, section(Body).FileStart + Base);
    store32(header, 36, mDependencyRecord);
    store32(header, 40, 0);
    store32(header, 44, removable);
    store32(header, 48, segmentCount);
    store32(header, 52, SegmentAllocation);
    store32(header, 56, tail);
    out += header;
    std::string table(4 * entryCount, '\0');
    for (std::uint32_t i = 0; i < entryCount; ++i)
        store32(table, 4 * i, mEntries[i]);
    out += table;
    out += section(Strings).Bytes;
    out += section(Body).Bytes;
    std::string segmentTable(8 * segmentCount, '\0');
    for (std::uint32_t j = 0; j < segmentCount; ++j) {
        // The size includes the kind mask, so 12 bytes of data are listed as 16, matching a start
        // that also points at the mask.
        store32(segmentTable, 8 * j, 4 + static_cast<std::uint32_t>(section(mSegmentSections[j]).Bytes.size()));
        store32(segmentTable, 8 * j + 4, segmentStart[j]);
    }
    out += segmentTable;
    for (int s : mSegmentSections) {
        std::string mask(4, '\0');
        store32(mask, 0, section(s).KindMask);
        out += mask;
        out += section(s).Bytes;
    }
    for (std::size_t b = 0; b < mBlockSections.size(); ++b) {
        const auto& list = blockPointers[b];
        const auto r = static_cast<std::uint32_t>(list.size());
        std::string entries(4 * r, '\0');
        // Each entry holds the distance from itself to its slot. With 2 entries, entry 1 lies at
        // byte 4 and a slot at data offset 8 lies at byte 16, so it stores 8 + 8 - 4 = 12.
        for (std::uint32_t i = 0; i < r; ++i)
            store32(entries, 4 * i, list[i]->Slot.Offset + 4 * r - 4 * i);
        out += entries;
        out += section(mBlockSections[b]).Bytes;
    }
    return out;
}

} // namespace vntools::lsdb
