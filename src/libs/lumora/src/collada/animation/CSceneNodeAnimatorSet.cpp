#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"

#include "lumora/collada/animation/CAnimationStreamingManager.h"
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/collada/animation/CEventsManager.h"
#include "lumora/os/Printer.h"

#include <cmath>
#include <cstring>

namespace lumora::collada {

void CNoTimelineController::update(float timeMs)
{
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
    set->compile();
    init(set);
}

CSceneNodeAnimatorSet::~CSceneNodeAnimatorSet()
{
    Filter = nullptr;
    releaseBlock();
}

void CSceneNodeAnimatorSet::init(const boost::intrusive_ptr<CAnimationSet>& set)
{
    // A player always has a set: an empty one plays nothing.
    AnimationSet = set ? set : boost::intrusive_ptr<CAnimationSet>(new CAnimationSet);
    KeyHints.assign(static_cast<std::size_t>(AnimationSet->getTrackCount()), 0);
    Accessors.assign(static_cast<std::size_t>(AnimationSet->getTrackCount()), SAnimationAccessor{});
    setTimelineCtrl(boost::intrusive_ptr<scene::ITimelineController>(new CTimelineController));
}

void CSceneNodeAnimatorSet::setTimelineCtrl(const boost::intrusive_ptr<scene::ITimelineController>& controller)
{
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
    if (count == 0 && library == 0) {
        // An empty set: nothing to select, nothing to play.
        CurrentAnimation = 0;
        BindingRow = 0;
        EventsManager = nullptr;
        return;
    }
    if (library < 0 || library >= count) {
        os::Printer::logf(ELL_ERROR, "Animation player: no animation %d (the set holds %d)", library, count);
        return;
    }
    BindingRow = library * AnimationSet->getTrackCount();
    CurrentAnimation = library;
    releaseBlock();
    BoundData = nullptr;
    BoundLibrary = -1;

    const CColladaDatabase& db = AnimationSet->getLibrary(library);
    const SCollada* root = db.getRoot();
    scene::ITimelineController* timeline = TimelineCtrl.get();
    auto* controller = dynamic_cast<CTimelineController*>(timeline);
    if (timeline) {
        if (root && !db.getAnimationClipLibrary().empty() && controller) {
            controller->setAnimationClips(&db.getResFile()->getImage(), &root->Clips);
        } else {
            if (controller)
                controller->setAnimationClips(nullptr, nullptr);
            timeline->setRange(getAnimationStart(library, 0), getAnimationEnd(library, 0), true);
        }
        setLength(timeline->getRangeEnd() - timeline->getRangeStart());
    }

    const SAnimationEventTable* events = root ? db.get(root->Events) : nullptr;
    if (events) {
        boost::intrusive_ptr<CEventsManager> manager(new CEventsManager(db.getResFile()->getImage(), events));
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
    if (!AnimationSet->getLibrary(library).getAnimationClipLibrary().empty())
        return getAnimationEnd(library, clip) - getAnimationStart(library, clip);
    const auto& lengths = AnimationSet->getLengths();
    return static_cast<std::size_t>(library) < lengths.size() ? lengths[static_cast<std::size_t>(library)] : 0.0f;
}

void CSceneNodeAnimatorSet::onBindEx(scene::ISceneNode* /*node*/, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    Cookie = cookie;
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
    if (HeldSegment && HeldLibrary >= 0 && HeldLibrary < AnimationSet->getLibraryCount())
        AnimationSet->getLibrary(HeldLibrary).release(HeldSegment->Data);
    HeldSegment = nullptr;
    HeldData = nullptr;
    HeldLibrary = -1;
}

const SAnimationData* CSceneNodeAnimatorSet::getAnimationData(float timeMs)
{
    if (CurrentAnimation >= AnimationSet->getLibraryCount())
        return nullptr;
    const SAnimationClip* clip = currentClip();
    if (!clip)
        return nullptr;
    // Towards zero, then into the clip (in floating point first: a time from outside may
    // not fit an integer).
    double t = std::trunc(static_cast<double>(timeMs));
    if (!(t >= clip->Start))
        t = clip->Start;
    if (t > clip->End)
        t = clip->End;
    const CColladaDatabase& db = AnimationSet->getLibrary(CurrentAnimation);
    if (CAnimationStreamingManager* streaming = CAnimationStreamingManager::Instance) {
        const bool clips = !db.getAnimationClipLibrary().empty();
        const SAnimationBlockSearchKey key{&db, clips ? clip : nullptr, static_cast<int>(t)};
        streaming->getAnimationBlock(key, StreamedBlock);
        return StreamedBlock ? StreamedBlock->getData() : nullptr;
    }
    const SAnimationSegment* segment = db.getAnimationSegment(static_cast<int>(t));
    if (segment == HeldSegment && HeldLibrary == CurrentAnimation)
        return HeldData;
    // The new segment is taken before the old one goes, so a block both share stays loaded.
    const SAnimationData* data = segment ? static_cast<const SAnimationData*>(db.acquire(segment->Data)) : nullptr;
    releaseBlock();
    HeldSegment = data ? segment : nullptr;
    HeldData = data;
    HeldLibrary = data ? CurrentAnimation : -1;
    return HeldData;
}

void CSceneNodeAnimatorSet::bindAccessors(const SAnimationData* data)
{
    if (data == BoundData && BoundLibrary == CurrentAnimation)
        return;
    BoundData = data;
    BoundLibrary = CurrentAnimation;
    const CColladaDatabase& db = AnimationSet->getLibrary(CurrentAnimation);
    const res::File& image = db.getResFile()->getImage();
    const int count = AnimationSet->getTrackCount();
    for (int t = 0; t < count; ++t) {
        SAnimationAccessor& accessor = Accessors[static_cast<std::size_t>(t)];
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
    bindAccessors(data);
    SearchCookie.reset();
    SearchCookie.enabled = root->SharedKeyTimes != 0 ? 1 : 0;
    search = SSearch{};
    // Two arrays: one key-time array every animation shares and one interleaved value array;
    // one search serves every track.
    if (data && data->Kind == 2) {
        search.shared = true;
        if (FirstAccessor.animation) {
            int& hint = KeyHints.empty() ? search.key : KeyHints[0];
            search.interpolate = FirstAccessor.findKeyFrameNo(0, timeMs, search.key, search.ratio, hint);
            const bool step = InterpolationMode == EIM_STEP;
            if (step)
                search.interpolate = false;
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
    return true;
}

template <class Visit>
void CSceneNodeAnimatorSet::walk(boost::intrusive_ptr<CAnimationTreeCookie>& cookie, Visit&& visit)
{
    const boost::intrusive_ptr<CAnimationTargets>& list = cookie->getCurrentTargets();
    if (!list)
        return;
    const CAnimationFilter* filter = cookie->getFilter().get();
    const int tracks = AnimationSet->getTrackCount();
    const int cookieTracks = cookie->getTrackCount();
    for (std::uint16_t t : list->get()) {
        if (t >= tracks || t >= cookieTracks)
            continue;
        void* target = cookie->getTarget(t);
        if (!target)
            continue;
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
    return key >= 0 && key + (interpolate ? 1 : 0) < count;
}

} // namespace

void CSceneNodeAnimatorSet::computeAnimationValuesEx(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie,
                                                     void* block, int slot, int slotCount)
{
    SSearch search;
    if (!cookie || !block || !prepare(timeMs, search))
        return;
    const bool interpolate = InterpolationMode != EIM_STEP;
    const bool shared = AnimationSet->getLibrary(CurrentAnimation).getRoot()->SharedKeyTimes != 0;
    const std::uint8_t* sizes = cookie->getTrackValueSizes();
    const std::uint16_t* offsets = cookie->getTrackValueOffsets();
    auto* bytes = static_cast<std::uint8_t*>(block);
    walk(cookie, [&](int t, const CAnimationSet::SBinding& binding, void*) {
        const std::size_t size = sizes[t];
        std::uint8_t* out = bytes + static_cast<std::size_t>(slotCount) * offsets[t] + static_cast<std::size_t>(slot) * size;
        if (binding.kind == CAnimationSet::EBK_CONSTANT) {
            std::memcpy(out, binding.data, size);
            return;
        }
        const SAnimationAccessor& accessor = Accessors[static_cast<std::size_t>(t)];
        const CAnimationTrackEx* track = AnimationSet->getLibrary(CurrentAnimation)
                                             .getAnimationTrack(static_cast<const SAnimation*>(binding.data));
        if (!track || !accessor.animation)
            return;
        if (search.shared) {
            if (search.interpolate && hasKeys(accessor, search.key, true))
                track->getKeyBasedValue(accessor, search.key, search.key + 1, search.ratio, out);
            else if (hasKeys(accessor, search.key, false))
                track->getKeyBasedValue(accessor, search.key, out);
            return;
        }
        int& hint = KeyHints[shared ? 0 : static_cast<std::size_t>(t)];
        track->getValue(accessor, timeMs, out, hint, interpolate);
    });
}

void CSceneNodeAnimatorSet::applyAnimationValuesEx(float timeMs, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    SSearch search;
    if (!cookie || !prepare(timeMs, search))
        return;
    const bool interpolate = InterpolationMode != EIM_STEP;
    const bool shared = AnimationSet->getLibrary(CurrentAnimation).getRoot()->SharedKeyTimes != 0;
    walk(cookie, [&](int t, const CAnimationSet::SBinding& binding, void* target) {
        const animation_track::CApplicatorInfo* info = cookie->getInfo(t);
        if (binding.kind == CAnimationSet::EBK_CONSTANT) {
            AnimationSet->getAnimationTrackEx(t)->applyValue(binding.data, target, info);
            return;
        }
        const SAnimationAccessor& accessor = Accessors[static_cast<std::size_t>(t)];
        const CAnimationTrackEx* track = AnimationSet->getLibrary(CurrentAnimation)
                                             .getAnimationTrack(static_cast<const SAnimation*>(binding.data));
        if (!track || !accessor.animation)
            return;
        if (search.shared) {
            if (search.interpolate && hasKeys(accessor, search.key, true))
                track->applyKeyBasedValue(accessor, search.key, search.key + 1, search.ratio, target, info);
            else if (hasKeys(accessor, search.key, false))
                track->applyKeyBasedValue(accessor, search.key, target, info);
            return;
        }
        int& hint = KeyHints[shared ? 0 : static_cast<std::size_t>(t)];
        track->applyValue(accessor, timeMs, target, info, hint, interpolate);
    });
}

void CSceneNodeAnimatorSet::animateEx(float step, boost::intrusive_ptr<CAnimationTreeCookie>& cookie)
{
    if (!cookie)
        return;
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
    const std::int32_t pass = cookie->getPass();
    cookie->setPass(CAnimationTreeCookie::EP_VALUES);
    updateTime(step);
    applyAnimationValuesEx(TimelineCtrl ? TimelineCtrl->getCurrentTime() : 0.0f, cookie);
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
    updateTime(step);
    computeAnimationValuesEx(TimelineCtrl ? TimelineCtrl->getCurrentTime() : 0.0f, cookie, block, slot, slotCount);
    cookie->setPass(pass);
}

void CSceneNodeAnimatorSet::getAnimationValues(float /*firstMs*/, float secondMs,
                                               boost::intrusive_ptr<CAnimationTreeCookie>& cookie, void* block,
                                               int slot, int slotCount)
{
    if (!cookie)
        return;
    const std::int32_t pass = cookie->getPass();
    cookie->setPass(CAnimationTreeCookie::EP_VALUES);
    computeAnimationValuesEx(secondMs, cookie, block, slot, slotCount);
    cookie->setPass(pass);
}

void CSceneNodeAnimatorSet::getAnimationValue(int track, float timeMs, void* out)
{
    if (!out || track < 0 || track >= AnimationSet->getTrackCount() ||
        CurrentAnimation >= AnimationSet->getLibraryCount())
        return;
    const CAnimationSet::SBinding& binding = AnimationSet->getBinding(CurrentAnimation, track);
    if (binding.kind == CAnimationSet::EBK_CONSTANT) {
        std::memcpy(out, binding.data, static_cast<std::size_t>(AnimationSet->getValueSizes()[static_cast<std::size_t>(track)]));
        return;
    }
    if (binding.kind != CAnimationSet::EBK_ANIMATION)
        return;
    const CColladaDatabase& db = AnimationSet->getLibrary(CurrentAnimation);
    const auto* animation = static_cast<const SAnimation*>(binding.data);
    const CAnimationTrackEx* applicator = db.getAnimationTrack(animation);
    const SAnimationData* data = getAnimationData(timeMs);
    SAnimationAccessor accessor;
    if (!applicator || !data || !accessor.bind(db.getResFile()->getImage(), animation, data, *applicator))
        return;
    const bool shared = db.getRoot()->SharedKeyTimes != 0;
    int& hint = KeyHints[shared ? 0 : static_cast<std::size_t>(track)];
    applicator->getValue(accessor, timeMs, out, hint, InterpolationMode != EIM_STEP);
}

} // namespace lumora::collada
