#pragma once
// The animations of one or more scene databases (its libraries) gathered into one list of
// tracks, so that one player can play any library on the same node tree. A track is one
// animated property of one target; compile() gives each a shared track applicator, a value
// size and an offset in a packed value block, and records for every (library, track) where
// that library's value comes from: an animation, a constant rest value, or nothing.
//
// A set is filled and compiled once, then shared read-only by every animator that plays it.
// Track indices are the common currency of the animation code: tree cookies, filters, key
// hints and packed value blocks all use them.
//
// Channel records live in the images of the libraries, whose texts are references inside
// those images; the set resolves each track's target and parameter name once, when the
// track is made, and compares tracks by those texts.
#include "lumora/collada/animation/CAnimationTrackEx.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/core/IReferenceCounted.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumora::scene {
class ISceneNode;
}

namespace lumora::collada {

class IAnimationSetTemplate;

enum E_MISMATCH_BEHAVIOR : std::int32_t {
    // A channel that some library supplies neither by an animation nor by a rest value is
    // removed from the set.
    EMB_DROP_CHANNEL = 0,
    // Such a channel stays; that library's binding for it is empty (any non-zero value).
    EMB_KEEP_CHANNEL = 1,
};

class CAnimationSet : public IReferenceCounted {
public:
    enum E_BINDING_KIND : std::int32_t {
        EBK_NONE = 0,      // the library supplies nothing; players leave the target alone
        EBK_CONSTANT = 1,  // data: the value (value-size bytes) in the library or template
        EBK_ANIMATION = 2, // data: the library's SAnimation record
    };
    struct SBinding {
        std::int32_t kind = EBK_NONE;
        const void* data = nullptr;
    };

    // Largest packed pose: offsets are 16-bit.
    static constexpr std::uint32_t MaxPoseSize = 0xFFFF;

    CAnimationSet();
    ~CAnimationSet() override;
    CAnimationSet(const CAnimationSet&) = delete;
    CAnimationSet& operator=(const CAnimationSet&) = delete;

    // Takes effect at the next compile().
    virtual void setMismatchBehavior(E_MISMATCH_BEHAVIOR behavior) { MismatchBehavior = behavior; }
    E_MISMATCH_BEHAVIOR getMismatchBehavior() const { return MismatchBehavior; }

    // The channel of a track (the record of the first library animation that made it).
    virtual const SChannel* getAnimationTrack(int track) const { return getChannel(static_cast<unsigned>(track)); }
    virtual const CAnimationTrackEx* getAnimationTrackEx(int track) const
    {
        return Tracks[static_cast<std::size_t>(track)];
    }

    // Loads the database at url through the resource-file cache and adds it. On failure the
    // set is unchanged and the result is the library count minus 1.
    virtual int addAnimationLibrary(const char* url);
    // Adds the handle, or finds a library of the same loaded file; its library index.
    virtual int addAnimationLibrary(const CColladaDatabase& database);
    // Libraries stay for the set's life.
    virtual void remAnimationLibrary(CColladaDatabase& /*database*/) {}
    virtual void remAnimationLibrary(int /*library*/) {}

    // Merges the channels of every library into tracks, binds every (library, track) and lays
    // out the packed values. False, with a logged error and no track at all, when the pose
    // would not fit 16-bit offsets or a value size 8 bits.
    virtual bool compile();

    // Adds the animation's channel as a track, or finds the track that animates the same
    // property; the track index, or -1 when no applicator plays the animation or the record
    // belongs to none of the libraries.
    virtual int addAnimation(const SAnimation* animation);
    virtual int remAnimation(const SAnimation* /*animation*/) { return 0; }

    virtual const SChannel* getChannel(unsigned track) const { return Channels[track]; }

    // Transformation template over the database's visual scenes, or over a subtree of nodes
    // built from `database`; it replaces (and destroys) any template the set had.
    IAnimationSetTemplate* addAnimationTemplate(const CColladaDatabase* database);
    IAnimationSetTemplate* addAnimationTemplate(scene::ISceneNode* node, const CColladaDatabase& database);
    void remAnimationTemplate();
    IAnimationSetTemplate* getAnimationTemplate() const { return Template.get(); }

    // ---- read access for animators, filters and cookies ----
    int getTrackCount() const { return TrackCount; }
    const std::vector<std::uint8_t>& getValueSizes() const { return ValueSizes; }
    const std::vector<std::uint16_t>& getValueOffsets() const { return ValueOffsets; }
    // Sum of the value sizes: the bytes of one packed pose.
    std::uint32_t getPoseSize() const { return PoseSize; }
    int getLibraryCount() const { return static_cast<int>(Libraries.size()); }
    const std::vector<CColladaDatabase>& getLibraries() const { return Libraries; }
    const CColladaDatabase& getLibrary(int library) const { return Libraries[static_cast<std::size_t>(library)]; }
    const std::vector<SBinding>& getBindings() const { return Bindings; }
    const SBinding& getBinding(int library, int track) const
    {
        return Bindings[static_cast<std::size_t>(library) * static_cast<std::size_t>(TrackCount) +
                        static_cast<std::size_t>(track)];
    }
    const std::vector<float>& getStartTimes() const { return StartTimes; }
    const std::vector<float>& getEndTimes() const { return EndTimes; }
    const std::vector<float>& getLengths() const { return Lengths; }

    // The texts of a track's channel, resolved in the image it came from.
    const char* getTargetName(int track) const { return Names[static_cast<std::size_t>(track)].Target; }
    // Material-parameter kinds: the parameter's name; null for other kinds.
    const char* getParameterName(int track) const { return Names[static_cast<std::size_t>(track)].Parameter; }
    SChannel::Type getTrackKind(int track) const { return Channels[static_cast<std::size_t>(track)]->Kind; }

    // The rest value `channel` (kind and sub-index) animates for `target` in a library, when
    // `size` bytes of it lie inside the library's image; null otherwise. Material parameters
    // are found by `parameter`, their name.
    static const void* getRestValue(const CColladaDatabase& library, const char* target, const SChannel& channel,
                                    const char* parameter, std::uint32_t size);

    // Whether kind carries a parameter name at its sub word (material-parameter kinds).
    static bool hasParameterName(SChannel::Type kind) { return kind >= 114 && kind <= 119; }

private:
    struct STrackNames {
        const char* Target = nullptr;
        const char* Parameter = nullptr;
        int Library = -1; // where the channel record lives
    };

    // A library's animations by target name, made once per compile: matching stays linear in
    // the animations however many tracks there are.
    using AnimationIndex = std::unordered_map<std::string_view, std::vector<const SAnimation*>>;

    // Second half of compile(): value layout and per-library times.
    bool compileInternal();
    int libraryOf(const void* record) const;
    bool sameProperty(const STrackNames& names, const SChannel& channel, const CColladaDatabase& library,
                      const SChannel& other) const;
    static AnimationIndex indexAnimations(const CColladaDatabase& library);
    const SAnimation* findAnimation(const CColladaDatabase& library, const AnimationIndex& index, int track) const;
    void indexTracks();
    const void* findRestValue(const CColladaDatabase& library, int track) const;
    const void* templateRestValue(int track) const;
    void removeTrack(std::size_t track);
    void clearTracks();

    E_MISMATCH_BEHAVIOR MismatchBehavior = EMB_DROP_CHANNEL;
    std::vector<const SChannel*> Channels;
    std::vector<const CAnimationTrackEx*> Tracks;
    std::vector<STrackNames> Names;
    std::unordered_map<std::string_view, std::vector<int>> TracksByTarget;
    int TrackCount = 0;
    std::vector<std::uint8_t> ValueSizes;
    std::vector<std::uint16_t> ValueOffsets;
    std::uint32_t PoseSize = 0;
    std::vector<CColladaDatabase> Libraries;
    std::vector<SBinding> Bindings;
    std::vector<float> StartTimes;
    std::vector<float> EndTimes;
    std::vector<float> Lengths;
    std::unique_ptr<IAnimationSetTemplate> Template;
};

} // namespace lumora::collada
