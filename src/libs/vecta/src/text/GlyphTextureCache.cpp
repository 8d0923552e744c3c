/*
 * Renders glyphs through FreeType into regions of a shared texture with one byte per pixel, and
 * hands out the rectangle that each glyph occupies. A lookup builds a key from face, character,
 * size and filter; on a miss the glyph is rasterized, given its glow or blur in a scratch buffer
 * and copied into a region. When there is no room, the lookup flushes queued drawing and reuses a
 * region, and as a last resort empties the texture. Keys that still fail are remembered until the
 * glyphs are reset.
 */
#include "vecta/text/GlyphTextureCache.h"

#include <cmath>
#include <cstring>

#include "GrayBitmap.h"
#include "vecta/render/Effect.h"
#include "vecta/render/FilterEngine.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/text/GlyphProvider.h"

namespace vecta {
namespace {

// Entry i is the integer part of sqrt(i x 255): two lookups give about the fourth root.
std::uint8_t sqrtTable(int i)
{
    return static_cast<std::uint8_t>(std::sqrt(static_cast<double>(i) * 255.0));
}

} // namespace

// The face is identified by its address, not by its content. Numbers are stored low byte first, so
// size 300 becomes the bytes 44 and 1.
TextureCache::key glyphRegionKey(void const* entity, std::uint16_t code, int size, std::uint8_t glow,
                                 std::uint8_t blurX, std::uint8_t blurY)
{
    TextureCache::key k;
    auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entity));
    for (int i = 0; i < 8; ++i)
        k.bytes[i] = static_cast<std::uint8_t>(address >> (8 * i));
    k.bytes[8] = static_cast<std::uint8_t>(code);
    k.bytes[9] = static_cast<std::uint8_t>(code >> 8);
    k.bytes[10] = static_cast<std::uint8_t>(size);
    k.bytes[11] = static_cast<std::uint8_t>(size >> 8);
    k.bytes[12] = glow;
    k.bytes[13] = blurX;
    k.bytes[14] = blurY;
    return k;
}

// The rectangle is in texture pixels and spans whole cells, so it also takes in the empty border
// and any unused space around the glyph.
void glyphRegionRect(TextureCache const& cache, TextureCache::region const* r, Rect& rect)
{
    rect.x_min = static_cast<float>(cache.regionX(r));
    rect.x_max = rect.x_min + static_cast<float>(r->cellWidth * TextureCache::kCellSize);
    rect.y_min = static_cast<float>(cache.regionY(r));
    rect.y_max = rect.y_min + static_cast<float>(r->cellHeight * TextureCache::kCellSize);
}

glyph_texture_cache::glyph_texture_cache(int width, int height, GlyphProvider* provider)
    : TextureCache(width, height, 1, false), mProvider(provider)
{
}

TextureCache::key glyph_texture_cache::makeKey(std::uint16_t code, void const* entity, int size,
                                               filter_info const& filter)
{
    return glyphRegionKey(entity, code, size, filter.glowSize, filter.blurX, filter.blurY);
}

// The failures go together with the regions, so a glyph that failed before gets one new attempt
// after a reset.
void glyph_texture_cache::resetGlyphs()
{
    reset();
    mFailed.clear();
}

// When the glyph cannot be provided, rect is left untouched; a caller can notice this only by the
// value it put there beforehand.
void glyph_texture_cache::get_glyph_region(std::uint16_t code, void const* entity, int size,
                                           filter_info const& filter, Rect& rect)
{
    key k = makeKey(code, entity, size, filter);
    region* r = nullptr;
    if (!usedRegions.get(k, &r)) {
        if (mFailed.get(k, nullptr))
            return;
        AddResult added = add_glyph_region(code, entity, size, filter, false);
        if (added == kNoRoom) {
            // Queued drawing may still use the regions about to be reused.
            if (RenderHandler* handler = getRenderHandler())
                handler->flush();
            added = add_glyph_region(code, entity, size, filter, true);
            if (added == kNoRoom) {
                // Reusing a region did not help either, so all glyphs are dropped and the last
                // attempt looks for free space again.
                resetGlyphs();
                added = add_glyph_region(code, entity, size, filter, false);
            }
        }
        // A glyph FreeType cannot render, or one larger than the whole texture, is not tried
        // again: it would otherwise empty the texture every time it is drawn.
        if (added != kAdded)
            mFailed.set(k, true);
        if (!usedRegions.get(k, &r) || !r)
            return;
    }
    glyphRegionRect(*this, r, rect);
}

// kNoGlyph means that another attempt is pointless, kNoRoom that making space may help; the caller
// retries only after kNoRoom. Each kNoGlyph return comes before a region is taken, so a failing
// glyph costs no cells.
glyph_texture_cache::AddResult glyph_texture_cache::add_glyph_region(std::uint16_t code, void const* entity, int size,
                                                                     filter_info const& filter, bool evict)
{
    auto const* face = static_cast<face_entity const*>(entity);
    if (!face || size <= 0)
        return kNoGlyph;
    std::uint8_t* pixels = lock();
    if (!pixels)
        return kNoRoom;
    float scale = mProvider ? mProvider->getScale() : 1.0f;
    FT_Face ftFace = face->getFace();
    auto pixelSize = static_cast<FT_UInt>(static_cast<float>(size) * scale);
    if (!setPixelSize(ftFace, pixelSize) || FT_Load_Char(ftFace, code, FT_LOAD_RENDER) != 0)
        return kNoGlyph;
    // The bitmap may belong to this object, or to the face's glyph slot, which the next load into
    // the same face overwrites. Both must stay intact until the final copy.
    GrayBitmap gray(mProvider ? mProvider->getLibrary() : nullptr, ftFace->glyph->bitmap);
    FT_Bitmap const* glyph = gray.get();
    if (!glyph)
        return kNoGlyph;
    // Filter sizes are bounded so that a region stays a sensible size.
    auto g = static_cast<int>(static_cast<std::uint8_t>(static_cast<float>(filter.glowSize) * scale));
    auto bx = static_cast<int>(static_cast<std::uint8_t>(static_cast<float>(filter.blurX) * scale));
    auto by = static_cast<int>(static_cast<std::uint8_t>(static_cast<float>(filter.blurY) * scale));
    // FreeType gives a negative pitch for bitmaps stored bottom-up; the size needs its magnitude,
    // while the row steps below keep the sign.
    int pitch = glyph->pitch < 0 ? -glyph->pitch : glyph->pitch;
    int rows = static_cast<int>(glyph->rows);
    int columns = static_cast<int>(glyph->width);
    int w = pitch + 2;
    int h = rows + 2;
    // The effect reaches past the glyph on both sides, so each side gets the reach plus one pixel.
    // A glyph with pitch 12 and 10 rows and a glow of 3 needs 12 + 2 + 2 x 4 = 22 by 20 pixels.
    // Glow takes precedence: blur is used only without it.
    if (g > 0) {
        w += 2 * (g + 1);
        h += 2 * (g + 1);
    } else if (bx > 0 || by > 0) {
        w += 2 * (bx + 1);
        h += 2 * (by + 1);
    }
    int regionW = w;
    int regionH = h;
    getRegionSizeRequirement(regionW, regionH);
    // A glyph larger than the whole texture never fits: emptying the texture would not help.
    if (regionW > cellsPerRow * kCellSize || regionH > cellRows * kCellSize)
        return kNoGlyph;
    region* r = evict ? findUsedRegion(regionW, regionH) : findAvailableRegion(regionW, regionH);
    if (!r)
        return kNoRoom;
    r->timestamp = timestamp++;
    usedRegions.set(makeKey(code, entity, size, filter), r);

    int stride = bitmap->getInternalWidth();
    int x0 = regionX(r);
    int y0 = regionY(r);
    // The whole region is cleared because a reused one still holds its former glyph, and the copy
    // at the end covers neither the border nor the unused cells.
    for (int row = 0; row < regionH; ++row)
        std::memset(pixels + static_cast<long>(y0 + row) * stride + x0, 0, static_cast<std::size_t>(regionW));

    std::uint8_t const* image = glyph->buffer;
    int imageW = columns;
    int imageH = rows;
    int imageStride = glyph->pitch;
    if (g > 0 || bx > 0 || by > 0) {
        mScratch.resize(w * h);
        std::memset(mScratch.data(), 0, static_cast<std::size_t>(mScratch.size()));
        if (g > 0) {
            // The glow is the glyph stamped at every offset around its place, weaker with
            // distance. For g = 2 and an offset of (1, 0), l is 3/4 of 255 = 191; the two table
            // lookups raise it to 220 and then 236, a weight of about 0.93.
            for (int dy = g + 1; dy >= -g; --dy) {
                for (int dx = g + 1; dx >= -g; --dx) {
                    int l = static_cast<int>(static_cast<float>(2 * g - std::abs(dx) - std::abs(dy)) / (2.0f * g) * 255.0f);
                    l = l < 0 ? 0 : (l > 255 ? 255 : l);
                    float weight = static_cast<float>(sqrtTable(sqrtTable(l))) / 255.0f;
                    for (int y = 0; y < rows; ++y) {
                        std::uint8_t const* src = glyph->buffer + static_cast<long>(y) * glyph->pitch;
                        // Adding g moves the smallest offset, -g, to row and column 0 of the
                        // scratch buffer.
                        std::uint8_t* dst = mScratch.data() + static_cast<long>(y + dy + g) * w + dx + g;
                        for (int x = 0; x < columns; ++x) {
                            int v = static_cast<int>(static_cast<float>(src[x]) * weight);
                            v = v > 255 ? 255 : v;
                            // Keeping the maximum instead of a sum stops overlapping stamps from
                            // adding up to solid white.
                            if (v > dst[x])
                                dst[x] = static_cast<std::uint8_t>(v);
                        }
                    }
                }
            }
        } else {
            // Two planes with room for the blur's reach; the filter engine blurs from the first
            // into the second.
            int planeW = w + 2 * bx;
            int planeH = h + 2 * by;
            mScratch.resize(planeW * planeH * 2);
            std::memset(mScratch.data(), 0, static_cast<std::size_t>(mScratch.size()));
            FilterEngine::Raster source;
            source.pixels = const_cast<std::uint8_t*>(glyph->buffer);
            source.width = columns;
            source.height = rows;
            source.pitch = glyph->pitch;
            FilterEngine::Raster first;
            first.pixels = mScratch.data();
            // The glyph starts bx and by pixels inside the plane, leaving space for the blur to
            // spread to the left and upwards.
            first.x = bx;
            first.y = by;
            first.width = columns;
            first.height = rows;
            first.pitch = w;
            FilterEngine::copy(source, first);
            Filter blur;
            blur.type = 1;
            blur.filterId = 1;
            blur.blurX = static_cast<float>(bx);
            blur.blurY = static_cast<float>(by);
            FilterEngine::params p;
            p.filter = &blur;
            p.src.pixels = mScratch.data();
            p.src.width = w;
            p.src.height = h;
            p.src.pitch = w;
            // The destination takes over the source's size and pitch; only its pixels are moved,
            // to the second plane.
            p.dst = p.src;
            p.dst.pixels = mScratch.data() + planeW * planeH;
            FilterEngine::apply(p);
            image = p.dst.first();
            // The copy below begins one pixel inside the region, so w - 1 columns and h - 1 rows
            // end exactly at the computed size.
            imageW = w - 1;
            imageH = h - 1;
            imageStride = w;
        }
        if (g > 0) {
            image = mScratch.data();
            imageW = w - 1;
            imageH = h - 1;
            imageStride = w;
        }
    }
    // Both limits allow for the one-pixel start, so a copy cannot run into a neighbouring region:
    // with regionW = 32, at most 31 bytes are copied per row.
    for (int y = 0; y < imageH && y + 1 < regionH; ++y) {
        int n = imageW < regionW - 1 ? imageW : regionW - 1;
        std::memcpy(pixels + static_cast<long>(y0 + 1 + y) * stride + x0 + 1, image + static_cast<long>(y) * imageStride,
                    static_cast<std::size_t>(n > 0 ? n : 0));
    }
    return kAdded;
}

} // namespace vecta
