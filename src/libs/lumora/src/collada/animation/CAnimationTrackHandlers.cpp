/*
 * Holds one handler and handling type per track and mirrors in a filter which tracks have an
 * active handler. A cookie reads that filter when it compiles its track lists.
 */
#include "lumora/collada/animation/CAnimationTrackHandlers.h"

#include "lumora/collada/animation/CAnimationTreeCookie.h"

namespace lumora::collada {

CAnimationTrackHandlers::CAnimationTrackHandlers(const boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
    : Filter(new CAnimationFilter(cookie))
{
    const int n = cookie ? cookie->getTrackCount() : 0;
    Handlers.assign(static_cast<std::size_t>(n), nullptr);
    Types.assign(static_cast<std::size_t>(n), 0);
    Filter->disableAnimation();
}

void CAnimationTrackHandlers::setHandler(int track, Handler handler, SAnimationTrackHandlingType handling)
{
    if (track < 0 || static_cast<std::size_t>(track) >= Handlers.size())
        return;
    Handlers[static_cast<std::size_t>(track)] = handler;
    Types[static_cast<std::size_t>(track)] = handler ? handling : 0;
    if (handler && handling != 0)
        Filter->enableAnimation(track);
    else
        Filter->disableAnimation(track);
    // CAnimationTreeCookie compares this number with the one it last compiled, so a changed
    // handler makes it rebuild its lists.
    ++Revision;
}

} // namespace lumora::collada
