#include "vecta/render/FillStyle.h"

#include <cmath>
#include <string>

#include "StyleArrays.h"
#include "TagLimits.h"
#include "vecta/core/Log.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/swf/BitmapCharacterDef.h"
#include "vecta/swf/MovieDefinitionSub.h"

namespace vecta {
namespace {

void makeFinite(Matrix& m)
{
    m.m00 = finiteOrZero(m.m00);
    m.m01 = finiteOrZero(m.m01);
    m.m02 = finiteOrZero(m.m02);
    m.m10 = finiteOrZero(m.m10);
    m.m11 = finiteOrZero(m.m11);
    m.m12 = finiteOrZero(m.m12);
}

// a x b: b applies first.
Matrix multiply(Matrix const& a, Matrix const& b)
{
    Matrix r;
    r.m00 = a.m00 * b.m00 + a.m01 * b.m10;
    r.m01 = a.m00 * b.m01 + a.m01 * b.m11;
    r.m02 = a.m00 * b.m02 + a.m01 * b.m12 + a.m02;
    r.m10 = a.m10 * b.m00 + a.m11 * b.m10;
    r.m11 = a.m10 * b.m01 + a.m11 * b.m11;
    r.m12 = a.m10 * b.m02 + a.m11 * b.m12 + a.m12;
    makeFinite(r);
    return r;
}

BitmapInfo* bitmapOfImage(Image* image)
{
    RenderHandler* handler = getRenderHandler();
    return handler ? handler->createBitmapInfo(RenderHandler::kBitmapRGBA, image->width, image->height, image)
                   : createBitmapInfoImage(image);
}

} // namespace

void gradientRecord::read(Stream* in, int tagType)
{
    ratio = in->readU8();
    color.read(in, tagType);
}


FillStyle::FillStyle() = default;
FillStyle::FillStyle(FillStyle const&) = default;
FillStyle& FillStyle::operator=(FillStyle const&) = default;
FillStyle::FillStyle(FillStyle&& other) noexcept
    : type(other.type), color(other.color), gradientMatrix(other.gradientMatrix), gradientBitmap(other.gradientBitmap),
      bitmapCharacter(other.bitmapCharacter), bitmapMatrix(other.bitmapMatrix)
{
    gradients.swap(other.gradients);
}
FillStyle::~FillStyle() = default;

bool FillStyle::read(Stream* in, int tagType, MovieDefinitionSub* movie)
{
    type = in->readU8();
    if (type == kSolid) {
        color.read(in, tagType);
    } else if (type == kLinearGradient || type == kRadialGradient || type == kFocalGradient) {
        Matrix g;
        g.read(in);
        gradientMatrix = gradientMatrixOf(type, g);
        int const count = in->readU8() & 0x0F;
        gradients.resize(count);
        for (int i = 0; i < count; ++i)
            gradients[i].read(in, type == kFocalGradient ? 32 : tagType);
        if (type == kFocalGradient) {
            in->readU16(); // focal point; such a fill draws nothing
            return !pastTagEnd(in);
        }
        if (count > 0)
            color = gradients[0].color;
        if (pastTagEnd(in))
            return false;
        // The bitmap itself is made when the style is first drawn.
        if (movie && movie->getCreateBitmaps() != 0) {
            gradientBitmap = createBitmapInfoEmpty(1, 1);
            movie->addBitmapInfo(gradientBitmap.get_ptr());
        }
    } else if (isBitmapFill()) {
        int const id = in->readU16();
        if (movie)
            bitmapCharacter = movie->getBitmapCharacter(id);
        Matrix m;
        m.read(in);
        makeFinite(m);
        bitmapMatrix.setInverse(m);
        makeFinite(bitmapMatrix);
    }
    return !pastTagEnd(in);
}

Matrix FillStyle::gradientMatrixOf(int type, Matrix const& gradient)
{
    Matrix g = gradient;
    makeFinite(g);
    // Gradient square (-16384..16384) to the bitmap: 256 columns for a linear gradient,
    // 64 x 64 pixels for a radial one.
    Matrix b;
    if (type == kLinearGradient) {
        b.m00 = b.m11 = 1.0f / 128.0f;
        b.m02 = 128.0f;
    } else {
        b.m00 = b.m11 = 1.0f / 512.0f;
        b.m02 = b.m12 = 32.0f;
    }
    Matrix inverse;
    inverse.setInverse(g);
    makeFinite(inverse);
    return multiply(b, inverse);
}

Color FillStyle::sampleGradient(int ratio) const
{
    int const n = gradients.size();
    // Without records there is nothing to blend: the style's own colour.
    if (n == 0)
        return color;
    if (ratio < gradients[0].ratio || n < 2)
        return ratio < gradients[0].ratio ? gradients[0].color : gradients[n - 1].color;
    for (int i = 1; i < n; ++i) {
        if (gradients[i].ratio >= ratio) {
            int const r0 = gradients[i - 1].ratio;
            int const r1 = gradients[i].ratio;
            float const t = r1 == r0 ? 0.0f : static_cast<float>(ratio - r0) / static_cast<float>(r1 - r0);
            Color c;
            c.setLerp(gradients[i - 1].color, gradients[i].color, t);
            return c;
        }
    }
    return gradients[n - 1].color;
}

BitmapInfo* FillStyle::createGradientBitmap() const
{
    Image image;
    image.bytesPerPixel = 4;
    if (type == kLinearGradient) {
        image.width = 256;
        image.height = 8;
        image.pixels.resize(256 * 8 * 4);
        for (int x = 0; x < 256; ++x) {
            Color c = sampleGradient(x);
            for (int y = 0; y < 8; ++y) {
                std::uint8_t* p = image.scanline(y) + x * 4;
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
    } else if (type == kRadialGradient) {
        image.width = 64;
        image.height = 64;
        image.pixels.resize(64 * 64 * 4);
        float const c = (64.0f - 1.0f) / 2.0f;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                float const dx = (static_cast<float>(x) - c) / c;
                float const dy = (static_cast<float>(y) - c) / c;
                float const d = std::sqrt(dx * dx + dy * dy);
                int ratio = static_cast<int>(std::floor(d * 255.5f));
                Color col = sampleGradient(ratio > 255 ? 255 : ratio);
                std::uint8_t* p = image.scanline(y) + x * 4;
                p[0] = col.r;
                p[1] = col.g;
                p[2] = col.b;
                p[3] = col.a;
            }
        }
    } else {
        image.width = image.height = 0;
    }
    return bitmapOfImage(&image);
}

BitmapInfo* FillStyle::getGradientBitmap() const
{
    if (gradientBitmap || (type != kLinearGradient && type != kRadialGradient))
        return gradientBitmap.get_ptr();
    RenderHandler* handler = getRenderHandler();
    if (!handler) {
        gradientBitmap = createGradientBitmap();
        return gradientBitmap.get_ptr();
    }
    std::string key(1, static_cast<char>(type));
    for (int i = 0; i < gradients.size(); ++i) {
        Color const& c = gradients[i].color;
        char const record[] = {static_cast<char>(gradients[i].ratio), static_cast<char>(c.r), static_cast<char>(c.g),
                               static_cast<char>(c.b), static_cast<char>(c.a)};
        key.append(record, sizeof record);
    }
    // Without records the style's own colour fills the bitmap.
    if (gradients.size() == 0) {
        char const own[] = {static_cast<char>(color.r), static_cast<char>(color.g), static_cast<char>(color.b),
                            static_cast<char>(color.a)};
        key.append(own, sizeof own);
    }
    gradientBitmap = handler->findSharedBitmap(key);
    if (!gradientBitmap) {
        gradientBitmap = createGradientBitmap();
        if (gradientBitmap)
            handler->addSharedBitmap(key, gradientBitmap.get_ptr());
    }
    return gradientBitmap.get_ptr();
}

void FillStyle::apply(int fillSide, float) const
{
    RenderHandler* handler = getRenderHandler();
    if (!handler)
        return;
    if (type == kSolid) {
        handler->fillStyleColor(fillSide, color);
    } else if (type == kLinearGradient || type == kRadialGradient) {
        if (BitmapInfo* bitmap = getGradientBitmap())
            handler->fillStyleBitmap(fillSide, bitmap, gradientMatrix, RenderHandler::kWrapClamp);
    } else if (isBitmapFill() && bitmapCharacter && bitmapCharacter->getBitmapInfo()) {
        handler->fillStyleBitmap(fillSide, bitmapCharacter->getBitmapInfo(), bitmapMatrix,
                                 type == kBitmapRepeatHard ? RenderHandler::kWrapRepeat : RenderHandler::kWrapClamp);
    }
}

void FillStyle::setLerp(FillStyle const& a, FillStyle const& b, float t)
{
    type = a.type;
    color.setLerp(a.color, b.color, t);
    gradientMatrix.setLerp(a.gradientMatrix, b.gradientMatrix, t);
    for (int i = 0; i < gradients.size(); ++i) {
        if (i >= a.gradients.size() || i >= b.gradients.size())
            break;
        float const ra = a.gradients[i].ratio;
        float const rb = b.gradients[i].ratio;
        gradients[i].ratio = static_cast<std::uint8_t>(ra + t * (rb - ra) + 0.5f);
        gradients[i].color.setLerp(a.gradients[i].color, b.gradients[i].color, t);
    }
    gradientBitmap = nullptr;
    bitmapCharacter = a.bitmapCharacter;
    bitmapMatrix.setLerp(a.bitmapMatrix, b.bitmapMatrix, t);
}

bool read_fill_styles(array<FillStyle>* styles, Stream* in, int tagType, MovieDefinitionSub* movie)
{
    int count = in->readU8();
    if (tagType > 2 && count == 255)
        count = in->readU16();
    // Every fill style takes at least a byte.
    return readStyleArray(styles, count, 1, "fill", in, tagType, movie);
}

} // namespace vecta
