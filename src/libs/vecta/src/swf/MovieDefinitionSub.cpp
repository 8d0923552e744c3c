/*
 * Keeps the per-frame lists of ExecuteTag records that make up a timeline, and drives the loading
 * that fills them. readTag opens one tag, passes it to its registered loader with this object as
 * target, and closes it. Loaders hand their records back, and appendToLoadingFrame files them
 * under mLoadingFrame, which a ShowFrame tag (code 1) advances. The lists own their records until
 * destroyFrameLists destroys them.
 */
#include "vecta/swf/MovieDefinitionSub.h"

#include "vecta/core/Log.h"
#include "vecta/script/interpreter/ExecuteTag.h"
#include "vecta/swf/SoundHandler.h"
#include "vecta/swf/Stream.h"
#include "vecta/swf/TagLoaders.h"

namespace vecta {

MovieDefinitionSub::~MovieDefinitionSub()
{
    mStopLoading = true;
    if (SoundHandler* handler = getSoundHandler())
        handler->deleteSound(mStreamSoundId);
    destroyFrameLists(mPlaylist);
    mNamedFrames.clear();
    mLastCxFormByDepth.clear();
    mLastMatrixByDepth.clear();
}

array<ExecuteTag*> const* MovieDefinitionSub::getPlaylist(int frame) const
{
    if (frame < 0 || frame >= mPlaylist.size())
        return nullptr;
    return &mPlaylist[frame];
}

bool MovieDefinitionSub::getLabeledFrame(StringI const& label, int* frame) const
{
    int found = 0;
    if (!mNamedFrames.get(label, &found))
        return false;
    if (frame)
        *frame = found;
    return true;
}

void MovieDefinitionSub::setFrameCount(int count)
{
    // A declared count of 0 still gives one frame, so the playlist is not empty.
    mFrameCount = count > 0 ? count : 1;
    mPlaylist.resize(mFrameCount);
}

void MovieDefinitionSub::appendToLoadingFrame(array<array<ExecuteTag*>>& lists, ExecuteTag* tag,
                                              char const* what)
{
    if (mLoadingFrame < 0 || mLoadingFrame >= lists.size()) {
        // A body with more ShowFrame tags than its header declares: the extra frames do not
        // exist for playback, so their records have nowhere to go.
        logError("%s in frame %d of a %d-frame timeline dropped\n", what, mLoadingFrame, lists.size());
        // The list would have owned the tag, so a dropped one is destroyed here.
        destroy(tag);
        return;
    }
    lists[mLoadingFrame].push_back(tag);
}

// Returns the tag's code, or -1 when the caller's loop has to stop. The End tag gives 0, which is
// not a stop.
int MovieDefinitionSub::readTag(Stream* in, long long limit)
{
    int before = in->getPosition();
    int code = in->openTag();
    if (in->hasEnded()) {
        in->closeTag();
        return -1;
    }
    if (in->getTagEndPosition() > limit) {
        logError("tag %d at %d runs past the end of the movie data at %lld\n", code, before, limit);
        in->closeTag();
        return -1;
    }
    if (code == 1) {
        ++mLoadingFrame;
    } else {
        TagLoader loader = nullptr;
        if (getTagLoader(code, &loader))
            loader(in, code, this);
        else
            logMsg("*** no tag loader for type %d\n", code);
    }
    in->closeTag();
    // A tag that did not move the stream forward would be read again without end.
    if (in->getPosition() <= before)
        return -1;
    return code;
}

void MovieDefinitionSub::destroyFrameLists(array<array<ExecuteTag*>>& lists)
{
    for (array<ExecuteTag*>& frame : lists) {
        for (ExecuteTag* tag : frame)
            destroy(tag);
        // Emptied so that a base destructor walking the same lists after the sprite's destroys no
        // tag twice.
        frame.clear();
    }
    lists.release_buffer();
}

} // namespace vecta
