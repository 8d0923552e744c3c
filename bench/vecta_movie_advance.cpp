// Advancing a movie of 1,000 placed clips, each looping over two frames that move its shape,
// one frame per iteration. The counter frame_share is the time of one frame as a share of a
// 60 Hz game frame (the goal is below 0.05 in a Release build); allocations_per_frame counts
// the heap allocations a running frame makes (the goal is none).
//
// Advancing the most buttons a player makes, nested as deep as they may (a button that shows
// itself twice), against the anchor of about as many nested three deep: a frame's cost must not
// grow with the depth (the goal is a ratio below 2; a drag step that walked each button's
// parents for the drag state made it near 4, and 28 ms a frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "swfwriter/SwfWriter.h"
#include "vecta/core/Allocator.h"
#include "vecta/display/Root.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/Player.h"
#include "vecta/swf/File.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/TagLoaders.h"
#include "vnf/memory/CustomAllocator.h"

namespace {

constexpr int kClips = 1000;

// Counts the allocations of the thread it is pushed on and serves none of them.
class CountingAllocator : public CustomAllocator {
public:
    ~CountingAllocator() override { Unregister(); }
    void* Alloc(std::size_t) override
    {
        ++count;
        return nullptr;
    }
    void Free(void*) override {}
    bool Owns(void const*) const override { return false; }
    void GetBounds(void const*& begin, void const*& end) const override { begin = end = nullptr; }
    long long count = 0;
};

swfwriter::Bytes const& Movie()
{
    static swfwriter::Bytes movie = [] {
        swfwriter::PlaceObject2 shape;
        shape.depth = 1;
        shape.characterId = 1;
        shape.hasMatrix = true;
        swfwriter::PlaceObject2 moved;
        moved.move = true;
        moved.depth = 1;
        moved.hasMatrix = true;
        moved.matrix.translateX = 200;
        swfwriter::Bytes clipBody = swfwriter::concat({swfwriter::placeObject2(shape), swfwriter::showFrame(),
                                                       swfwriter::placeObject2(moved), swfwriter::showFrame(),
                                                       swfwriter::endTag()});
        swfwriter::Bytes tags = swfwriter::concat(
            {swfwriter::defineShape(1, {0, 200, 0, 200}), swfwriter::defineSprite(5, 2, clipBody)});
        for (int i = 0; i < kClips; ++i) {
            swfwriter::PlaceObject2 p;
            p.depth = static_cast<std::uint16_t>(i + 1);
            p.characterId = 5;
            p.hasMatrix = true;
            p.matrix.translateX = (i % 40) * 250;
            p.matrix.translateY = (i / 40) * 250;
            tags = swfwriter::concat({tags, swfwriter::placeObject2(p)});
        }
        tags = swfwriter::concat({tags, swfwriter::showFrame(), swfwriter::endTag()});
        return swfwriter::movie(swfwriter::MovieHeader{}, tags, false);
    }();
    return movie;
}

// Loads the movie into a player of its own and runs body on its root, the player's memory set up
// before and taken down after.
template <class Body>
void WithRoot(benchmark::State& state, swfwriter::Bytes const& bytes, Body&& body)
{
    vecta::initMemoryAllocator();
    vecta::ensureLoadersRegistered();
    {
        vecta::smart_ptr<vecta::Player> player(vecta::create<vecta::Player>());
        vecta::smart_ptr<vecta::MovieDefImpl> movie(vecta::create<vecta::MovieDefImpl>(player.get_ptr()));
        auto* file = vecta::create<vecta::File>(vecta::File::memory_buffer, static_cast<int>(bytes.size()),
                                                const_cast<std::uint8_t*>(bytes.data()));
        if (!movie->read(file))
            state.SkipWithError("movie did not load");
        vecta::smart_ptr<vecta::Root> root(vecta::Root::create(player.get_ptr(), movie.get_ptr()));
        body(*root);
        root = nullptr;
        movie = nullptr;
        player = nullptr;
    }
    vecta::clearsTagLoaders();
    vecta::closeMemoryAllocator();
}

void CountFrameShare(benchmark::State& state)
{
    state.counters["frame_share"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AdvanceThousandClips(benchmark::State& state)
{
    WithRoot(state, Movie(), [&state](vecta::Root& root) {
        float const interval = root.getFrameInterval();
        // Warm up: every list and queue reaches its size.
        for (int i = 0; i < 4; ++i)
            root.advance(interval, false);
        if (root.getRootClip()->getDisplayList().size() != kClips)
            state.SkipWithError("clips missing");
        CountingAllocator counter;
        PushCustomAllocator(&counter);
        for (auto _ : state)
            root.advance(interval, false);
        PopCustomAllocator();
        // Once running, a frame allocates nothing (the goal is 0).
        state.counters["allocations_per_frame"] =
            static_cast<double>(counter.count) / static_cast<double>(state.iterations());
        CountFrameShare(state);
    });
}
BENCHMARK(BM_AdvanceThousandClips)->Unit(benchmark::kMicrosecond);

// Button 10 placed once on the root. Nested: it shows itself twice, so it nests 64 deep until
// the player's limit of live characters. Three deep: it shows 315 of button 11, which shows
// 315 of button 12, which shows nothing (99,541 buttons).
swfwriter::Bytes ButtonsMovie(bool nested)
{
    swfwriter::ButtonRecord r;
    r.flags = 0x0F;
    std::vector<swfwriter::Bytes> tags;
    if (nested) {
        r.characterId = 10;
        tags.push_back(swfwriter::defineButton2(10, false, {r, r}, {}));
    } else {
        tags.push_back(swfwriter::defineButton2(12, false, {}, {}));
        r.characterId = 12;
        tags.push_back(swfwriter::defineButton2(11, false, std::vector<swfwriter::ButtonRecord>(315, r), {}));
        r.characterId = 11;
        tags.push_back(swfwriter::defineButton2(10, false, std::vector<swfwriter::ButtonRecord>(315, r), {}));
    }
    swfwriter::PlaceObject2 p;
    p.depth = 1;
    p.characterId = 10;
    tags.push_back(swfwriter::placeObject2(p));
    tags.push_back(swfwriter::showFrame());
    tags.push_back(swfwriter::endTag());
    return swfwriter::movie(swfwriter::MovieHeader{}, swfwriter::concat(tags), false);
}

void AdvanceButtons(benchmark::State& state, bool nested)
{
    WithRoot(state, ButtonsMovie(nested), [&state](vecta::Root& root) {
        float const interval = root.getFrameInterval();
        root.advance(interval, false);
        if (root.getRootClip()->getDisplayList().size() != 1)
            state.SkipWithError("button missing");
        for (auto _ : state)
            root.advance(interval, false);
        CountFrameShare(state);
    });
}

void BM_AdvanceButtonsThreeDeep(benchmark::State& state)
{
    AdvanceButtons(state, false);
}
BENCHMARK(BM_AdvanceButtonsThreeDeep)->Unit(benchmark::kMicrosecond);

void BM_AdvanceButtonsNestedToTheLimit(benchmark::State& state)
{
    AdvanceButtons(state, true);
}
BENCHMARK(BM_AdvanceButtonsNestedToTheLimit)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
