#pragma once
// How the strokes of a shape are drawn: a width in twips and a colour. The LINESTYLE2 settings
// of DefineShape4 are kept with the style but only width and colour reach the renderer.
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

// The LINESTYLE2 fill of a stroke, held out of line: only DefineShape4 strokes with a fill
// have one, and the many other stroke records stay small. Reads without one see a default
// fill; the first write through a non-const access makes the record's own.
class LineFill {
public:
    LineFill() = default;
    LineFill(LineFill const& other) : mFill(other.mFill ? create<FillStyle>(*other.mFill) : nullptr) {}
    LineFill(LineFill&& other) noexcept : mFill(other.mFill) { other.mFill = nullptr; }
    LineFill& operator=(LineFill const& other)
    {
        if (this != &other) {
            if (!other.mFill) {
                destroy(mFill);
                mFill = nullptr;
            } else if (mFill) {
                *mFill = *other.mFill;
            } else {
                mFill = create<FillStyle>(*other.mFill);
            }
        }
        return *this;
    }
    LineFill& operator=(LineFill&& other) noexcept
    {
        if (this != &other) {
            destroy(mFill);
            mFill = other.mFill;
            other.mFill = nullptr;
        }
        return *this;
    }
    ~LineFill() { destroy(mFill); }

    FillStyle const& operator*() const { return mFill ? *mFill : defaultFill(); }
    FillStyle const* operator->() const { return &**this; }
    FillStyle& operator*()
    {
        if (!mFill)
            mFill = create<FillStyle>();
        return *mFill;
    }
    FillStyle* operator->() { return &**this; }

private:
    static FillStyle const& defaultFill();

    FillStyle* mFill = nullptr;
};

class LineStyle final : public BaseLineStyle {
public:
    // Provided, so that arrays building styles by the thousand do not zero each record before
    // its members are set.
    LineStyle() {}

    // False when the style's bytes do not fit what is left of the tag.
    bool read(Stream* in, int tagType, MovieDefinitionSub* movie);
    // The same without the final check against the tag's end (see FillStyle::readRecord).
    bool readRecord(Stream* in, int tagType, MovieDefinitionSub* movie);
    void apply(float ratio) const;

    float width = 0;
    Color color{255, 255, 255, 255};
    LineFill fillStyle;
    // The LINESTYLE2 settings in bits: a stroke record is 24 bytes, and random or large
    // movies hold them by the million.
    std::uint8_t startCapStyle : 3 = 0;
    std::uint8_t joinStyle : 3 = 0;
    bool hasFill : 1 = false;
    bool noHScale : 1 = false;
    bool noVScale : 1 = false;
    bool pixelHinting : 1 = false;
    bool noClose : 1 = false;
    std::uint8_t endCapStyle : 3 = 0;
    // Fills the settings' second byte, so that a new record stores its settings whole instead
    // of reading the fresh storage to keep two stray bits.
    std::uint8_t unusedBits : 2 = 0;
    std::uint16_t miterLimitFactor = 0;
};

template <>
struct relocates_bitwise<LineStyle> : std::true_type {};
static_assert(sizeof(LineStyle) <= 24);

// Reads a LINESTYLEARRAY, appending to styles. False when it does not fit the tag.
bool read_line_styles(array<LineStyle>* styles, Stream* in, int tagType, MovieDefinitionSub* movie);

} // namespace vecta
