#pragma once
// How the tessellated parts of a shape are painted: a solid colour, a linear or radial
// gradient rendered once into a small bitmap, or a bitmap character through its own mapping.
// Styles are read from the SWF style arrays and applied to the render handler right before
// each mesh is drawn.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/Color.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/RefCounted.h"

namespace vecta {

class BitmapCharacterDef;
class BitmapInfo;
class MovieDefinitionSub;
class Stream;

struct gradientRecord {
    std::uint8_t ratio = 0;
    Color color{255, 255, 255, 255};

    void read(Stream* in, int tagType);
};

// FillStyle is the only fill style, so the base's apply is bound to it without a virtual
// call: a fill record carries no table pointer (16 bytes; a movie holds them by the hundred
// thousand).
class BaseFillStyle {
public:
    void apply(int fillSide, float ratio) const;

protected:
    BaseFillStyle() = default;
    BaseFillStyle(BaseFillStyle const&) = default;
    BaseFillStyle& operator=(BaseFillStyle const&) = default;
    ~BaseFillStyle() = default;
};

class FillStyle final : public BaseFillStyle {
public:
    enum Type {
        kSolid = 0x00,
        kLinearGradient = 0x10,
        kRadialGradient = 0x12,
        kFocalGradient = 0x13,
        kBitmapRepeat = 0x40,
        kBitmapClip = 0x41,
        kBitmapRepeatHard = 0x42,
        kBitmapClipHard = 0x43,
    };


    // Defined where the shared bitmaps are complete types.
    FillStyle();
    FillStyle(FillStyle const& other);
    FillStyle& operator=(FillStyle const& other);
    // Takes the records without copying them (arrays of styles move their elements on growth).
    FillStyle(FillStyle&& other) noexcept;
    // Inline: arrays of styles are freed by the thousand, nearly all without a paint block.
    ~FillStyle()
    {
        if (mPaint)
            destroyPaint();
    }

    // False when the style's bytes do not fit what is left of the tag.
    bool read(Stream* in, int tagType, MovieDefinitionSub* movie);
    // The same without the final check against the tag's end, for readers of whole style
    // arrays, which make it themselves.
    bool readRecord(Stream* in, int tagType, MovieDefinitionSub* movie);
    void apply(int fillSide, float ratio) const;
    bool isBitmapFill() const { return type >= kBitmapRepeat && type <= kBitmapClipHard; }
    Color sampleGradient(int ratio) const;
    // A new bitmap (count 0) holding the gradient.
    BitmapInfo* createGradientBitmap() const;
    // The gradient's bitmap, made when first asked for: one per distinct gradient while the
    // render handler shares them.
    BitmapInfo* getGradientBitmap() const;
    void setLerp(FillStyle const& a, FillStyle const& b, float t);
    // Shape twips to gradient bitmap pixels, from the gradient's MATRIX.
    static Matrix gradientMatrixOf(int type, Matrix const& gradient);

    // The gradient and bitmap parts live out of line: most styles are solid, and arrays of
    // styles are built, moved and freed by the thousand while movies load. Reads of a style
    // without them see the defaults; the first non-const access makes the style's own.
    Matrix const& gradientMatrix() const { return paint().gradientMatrix; }
    Matrix& gradientMatrix() { return ownPaint().gradientMatrix; }
    array<gradientRecord> const& gradients() const { return paint().gradients; }
    array<gradientRecord>& gradients() { return ownPaint().gradients; }
    smart_ptr<BitmapInfo> const& gradientBitmap() const { return paint().gradientBitmap; }
    smart_ptr<BitmapInfo>& gradientBitmap() { return ownPaint().gradientBitmap; }
    smart_ptr<BitmapCharacterDef> const& bitmapCharacter() const { return paint().bitmapCharacter; }
    smart_ptr<BitmapCharacterDef>& bitmapCharacter() { return ownPaint().bitmapCharacter; }
    Matrix const& bitmapMatrix() const { return paint().bitmapMatrix; }
    Matrix& bitmapMatrix() { return ownPaint().bitmapMatrix; }

    int type = kSolid;
    Color color{255, 255, 255, 255};

private:
    struct Paint {
        // Shape twips to gradient bitmap pixels.
        Matrix gradientMatrix;
        array<gradientRecord> gradients;
        smart_ptr<BitmapInfo> gradientBitmap;
        smart_ptr<BitmapCharacterDef> bitmapCharacter;
        // Shape twips to bitmap pixels.
        Matrix bitmapMatrix;
    };
    static Paint const& defaultPaint();
    Paint const& paint() const { return mPaint ? *mPaint : defaultPaint(); }
    // Const because drawing makes the gradient's bitmap on a const style.
    Paint& ownPaint() const;
    void destroyPaint();

    mutable Paint* mPaint = nullptr;
};

template <>
struct relocates_bitwise<FillStyle> : std::true_type {};
static_assert(sizeof(FillStyle) <= 16);

// Reads a FILLSTYLEARRAY, appending to styles. False when it does not fit the tag.
bool read_fill_styles(array<FillStyle>* styles, Stream* in, int tagType, MovieDefinitionSub* movie);

} // namespace vecta
