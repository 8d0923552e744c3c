/*
 * Plays one library of an animation set: it turns a time into a value for each track and writes
 * the values into a caller's block or onto the scene targets. For each evaluated time, prepare
 * fetches the key data, rebinds the accessors if the data changed and does the shared key search;
 * walk then visits the tracks that are bound, targeted and let through by the filter. Tracks with
 * handlers get an additional step that compares values at two or four times. That step also moves
 * the timeline, so it has to run before the plain values are evaluated at the new time.
 */
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"

#include "lumora/collada/animation/CAnimationStreamingManager.h"
#include "lumora/collada/animation/CAnimationTrackHandlers.h"
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/collada/animation/CEventsManager.h"
#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/os/Printer.h"

#include <cmath>
#include <cstring>

namespace lumora::collada {

void CNoTimelineController::update(float timeMs)
{
    // The result depends on the argument alone, not on the current time. With a range length of
    // 1000, time 2500 jumps to 500; an empty or reversed range gives 0 and avoids a division by
    // zero in fmod.
    const float length = RangeEnd - RangeStart;
    jumpTo(length > 0.0f ? std::fmod(timeMs, length) : 0.0f);
}

CSceneNodeAnimatorSet::CSceneNodeAnimatorSet(const boost::intrusive_ptr<CAnimationSet>& set)
{
    init(set);
}

CSceneNodeAnimatorSet::CSceneNodeAnimatorSet(const CColladaDatabase& database)
{
    boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
    set->addAnimationLibrary(database);
    // The set has to be complete before init, which sizes the per-track arrays from its track
    // count.
    set->compile();
    init(set);
}

CSceneNodeAnimatorSet::~CSceneNodeAnimatorSet()
{
    // Both steps need members that are still alive here: releaseBlock goes through AnimationSet to
    // give the held block back to its library.
    Filter = nullptr;
    releaseBlock();
}

void CSceneNodeAnimatorSet::init(const boost::intrusive_ptr<CAnimationSet>& set)
{
    // A player always has a set: an empty one plays nothing.
    AnimationSet = set ? set : boost::intrusive_ptr<CAnimationSet>(new CAnimationSet);
    // One search hint and one accessor per track. When a library shares its key times, hint 0
    // serves all its tracks.
    KeyHints.assign(static_cast<std::size_t>(AnimationSet->getTrackCount()), 0);
    Accessors.assign(static_cast<std::size_t>(AnimationSet->getTrackCount()), SAnimationAccessor{});
    // Comes last because it selects the current animation, which reads the set and resets the
    // accessor state.
    setTimelineCtrl(boost::intrusive_ptr<scene::ITimelineController>(new CTimelineController));
}

void CSceneNodeAnimatorSet::setTimelineCtrl(const boost::intrusive_ptr<scene::ITimelineController>& controller)
{
    // A null controller is replaced, so a timeline exists after this call. The animation is then
    // selected again to give the new controller its clips or range.
    TimelineCtrl = controller ? controller : boost::intrusive_ptr<scene::ITimelineController>(new CNoTimelineController);
    setCurrentAnimation(CurrentAnimation);
}

int CSceneNodeAnimatorSet::getAnimationCount() const
{
    return AnimationSet->getLibraryCount();
}

void CSceneNodeAnimatorSet::setCurrentAnimation(int library)
{
    const int count = AnimationSet->getLibraryCount();
    // Without this case an empty set would fall into the range check below and log an error each
    // time a player is built for it.
    if (count == 0 && library == 0) {
        // An empty set: nothing to select, nothing to play.
        CurrentAnimation = 0;
        BindingRow = 0;
        EventsManager = nullptr;
        return;
    }
    // A refused index changes nothing, so the previous animation stays selected and keeps its
    // block.
    if (library < 0 || library >= count) {
        os::Printer::logf(ELL_ERROR, "Animation player: no animation %d (the set holds %d)", library, count);
        return;
    }
    // Bindings are stored in rows, one row per library and one entry per track. With 30 tracks,
    // library 2 starts at entry 60 and its track 5 is entry 65.
    BindingRow = library * AnimationSet->getTrackCount();
    CurrentAnimation = library;
    // The block may belong to the previous library. HeldLibrary remembers which one, so releasing
    // it after CurrentAnimation has changed still reaches the right database.
    releaseBlock();
    BoundData = nullptr;
    // No library has index -1, so the next bindAccessors call is forced to rebind even if the data
    // pointer is null again.
    BoundLibrary = -1;

    const CColladaDatabase& db = AnimationSet->getLibrary(library);
    const SCollada* root = db.getRoot();
    scene::ITimelineController* timeline = TimelineCtrl.get();
    auto* controller = dynamic_cast<CTimelineController*>(timeline);
    if (timeline) {
        // A clip-aware controller receives the whole clip table and chooses within it. Any other
        // case plays a plain range: the first clip's, or the whole library's when it has no clips.
        if (root && !db.getAnimationClipLibrary().empty() && controller) {
            controller->setAnimationClips(&db.getResFile()->getImage(), &root->Clips);
        } else {
            if (controller)
                controller->setAnimationClips(nullptr, nullptr);
            timeline->setRange(getAnimationStart(library, 0), getAnimationEnd(library, 0), true);
        }
        // Read back from the timeline, since the controller may have set its own range from the
        // clip table.
        setLength(timeline->getRangeEnd() - timeline->getRangeStart());
    }

    const SAnimationEventTable* events = root ? db.get(root->Events) : nullptr;
    if (events) {
        boost::intrusive_ptr<CEventsManager> manager(new CEventsManager(db.getResFile()->getImage(), events));
        // The new manager takes over the callback and user data that are set on the player.
        manager->setCallback(getEventsCallback(), getEventsUserData());
        EventsManager = manager;
    } else {
        EventsManager = nullptr;
    }
}

float CSceneNodeAnimatorSet::getAnimationBound(int library, int clip, bool end) const
{
    if (library < 0 || library >= AnimationSet->getLibraryCount())
        return 0.0f;
    auto clips = AnimationSet->getLibrary(library).getAnimationClipLibrary();
    // A library with clips takes its bounds from them, and an unknown clip gives 0 for both ends.
    // A library without clips uses the set's per-library times and ignores the clip argument.
    if (!clips.empty()) {
        if (clip < 0 || static_cast<std::size_t>(clip) >= clips.size())
            return 0.0f;
        const auto& c = clips[static_cast<std::size_t>(clip)];
        return static_cast<float>(end ? c.End : c.Start);
    }
    const auto& bounds = end ? AnimationSet->getEndTimes() : AnimationSet->getStartTimes();
    return static_cast<std::size_t>(library) < bounds.size() ? bounds[static_cast<std::size_t>(library)] : 0.0f;
}

float CSceneNodeAnimatorSet::getAnimationStart(int library, int clip) const
{
    return getAnimationBound(library, clip, false);
}

float CSceneNodeAnimatorSet::getAnimationEnd(int library, int clip) const
{
    return getAnimationBound(library, clip, true);
}

float CSceneNodeAnimatorSet::getAnimationLength(int library, int clip) const
{
    if (library < 0 || library >= AnimationSet->getLibraryCount())
        return 0.0f;
    // With clips the length is the distance between the bounds, so a clip from 500 to 1700 lasts
    // 1200. Otherwise the set's stored length is used.
    if (!AnimationSet->getLibrary(library).getAnimationClipLibrary().empty())
        return getAnimationEnd(library, clip) - getAnimationStart(library, clip);
    const auto& lengths = AnimationSet->getLengths();
    return static_cast<std::size_t>(library) < lengths.size() ? lengths[static_cast<std::size_t>(library)] : 0.0f;
}

void CSceneNodeAnimatorSet::onBindEx(scene::ISceneNode* /*node*/, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    Cookie = cookie;
    // Created here for the bound cookie; handle later narrows it to the handled tracks. The
    // cookie's own filter is a separate object.
    Filter = cookie ? new CAnimationFilter(cookie) : nullptr;
}

void CSceneNodeAnimatorSet::onUnbindEx(scene::ISceneNode* /*node*/,
                                       boost::intrusive_ptr<CAnimationTreeCookie>& /*cookie*/)
{
    Filter = nullptr;
}

int CSceneNodeAnimatorSet::getTargetCount() const
{
    return AnimationSet->getTrackCount();
}

const char* CSceneNodeAnimatorSet::getTargetID(int track) const
{
    return track >= 0 && track < AnimationSet->getTrackCount() ? AnimationSet->getTargetName(track) : nullptr;
}

int CSceneNodeAnimatorSet::getTrackType(int track) const
{
    return track >= 0 && track < AnimationSet->getTrackCount() ? AnimationSet->getTrackKind(track) : 0;
}

const SAnimationClip* CSceneNodeAnimatorSet::currentClip() const
{
    // CurrentAnimation must be a valid library index here, which getAnimationData checks first.
    // The timeline's clip is preferred, then the first clip if that index is out of range, then
    // the default clip of a library without clips. The result points into the database and is not
    // owned.
    const CColladaDatabase& db = AnimationSet->getLibrary(CurrentAnimation);
    const SCollada* root = db.getRoot();
    if (!root)
        return nullptr;
    auto clips = db.getAnimationClipLibrary();
    if (!clips.empty()) {
        const int index = TimelineCtrl ? TimelineCtrl->getCurrentClipIndex() : 0;
        if (index >= 0 && static_cast<std::size_t>(index) < clips.size())
            return &clips[static_cast<std::size_t>(index)];
        return &clips[0];
    }
    return &root->DefaultClip;
}

void CSceneNodeAnimatorSet::releaseBlock()
{
    StreamedBlock = nullptr;
    // Pairs each successful acquire with one release, on the database it came from. The fields are
    // cleared afterwards, so a second call does nothing.
    if (HeldSegment && HeldLibrary >= 0 && HeldLibrary < AnimationSet->getLibraryCount())
        AnimationSet->getLibrary(HeldLibrary).release(HeldSegment->Data);
    HeldSegment = nullptr;
    HeldData = nullptr;
    HeldLibrary = -1;
}

const SAnimationData* CSceneNodeAnimatorSet::getAnimationData(float timeMs)
{
    // True for an empty set, where CurrentAnimation is 0 and there is no library 0.
    if (CurrentAnimation >= AnimationSet->getLibraryCount())
        return nullptr;
    const SAnimationClip* clip = currentClip();
    if (!clip)
        return nullptr;
    // Towards zero, then into the clip (in floating point first: a time from outside may
    // not fit an integer).
    double t = std::trunc(static_cast<double>(timeMs));
    // Written as a negated comparison so that NaN also lands on the clip start. For a clip from
    // 100 to 500, 99.9 becomes 99 and then 100, while 612.7 becomes 612 and then 500.
    if (!(t >= clip->Start))
        t = clip->Start;
    if (t > clip->End)
        t = clip->End;
    const CColladaDatabase& db = AnimationSet->getLibrary(CurrentAnimation);
    // A streaming manager, when there is one, replaces the local segment handling below.
    // StreamedBlock holds the block between calls, so the returned pointer must not be used after
    // that reference changes.
    if (CAnimationStreamingManager* streaming = CAnimationStreamingManager::Instance) {
        const bool clips = !db.getAnimationClipLibrary().empty();
        // The clip is part of the key only if it comes from the clip library; the default clip is
        // passed as null.
        const SAnimationBlockSearchKey key{&db, clips ? clip : nullptr, static_cast<int>(t)};
        streaming->getAnimationBlock(key, StreamedBlock);
        return StreamedBlock ? StreamedBlock->getData() : nullptr;
    }
    const SAnimationSegment* segment = db.getAnimationSegment(static_cast<int>(t));
    // Most frames stay within one segment and end here without touching the database. The library
    // is compared as well, because it is what the held block must be released to.
    if (segment == HeldSegment && HeldLibrary == CurrentAnimation)
        return HeldData;
    // The new segment is taken before the old one goes, so a block both share stays loaded.
    const SAnimationData* data = segment ? static_cast<const SAnimationData*>(db.acquire(segment->Data)) : nullptr;
    releaseBlock();
    // If the segment is missing or cannot be acquired, all three fields become empty, and the next
    // call tries again instead of returning a stale block.
    HeldSegment = data ? segment : nullptr;
    HeldData = data;
    HeldLibrary = data ? CurrentAnimation : -1;
    return HeldData;
}

void CSceneNodeAnimatorSet::bindAccessors(const SAnimationData* data)
{
    // Binding visits all tracks, so it is repeated only when the block or the library changes.
    // Null data is recorded like any other block.
    if (data == BoundData && BoundLibrary == CurrentAnimation)
        return;
    BoundData = data;
    BoundLibrary = CurrentAnimation;
    const CColladaDatabase& db = AnimationSet->getLibrary(CurrentAnimation);
    const res::File& image = db.getResFile()->getImage();
    const int count = AnimationSet->getTrackCount();
    for (int t = 0; t < count; ++t) {
        SAnimationAccessor& accessor = Accessors[static_cast<std::size_t>(t)];
        // Cleared before the checks, so a track without an animation here cannot keep pointing at
        // keys of the previous block.
        accessor = SAnimationAccessor{};
        const CAnimationSet::SBinding& binding = AnimationSet->getBinding(CurrentAnimation, t);
        if (binding.kind != CAnimationSet::EBK_ANIMATION || !data)
            continue;
        const auto* animation = static_cast<const SAnimation*>(binding.data);
        const CAnimationTrackEx* track = db.getAnimationTrack(animation);
        // A refused binding leaves the accessor empty: the track is skipped.
        if (track)
            accessor.bind(image, animation, data, *track, &SearchCookie);
    }
    // The first animation of the library stands in for all of them when prepare searches the
    // shared key times. It is bound separately because no track has to use it.
    FirstAccessor = SAnimationAccessor{};
    const SAnimation* first = db.getAnimation(0);
    const CAnimationTrackEx* firstTrack = first ? db.getAnimationTrack(first) : nullptr;
    if (data && firstTrack)
        FirstAccessor.bind(image, first, data, *firstTrack, &SearchCookie);
}

bool CSceneNodeAnimatorSet::prepare(float timeMs, SSearch& search)
{
    if (CurrentAnimation >= AnimationSet->getLibraryCount())
        return false;
    const CColladaDatabase& db = AnimationSet->getLibrary(CurrentAnimation);
    const SCollada* root = db.getRoot();
    if (!root)
        return false;
    const SAnimationData* data = getAnimationData(timeMs);
    // The accessors must match the block before any search, as the shared search below already
    // reads through FirstAccessor.
    bindAccessors(data);
    SearchCookie.reset();
    SearchCookie.enabled = root->SharedKeyTimes != 0 ? 1 : 0;
    search = SSearch{};
    search.sharedHints = root->SharedKeyTimes != 0;
    // Two arrays: one key-time array every animation shares and one interleaved value array;
    // one search serves every track.
    if (data && data->Kind == 2) {
        search.shared = true;
        if (FirstAccessor.animation) {
            // The hint slot carries the last key found over to the next search. With no tracks
            // there is no slot, and the search's own key field is used.
            int& hint = KeyHints.empty() ? search.key : KeyHints[0];
            search.interpolate = FirstAccessor.findKeyFrameNo(0, timeMs, search.key, search.ratio, hint);
            const bool step = InterpolationMode == EIM_STEP;
            if (step)
                search.interpolate = false;
            // Snapping takes the nearer key only close to it: ratio 0.1 at key 7 gives key 7,
            // ratio 0.9 gives key 8, and 0.25 to 0.75 still interpolates.
            if (search.interpolate && InterpolationMode == EIM_SNAP) {
                if (search.ratio < 0.25f) {
                    search.interpolate = false;
                } else if (search.ratio > 0.75f) {
                    search.interpolate = false;
                    ++search.key;
                }
            }
            if (!KeyHints.empty())
                KeyHints[0] = search.key;
        }
    }
    // Succeeds even without key data, because constant tracks need none; animated tracks then have
    // empty accessors and are skipped.
    return true;
}

template <class Visit>
void CSceneNodeAnimatorSet::walk(boost::intrusive_ptr<CAnimationTreeCookie>& cookie, const CAnimationFilter* filter,
                                 Visit&& visit)
{
    const boost::intrusive_ptr<CAnimationTargets>& list = cookie->getCurrentTargets();
    if (!list)
        return;
    const int tracks = AnimationSet->getTrackCount();
    const int cookieTracks = cookie->getTrackCount();
    for (std::uint16_t t : list->get()) {
        // The cookie may have been built for a different number of tracks than the set, and t
        // indexes the tables of both.
        if (t >= tracks || t >= cookieTracks)
            continue;
        void* target = cookie->getTarget(t);
        if (!target)
            continue;
        // As in the blender, a filter without words lets all tracks through.
        if (filter && !filter->getWords().empty() && !filter->isEnabled(t))
            continue;
        const CAnimationSet::SBinding& binding =
            AnimationSet->getBindings()[static_cast<std::size_t>(BindingRow) + t];
        if (binding.kind == CAnimationSet::EBK_NONE)
            continue;
        visit(static_cast<int>(t), binding, target);
    }
}

namespace {

// Whether an accessor holds keys k (and k + 1 when interpolating): data whose animations do not
// share their key count gives no value rather than a read past the keys.
bool hasKeys(const SAnimationAccessor& a, int key, bool interpolate)
{
    if (!a.animation || a.samplerCount == 0)
        return false;
    const auto count = static_cast<int>(a.samplers[0].keyCount);
    // With 5 keys, key 4 is valid alone but not for interpolation, which would read key 5.
    return key >= 0 && key + (interpolate ? 1 : 0) < count;
}

// A value handed to a handler: what the target holds, for the parts the evaluation leaves alone.
struct SLocalValue {
    alignas(16) std::uint8_t Bytes[CAnimationTrackHandlers::MaxValueSize];

    // False when the applicator's values do not fit.
    bool load(const CAnimationTrackEx& applicator, const void* target)
    {
        // Must precede retrieveValue, which writes a whole value into the fixed buffer.
        if (applicator.getValueSize() > CAnimationTrackHandlers::MaxValueSize)
            return false;
        std::memset(Bytes, 0, sizeof(Bytes));
        applicator.retrieveValue(target, Bytes);
        return true;
    }
};

} // namespace

void CSceneNodeAnimatorSet::trackValue(int t, const CAnimationSet::SBinding& binding, const SSearch& search,
                                       float timeMs, std::size_t size, void* out)
{
    // A constant does not depend on time, so it needs neither accessor nor search. In each case
    // below that finds no value, out is left as it was; callers have to fill it beforehand if that
    // matters.
    if (binding.kind == CAnimationSet::EBK_CONSTANT) {
        std::memcpy(out, binding.data, size);
        return;
    }
    const SAnimationAccessor& accessor = Accessors[static_cast<std::size_t>(t)];
    const CAnimationTrackEx* track =
        AnimationSet->getLibrary(CurrentAnimation).getAnimationTrack(static_cast<const SAnimation*>(binding.data));
    if (!track || !accessor.animation)
        return;
    if (search.shared) {
        // If this track lacks the following key, the value falls back to the key alone; if it
        // lacks that key too, nothing is written.
        if (search.interpolate && hasKeys(accessor, search.key, true))
            track->getKeyBasedValue(accessor, search.key, search.key + 1, search.ratio, out);
        else if (hasKeys(accessor, search.key, false))
            track->getKeyBasedValue(accessor, search.key, out);
        return;
    }
    // Tracks with shared key times all continue from slot 0, so a search by one helps the next.
    // Otherwise the tracks need separate hints, as their keys differ.
    int& hint = KeyHints[search.sharedHints ? 0 : static_cast<std::size_t>(t)];
    track->getValue(accessor, timeMs, out, hint, InterpolationMode != EIM_STEP);
}

void CSceneNodeAnimatorSet::computeValues(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                          void* block, int slot, int slotCount, const CAnimationFilter* filter,
                                          const CAnimationTrackHandlers* skipHandled)
{
    SSearch search;
    if (!cookie || !block || !prepare(timeMs, search))
        return;
    const std::uint8_t* sizes = cookie->getTrackValueSizes();
    const std::uint16_t* offsets = cookie->getTrackValueOffsets();
    auto* bytes = static_cast<std::uint8_t*>(block);
    walk(cookie, filter, [&](int t, const CAnimationSet::SBinding& binding, void*) {
        // Served by the handling step.
        if (skipHandled && skipHandled->isHandled(t))
            return;
        const std::size_t size = sizes[t];
        // All slots of one track lie together, before those of the next track. For offset 12, size
        // 12, 4 slots and slot 2, the value goes to byte 4 * 12 + 2 * 12 = 72.
        trackValue(t, binding, search, timeMs, size,
                   bytes + static_cast<std::size_t>(slotCount) * offsets[t] + static_cast<std::size_t>(slot) * size);
    });
}

void CSceneNodeAnimatorSet::computeAnimationValuesEx(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                     void* block, int slot, int slotCount)
{
    if (cookie)
        computeValues(timeMs, cookie, block, slot, slotCount, cookie->getFilter().get(), nullptr);
}

void CSceneNodeAnimatorSet::computeAnimationNoHandlingValuesEx(float timeMs,
                                                               boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                               void* block, int slot, int slotCount)
{
    // Handing over the handlers makes the walk skip their tracks, whose values the handling step
    // has already put into the same slot.
    if (cookie)
        computeValues(timeMs, cookie, block, slot, slotCount, cookie->getFilter().get(),
                      cookie->getTrackHandlers().get());
}

void CSceneNodeAnimatorSet::applyValues(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                        const CAnimationTrackHandlers* handlers)
{
    SSearch search;
    if (!cookie || !prepare(timeMs, search))
        return;
    const std::uint8_t* sizes = cookie->getTrackValueSizes();
    walk(cookie, cookie->getFilter().get(), [&](int t, const CAnimationSet::SBinding& binding, void* target) {
        const animation_track::CApplicatorInfo* info = cookie->getInfo(t);
        if (handlers) {
            if (const CAnimationTrackHandlers::Handler handler = handlers->getHandler(t)) {
                // A non-zero type was served by the handling step; type 0 gets the plain value.
                if (handlers->getHandlingType(t) != 0)
                    return;
                // The applicator comes from the set, not from the current library, so it also
                // exists for a track that is constant in this library.
                const CAnimationTrackEx* applicator = AnimationSet->getAnimationTrackEx(t);
                SLocalValue value;
                // Loading the target's present value first means that the handler sees that value,
                // not garbage, when the track has no key at this time.
                if (!applicator || !value.load(*applicator, target))
                    return;
                trackValue(t, binding, search, timeMs, sizes[t], value.Bytes);
                handler(applicator, target, info, 0, value.Bytes, handlers->getUserValue());
                return;
            }
        }
        if (binding.kind == CAnimationSet::EBK_CONSTANT) {
            AnimationSet->getAnimationTrackEx(t)->applyValue(binding.data, target, info);
            return;
        }
        const SAnimationAccessor& accessor = Accessors[static_cast<std::size_t>(t)];
        const CAnimationTrackEx* track = AnimationSet->getLibrary(CurrentAnimation)
                                             .getAnimationTrack(static_cast<const SAnimation*>(binding.data));
        if (!track || !accessor.animation)
            return;
        // Follows the same choice of keys as trackValue but writes straight to the target. The two
        // must be changed together, or computed and applied values would differ.
        if (search.shared) {
            if (search.interpolate && hasKeys(accessor, search.key, true))
                track->applyKeyBasedValue(accessor, search.key, search.key + 1, search.ratio, target, info);
            else if (hasKeys(accessor, search.key, false))
                track->applyKeyBasedValue(accessor, search.key, target, info);
            return;
        }
        int& hint = KeyHints[search.sharedHints ? 0 : static_cast<std::size_t>(t)];
        track->applyValue(accessor, timeMs, target, info, hint, InterpolationMode != EIM_STEP);
    });
}

void CSceneNodeAnimatorSet::applyAnimationValuesEx(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    applyValues(timeMs, cookie, nullptr);
}

// ---- track handling

int CSceneNodeAnimatorSet::prepareAnimationHandlingValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                          void* scratch)
{
    scene::ITimelineController* timeline = TimelineCtrl.get();
    // Returning 0 tells handle that no values were written, so it calls no emitter.
    if (!timeline) {
        updateTime(step);
        return 0;
    }
    // Has to be read before updateTime moves the timeline, or both samples would be taken at the
    // same time.
    const float previous = timeline->getCurrentTime();
    const float end = timeline->getRangeEnd();
    const CAnimationFilter* filter = Filter.get();
    // The samples form two pairs, the later time first in each. In a looping range of 0 to 1000, a
    // step of 100 from 950 samples 1000 and 950, then 50 and 0, which keeps the jump from end to
    // start out of the motion.
    if (timeline->willReachClipEnd(step)) {
        // Across the end: the motion up to the end, then the motion from the start.
        computeValues(end, cookie, scratch, 0, 4, filter, nullptr);
        computeValues(previous, cookie, scratch, 1, 4, filter, nullptr);
        updateTime(step);
        computeValues(timeline->getCurrentTime(), cookie, scratch, 2, 4, filter, nullptr);
        computeValues(timeline->getRangeStart(), cookie, scratch, 3, 4, filter, nullptr);
        return 4;
    }
    updateTime(step);
    // The new time goes to slot 0 and the earlier one to slot 1, the same order as in the pairs
    // above.
    computeValues(timeline->getCurrentTime(), cookie, scratch, 0, 2, filter, nullptr);
    computeValues(previous, cookie, scratch, 1, 2, filter, nullptr);
    return 2;
}

int CSceneNodeAnimatorSet::prepareAnimationHandlingValues(float firstMs, float secondMs,
                                                          boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                          void* scratch)
{
    // Both times are given, so the timeline is neither read nor moved. The later time again takes
    // slot 0.
    computeValues(secondMs, cookie, scratch, 0, 2, Filter.get(), nullptr);
    computeValues(firstMs, cookie, scratch, 1, 2, Filter.get(), nullptr);
    return 2;
}

template <class Prepare, class Emit>
void CSceneNodeAnimatorSet::handle(boost::intrusive_ptr<CAnimationTreeCookie>& cookie, bool stepTime, float step,
                                   Prepare&& prepareValues, Emit&& emit)
{
    const CAnimationTrackHandlers* handlers = cookie ? cookie->getTrackHandlers().get() : nullptr;
    // On the normal path prepareValues moves the time. Each early exit must do it instead when
    // stepTime is set, or playback would stand still in frames with nothing to handle.
    if (!handlers) {
        if (stepTime)
            updateTime(step);
        return;
    }
    // The caller has usually set a pass of its own, so the old value is put back on each way out
    // after this point.
    const std::int32_t pass = cookie->getPass();
    cookie->setPass(CAnimationTreeCookie::EP_HANDLED);
    // The player's filter: the handled tracks the cookie's filter lets through. The walks of
    // this step read it in place of the cookie's, which stays as it is.
    if (!Filter || Filter->getCookie() != cookie.get())
        Filter = new CAnimationFilter(cookie);
    Filter->set(handlers->getFilter());
    if (const CAnimationFilter* own = cookie->getFilter().get())
        Filter->intersect(*own);
    const int valueSize = cookie->getValueSize();
    if (Filter->isNull() || valueSize <= 0) {
        if (stepTime)
            updateTime(step);
        cookie->setPass(pass);
        return;
    }
    // Up to four values of every track, each track's side by side.
    core::SScopedProcessArray<std::uint8_t> scratch(4 * valueSize);
    if (!scratch.get()) {
        if (stepTime)
            updateTime(step);
        cookie->setPass(pass);
        return;
    }
    // Tracks without a value at some time (no keys) read zeros, not stale scratch bytes.
    std::memset(scratch.get(), 0, static_cast<std::size_t>(4) * static_cast<std::size_t>(valueSize));
    // The count returned must be the slot count the values were written with, because the offsets
    // below are scaled by it. For n = 2 and offset 12, a track's pair starts at byte 24; for n = 4
    // its four values start at byte 48.
    const int n = prepareValues(scratch.get());
    if (n > 0) {
        const std::uint16_t* offsets = cookie->getTrackValueOffsets();
        walk(cookie, Filter.get(), [&](int t, const CAnimationSet::SBinding&, void* target) {
            const CAnimationTrackEx* applicator = AnimationSet->getAnimationTrackEx(t);
            if (applicator)
                emit(t, *applicator, handlers->getHandlingType(t),
                     scratch.get() + static_cast<std::size_t>(n) * offsets[t], n, target, *handlers);
        });
    }
    cookie->setPass(pass);
}

namespace {

// Writes the handled value of a track into a caller's block.
struct SWriteHandled {
    std::uint8_t* Block;
    int Slot;
    int SlotCount;
    const std::uint8_t* Sizes;
    const std::uint16_t* Offsets;

    // The target and the handlers are not used here; they are in the signature because handle
    // calls both of its emitters the same way.
    void operator()(int t, const CAnimationTrackEx& applicator, SAnimationTrackHandlingType type,
                    const std::uint8_t* values, int n, void*, const CAnimationTrackHandlers&) const
    {
        // Uses the same block layout as computeValues, so the plain tracks written later fit in
        // between the handled ones.
        applicator.getHandledValue(values, n, type,
                                   Block + static_cast<std::size_t>(SlotCount) * Offsets[t] +
                                       static_cast<std::size_t>(Slot) * Sizes[t]);
    }
};

} // namespace

void CSceneNodeAnimatorSet::computeAnimationHandlingValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                           void* block, int slot, int slotCount)
{
    // Returns before handle, so the time does not move either.
    if (!cookie || !block)
        return;
    const SWriteHandled write{static_cast<std::uint8_t*>(block), slot, slotCount, cookie->getTrackValueSizes(),
                              cookie->getTrackValueOffsets()};
    handle(cookie, true, step, [&](void* scratch) { return prepareAnimationHandlingValues(step, cookie, scratch); },
           write);
}

void CSceneNodeAnimatorSet::computeAnimationHandlingValues(float firstMs, float secondMs,
                                                           boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                           void* block, int slot, int slotCount)
{
    if (!cookie || !block)
        return;
    const SWriteHandled write{static_cast<std::uint8_t*>(block), slot, slotCount, cookie->getTrackValueSizes(),
                              cookie->getTrackValueOffsets()};
    // With stepTime false, even the early exits of handle leave the timeline alone.
    handle(cookie, false, 0.0f,
           [&](void* scratch) { return prepareAnimationHandlingValues(firstMs, secondMs, cookie, scratch); }, write);
}

void CSceneNodeAnimatorSet::applyAnimationHandlingValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    if (!cookie)
        return;
    handle(
        cookie, true, step, [&](void* scratch) { return prepareAnimationHandlingValues(step, cookie, scratch); },
        [&](int t, const CAnimationTrackEx& applicator, SAnimationTrackHandlingType type, const std::uint8_t* values,
            int n, void* target, const CAnimationTrackHandlers& handlers) {
            const CAnimationTrackHandlers::Handler handler = handlers.getHandler(t);
            SLocalValue value;
            // The buffer starts from the target's value, so any part that getHandledValue does not
            // write reaches the handler unchanged.
            if (!handler || !value.load(applicator, target))
                return;
            applicator.getHandledValue(values, n, type, value.Bytes);
            handler(&applicator, target, cookie->getInfo(t), type, value.Bytes, handlers.getUserValue());
        });
}

// ---- per frame

void CSceneNodeAnimatorSet::animateEx(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    if (!cookie)
        return;
    // Compiled before the tracks are walked, since the walk depends on the cookie's current
    // targets.
    cookie->compile();
    applyAnimationValues(step, cookie);
}

void CSceneNodeAnimatorSet::applyAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    if (!cookie)
        return;
    // Nothing to play and no events: the time does not move either.
    if (AnimationSet->getTrackCount() == 0 && !EventsManager)
        return;
    // Passes nest: the handling step switches to EP_HANDLED and back to EP_VALUES, and the end of
    // this method restores whatever the caller had.
    const std::int32_t pass = cookie->getPass();
    cookie->setPass(CAnimationTreeCookie::EP_VALUES);
    if (const CAnimationTrackHandlers* handlers = cookie->getTrackHandlers().get()) {
        // This call already moves the time. The plain values then use the new time, and another
        // updateTime here would advance it twice in one frame.
        applyAnimationHandlingValues(step, cookie);
        applyValues(TimelineCtrl ? TimelineCtrl->getCurrentTime() : 0.0f, cookie, handlers);
    } else {
        updateTime(step);
        applyValues(TimelineCtrl ? TimelineCtrl->getCurrentTime() : 0.0f, cookie, nullptr);
    }
    cookie->setPass(pass);
}

void CSceneNodeAnimatorSet::computeAnimationValues(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                   void* block, int slot, int slotCount)
{
    if (!cookie)
        return;
    if (AnimationSet->getTrackCount() == 0 && !EventsManager)
        return;
    const std::int32_t pass = cookie->getPass();
    cookie->setPass(CAnimationTreeCookie::EP_VALUES);
    // Same order as in applyAnimationValues: the handled tracks move the time and fill their part
    // of the slot, then the other tracks fill the rest at the new time.
    if (cookie->getTrackHandlers()) {
        computeAnimationHandlingValues(step, cookie, block, slot, slotCount);
        computeAnimationNoHandlingValuesEx(TimelineCtrl ? TimelineCtrl->getCurrentTime() : 0.0f, cookie, block, slot,
                                           slotCount);
    } else {
        updateTime(step);
        computeAnimationValuesEx(TimelineCtrl ? TimelineCtrl->getCurrentTime() : 0.0f, cookie, block, slot,
                                 slotCount);
    }
    cookie->setPass(pass);
}

void CSceneNodeAnimatorSet::getAnimationValues(float firstMs, float secondMs,
                                               boost::intrusive_ptr<CAnimationTreeCookie>& cookie, void* block,
                                               int slot, int slotCount)
{
    if (!cookie)
        return;
    // Evaluates an explicit span without moving the timeline. Plain tracks take their value at
    // secondMs; firstMs matters only to handled tracks, which need both ends.
    const std::int32_t pass = cookie->getPass();
    cookie->setPass(CAnimationTreeCookie::EP_VALUES);
    if (cookie->getTrackHandlers()) {
        computeAnimationHandlingValues(firstMs, secondMs, cookie, block, slot, slotCount);
        computeAnimationNoHandlingValuesEx(secondMs, cookie, block, slot, slotCount);
    } else {
        computeAnimationValuesEx(secondMs, cookie, block, slot, slotCount);
    }
    cookie->setPass(pass);
}

void CSceneNodeAnimatorSet::getAnimationValue(int track, float timeMs, void* out)
{
    // Reads one track without a cookie, so no filter, target or handler takes part. On any refusal
    // out stays untouched.
    if (!out || track < 0 || track >= AnimationSet->getTrackCount() ||
        CurrentAnimation >= AnimationSet->getLibraryCount())
        return;
    const CAnimationSet::SBinding& binding = AnimationSet->getBinding(CurrentAnimation, track);
    if (binding.kind == CAnimationSet::EBK_CONSTANT) {
        // The size comes from the set, and out must have room for that many bytes.
        std::memcpy(out, binding.data, static_cast<std::size_t>(AnimationSet->getValueSizes()[static_cast<std::size_t>(track)]));
        return;
    }
    if (binding.kind != CAnimationSet::EBK_ANIMATION)
        return;
    const CColladaDatabase& db = AnimationSet->getLibrary(CurrentAnimation);
    const auto* animation = static_cast<const SAnimation*>(binding.data);
    const CAnimationTrackEx* applicator = db.getAnimationTrack(animation);
    // This may swap the held block for one that covers timeMs. The next prepare fetches the block
    // for its own time again.
    const SAnimationData* data = getAnimationData(timeMs);
    // A local accessor leaves the player's accessors bound to the data that BoundData records. It
    // is bound without the shared search cookie, so that state is not disturbed.
    SAnimationAccessor accessor;
    if (!applicator || !data || !accessor.bind(db.getResFile()->getImage(), animation, data, *applicator))
        return;
    const bool shared = db.getRoot()->SharedKeyTimes != 0;
    // Same choice of hint slot as in trackValue, so this read and normal playback share their
    // hints.
    int& hint = KeyHints[shared ? 0 : static_cast<std::size_t>(track)];
    applicator->getValue(accessor, timeMs, out, hint, InterpolationMode != EIM_STEP);
}

} // namespace lumora::collada
