#include "vecta/text/GlyphRecordDrawing.h"

#include "vecta/core/Log.h"
#include "vecta/display/Character.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/script/Player.h"
#include "vecta/swf/MovieDefinition.h"
#include "vecta/text/GlyphProvider.h"

namespace vecta {
namespace {

float providerScale(Character* instance)
{
    Player* player = instance ? instance->getPlayer() : nullptr;
    GlyphProvider* provider = getGlyphProvider(player ? player->getContext() : nullptr);
    return provider ? provider->getScale() : 1.0f;
}

} // namespace

bool glyphQuad(Glyph const& glyph, bool zoneFont, Rect* quad, Rect* uv)
{
    BitmapInfo* bitmap = glyph.bitmap.get_ptr();
    if (!bitmap)
        return false;
    if (glyph.kind == Glyph::kImage) {
        quad->x_min = 0;
        quad->x_max = glyph.bounds.x_max;
        quad->y_min = -glyph.bounds.y_max;
        quad->y_max = 0;
        *uv = Rect{0, 1, 0, 1};
        return true;
    }
    Rect const& b = glyph.bounds;
    if (!(b.x_max > 0) || !(b.y_max > 0) || glyph.size == 0 || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return false;
    // A glyph with its own texture: the used part of it.
    auto w = static_cast<float>(bitmap->getWidth());
    auto h = static_cast<float>(bitmap->getHeight());
    quad->x_min = -b.x_min;
    quad->x_max = b.x_max - b.x_min;
    quad->y_min = -b.y_min;
    quad->y_max = b.y_max - b.y_min;
    uv->x_min = 0;
    uv->x_max = b.x_max;
    uv->y_min = 0;
    uv->y_max = b.y_max;
    float zone = zoneFont ? 20.0f : 1.0f;
    float sx = w * 1024.0f / glyph.size * zone;
    float sy = h * 1024.0f / glyph.size * zone;
    quad->x_min *= sx;
    quad->x_max *= sx;
    quad->y_min *= sy;
    quad->y_max *= sy;
    return true;
}

void displayGlyphRecords(Character* instance, array<TextGlyphRecord>& records, MovieDefinition* movie,
                         Point offset, Color const* color, std::uint8_t, std::uint8_t, std::uint8_t)
{
    RenderHandler* handler = getRenderHandler();
    if (!handler || !instance)
        return;
    float s = providerScale(instance);
    Matrix const& world = instance->getWorldMatrix();
    Matrix base = world;
    base.m02 = finiteOrZero(world.m00 * offset.x + world.m01 * offset.y + world.m02);
    base.m12 = finiteOrZero(world.m10 * offset.x + world.m11 * offset.y + world.m12);
    CxForm const& cx = instance->getWorldCxForm();
    float penX = 0;
    float penY = 0;
    for (TextGlyphRecord& record : records) {
        if (!record.font && record.fontById) {
            record.font = movie ? movie->getFont(record.fontId) : nullptr;
            if (!record.font) {
                logError("error: text style with undefined font; font_id = %d\n", record.fontId);
                continue;
            }
        }
        bool zoneFont = record.font && record.font->hasZoneRecords();
        float scale = record.textHeight / (1024.0f * s);
        if (zoneFont)
            scale /= 20.0f;
        if (record.hasXOffset)
            penX = record.xOffset;
        if (record.hasYOffset)
            penY = record.yOffset;
        Color quadColor = cx.transform(color ? *color : record.color);
        for (Glyph const& glyph : record.glyphs) {
            Matrix m = base;
            m.m02 = finiteOrZero(base.m00 * penX + base.m01 * penY + base.m02);
            m.m12 = finiteOrZero(base.m10 * penX + base.m11 * penY + base.m12);
            m.m00 = finiteOrZero(m.m00 * scale);
            m.m01 = finiteOrZero(m.m01 * scale);
            m.m10 = finiteOrZero(m.m10 * scale);
            m.m11 = finiteOrZero(m.m11 * scale);
            Rect quad;
            Rect uv;
            // Outline glyphs, empty boxes and underlines go to the shape and line renderer.
            if (glyphQuad(glyph, zoneFont, &quad, &uv))
                handler->drawBitmap(m, glyph.bitmap.get_ptr(), quad, uv, quadColor);
            penX += glyph.advance;
        }
    }
}

int preloadGlyphCodes(PlayerContext* context, std::uint16_t const* codes, int count, Font* font, int size)
{
    if (!font)
        return count;
    for (int i = 0; i < count; ++i) {
        Glyph glyph;
        glyph.size = static_cast<std::uint16_t>(size);
        // Measuring fills the providers' tables; rendering into a shared glyph texture
        // happens when a region is first asked for.
        font->getGlyph(&glyph, codes[i], size);
    }
    (void)context;
    return count;
}

} // namespace vecta
