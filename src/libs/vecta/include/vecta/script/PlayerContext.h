#pragma once
// What every player of one context shares: the list of players (never owned) and the serial
// counter that numbers movie definitions. Glyph providers belong to the text layer.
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

private:
    array<Player*> mPlayers;
    int mMovieCounter = 0;
};

// The library's default context: null while the library is not running. The library entry
// (vecta/Library.h) sets it.
PlayerContext* getDefaultContext();
void setDefaultContext(PlayerContext* context);

} // namespace vecta
