/*
 * Starts and stops the engine around one default player context. initialize sets the host
 * interface and the allocator first, then the render handler, then the context with its two glyph
 * providers, and the script method map last. finalize takes these down and closes the allocator at
 * the very end, because the steps before it still release objects. The default context also serves
 * as the mark that the library is running.
 */
#include "vecta/Library.h"

#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "vecta/abc/Disasm.h"
#include "vecta/core/Allocator.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/render/render_handler_lumora.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/script/object/StandardMember.h"
#include "vecta/swf/TagLoaders.h"
#include "vecta/text/BitmapGlyphProvider.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphTextureCache.h"

namespace vecta {
namespace {
// The handler initialize made; a handler the host installs itself stays the host's.
RenderHandler* s_ownHandler = nullptr;
} // namespace

void initialize(InitializationParameters const& parameters)
{
    // While a default context exists a further call does nothing and its parameters are ignored,
    // so new settings need a finalize first.
    if (getDefaultContext())
        return;
    setHostInterface(parameters.hostInterface);
    initMemoryAllocator();
    s_ownHandler = createRenderHandler(parameters);
    // Null when the video driver is not the OpenGL ES 2 one; the current render handler is then
    // left as it is.
    if (s_ownHandler) {
        s_ownHandler->open();
        setRenderHandler(s_ownHandler);
    }
    setDefaultContext(createContext(parameters));
    standardMethodMapInit();
}

void finalize()
{
    // Cleared only if it is still the handler made here, and before the destroy, so that the
    // global pointer never refers to a destroyed handler.
    if (s_ownHandler && getRenderHandler() == s_ownHandler)
        setRenderHandler(nullptr);
    destroy(s_ownHandler);
    s_ownHandler = nullptr;
    destroyContext(getDefaultContext());
    setDefaultContext(nullptr);
    clearsTagLoaders();
    // Natives the game registered go too: they must be registered again after a new start.
    clearStandardMethodMap();
    clearDisasm();
    clearStandardPropertyMap();
    clearStaticStrings();
    closeMemoryAllocator();
}

bool isInitialized()
{
    return getDefaultContext() != nullptr;
}

PlayerContext* createContext(InitializationParameters const& parameters)
{
    PlayerContext* context = create<PlayerContext>();
    // This reference belongs to the caller, who gives it back through destroyContext.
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

RenderHandler* createRenderHandler(InitializationParameters const& parameters)
{
    auto* driver = dynamic_cast<lumora::video::COpenGLES2Driver*>(parameters.videoDriver);
    return driver ? create<render_handler_lumora>(driver) : nullptr;
}

void setRenderMode(int mode)
{
    if (RenderHandler* handler = getRenderHandler())
        handler->setRenderMode(mode);
}

void destroyContext(PlayerContext* context)
{
    if (context)
        context->dropRef();
}

void clearGlyphTextureCaches(PlayerContext* context)
{
    // Null stands for the default context; when there is none either, nothing is reset.
    if (!context)
        context = getDefaultContext();
    if (!context)
        return;
    if (GlyphProvider* glyphs = getGlyphProvider(context); glyphs && glyphs->getTextureCache())
        glyphs->getTextureCache()->reset();
    if (BitmapGlyphProvider* bitmaps = getBitmapGlyphProvider(context); bitmaps && bitmaps->getTextureCache())
        bitmaps->getTextureCache()->reset();
}

char const* getVectaVersion()
{
    return "UNKNOWN";
}

} // namespace vecta
