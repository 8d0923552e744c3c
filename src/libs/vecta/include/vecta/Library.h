#pragma once
// The Flash library as a whole: its host starts it with initialize (only the first call after
// start-up or after finalize has an effect) and stops it with finalize once every player and
// movie is gone. Running, it has a default player context.
#include "vecta/core/HostInterface.h"
#include "vecta/script/PlayerContext.h"

namespace lumora::video {
class IVideoDriver;
}

namespace vecta {

class RenderHandler;

struct InitializationParameters {
    // The driver the movies draw through; without an OpenGL ES 2.0 driver nothing is drawn.
    lumora::video::IVideoDriver* videoDriver = nullptr;
    HostInterface* hostInterface = nullptr;
    int glyphCacheWidth = 1024;
    int glyphCacheHeight = 512;
    int bitmapGlyphCacheWidth = 0;
    int bitmapGlyphCacheHeight = 0;
    float glyphScale = 1.0f;
};

void initialize(InitializationParameters const& parameters);
void finalize();
bool isInitialized();

PlayerContext* createContext(InitializationParameters const& parameters);
// The render handler over the parameters' driver (initialize installs it), or null.
RenderHandler* createRenderHandler(InitializationParameters const& parameters);
// Debug drawing of the installed handler (RenderHandler::RenderMode); 0 draws normally.
void setRenderMode(int mode);
// Null is allowed.
void destroyContext(PlayerContext* context);
// Empties the glyph textures of the context (the default one for null) before a big screen
// fills them again; the fonts' faces stay.
void clearGlyphTextureCaches(PlayerContext* context);

char const* getVectaVersion();

} // namespace vecta
