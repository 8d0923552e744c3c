/*
 * Draws runs of laid-out glyphs for a character instance and can request their cache regions ahead
 * of drawing. displayGlyphRecords() moves a pen through the records and draws a glyph as an empty
 * box, an embedded outline or a textured quad, or skips it. bitmapQuad() works out the quad and
 * its texture rectangle from the cache region, including the larger variants for glow and blur.
 * The caches belong to the player's providers and are fetched anew on each call, so pointers to
 * them are not kept.
 */
#include "vecta/text/GlyphRecordDrawing.h"

#include <cmath>

#include "vecta/core/Log.h"
#include "vecta/display/Character.h"
#include "vecta/display/Root.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/Effect.h"
#include "vecta/render/FillStyle.h"
#include "vecta/render/LineStyle.h"
#include "vecta/render/RenderCache.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/render/ShapeCharacterDef.h"
#include "vecta/script/Player.h"
#include "vecta/swf/MovieDefinition.h"
#include "vecta/text/BitmapGlyphProvider.h"
#include "vecta/text/GlyphProvider.h"

namespace vecta {

// A closed rectangle of five points, above the baseline because y grows downwards. It leaves 32
// units on both sides of the default 512-unit advance.
float const s_empty_char_box[10] = {32, 32, 480, 32, 480, -656, 32, -656, 32, 32};

namespace {

// Below the baseline, in glyph units before the run's scale.
float const kUnderlineY = 60;

// Borrowed pointers, null where a provider or its cache is absent. The scale stays 1 without a
// GlyphProvider.
struct Caches {
    glyph_texture_cache* glyphs = nullptr;
    BitmapGlyphTextureCache* bitmaps = nullptr;
    float scale = 1.0f;
};

Caches cachesOf(PlayerContext* context)
{
    Caches c;
    if (GlyphProvider* provider = getGlyphProvider(context)) {
        c.glyphs = provider->getTextureCache();
        c.scale = provider->getScale();
    }
    if (BitmapGlyphProvider* bitmaps = getBitmapGlyphProvider(context))
        c.bitmaps = bitmaps->getTextureCache();
    return c;
}

PlayerContext* contextOf(Character* instance)
{
    Player* player = instance ? instance->getPlayer() : nullptr;
    return player ? player->getContext() : nullptr;
}

// The quad (glyph units before the run's scale) and texture rectangle (0..1) of a bitmap
// glyph; false when it draws nothing.
bool bitmapQuad(Glyph const& glyph, bool zoneFont, Caches const& caches, float glowPad, float blurPadX,
                float blurPadY, std::uint8_t glow, std::uint8_t blurX, std::uint8_t blurY, Rect* quad, Rect* uv)
{
    // The caller must pass a glyph that has a bitmap; it is used below without a check.
    BitmapInfo* bitmap = glyph.bitmap.get_ptr();
    // An image already has its size in its bounds. It stands on the baseline, from -height to 0,
    // and shows the whole texture.
    if (glyph.kind == Glyph::kImage) {
        *quad = Rect{0, glyph.bounds.x_max, -glyph.bounds.y_max, 0};
        *uv = Rect{0, 1, 0, 1};
        return true;
    }
    Rect const& b = glyph.bounds;
    // Written as !(x > 0) so that NaN is refused too. A size of 0 would divide by zero further
    // down.
    if (!(b.x_max > 0) || !(b.y_max > 0) || glyph.size == 0 || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return false;
    *quad = Rect{-b.x_min, b.x_max - b.x_min, -b.y_min, b.y_max - b.y_min};
    // The bitmap's identity tells which cache holds the glyph, and so which one can be asked for
    // its region.
    bool fromGlyphCache = caches.glyphs && bitmap == caches.glyphs->bitmap.get_ptr();
    float w = 0;
    float h = 0;
    // Without caches the glyph has a texture to itself, so the texture's full size takes the place
    // of a region's.
    if (!caches.glyphs && !caches.bitmaps) {
        w = static_cast<float>(bitmap->getWidth());
        h = static_cast<float>(bitmap->getHeight());
        *uv = Rect{0, b.x_max * w, 0, b.y_max * h};
    } else {
        // The -1 stays in place when a cache supplies no region; the glyph is then not drawn.
        Rect region{-1, -1, -1, -1};
        if (fromGlyphCache) {
            caches.glyphs->get_glyph_region(glyph.code, glyph.entity, glyph.size, glyph_texture_cache::filter_info{}, region);
        } else if (caches.bitmaps) {
            caches.bitmaps->get_glyph_region(glyph.code, glyph.entity, glyph.size, region);
        } else {
            return false;
        }
        if (region.x_min < 0)
            return false;
        w = region.x_max - region.x_min;
        h = region.y_max - region.y_min;
        uv->x_min = region.x_min;
        uv->y_min = region.y_min;
        Rect variant{-1, -1, -1, -1};
        float padX = 0;
        float padY = 0;
        // Blur wins over glow when both are set. Variants come from the glyph cache alone, so
        // glyphs of the bitmap cache are drawn plain.
        if ((blurPadX > 0 || blurPadY > 0) && fromGlyphCache) {
            glyph_texture_cache::filter_info f;
            f.blurX = blurX;
            f.blurY = blurY;
            caches.glyphs->get_glyph_region(glyph.code, glyph.entity, glyph.size, f, variant);
            padX = blurPadX;
            padY = blurPadY;
        } else if (glowPad > 0 && fromGlyphCache) {
            glyph_texture_cache::filter_info f;
            f.glowSize = glow;
            caches.glyphs->get_glyph_region(glyph.code, glyph.entity, glyph.size, f, variant);
            padX = padY = glowPad;
        }
        // The quad is still in fractions of the region, so the padding is divided by its size: 4
        // texels on a region 16 wide add 0.25. Without a variant the plain glyph is drawn.
        if (variant.x_min >= 0) {
            uv->x_min = variant.x_min;
            uv->y_min = variant.y_min;
            quad->x_max += padX / w;
            quad->y_max += padY / h;
            uv->x_max = variant.x_min + b.x_max * w + padX;
            uv->y_max = variant.y_min + b.y_max * h + padY;
        } else {
            uv->x_max = uv->x_min + b.x_max * w;
            uv->y_max = uv->y_min + b.y_max * h;
        }
    }
    auto texW = static_cast<float>(bitmap->getWidth());
    auto texH = static_cast<float>(bitmap->getHeight());
    uv->x_min /= texW;
    uv->x_max /= texW;
    uv->y_min /= texH;
    uv->y_max /= texH;
    float zone = zoneFont ? 20.0f : 1.0f;
    // Region texels become units of 1024 per em: 16 texels at size 32 give 512. The factor of 20
    // for zone fonts cancels the division by 20 in the run's scale.
    float sx = w * 1024.0f / glyph.size * zone;
    float sy = h * 1024.0f / glyph.size * zone;
    quad->x_min *= sx;
    quad->x_max *= sx;
    quad->y_min *= sy;
    quad->y_max *= sy;
    return true;
}

} // namespace

glyph_texture_cache::filter_info filterInfoOf(Filter const* filter)
{
    glyph_texture_cache::filter_info info;
    // A null filter or an id outside 0 to 2 gives the default info, which stands for the
    // unfiltered glyph.
    if (!filter || filter->filterId < 0 || filter->filterId > 2)
        return info;
    // Clamped to a byte and cut to whole numbers: 300 becomes 255 and 4.7 becomes 4. fmax() turns
    // NaN into 0.
    auto bx = static_cast<std::uint8_t>(std::fmin(std::fmax(filter->blurX, 0.0f), 255.0f));
    auto by = static_cast<std::uint8_t>(std::fmin(std::fmax(filter->blurY, 0.0f), 255.0f));
    if (filter->filterId == 2) {
        // A glow has one size for both directions, so the larger blur decides.
        info.glowSize = bx > by ? bx : by;
    } else {
        info.blurX = bx;
        info.blurY = by;
    }
    return info;
}

void displayGlyphRecords(Character* instance, array<TextGlyphRecord>& records, MovieDefinition* movie, Point offset,
                         Color const* color, std::uint8_t glow, std::uint8_t blurX, std::uint8_t blurY,
                         RenderCache* cache)
{
    RenderHandler* handler = getRenderHandler();
    if (!handler || !instance)
        return;
    Caches caches = cachesOf(contextOf(instance));
    float s = caches.scale;
    array<FillStyle> fillStyles;
    fillStyles.resize(1);
    array<LineStyle> lineStyles;
    Matrix const& world = instance->getWorldMatrix();
    Matrix base = world;
    // The offset is in the character's own space, so it goes through the world matrix before it
    // joins the translation. finiteOrZero() keeps infinities and NaN out of what the renderer
    // gets.
    base.m02 = finiteOrZero(world.m00 * offset.x + world.m01 * offset.y + world.m02);
    base.m12 = finiteOrZero(world.m10 * offset.x + world.m11 * offset.y + world.m12);
    // Two texels for each unit of radius, at the cache's scale: a glow of 3 at scale 1 pads by 6.
    float glowPad = 2.0f * glow * s;
    float blurPadX = 2.0f * blurX * s;
    float blurPadY = 2.0f * blurY * s;
    CxForm const& cx = instance->getWorldCxForm();
    Root* root = instance->getRoot();
    float pixelScale = root ? root->getPixelScale() : 1.0f;
    float penX = 0;
    float penY = 0;
    for (TextGlyphRecord& record : records) {
        // The font is looked up at the first draw and kept in the record. If that fails the record
        // is skipped, and the next draw tries and logs again.
        if (!record.font && record.fontById) {
            record.font = movie ? movie->getFont(record.fontId) : nullptr;
            if (!record.font) {
                logError("error: text style with undefined font; font_id = %d\n", record.fontId);
                continue;
            }
        }
        bool zoneFont = record.font && record.font->hasZoneRecords();
        // Glyph units run 1024 * s to the em: a text height of 240 at s = 1 gives about 0.234,
        // which makes a 480-unit box 112.5 wide.
        float scale = record.textHeight / (1024.0f * s);
        if (zoneFont)
            scale /= 20.0f;
        // A record without an offset continues where the previous one stopped, so the order of the
        // records matters.
        if (record.hasXOffset)
            penX = record.xOffset;
        if (record.hasYOffset)
            penY = record.yOffset;
        fillStyles[0].color = record.color;
        // Quads, boxes and underlines take this colour, already transformed; outlines get the
        // record's colour and apply cx themselves.
        Color quadColor = cx.transform(color ? *color : record.color);
        for (Glyph const& glyph : record.glyphs) {
            Matrix m = base;
            m.m02 = finiteOrZero(base.m00 * penX + base.m01 * penY + base.m02);
            m.m12 = finiteOrZero(base.m10 * penX + base.m11 * penY + base.m12);
            // Moves the baseline to a whole pixel: with 20 twips to a pixel, 47 becomes 40. The
            // horizontal position is left as it is.
            if (handler->mPixelAlignment)
                m.m12 = finiteOrZero(std::floor(m.m12 * handler->getPixelsPerTwip() + 0.5f) * handler->getTwipsPerPixel());
            // Scaling comes after the translation is set, because the pen is already in the text's
            // units and must not be scaled again.
            m.m00 = finiteOrZero(m.m00 * scale);
            m.m01 = finiteOrZero(m.m01 * scale);
            m.m10 = finiteOrZero(m.m10 * scale);
            m.m11 = finiteOrZero(m.m11 * scale);
            // The pen does not move either: the text of a damaged font takes no room.
            if (glyph.index == Glyph::kNoFont)
                continue;
            if (glyph.index < 0 && !glyph.bitmap) {
                handler->setMatrix(m);
                handler->lineStyleColor(quadColor);
                handler->drawLineStrip(s_empty_char_box, 5);
                penX += glyph.advance;
                continue;
            }
            if (record.underline && scale != 0) {
                // The matrix scales the line, so the advance is divided by scale first: 120 at
                // 0.25 is drawn from 0 to 480 and covers 120 again.
                float line[4] = {0, kUnderlineY, glyph.advance / scale, kUnderlineY};
                handler->setMatrix(m);
                handler->lineStyleColor(quadColor);
                handler->drawLineStrip(line, 2);
            }
            if (!glyph.bitmap) {
                if (ShapeCharacterDef const* shape = record.font ? record.font->getGlyphShape(glyph.index) : nullptr)
                    shape->display(m, cx, pixelScale, fillStyles, lineStyles);
            } else {
                Rect quad;
                Rect uv;
                if (bitmapQuad(glyph, zoneFont, caches, glowPad, blurPadX, blurPadY, glow, blurX, blurY, &quad, &uv)) {
                    handler->drawBitmap(m, glyph.bitmap.get_ptr(), quad, uv, quadColor);
                    if (cache) {
                        // Recorded positions hold offset and pen but not the world matrix, unlike
                        // the matrix passed to drawBitmap(). The colour is recorded with the
                        // transform already applied.
                        float x0 = offset.x + penX + quad.x_min * scale;
                        float x1 = offset.x + penX + quad.x_max * scale;
                        float y0 = offset.y + penY + quad.y_min * scale;
                        float y1 = offset.y + penY + quad.y_max * scale;
                        vector3df positions[4] = {{x0, y0, 0}, {x1, y0, 0}, {x0, y1, 0}, {x1, y1, 0}};
                        vector2df uvs[4] = {{uv.x_min, uv.y_min}, {uv.x_max, uv.y_min}, {uv.x_min, uv.y_max},
                                            {uv.x_max, uv.y_max}};
                        // Two triangles that share the edge between corners 1 and 2.
                        unsigned short const indices[6] = {0, 1, 2, 1, 2, 3};
                        cache->record(glyph.bitmap.get_ptr(), positions, uvs, quadColor, 4, indices, 6);
                    }
                }
            }
            // Advances in a record must already be in the pen's units, since the run's scale is
            // not applied here. A glyph whose quad or outline came to nothing still moves the pen.
            penX += glyph.advance;
        }
    }
}

int preloadGlyphCodes(PlayerContext* context, std::uint16_t const* codes, int count, Font* font, int size,
                      Filter const* filter)
{
    Caches caches = cachesOf(context);
    // The return value is count on every path, so it does not tell how many glyphs were prepared.
    if (!font || (!caches.glyphs && !caches.bitmaps))
        return count;
    glyph_texture_cache::filter_info info = filterInfoOf(filter);
    for (int i = 0; i < count; ++i) {
        Glyph glyph;
        glyph.size = static_cast<std::uint16_t>(size);
        // Embedded glyphs come back without a bitmap and need no region.
        if (!font->getGlyph(&glyph, codes[i], size) || !glyph.bitmap)
            continue;
        Rect rect;
        // The rectangle is not used; the request is made for its effect on the cache. The filter
        // goes to the glyph cache alone, as in bitmapQuad().
        if (caches.glyphs && glyph.bitmap.get_ptr() == caches.glyphs->bitmap.get_ptr())
            caches.glyphs->get_glyph_region(codes[i], glyph.entity, size, info, rect);
        else if (caches.bitmaps)
            caches.bitmaps->get_glyph_region(codes[i], glyph.entity, size, rect);
    }
    return count;
}

} // namespace vecta
