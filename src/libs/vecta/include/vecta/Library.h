#pragma once
// The Flash library as a whole: its host starts it with initialize (only the first call after
// start-up or after finalize has an effect) and stops it with finalize once every player and
// movie is gone. Running, it has a default player context.
#include "vecta/core/HostInterface.h"
#include "vecta/script/PlayerContext.h"

namespace vecta {

struct InitializationParameters {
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
// Null is allowed.
void destroyContext(PlayerContext* context);

char const* getVectaVersion();

} // namespace vecta
