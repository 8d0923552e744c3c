/*
 * Reads the fills of shapes, blends them for morphs and hands them to the render handler.
 * read_fill_styles builds a style array, taking solid and unknown records from buffered bytes and
 * leaving gradients and bitmaps to the stream reader. Gradient and bitmap parts live in a Paint
 * that a style owns and allocates when it is first needed. On drawing, apply sends a colour or a
 * bitmap; a gradient is first sampled into a small image, which styles with the same records share
 * through the handler.
 */
#include "vecta/render/FillStyle.h"

#include <algorithm>
#include <cmath>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // The image is only lent: createGradientBitmap passes the address of a local, so a bitmap must
    // not keep the pointer after the call.
    RenderHandler* handler = getRenderHandler();
    return handler ? handler->createBitmapInfo(RenderHandler::kBitmapRGBA, image->width, image->height, image)
                   : createBitmapInfoImage(image);
}

} // namespace

void gradientRecord::read(Stream* in, int tagType)
{
    ratio = in->readU8();
    readStyleColor(in, tagType, color);
}


FillStyle::FillStyle() = default;
// A style is the sole owner of its Paint, so a copy gets a new one instead of the pointer.
FillStyle::FillStyle(FillStyle const& other)
    : BaseFillStyle(other), type(other.type), color(other.color),
      mPaint(other.mPaint ? create<Paint>(*other.mPaint) : nullptr)
{
}
FillStyle& FillStyle::operator=(FillStyle const& other)
{
    if (this == &other)
        return *this;
    type = other.type;
    color = other.color;
    // Three cases: the source has no Paint, so this one is freed; both have one, so it is
    // overwritten without a new allocation; only the source has one, so a copy is made.
    if (!other.mPaint) {
        destroy(mPaint);
        mPaint = nullptr;
    } else if (mPaint) {
        *mPaint = *other.mPaint;
    } else {
        mPaint = create<Paint>(*other.mPaint);
    }
    return *this;
}
FillStyle::FillStyle(FillStyle&& other) noexcept : type(other.type), color(other.color), mPaint(other.mPaint)
{
    // Ownership has moved; leaving the pointer here would have two styles owning one Paint.
    other.mPaint = nullptr;
}
// The style must have a Paint: the pointer is used without a check. The destructor is run by hand
// because the memory goes back as raw bytes.
void FillStyle::destroyPaint()
{
    // Freed with its size: its pool is found at once rather than searched for.
    mPaint->~Paint();
    free_internal(mPaint, sizeof(Paint));
    mPaint = nullptr;
}

FillStyle::Paint const& FillStyle::defaultPaint()
{
    static Paint const paint;
    return paint;
}

// Allocates the Paint on first use, even on a const style, so that caches can be filled while
// drawing.
FillStyle::Paint& FillStyle::ownPaint() const
{
    if (!mPaint)
        mPaint = create<Paint>();
    return *mPaint;
}

bool FillStyle::read(Stream* in, int tagType, MovieDefinitionSub* movie)
{
    // A record may parse to its end and still have run over the tag, so the position is checked
    // again after it.
    return readRecord(in, tagType, movie) && !pastTagEnd(in);
}

bool FillStyle::readRecord(Stream* in, int tagType, MovieDefinitionSub* movie)
{
    // An unknown type consumes this byte alone and still counts as read, which is the length of 1
    // that the quick size table gives it.
    type = in->readU8();
    if (type == kSolid) {
        readStyleColor(in, tagType, color);
    } else if (type == kLinearGradient || type == kRadialGradient || type == kFocalGradient) {
        Matrix g;
        g.read(in);
        // What is kept is not the matrix of the record but the ready mapping from shape to bitmap
        // pixels.
        gradientMatrix() = gradientMatrixOf(type, g);
        // Only the low four bits count the records, so there are at most 15: a byte of 0x23 means
        // 3.
        int const count = in->readU8() & 0x0F;
        array<gradientRecord>& records = gradients();
        records.resize(count);
        // Focal gradients have colours with alpha whatever the tag; 32 stands in as a tag above
        // 22, which makes the records 5 bytes long.
        int const recordTag = type == kFocalGradient ? 32 : tagType;
        int const recordSize = recordTag > 22 ? 5 : 4;
        if (in->getBufferedCount() >= count * recordSize) {
            // All in the read-ahead (the count byte left the stream aligned): no call per byte.
            std::uint8_t const* b = in->getBuffered();
            for (int i = 0; i < count; ++i, b += recordSize) {
                records[i].ratio = b[0];
                records[i].color.r = b[1];
                records[i].color.g = b[2];
                records[i].color.b = b[3];
                records[i].color.a = recordSize == 5 ? b[4] : 255;
            }
            in->skipBuffered(count * recordSize);
        } else {
            for (int i = 0; i < count; ++i)
                records[i].read(in, recordTag);
        }
        if (type == kFocalGradient) {
            in->readU16(); // focal point; such a fill draws nothing
            return true;
        }
        if (count > 0)
            color = records[0].color;
        // Checked before a bitmap is registered, so that a record that ran over the tag adds
        // nothing to the movie.
        if (pastTagEnd(in))
            return false;
        // The bitmap itself is made when the style is first drawn.
        if (movie && movie->getCreateBitmaps() != 0) {
            gradientBitmap() = createBitmapInfoEmpty(1, 1);
            movie->addBitmapInfo(gradientBitmap().get_ptr());
        }
    } else if (isBitmapFill()) {
        int const id = in->readU16();
        if (movie)
            bitmapCharacter() = movie->getBitmapCharacter(id);
        Matrix m;
        m.read(in);
        makeFinite(m);
        Matrix& inverse = bitmapMatrix();
        // The record's matrix leads from bitmap to shape, while drawing needs the way from shape
        // to bitmap. Entries are checked before and after, since inverting finite numbers can
        // still overflow.
        inverse.setInverse(m);
        makeFinite(inverse);
    }
    return true;
}

// Builds the mapping from shape to bitmap pixels: the inverse of the gradient's matrix leads back
// to the gradient square, and b then leads from the square to the pixels. The order in multiply
// matters, as b's offset is in pixels.
Matrix FillStyle::gradientMatrixOf(int type, Matrix const& gradient)
{
    Matrix g = gradient;
    makeFinite(g);
    // Gradient square (-16384..16384) to the bitmap: 256 columns for a linear gradient,
    // 64 x 64 pixels for a radial one.
    Matrix b;
    if (type == kLinearGradient) {
        // -16384 / 128 + 128 = 0 and 16384 / 128 + 128 = 256. The rows of a linear bitmap are
        // alike, so y needs no offset. For the other types 16384 / 512 + 32 = 64.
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

// Colour at a ratio from 0 to 255. The records are expected in rising order of ratio: the first
// one at or above the asked ratio ends the search, and ratios outside the records take the colour
// of the nearest end.
Color FillStyle::sampleGradient(int ratio) const
{
    array<gradientRecord> const& records = gradients();
    int const n = records.size();
    // Without records there is nothing to blend: the style's own colour.
    if (n == 0)
        return color;
    if (ratio < records[0].ratio || n < 2)
        return ratio < records[0].ratio ? records[0].color : records[n - 1].color;
    for (int i = 1; i < n; ++i) {
        if (records[i].ratio >= ratio) {
            int const r0 = records[i - 1].ratio;
            int const r1 = records[i].ratio;
            // Between records at 0 and 200, a ratio of 50 gives t = 0.25. Two records with the
            // same ratio would divide by zero, so the earlier colour is taken.
            float const t = r1 == r0 ? 0.0f : static_cast<float>(ratio - r0) / static_cast<float>(r1 - r0);
            Color c;
            c.setLerp(records[i - 1].color, records[i].color, t);
            return c;
        }
    }
    return records[n - 1].color;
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
            // A column holds one ratio, so the colour is worked out once and repeated down the 8
            // rows.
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
        // The centre is 31.5, between two pixels, so pixels 0 and 63 lie at exactly -1 and 1.
        float const c = (64.0f - 1.0f) / 2.0f;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                float const dx = (static_cast<float>(x) - c) / c;
                float const dy = (static_cast<float>(y) - c) / c;
                float const d = std::sqrt(dx * dx + dy * dy);
                // The corners lie outside the circle: d is about 1.414 there, giving 361, which is
                // capped at 255 and takes the outermost colour.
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
    if (gradientBitmap() || (type != kLinearGradient && type != kRadialGradient))
        return gradientBitmap().get_ptr();
    // The bitmap is a cache of what the style holds: made on a const style.
    smart_ptr<BitmapInfo>& bitmap = ownPaint().gradientBitmap;
    RenderHandler* handler = getRenderHandler();
    if (!handler) {
        bitmap = createGradientBitmap();
        return bitmap.get_ptr();
    }
    // The key must cover whatever changes the pixels: the type, then five bytes per record, so two
    // records make 11 bytes. The matrix is left out because it is passed along at drawing, and
    // gradients placed differently can share a bitmap. Colour bytes may be 0, so pieces are
    // appended with their length and not as C strings.
    std::string key(1, static_cast<char>(type));
    for (int i = 0; i < gradients().size(); ++i) {
        Color const& c = gradients()[i].color;
        char const record[] = {static_cast<char>(gradients()[i].ratio), static_cast<char>(c.r), static_cast<char>(c.g),
                               static_cast<char>(c.b), static_cast<char>(c.a)};
        key.append(record, sizeof record);
    }
    // Without records the style's own colour fills the bitmap.
    if (gradients().size() == 0) {
        // This key is 5 bytes long, which no key with records can be, as those have 6, 11, 16 and
        // so on.
        char const own[] = {static_cast<char>(color.r), static_cast<char>(color.g), static_cast<char>(color.b),
                            static_cast<char>(color.a)};
        key.append(own, sizeof own);
    }
    bitmap = handler->findSharedBitmap(key);
    if (!bitmap) {
        bitmap = createGradientBitmap();
        if (bitmap)
            handler->addSharedBitmap(key, bitmap.get_ptr());
    }
    return bitmap.get_ptr();
}

void BaseFillStyle::apply(int fillSide, float ratio) const
{
    // The cast is not checked at run time: a BaseFillStyle that apply is called on must really be
    // a FillStyle.
    static_cast<FillStyle const*>(this)->apply(fillSide, ratio);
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
            handler->fillStyleBitmap(fillSide, bitmap, gradientMatrix(), RenderHandler::kWrapClamp);
    } else if (isBitmapFill() && bitmapCharacter() && bitmapCharacter()->getBitmapInfo()) {
        handler->fillStyleBitmap(fillSide, bitmapCharacter()->getBitmapInfo(), bitmapMatrix(),
                                 type == kBitmapRepeatHard ? RenderHandler::kWrapRepeat : RenderHandler::kWrapClamp);
    }
}

void FillStyle::setLerp(FillStyle const& a, FillStyle const& b, float t)
{
    // The type is not blended but taken from a, so the two ends should be of the same kind.
    type = a.type;
    color.setLerp(a.color, b.color, t);
    // Between two styles without gradient or bitmap parts, this one needs none either.
    if (!mPaint && !a.mPaint && !b.mPaint)
        return;
    Paint& p = ownPaint();
    p.gradientMatrix.setLerp(a.gradientMatrix(), b.gradientMatrix(), t);
    array<gradientRecord> const& ga = a.gradients();
    array<gradientRecord> const& gb = b.gradients();
    // Only records this style already holds are blended. The list is not resized here, so it must
    // have its length before the call.
    for (int i = 0; i < p.gradients.size(); ++i) {
        if (i >= ga.size() || i >= gb.size())
            break;
        float const ra = ga[i].ratio;
        float const rb = gb[i].ratio;
        // The added half rounds to the nearest: from 10 to 21 at t = 0.5 gives 15.5 + 0.5 = 16.
        p.gradients[i].ratio = static_cast<std::uint8_t>(ra + t * (rb - ra) + 0.5f);
        p.gradients[i].color.setLerp(ga[i].color, gb[i].color, t);
    }
    // The cached bitmap shows the former colours; dropping it makes the next draw sample the
    // blended records.
    p.gradientBitmap = nullptr;
    p.bitmapCharacter = a.bitmapCharacter();
    p.bitmapMatrix.setLerp(a.bitmapMatrix(), b.bitmapMatrix(), t);
}

namespace {

// The length of a fill record read straight from bytes, by its type byte: 0 for the types
// read through the stream (gradients and bitmaps), 1 for unknown ones (the type alone).
struct QuickSizes {
    std::uint8_t rgb[256];
    std::uint8_t rgba[256];
};

constexpr QuickSizes makeQuickSizes()
{
    QuickSizes q{};
    for (int t = 0; t < 256; ++t) {
        bool const known = t == FillStyle::kLinearGradient || t == FillStyle::kRadialGradient ||
                           t == FillStyle::kFocalGradient ||
                           (t >= FillStyle::kBitmapRepeat && t <= FillStyle::kBitmapClipHard);
        q.rgb[t] = q.rgba[t] = known ? 0 : 1;
    }
    // The loop above gave solid fills the length 1 of an unknown type, so these lines must follow
    // it. A solid record is its type byte and three colour bytes, or four with alpha.
    q.rgb[FillStyle::kSolid] = 4;
    q.rgba[FillStyle::kSolid] = 5;
    return q;
}

constexpr QuickSizes kQuickSizes = makeQuickSizes();

// How many of the first limit bytes are unknown fill types in a row (length 1 in sizes).
int unknownRun(std::uint8_t const* sizes, std::uint8_t const* b, int limit)
{
    int run = 0;
#if defined(__SSE2__)
    // Known: solid (0x00), the gradients (0x10, 0x12, 0x13) and the bitmaps (0x40 to 0x43).
    __m128i const solid = _mm_setzero_si128();
    __m128i const linear = _mm_set1_epi8(0x10);
    __m128i const radial = _mm_set1_epi8(0x12);
    __m128i const bitmap = _mm_set1_epi8(0x40);
    // Clearing the lowest bit lets one comparison match 0x12 and 0x13; clearing the two lowest
    // matches 0x40 to 0x43.
    __m128i const notLowBit = _mm_set1_epi8(static_cast<char>(0xFE));
    __m128i const notLowBits = _mm_set1_epi8(static_cast<char>(0xFC));
    while (limit - run >= 16) {
        __m128i const v = _mm_loadu_si128(reinterpret_cast<__m128i const*>(b + run));
        __m128i const known =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, solid), _mm_cmpeq_epi8(v, linear)),
                         _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(v, notLowBit), radial),
                                      _mm_cmpeq_epi8(_mm_and_si128(v, notLowBits), bitmap)));
        // One bit per byte, the first byte lowest, so the count of trailing zeros is the number of
        // unknown bytes before the first known one. Five unknown types followed by 0x00 give 5.
        unsigned const mask = static_cast<unsigned>(_mm_movemask_epi8(known));
        if (mask != 0)
            return run + __builtin_ctz(mask);
        run += 16;
    }
#endif
    // Takes the last bytes, fewer than 16, or the whole run without SSE2. It goes by the table
    // while the vector loop has its own constants, so a new known type must be added to both.
    while (run < limit && sizes[b[run]] == 1)
        ++run;
    return run;
}

} // namespace

bool read_fill_styles(array<FillStyle>* styles, Stream* in, int tagType, MovieDefinitionSub* movie)
{
    int count = in->readU8();
    // From the second version of the shape tag on, 255 is an escape: the real count follows in 16
    // bits.
    if (tagType > 2 && count == 255)
        count = in->readU16();
    // Every fill style takes at least a byte. Solid fills, and types this player does not
    // know (their type byte alone), are taken straight from the read-ahead when whole; the
    // length comes from a table, as random types would defeat branch prediction.
    std::uint8_t const* const sizes = tagType > 22 ? kQuickSizes.rgba : kQuickSizes.rgb;
    return readStyleArray(
        styles, count, 1, "fill", in, tagType, movie,
        [sizes](FillStyle* out, int most, std::uint8_t const* b, int window, int& used) {
            // The memory at out holds no objects yet, so styles are constructed in place. The
            // number returned must match the styles constructed and used must grow by exactly the
            // bytes they took, or the next record would be read from the wrong place.
            int made = 0;
            int at = 0;
            while (made < most && at < window) {
                // The run of unknown types up to the next known one: records of their type
                // alone, found sixteen bytes at a time rather than a branch per record.
                int const limit = std::min(most - made, window - at);
                int const run = unknownRun(sizes, b + at, limit);
                for (int k = 0; k < run; ++k)
                    (new (out + made + k) FillStyle())->type = b[at + k];
                made += run;
                at += run;
                if (made == most || at >= window)
                    break;
                int const n = sizes[b[at]];
                // After the run the type is a known one, so n is 0, 4 or 5. A gradient or bitmap,
                // or a solid record with only 3 of its 5 bytes in the window, is left unconsumed.
                if (n == 0 || n > window - at)
                    break;
                FillStyle& s = *new (out + made) FillStyle();
                s.type = b[at];
                s.color.r = b[at + 1];
                s.color.g = b[at + 2];
                s.color.b = b[at + 3];
                s.color.a = n == 5 ? b[at + 4] : 255;
                at += n;
                ++made;
            }
            used += at;
            return made;
        });
}

} // namespace vecta
