// Animation tracks over arbitrary database bytes: every animation's applicator is chosen, bound
// to every segment's key data and evaluated at times around its keys (plain, hinted, through a
// cookie, blended); the first parametric controller's block is read as a triangle grid.
#include "ArchiveFuzz.h"
#include "EngineFuzz.h"
#include "lumora/collada/animation/CAnimationTrackEx.h"
#include "lumora/collada/animation/CBarycentricGrid2d.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"

#include <cstring>

using namespace lumora;
using namespace lumora::collada;

namespace {

// Evaluates animation tracks straight from the resource image, without a player or scene nodes.
// For each pair of segment and animation the entry function acquires the key block, picks the
// track, binds an accessor to both and hands it to play, once without and once with a cookie.
// Results end in Sink, whose volatile writes keep the evaluation from being dropped as unused.
volatile float Sink;

// The first three slots of out take the values from getValue and then serve as inputs to the
// combining calls, which write to the fourth.
void play(const CAnimationTrackEx& track, const SAnimationAccessor& accessor)
{
    // Each slot has room for 16 floats and starts at zero, so the combining calls read defined
    // bytes even where a track writes a shorter value.
    alignas(16) unsigned char out[4][64] = {};
    // Declared outside the loop, so it is not reset between times and is also shared by the two
    // hinted calls.
    int hint = 0;
    for (float time : {-50.0f, 0.0f, 16.5f, 33.2f, 100.0f, 333.0f, 1e9f}) {
        track.getValue(accessor, time, out[0], true);
        track.getValue(accessor, time, out[1], hint, true);
        track.getValue(accessor, time, out[2], hint, false);
    }
    // The weights add up to 1.
    const float weights[3] = {0.25f, 0.5f, 0.25f};
    track.getBlendedValue(out, weights, 3, out[3]);
    track.getAddedValue(out, weights, 3, out[3]);
    track.getDeltaValue(out, 4, out[3]);
    track.getHandledValue(out, 2, 0x15, out[3]);
    float v;
    std::memcpy(&v, out[3], sizeof v);
    Sink = v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CResFileManager* cache = fuzzsupport::ResFileCache();
    fuzzsupport::InputReader reader(data, size);
    boost::intrusive_ptr<io::IReadFile> file = fuzzsupport::MemoryFile(data, size);
    boost::intrusive_ptr<CResFile> loaded = cache->get(file, nullptr, true, false);
    if (loaded) {
        res::File& image = loaded->getImage();
        const SCollada* root = image.root();
        // Without a root or segment list the spans stay empty, and the loops below do nothing.
        const auto* segmentList = root ? image.get(root->Segments) : nullptr;
        auto segments = segmentList ? image.get(*segmentList) : std::span<const SAnimationSegment>();
        auto animations = root ? image.get(root->Animations) : std::span<const SAnimation>();
        // Lets 64 segments through and stops at the 65th; with up to 64 animations each, that is
        // at most 4096 pairs.
        int budget = 64;
        for (const SAnimationSegment& segment : segments) {
            if (--budget < 0)
                break;
            // A block that was acquired must be released at the end of the round, after the last
            // accessor bound to it is gone; a null result has nothing to release.
            const auto* block = static_cast<const SAnimationData*>(image.acquire(segment.Data, reader));
            if (!block)
                continue;
            for (std::size_t i = 0; i < animations.size() && i < 64; ++i) {
                const CAnimationTrackEx* track = CColladaDatabase::getAnimationTrackEx(image, &animations[i]);
                if (!track)
                    continue;
                SAnimationAccessor accessor;
                SAnimationAccessorCookie cookie;
                if (!accessor.bind(image, &animations[i], block, *track))
                    continue;
                play(*track, accessor);
                // The accessor keeps only a pointer to the cookie, so both are local to the same
                // round and each pair starts with a new cookie.
                cookie.enabled = 1;
                accessor.cookie = &cookie;
                play(*track, accessor);
            }
            image.release(segment.Data);
        }
        auto sets = root ? image.get(root->ParametricAnimationSets) : std::span<const SParametricAnimationSet>();
        if (!sets.empty()) {
            auto controllers = image.get(sets[0].Controllers);
            if (!controllers.empty()) {
                const auto* record =
                    image.get(controllers[0].Block.as<parametric_animation_set::SBarycentricGrid2D>());
                if (record) {
                    CBarycentricGrid2d<SAnimationSurface> grid(image, *record);
                    core::vector3df b;
                    for (float x : {-1.0f, 0.0f, 0.5f, 1.0f, 100.0f})
                        if (grid.get(core::vector2df(x, x * 0.5f), b))
                            Sink = b.X;
                }
            }
        }
    }
    // This pointer lives outside the block above, so it is dropped by hand before the cache is
    // emptied.
    loaded.reset();
    cache->unloadAll();
    return 0;
}
