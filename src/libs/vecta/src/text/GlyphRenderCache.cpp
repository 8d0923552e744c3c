/*
 * Tells whether glyph regions remembered from the two providers' textures still hold, by comparing
 * each texture's reset stamp with the one last seen.
 */
#include "vecta/text/GlyphRenderCache.h"

#include "vecta/text/BitmapGlyphProvider.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphTextureCache.h"

namespace vecta {

bool GlyphRenderCache::isValid(PlayerContext* context)
{
    TextureCache* caches[2] = {nullptr, nullptr};
    if (GlyphProvider* glyphs = getGlyphProvider(context))
        caches[0] = glyphs->getTextureCache();
    if (BitmapGlyphProvider* bitmaps = getBitmapGlyphProvider(context))
        caches[1] = bitmaps->getTextureCache();
    bool valid = true;
    for (int i = 0; i < 2; ++i) {
        if (caches[i] && caches[i]->resetStamp != mResetStamps[i]) {
            // Storing the stamp reports each reset once; a missing provider or texture counts as
            // valid.
            mResetStamps[i] = caches[i]->resetStamp;
            valid = false;
        }
    }
    return valid;
}

} // namespace vecta
