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

class BaseFillStyle {
public:
    virtual ~BaseFillStyle() = default;
    virtual void apply(int fillSide, float ratio) const = 0;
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
    ~FillStyle() override;

    // False when the style's bytes do not fit what is left of the tag.
    bool read(Stream* in, int tagType, MovieDefinitionSub* movie);
    void apply(int fillSide, float ratio) const override;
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

    int type = kSolid;
    Color color{255, 255, 255, 255};
    // Shape twips to gradient bitmap pixels.
    Matrix gradientMatrix;
    array<gradientRecord> gradients;
    mutable smart_ptr<BitmapInfo> gradientBitmap;
    smart_ptr<BitmapCharacterDef> bitmapCharacter;
    // Shape twips to bitmap pixels.
    Matrix bitmapMatrix;
};

// Reads a FILLSTYLEARRAY, appending to styles. False when it does not fit the tag.
bool read_fill_styles(array<FillStyle>* styles, Stream* in, int tagType, MovieDefinitionSub* movie);

} // namespace vecta
