/*
 * Merges the animations of several libraries into one list of tracks and records what feeds each
 * track in each library. Libraries and an optional template are added first; compile() then
 * collects the tracks, drops unsupplied ones if so configured, and fills Bindings, one row per
 * library. compileInternal() follows with the clip times and the packed layout of a pose.
 * Channels, Tracks and Names are read with the same track index, and TracksByTarget maps a target
 * name to such indices. A library added later needs a new compile(), as Bindings is sized by the
 * library count.
 */
#include "lumora/collada/animation/CAnimationSet.h"

#include "lumora/collada/animation/CAnimationSetTransformationTemplate.h"
#include "lumora/collada/animation/ISceneNodeAnimatorChannelType.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/os/Printer.h"
#include "vnf/console/Console.h"

#include <cstring>

namespace lumora::collada {

namespace {

// Null matches nothing, not even another null, so channels without a readable name are not merged
// into one track.
bool sameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

const res::File* imageOf(const CColladaDatabase& library)
{
    return library.isLoaded() ? &library.getResFile()->getImage() : nullptr;
}

} // namespace

CAnimationSet::CAnimationSet() = default;

CAnimationSet::~CAnimationSet()
{
    remAnimationTemplate();
}

int CAnimationSet::addAnimationLibrary(const char* url)
{
    // This database only serves the load call; the one that is stored is built around the loaded
    // file.
    CColladaDatabase database(boost::intrusive_ptr<CResFile>(), CColladaDatabase::DefaultFactory);
    boost::intrusive_ptr<CResFile> file;
    if (url && CResFileManager::Inst)
        file = CResFileManager::Inst->load(url, &database, false, nullptr);
    if (!file || !file->isLoaded()) {
        vnf::Console::Print("ERROR: CAnimationSet::addAnimationLibrary: Unable to add url: %s\n", url ? url : "");
        return getLibraryCount() - 1;
    }
    return addAnimationLibrary(CColladaDatabase(file, CColladaDatabase::DefaultFactory));
}

int CAnimationSet::addAnimationLibrary(const CColladaDatabase& database)
{
    // Databases are told apart by their resource file, so adding the same file again returns the
    // first index and makes no second row of bindings.
    for (std::size_t i = 0; i < Libraries.size(); ++i)
        if (Libraries[i].getResFile() == database.getResFile())
            return static_cast<int>(i);
    Libraries.push_back(database);
    return getLibraryCount() - 1;
}

// Finds the owner by address: the library whose image contains the record. A record from elsewhere
// gives -1, which makes addAnimation() refuse it.
int CAnimationSet::libraryOf(const void* record) const
{
    for (std::size_t i = 0; i < Libraries.size(); ++i) {
        const res::File* image = imageOf(Libraries[i]);
        if (image && image->contains(record))
            return static_cast<int>(i);
    }
    return -1;
}

// Names are compared as text because the two channels may lie in different images, where
// references to equal strings need not agree.
bool CAnimationSet::sameProperty(const STrackNames& names, const SChannel& channel, const CColladaDatabase& library,
                                 const SChannel& other) const
{
    if (!detail::ISceneNodeAnimatorChannelType::compatible(channel.Kind, other.Kind))
        return false;
    if (!sameText(names.Target, library.text(other.Target)))
        return false;
    // Kind 18 needs the same sub-index as well; other kinds can match although theirs differ.
    if (other.Kind == 18 && channel.subIndex() != other.subIndex())
        return false;
    // Every material-parameter kind names its parameter: two parameters of one material are
    // two tracks, texture transforms included.
    if (hasParameterName(other.Kind) && !sameText(names.Parameter, library.text(other.parameter())))
        return false;
    return true;
}

int CAnimationSet::addAnimation(const SAnimation* animation)
{
    const int l = libraryOf(animation);
    if (l < 0)
        return -1;
    const CColladaDatabase& library = Libraries[static_cast<std::size_t>(l)];
    const SChannel* channel = library.get(animation->Channel);
    if (!channel)
        return -1;
    const char* target = library.text(channel->Target);
    if (!target)
        return -1;
    // Only tracks with the same target can match, so the map spares a search through all of them.
    // On a match the existing index is returned, and the channel added first goes on describing
    // the track.
    auto candidates = TracksByTarget.find(target);
    if (candidates != TracksByTarget.end())
        for (int i : candidates->second)
            if (sameProperty(Names[static_cast<std::size_t>(i)], *Channels[static_cast<std::size_t>(i)], library,
                             *channel))
                return i;
    // Looked up before anything is stored, so an animation without a track leaves the lists
    // untouched and in step with each other.
    const CAnimationTrackEx* track = library.getAnimationTrack(animation);
    if (!track)
        return -1;
    STrackNames names;
    names.Target = library.text(channel->Target);
    names.Parameter = hasParameterName(channel->Kind) ? library.text(channel->parameter()) : nullptr;
    names.Library = l;
    Channels.push_back(channel);
    Tracks.push_back(track);
    Names.push_back(names);
    TracksByTarget[names.Target].push_back(static_cast<int>(Channels.size()) - 1);
    return static_cast<int>(Channels.size()) - 1;
}

void CAnimationSet::indexTracks()
{
    TracksByTarget.clear();
    for (std::size_t i = 0; i < Names.size(); ++i)
        TracksByTarget[Names[i].Target].push_back(static_cast<int>(i));
}

// Groups a library's animations by target name, so that findAnimation() compares a track only with
// those of its own target. Animations whose channel or target cannot be read are left out.
CAnimationSet::AnimationIndex CAnimationSet::indexAnimations(const CColladaDatabase& library)
{
    AnimationIndex index;
    const SCollada* root = library.getRoot();
    if (!root)
        return index;
    for (const SAnimation& animation : library.get(root->Animations)) {
        const SChannel* channel = library.get(animation.Channel);
        const char* target = channel ? library.text(channel->Target) : nullptr;
        if (target)
            index[target].push_back(&animation);
    }
    return index;
}

const SAnimation* CAnimationSet::findAnimation(const CColladaDatabase& library, const AnimationIndex& index,
                                               int track) const
{
    const STrackNames& names = Names[static_cast<std::size_t>(track)];
    const SChannel& channel = *Channels[static_cast<std::size_t>(track)];
    auto candidates = index.find(names.Target ? names.Target : "");
    if (candidates == index.end())
        return nullptr;
    // Where several animations fit, the first in the library's own order is taken.
    for (const SAnimation* animation : candidates->second) {
        const SChannel* other = library.get(animation->Channel);
        // An animation no applicator plays cannot serve the track.
        if (other && sameProperty(names, channel, library, *other) && library.getAnimationTrack(animation))
            return animation;
    }
    return nullptr;
}

// Returns a pointer into the library's image, not a copy, so a binding made from it depends on
// that image staying loaded.
const void* CAnimationSet::getRestValue(const CColladaDatabase& library, const char* target, const SChannel& channel,
                                        const char* parameter, std::uint32_t size)
{
    const res::File* image = imageOf(library);
    if (!image || !target)
        return nullptr;
    const void* out = nullptr;
    if (hasParameterName(channel.Kind)) {
        // The database compares parameter names by their reference in its own image.
        const SMaterial* material = parameter ? library.getMaterial(target) : nullptr;
        if (!material)
            return nullptr;
        // The track's parameter name may come from another library, so the setting with the same
        // text is searched for and its own reference is passed on. Without such a setting, out
        // stays null and so does the result.
        for (const SParamSetting& setting : library.get(material->Params, material->ParamCount)) {
            if (sameText(library.text(setting.ChannelName), parameter)) {
                const std::uint32_t word = setting.ChannelName.Value;
                if (!library.getDefaultValue(target, channel.Kind, &out, &word))
                    return nullptr;
                break;
            }
        }
    } else {
        const std::uint32_t word = channel.Sub;
        if (!library.getDefaultValue(target, channel.Kind, &out, &word))
            return nullptr;
    }
    // Players copy the whole value from there: it must lie inside the image.
    const std::uint32_t ref = out ? image->refOf(out) : 0;
    // A null value leaves ref at 0 and is refused. Otherwise size bytes must be readable from ref:
    // for a 16-byte value, a start only 8 bytes before the image's end is no use.
    if (ref == 0 || image->get(res::Ref<std::uint8_t>{ref}, size).empty())
        return nullptr;
    return out;
}

const void* CAnimationSet::findRestValue(const CColladaDatabase& library, int track) const
{
    const STrackNames& names = Names[static_cast<std::size_t>(track)];
    const std::uint32_t size = static_cast<std::uint32_t>(Tracks[static_cast<std::size_t>(track)]->getValueSize());
    return getRestValue(library, names.Target, *Channels[static_cast<std::size_t>(track)], names.Parameter, size);
}

// Asks with the library the track was first taken from, not the one being bound, so the request is
// the same whichever library lacks the track.
const void* CAnimationSet::templateRestValue(int track) const
{
    if (!Template)
        return nullptr;
    const STrackNames& names = Names[static_cast<std::size_t>(track)];
    const void* value = nullptr;
    const std::uint32_t size = static_cast<std::uint32_t>(Tracks[static_cast<std::size_t>(track)]->getValueSize());
    if (Template->getDefaultValue(Channels[static_cast<std::size_t>(track)],
                                  Libraries[static_cast<std::size_t>(names.Library)], size, &value))
        return value;
    return nullptr;
}

// Leaves TracksByTarget and TrackCount out of date; compile() sets both again after its last
// removal.
void CAnimationSet::removeTrack(std::size_t track)
{
    Channels.erase(Channels.begin() + static_cast<std::ptrdiff_t>(track));
    Tracks.erase(Tracks.begin() + static_cast<std::ptrdiff_t>(track));
    Names.erase(Names.begin() + static_cast<std::ptrdiff_t>(track));
}

// Libraries, template and clip times stay as they are; only what describes tracks and their layout
// is emptied.
void CAnimationSet::clearTracks()
{
    Channels.clear();
    Tracks.clear();
    Names.clear();
    TracksByTarget.clear();
    TrackCount = 0;
    Bindings.clear();
    ValueSizes.clear();
    ValueOffsets.clear();
    PoseSize = 0;
}

bool CAnimationSet::compile()
{
    if (Template)
        Template->setUnAdded();

    for (const CColladaDatabase& library : Libraries) {
        const SCollada* root = library.getRoot();
        if (!root)
            continue;
        for (const SAnimation& animation : library.get(root->Animations)) {
            // With a template, only animations whose channel it accepts go on to become tracks.
            if (Template && !Template->isAnimationExist(library.get(animation.Channel), library))
                continue;
            addAnimation(&animation);
        }
    }

    if (Template)
        Template->addChannels(&Channels, &Tracks);

    // Built once up front, because both the dropping pass and the binding pass search them for
    // each pair of library and track.
    std::vector<AnimationIndex> indices;
    indices.reserve(Libraries.size());
    for (const CColladaDatabase& library : Libraries)
        indices.push_back(indexAnimations(library));

    for (std::size_t l = 0; l < Libraries.size(); ++l) {
        const CColladaDatabase& library = Libraries[l];
        // The index moves on only when the track stays, because a removal shifts the next track
        // into slot k.
        for (std::size_t k = 0; k < Channels.size();) {
            const int t = static_cast<int>(k);
            const bool supplied = findAnimation(library, indices[l], t) || findRestValue(library, t);
            // Under EMB_DROP_CHANNEL a track must have an animation or a value in each library, or
            // one from the template. If library 0 animates a property that library 1 and the
            // template know nothing of, the track is dropped for both.
            if (supplied || templateRestValue(t) || MismatchBehavior != EMB_DROP_CHANNEL) {
                ++k;
                continue;
            }
            removeTrack(k);
        }
    }

    // Removals shifted the later tracks down, so the map's indices are rebuilt before TrackCount
    // and the bindings are set from the final list.
    indexTracks();
    TrackCount = static_cast<int>(Channels.size());
    // Entries of an earlier compile would point at tracks that moved: start empty.
    Bindings.assign(Libraries.size() * Channels.size(), SBinding{});
    for (std::size_t l = 0; l < Libraries.size(); ++l) {
        for (int t = 0; t < TrackCount; ++t) {
            // Each library has a row of TrackCount entries: with 3 tracks, track 2 of library 1 is
            // at 1 * 3 + 2 = 5.
            SBinding& binding = Bindings[l * static_cast<std::size_t>(TrackCount) + static_cast<std::size_t>(t)];
            // An animation comes before the library's own value, and that before the template's.
            // An entry with none of them stays as SBinding{}, which can happen only when
            // unsupplied channels are not dropped.
            if (const SAnimation* animation = findAnimation(Libraries[l], indices[l], t)) {
                binding = {EBK_ANIMATION, animation};
            } else if (const void* value = findRestValue(Libraries[l], t)) {
                binding = {EBK_CONSTANT, value};
            } else if (const void* rest = templateRestValue(t)) {
                binding = {EBK_CONSTANT, rest};
            }
        }
    }
    return compileInternal();
}

bool CAnimationSet::compileInternal()
{
    // A library without a root keeps 0 for start, end and length, so the three lists still have
    // one entry per library.
    StartTimes.assign(Libraries.size(), 0.0f);
    EndTimes.assign(Libraries.size(), 0.0f);
    Lengths.assign(Libraries.size(), 0.0f);
    for (std::size_t l = 0; l < Libraries.size(); ++l) {
        if (const SCollada* root = Libraries[l].getRoot()) {
            StartTimes[l] = static_cast<float>(root->DefaultClip.Start);
            EndTimes[l] = static_cast<float>(root->DefaultClip.End);
            Lengths[l] = EndTimes[l] - StartTimes[l];
        }
    }

    ValueSizes.clear();
    ValueOffsets.clear();
    ValueSizes.reserve(static_cast<std::size_t>(TrackCount));
    ValueOffsets.reserve(static_cast<std::size_t>(TrackCount));
    std::uint32_t total = 0;
    for (int t = 0; t < TrackCount; ++t) {
        const int size = Tracks[static_cast<std::size_t>(t)]->getValueSize();
        // Sizes are kept in 8 bits and offsets in 16: a larger pose would make tracks
        // overwrite each other in every packed block, so the set refuses it.
        if (size < 0 || size > 0xFF || total + static_cast<std::uint32_t>(size) > MaxPoseSize) {
            // Logged before clearTracks(), which wipes the count and the target name that the
            // message prints.
            os::Printer::logf(ELL_ERROR,
                              "Animation set: the pose of %d tracks does not fit %u bytes (track %d, \"%s\"); no "
                              "track is kept",
                              TrackCount, MaxPoseSize, t, getTargetName(t) ? getTargetName(t) : "");
            clearTracks();
            return false;
        }
        ValueSizes.push_back(static_cast<std::uint8_t>(size));
        // Sizes 12, 16 and 4 give offsets 0, 12 and 28 and a PoseSize of 32. combineTracks()
        // multiplies an offset by the number of values per track, so with two poses track 1 starts
        // at byte 24.
        ValueOffsets.push_back(static_cast<std::uint16_t>(total));
        total += static_cast<std::uint32_t>(size);
    }
    PoseSize = total;
    return true;
}

// The set owns the template, and the returned pointer is good only until the next template is
// added or remAnimationTemplate() runs. A null database leaves the present template in place.
IAnimationSetTemplate* CAnimationSet::addAnimationTemplate(const CColladaDatabase* database)
{
    if (!database)
        return nullptr;
    Template = std::make_unique<CAnimationSetTransformationTemplate>(*database);
    return Template.get();
}

IAnimationSetTemplate* CAnimationSet::addAnimationTemplate(scene::ISceneNode* node, const CColladaDatabase& database)
{
    Template = std::make_unique<CAnimationSetTransformationTemplate>(node, database);
    return Template.get();
}

void CAnimationSet::remAnimationTemplate()
{
    Template.reset();
}

} // namespace lumora::collada
