/*
 * Loads a movie from a url, or hands back the one the player has cached, and checks the form of
 * urls that imports name. createMovie opens the file, makes sure the tag loaders are registered,
 * reads the movie and then caches it; a failure on the way gives an empty pointer.
 */
#include "vecta/swf/MovieLibrary.h"

#include <cstring>

#include "vecta/core/CastTo.h"
#include "vecta/core/HostInterface.h"
#include "vecta/core/Log.h"
#include "vecta/script/Player.h"
#include "vecta/swf/File.h"
#include "vecta/swf/TagLoaders.h"

namespace vecta {

smart_ptr<MovieDefImpl> createMovie(Player* player, char const* url)
{
    if (player) {
        // A cached entry of another type fails the cast, and the url is loaded afresh.
        if (auto* cached = dynamic_cast<MovieDefImpl*>(player->getCachedMovie(url)))
            return smart_ptr<MovieDefImpl>(cached);
    }
    if (!url)
        return {};
    if (!getHostInterface()) {
        logError("error: no host interface; can't create movie,\n");
        return {};
    }
    File* file = create<File>(url, "rb");
    if (!file) {
        logError("failed to open '%s'; can't create movie.\n", url);
        return {};
    }
    if (!file->isOpen()) {
        logError("error: file opener can't open '%s'\n", url);
        destroy(file);
        return {};
    }
    ensureLoadersRegistered();
    smart_ptr<MovieDefImpl> movie(create<MovieDefImpl>(player));
    if (!movie->read(file))
        return {};
    // Cached after a successful read, so a failed load is tried again next time.
    if (player)
        player->cacheMovie(url, movie.get_ptr());
    return movie;
}

bool isSafeMovieUrl(char const* url)
{
    if (!url || !*url || url[0] == '/' || url[0] == '\\' || std::strchr(url, ':'))
        return false;
    char const* p = url;
    while (*p) {
        std::size_t n = std::strcspn(p, "/\\");
        // Compares whole segments: "a/../b" is refused at its second one, while "a..b/c" passes
        // because its first segment is four characters long.
        if (n == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p += n;
        if (*p)
            ++p;
    }
    return true;
}

} // namespace vecta
