#pragma once
// How the strokes of a shape are drawn: a width in twips and a colour. The LINESTYLE2 settings
// of DefineShape4 are kept with the style but only width and colour reach the renderer.
#include <atomic>
#include <cstdint>

#include "vecta/core/Allocator.h"
#include "vecta/core/Array.h"
#include "vecta/core/Color.h"
#include "vecta/render/FillStyle.h"

namespace vecta {

// As with fill styles, the base's apply is LineStyle's, bound without a virtual call.
class BaseLineStyle {
public:
    void apply(float ratio) const;

protected:
    BaseLineStyle() = default;
    BaseLineStyle(BaseLineStyle const&) = default;
    BaseLineStyle& operator=(BaseLineStyle const&) = default;
    ~BaseLineStyle() = default;
};

// The LINESTYLE2 fill and settings of a stroke, held out of line: only DefineShape4 strokes
// with a fill or settings other than the defaults have them, and the many other stroke
// records stay 16 bytes. Reads without a block see the defaults; the first write through a
// non-const access makes the record's own.
class LineFill {
public:
    struct Block {
        FillStyle fill;
        std::uint8_t startCapStyle = 0;
        std::uint8_t joinStyle = 0;
        std::uint8_t endCapStyle = 0;
        bool hasFill = false;
        bool noHScale = false;
        bool noVScale = false;
        bool pixelHinting = false;
        bool noClose = false;
        std::uint16_t miterLimitFactor = 0;
    };

    LineFill() = default;
    LineFill(LineFill const& other) : mBlock(other.mBlock ? makeBlock(*other.mBlock) : nullptr) {}
    LineFill(LineFill&& other) noexcept : mBlock(other.mBlock) { other.mBlock = nullptr; }
    LineFill& operator=(LineFill const& other)
    {
        if (this != &other) {
            if (!other.mBlock) {
                dropBlock(mBlock);
                mBlock = nullptr;
            } else if (mBlock) {
                *mBlock = *other.mBlock;
            } else {
                mBlock = makeBlock(*other.mBlock);
            }
        }
        return *this;
    }
    LineFill& operator=(LineFill&& other) noexcept
    {
        if (this != &other) {
            dropBlock(mBlock);
            mBlock = other.mBlock;
            other.mBlock = nullptr;
        }
        return *this;
    }
    ~LineFill()
    {
        if (mBlock)
            dropBlock(mBlock);
    }

    FillStyle const& operator*() const { return block().fill; }
    FillStyle const* operator->() const { return &**this; }
    FillStyle& operator*() { return ownBlock().fill; }
    FillStyle* operator->() { return &**this; }

    bool hasBlock() const { return mBlock != nullptr; }
    Block const& block() const { return mBlock ? *mBlock : defaultBlock(); }
    Block& ownBlock()
    {
        if (!mBlock)
            mBlock = makeBlock(Block());
        return *mBlock;
    }

    // False while no stroke anywhere holds a block: arrays of strokes are then freed without
    // visiting their records.
    static bool anyBlocks() { return sLiveBlocks.load(std::memory_order_relaxed) != 0; }

private:
    static Block const& defaultBlock();
    static Block* makeBlock(Block const& from)
    {
        Block* b = create<Block>(from);
        sLiveBlocks.fetch_add(1, std::memory_order_relaxed);
        return b;
    }
    static void dropBlock(Block* b)
    {
        if (!b)
            return;
        destroy(b);
        sLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    }

    // Movies load on more than one thread.
    inline static std::atomic<long> sLiveBlocks{0};

    Block* mBlock = nullptr;
};

class LineStyle final : public BaseLineStyle {
public:
    // Provided, so that arrays building styles by the thousand do not zero each record before
    // its members are set.
    LineStyle() {}
    // A stroke of a width and colour without LINESTYLE2 settings, made in one go by the
    // readers of whole records.
    LineStyle(float strokeWidth, Color strokeColor) : width(strokeWidth), color(strokeColor) {}

    // False when the style's bytes do not fit what is left of the tag.
    bool read(Stream* in, int tagType, MovieDefinitionSub* movie);
    // The same without the final check against the tag's end (see FillStyle::readRecord).
    bool readRecord(Stream* in, int tagType, MovieDefinitionSub* movie);
    void apply(float ratio) const;

    // The LINESTYLE2 settings, kept with the stroke's fill.
    std::uint8_t startCapStyle() const { return fillStyle.block().startCapStyle; }
    std::uint8_t& startCapStyle() { return fillStyle.ownBlock().startCapStyle; }
    std::uint8_t joinStyle() const { return fillStyle.block().joinStyle; }
    std::uint8_t& joinStyle() { return fillStyle.ownBlock().joinStyle; }
    std::uint8_t endCapStyle() const { return fillStyle.block().endCapStyle; }
    std::uint8_t& endCapStyle() { return fillStyle.ownBlock().endCapStyle; }
    bool hasFill() const { return fillStyle.block().hasFill; }
    bool& hasFill() { return fillStyle.ownBlock().hasFill; }
    bool noHScale() const { return fillStyle.block().noHScale; }
    bool& noHScale() { return fillStyle.ownBlock().noHScale; }
    bool noVScale() const { return fillStyle.block().noVScale; }
    bool& noVScale() { return fillStyle.ownBlock().noVScale; }
    bool pixelHinting() const { return fillStyle.block().pixelHinting; }
    bool& pixelHinting() { return fillStyle.ownBlock().pixelHinting; }
    bool noClose() const { return fillStyle.block().noClose; }
    bool& noClose() { return fillStyle.ownBlock().noClose; }
    std::uint16_t miterLimitFactor() const { return fillStyle.block().miterLimitFactor; }
    std::uint16_t& miterLimitFactor() { return fillStyle.ownBlock().miterLimitFactor; }

    float width = 0;
    Color color{255, 255, 255, 255};
    LineFill fillStyle;
};

template <>
struct relocates_bitwise<LineStyle> : std::true_type {};
// Random or large movies hold stroke records by the million.
static_assert(sizeof(LineStyle) <= 16);

// Reads a LINESTYLEARRAY, appending to styles. False when it does not fit the tag.
bool read_line_styles(array<LineStyle>* styles, Stream* in, int tagType, MovieDefinitionSub* movie);

} // namespace vecta
