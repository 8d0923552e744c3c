#pragma once
// Layout builder of scene database files ("BRES" images). Content is written into sections
// (the string table, the body, removable segments, on-demand blocks of the tail) at positions
// that stay symbolic until finish() lays the file out:
//
//   header | relocation table | strings | body (root first, dependency record last) |
//   segment table, segments | on-demand blocks
//
// ref() records a pointer: in the string table, body and segments it becomes a relocation
// entry with the target's file offset (plus the base); a body pointer to a segment names the
// segment's start, so the target must be the segment's first data byte. Inside an on-demand
// block it becomes a self-relative entry of that block (a block's pointers stay inside it).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vntools::lsdb {

struct Pos {
    int Section = -1;
    std::uint32_t Offset = 0;

    bool valid() const { return Section >= 0; }
};

class Builder {
public:
    static constexpr int Strings = 0;
    static constexpr int Body = 1;
    static constexpr std::uint32_t RootSize = 196;

    Builder();

    // A new removable segment with its kind mask (bit 0 geometry, bit 1 controller data).
    int newSegment(std::uint32_t kindMask);
    // A new on-demand block in the tail.
    int newBlock();
    bool isBlock(int section) const;

    // size zero bytes in the section, aligned; the string table takes only text().
    Pos alloc(int section, std::uint32_t size, std::uint32_t align = 4);
    // A NUL-terminated text: in the string table (each distinct text once) for the image's
    // sections, inside the block for a block.
    Pos text(int section, std::string_view s);

    void put8(Pos at, std::uint8_t v);
    void put16(Pos at, std::uint16_t v);
    void put32(Pos at, std::uint32_t v);
    void putF(Pos at, float v);
    void putBytes(Pos at, std::string_view bytes);
    static Pos at(Pos p, std::uint32_t delta) { return {p.Section, p.Offset + delta}; }

    // The word at slot points at target (see above). An invalid target leaves the word 0.
    void ref(Pos slot, Pos target);
    // The word at slot points at text s (placed in the slot's section kind); none for null.
    void textRef(Pos slot, const char* s);
    void textRef(Pos slot, std::string_view s);
    // The word at slot points at offset `offset` of the shared file (bit 31 set).
    void sharedRef(Pos slot, std::uint32_t offset);
    // A raw relocation entry naming `slot` without setting its value (for damaged fixtures).
    void rawEntry(std::uint32_t slotFileOffset);
    // Writes the 20-byte on-demand pointer to block at `at`.
    void onDemand(Pos at, int block);

    Pos root() const { return {Body, 0}; }

    // Header choices.
    std::uint32_t Base = 0;            // 0, or 0x80000000 for a shared file
    std::string Dependency;            // the shared file to load first
    std::uint32_t SegmentAllocation = 1; // header word 13
    std::uint16_t Word1Low = 0;
    // Whether the root word of the header (offset 32) is listed as a slot; an ordinary file
    // reads the same either way.
    bool ListRootSlot = true;

    // The finished file. fileOffset() and relocation positions are valid afterwards.
    std::string finish();
    std::uint32_t fileOffset(Pos p) const;
    // The relocation entries as written (entry i at file offset 60 + 4i).
    const std::vector<std::uint32_t>& entries() const { return mEntries; }
    std::uint32_t dependencyRecordOffset() const { return mDependencyRecord; }

private:
    struct Section {
        std::string Bytes;
        int Segment = -1; // segment index
        int Block = -1;   // block index
        std::uint32_t KindMask = 0;
        std::uint32_t FileStart = 0; // after finish: file offset of byte 0 of Bytes
    };
    struct Pointer {
        Pos Slot;
        Pos Target;
        bool Shared = false;
        std::uint32_t SharedOffset = 0;
    };
    struct DemandRef {
        Pos At;
        int Block;
    };

    Section& section(int s) { return mSections.at(static_cast<std::size_t>(s)); }

    std::vector<Section> mSections;
    std::vector<int> mSegmentSections;
    std::vector<int> mBlockSections;
    std::map<std::string, std::uint32_t, std::less<>> mStringOffsets;
    std::vector<Pointer> mPointers;
    std::vector<DemandRef> mDemandRefs;
    std::vector<std::uint32_t> mRawEntries;
    std::vector<std::uint32_t> mEntries;
    std::uint32_t mDependencyRecord = 0;
};

} // namespace vntools::lsdb
