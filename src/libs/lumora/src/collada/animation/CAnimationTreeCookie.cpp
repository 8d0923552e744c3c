/*
 * Connects the tracks of an animation set to the objects they drive and keeps the lists of tracks
 * to process. Construction sizes the per-track tables and then asks the target root for each
 * track's target by name and channel kind. The track lists are filled later, by compile, from the
 * filter and the track handlers, and are rebuilt when either is exchanged or a handler changes.
 */
#include "lumora/collada/animation/CAnimationTreeCookie.h"

#include "lumora/collada/animation/CAnimationFilter.h"
#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/animation/CAnimationTrackHandlers.h"
#include "lumora/collada/animation/IAnimationTargetRoot.h"
#include "lumora/collada/animation/ISceneNodeAnimator.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/driver/CLight.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"

namespace lumora::collada {

namespace {

struct SParticleParameter {
    const char* Name;
    bool Lockable; // the system may drive it itself
};

// Particle parameter animated by a channel kind (32 to 98); several kinds share one: a vector
// and its separate components.
SParticleParameter particleParameter(SChannel::Type kind)
{
    // The names are lookup keys for getParticleSystemParameter, so another spelling asks for
    // another parameter. Kinds 33 and 59 to 62 all give TargetSize, for example. A new kind needs
    // a case here as well as a place in bind's range of 32 to 98.
    switch (kind) {
    case 32: case 55: return {"BirthRate", false};
    case 33: case 59: case 60: case 61: case 62: return {"TargetSize", false};
    case 34: case 63: case 64: case 65: case 66: return {"SizeVariation", false};
    case 35: case 71: return {"Speed", false};
    case 36: case 72: return {"SpeedVariation", false};
    case 37: case 74: case 75: case 76: case 77: return {"Direction", false};
    case 38: case 78: case 79: case 80: case 81: return {"DirectionVariation", false};
    case 39: case 87: return {"SpinTime", false};
    case 40: case 88: return {"SpinVariation", false};
    case 41: case 85: return {"SpinPhase", false};
    case 42: case 86: return {"SpinPhaseVariation", false};
    case 43: return {"SpinAxis", false};
    case 44: return {"SpinAxisVariation", false};
    case 45: return {"AnimOffset", false};
    case 46: return {"AnimOffsetVariation", false};
    case 47: return {"DiffuseColorAnimLength", false};
    case 48: return {"DiffuseColorAnimLengthVariation", false};
    case 49: return {"DiffuseColorAnimScaleMultiplier", false};
    case 50: return {"DiffuseColorAnimScaleMultiplierVariation", false};
    case 51: return {"TextureTranformAnimLength", false};
    case 52: return {"TextureTranformAnimLengthVariation", false};
    case 53: return {"TextureTransformAnimScaleMultiplier", false};
    case 54: return {"TextureTransformAnimScaleMultiplierVariation", false};
    case 56: return {"BirthRateVariation", false};
    case 57: return {"Life", false};
    case 58: return {"LifeVariation", false};
    case 67: case 68: case 69: case 70: return {"SizeScale", true};
    case 73: return {"SpeedScale", true};
    case 82: return {"RadiusLength", false};
    case 83: return {"Width", false};
    case 84: return {"Height", false};
    case 89: return {"SpinScale", true};
    case 90: case 91: case 92: case 93: return {"SpinPivotPoint", false};
    case 94: return {"MotionRandom", false};
    case 95: return {"MotionRandomVariation", false};
    case 96: return {"MotionRandomScale", true};
    case 97: return {"MotionRandomChangeTime", true};
    case 98: return {"MotionRandomRandomness", true};
    default: return {nullptr, false};
    }
}

} // namespace

void CAnimationTargets::set(const std::vector<std::uint32_t>& bits, int trackCount)
{
    Tracks.clear();
    for (int i = 0; i < trackCount; ++i) {
        // Track 37 is bit 5 of word 1. Tracks past the end of bits count as off, and the resulting
        // list is in ascending order.
        const std::size_t word = static_cast<std::size_t>(i) / 32;
        if (word < bits.size() && (bits[word] >> (i % 32) & 1u))
            Tracks.push_back(static_cast<std::uint16_t>(i));
    }
}

CAnimationTreeCookie::CAnimationTreeCookie(IAnimationTargetRoot* root,
                                           const boost::intrusive_ptr<ISceneNodeAnimator>& animator)
    : CAnimationTreeCookie(root, animator ? animator->getAnimationSet() : nullptr,
                           animator ? animator->getMaxStackedAnimator() : 0)
{
}

CAnimationTreeCookie::CAnimationTreeCookie(IAnimationTargetRoot* root, const boost::intrusive_ptr<CAnimationSet>& set,
                                           int stackedAnimators)
    : AnimationSet(set)
{
    const int n = set ? set->getTrackCount() : 0;
    if (set && n > 0) {
        // Both tables belong to the set, which AnimationSet keeps alive as long as the cookie
        // holds it. With no tracks, the loop below does not read them.
        TrackValueSizes = set->getValueSizes().data();
        TrackValueOffsets = set->getValueOffsets().data();
    }
    AllTargets = new CAnimationTargets(static_cast<std::size_t>(n));
    HandledTargets = new CAnimationTargets(static_cast<std::size_t>(n));
    UnhandledTargets = new CAnimationTargets(static_cast<std::size_t>(n));
    Targets.assign(static_cast<std::size_t>(n), nullptr);
    Infos.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        ValueSize += TrackValueSizes[i];
    // Room for one full set of values per stacked animator: tracks of 12, 16 and 12 bytes make 40,
    // and three animators 120.
    StackedValueSize = ValueSize * stackedAnimators;
    // Comes last, because setTarget writes into Targets and Infos, which must have their size by
    // then.
    bind(root);
}

CAnimationTreeCookie::~CAnimationTreeCookie() = default;

void CAnimationTreeCookie::bind(IAnimationTargetRoot* root)
{
    if (!root || !AnimationSet)
        return;
    CAnimationSet& set = *AnimationSet;
    for (int i = 0; i < getTrackCount(); ++i) {
        const SChannel::Type kind = set.getTrackKind(i);
        const char* name = set.getTargetName(i);
        if (!name)
            continue;
        // The kind decides which lookup the root is asked for. A kind outside all the ranges, 25
        // for instance, leaves the track's target as it was, which is null after construction.
        if ((kind >= 1 && kind <= 5) || (kind >= 9 && kind <= 13) || kind == 24) {
            setTarget(i, root->findAnimatedNode(name), nullptr);
        } else if (kind >= 14 && kind <= 17) {
            setTarget(i, root->findAnimatedCamera(name), nullptr);
        } else if (kind == 18) {
            const SChannel* channel = set.getChannel(static_cast<unsigned>(i));
            // The name alone does not pick a single weight, so the channel's sub-index goes along
            // with it.
            setTarget(i, channel ? root->getMorphTargetWeight(name, channel->subIndex()) : nullptr, nullptr);
        } else if (kind == 19 || kind == 20) {
            setTarget(i, root->findAnimatedLight(name), nullptr);
        } else if (kind == 30) {
            setTarget(i, root->findMaterial(name), nullptr);
        } else if (kind >= 114 && kind <= 119) {
            video::CMaterial* material = root->findMaterial(name);
            const char* parameter = set.getParameterName(i);
            const video::CMaterialRenderer* renderer = material ? material->getMaterialRenderer().get() : nullptr;
            // 0xFFFF stands for no usable parameter. A missing material, renderer or parameter
            // name gives it too, so all these cases end in a null target below.
            const unsigned short id = renderer && parameter ? renderer->getParameterID(parameter, 0) : 0xFFFF;
            if (id != 0xFFFF) {
                // A local is enough, since setTarget stores a clone.
                const animation_track::CMaterialApplicatorInfo info(id);
                setTarget(i, material, &info);
            } else {
                setTarget(i, nullptr, nullptr);
            }
        } else if (kind >= 32 && kind <= 98) {
            const SParticleParameter parameter = particleParameter(kind);
            void* storage = nullptr;
            bool locked = false;
            const bool found = parameter.Name &&
                               root->getParticleSystemParameter(name, parameter.Name, storage, locked);
            // A parameter the system drives itself keeps whatever the track held.
            if (found && parameter.Lockable && locked)
                continue;
            // A parameter that isn't found clears the target, unlike a locked one, which was
            // skipped above.
            setTarget(i, found ? storage : nullptr, nullptr);
        }
    }
}

// Target and info are replaced together: a null info also drops the applicator data left from an
// earlier target.
void CAnimationTreeCookie::setTarget(int track, void* target, const animation_track::CApplicatorInfo* info)
{
    if (track < 0 || track >= getTrackCount())
        return;
    Targets[static_cast<std::size_t>(track)] = target;
    Infos[static_cast<std::size_t>(track)] = info ? info->clone() : nullptr;
}

bool CAnimationTreeCookie::isDirty() const
{
    // Handlers can change without the cookie being told, so their revision is compared with the
    // one compile last saw.
    return Dirty != 0 || (TrackHandlers && TrackHandlers->getRevision() != HandlersRevision);
}

void CAnimationTreeCookie::compile()
{
    if (!isDirty())
        return;
    const int n = getTrackCount();
    // A copy, so that the steps below leave the filter that was set unchanged.
    CAnimationFilter f = Filter ? CAnimationFilter(*Filter) : CAnimationFilter(this);
    AllTargets->set(f.getBits(), n);
    // Without handlers the handled and unhandled lists stay as they were.
    if (TrackHandlers) {
        const CAnimationFilter& handled = TrackHandlers->getFilter();
        // Take tracks 0 to 3, a filter with 0, 1 and 2, and handlers on 1 and 3: AllTargets has 0,
        // 1, 2, HandledTargets gets 1, and UnhandledTargets gets 0 and 2.
        f.intersect(handled);
        HandledTargets->set(f.getBits(), n);
        f.set(handled);
        f.inverse();
        // The inverse also holds unhandled tracks that the filter turns off, so the filter has to
        // be applied again.
        if (Filter)
            f.intersect(*Filter);
        UnhandledTargets->set(f.getBits(), n);
        HandlersRevision = TrackHandlers->getRevision();
    }
    Dirty = 0;
}

void CAnimationTreeCookie::setFilter(const boost::intrusive_ptr<CAnimationFilter>& filter)
{
    if (filter == Filter)
        return;
    Filter = filter;
    Dirty = 1;
}

void CAnimationTreeCookie::setTrackHandlers(const boost::intrusive_ptr<CAnimationTrackHandlers>& handlers)
{
    if (handlers == TrackHandlers)
        return;
    TrackHandlers = handlers;
    // Needed although isDirty compares revisions: the new handlers may have the same revision
    // number as the old ones, for example both 3.
    Dirty = 1;
}

} // namespace lumora::collada
