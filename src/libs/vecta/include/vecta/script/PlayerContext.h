#pragma once
// What every player of one context shares: the list of players (never owned) and the serial
// counter that numbers movie definitions. It also holds the text layer's two glyph providers
// (FreeType and bitmap fonts), so that they live as long as the context; the text layer knows
// their types (vecta/text/GlyphProvider.h, vecta/text/BitmapGlyphProvider.h).
#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"

namespace vecta {

class Player;

class PlayerContext : public RefCounted {
public:
    array<Player*>& getPlayers() { return mPlayers; }
    // The next movie serial number.
    int takeMovieSerial() { return mMovieCounter++; }
    int getMovieCounter() const { return mMovieCounter; }

    RefCounted* getGlyphProviderObject() const { return mGlyphProvider.get_ptr(); }
    void setGlyphProviderObject(RefCounted* provider) { mGlyphProvider = provider; }
    RefCounted* getBitmapGlyphProviderObject() const { return mBitmapGlyphProvider.get_ptr(); }
    void setBitmapGlyphProviderObject(RefCounted* provider) { mBitmapGlyphProvider = provider; }

private:
    array<Player*> mPlayers;
    int mMovieCounter = 0;
    smart_ptr<RefCounted> mGlyphProvider;
    smart_ptr<RefCounted> mBitmapGlyphProvider;
};

// The library's default context: null while the library is not running. The library entry
// (vecta/Library.h) sets it.
PlayerContext* getDefaultContext();
void setDefaultContext(PlayerContext* context);

} // namespace vecta
