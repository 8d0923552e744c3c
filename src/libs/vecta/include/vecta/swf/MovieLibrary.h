#pragma once
// Loading a movie by URL for a player: the file comes from the host, the tag loaders are
// registered, the definition is read and kept in the player's library, so a second request for
// the same URL gets the same definition.
#include "vecta/core/RefCounted.h"
#include "vecta/swf/MovieDefImpl.h"

namespace vecta {

// Null when the file does not open or is not a SWF movie.
smart_ptr<MovieDefImpl> createMovie(Player* player, char const* url);

// Whether a URL named by a movie may be opened: relative, without ".." components. Movies
// name the files they import; they must not reach outside the data folder.
bool isSafeMovieUrl(char const* url);

} // namespace vecta
