#include "vecta/Library.h"

#include "vecta/core/Allocator.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/swf/TagLoaders.h"
#include "vecta/text/BitmapGlyphProvider.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphTextureCache.h"

namespace vecta {

void initialize(InitializationParameters const& parameters)
{
    if (getDefaultContext())
        return;
    setHostInterface(parameters.hostInterface);
    initMemoryAllocator();
    setDefaultContext(createContext(parameters));
}

void finalize()
{
    destroyContext(getDefaultContext());
    setDefaultContext(nullptr);
    clearsTagLoaders();
    closeMemoryAllocator();
}

bool isInitialized()
{
    return getDefaultContext() != nullptr;
}

PlayerContext* createContext(InitializationParameters const& parameters)
{
    PlayerContext* context = create<PlayerContext>();
    context->addRef();
    auto* glyphs = create<GlyphProvider>(parameters.glyphCacheWidth, parameters.glyphCacheHeight, parameters.glyphScale);
    if (glyphs->getTextureCache())
        glyphs->getTextureCache()->setContext(context);
    context->setGlyphProviderObject(glyphs);
    auto* bitmaps = create<default_bitmap_glyph_provider>(parameters.bitmapGlyphCacheWidth, parameters.bitmapGlyphCacheHeight);
    if (bitmaps->getTextureCache())
        bitmaps->getTextureCache()->setContext(context);
    context->setBitmapGlyphProviderObject(bitmaps);
    return context;
}

void destroyContext(PlayerContext* context)
{
    if (context)
        context->dropRef();
}

char const* getVectaVersion()
{
    return "UNKNOWN";
}

} // namespace vecta
