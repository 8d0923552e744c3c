#pragma once
// The common base of movie and sprite definitions: the timeline being loaded (one list of frame
// records per frame, the loading frame, the stop flag), the stream sound, the file attributes
// and the last matrix and colour transform placed at each depth. Records handed to a frame at
// or past the declared frame count are dropped with a message: the lists never grow past it.
#include "vecta/core/Array.h"
#include "vecta/core/CxForm.h"
#include "vecta/core/Hash.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/String.h"
#include "vecta/swf/MovieDefinition.h"

namespace vecta {

class MovieDefinitionSub : public MovieDefinition {
public:
    static constexpr int kClassId = 9;

    using MovieDefinition::MovieDefinition;
    ~MovieDefinitionSub() override;

    bool is(int classId) const override { return classId == kClassId || MovieDefinition::is(classId); }
    int getFrameCount() const override { return mFrameCount; }
    bool isMultiThread() const override { return false; }
    array<ExecuteTag*> const* getPlaylist(int frame) const override;
    bool getLabeledFrame(StringI const& label, int* frame) const override;

    int getLoadingFrame() const { return mLoadingFrame; }
    bool isStopped() const { return mStopLoading; }

    // Stream sound (SoundStreamHead and SoundStreamBlock).
    int mStreamSoundId = -1;
    int mStreamSoundFormat = 0;
    int mStreamSoundStartFrame = -1;
    // FileAttributes: recorded, consulted by nothing.
    bool mHasMetadata = false;
    bool mUsesActionScript3 = false;

    // The last colour transform and matrix that a place record of this definition set at a
    // depth, in load order. Copies, so that a record dropped past the last frame leaves
    // nothing pointing into it.
    hash<int, CxForm> mLastCxFormByDepth;
    hash<int, Matrix> mLastMatrixByDepth;

protected:
    // Sizes the timeline once; a count of 0 makes one frame.
    void setFrameCount(int count);
    // Appends to the list of the loading frame, or drops the record past the last frame.
    void appendToLoadingFrame(array<array<ExecuteTag*>>& lists, ExecuteTag* tag, char const* what);
    // Reads one tag at the stream's position into this definition: ShowFrame advances the
    // loading frame, other codes go to their loader. The code, or -1 when the stream could not
    // deliver a tag, made no progress or held a tag ending past limit (the loop must stop).
    int readTag(Stream* in, long long limit);
    static void destroyFrameLists(array<array<ExecuteTag*>>& lists);

    array<array<ExecuteTag*>> mPlaylist;
    // Frame label (compared without regard to case) to frame index.
    hash<StringI, int, stringi_hash_functor> mNamedFrames;
    int mFrameCount = 0;
    int mLoadingFrame = 0;
    bool mStopLoading = false;
};

} // namespace vecta
