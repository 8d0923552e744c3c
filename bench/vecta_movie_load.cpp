// Loading a 5 MB compressed movie into a definition (header, tag loop with the loader table,
// frame records, bitmaps) against inflating the same bytes with zlib alone and walking its tag
// headers (and, as the floor for this movie, its bitmaps' pixel streams too). The goal is at
// most 1.5 times the zlib walk.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <random>
#include <vector>

#include "swfwriter/SwfWriter.h"
#include "vecta/core/Allocator.h"
#include "vecta/script/Player.h"
#include "vecta/swf/File.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/TagLoaders.h"

namespace {

// Frames of place, remove and background records between noisy artwork, about 5 MB
// compressed: lossless bitmaps and native images, or native images and shapes, whose bytes the
// loader only copies or skips.
swfwriter::Bytes makeMovie(bool withLossless)
{
    std::mt19937 rng(5);
    std::vector<swfwriter::Bytes> parts;
    std::size_t total = 0;
    std::uint16_t id = 1;
    int frames = 0;
    while (total < 5u * 1024 * 1024) {
        if (withLossless) {
            std::vector<std::uint8_t> pixels(64 * 64 * 4);
            for (auto& p : pixels)
                p = static_cast<std::uint8_t>(rng());
            parts.push_back(swfwriter::defineBitsLossless(swfwriter::kDefineBitsLossless2, id, 5, 64, 64, pixels));
        } else {
            swfwriter::Bytes shape(16384);
            for (auto& b : shape)
                b = static_cast<std::uint8_t>(rng());
            shape[0] = static_cast<std::uint8_t>(id & 0xFF);
            shape[1] = static_cast<std::uint8_t>(id >> 8);
            parts.push_back(swfwriter::tag(2, shape, true));
        }
        swfwriter::Bytes image(4096);
        for (auto& b : image)
            b = static_cast<std::uint8_t>(rng());
        parts.push_back(swfwriter::nativeImage(static_cast<std::uint16_t>(id + 1), 32, 32, false, image));
        for (int d = 1; d <= 8; ++d) {
            swfwriter::PlaceObject2 p;
            p.depth = static_cast<std::uint16_t>(d);
            p.characterId = id;
            p.hasMatrix = true;
            p.matrix.translateX = static_cast<std::int32_t>(rng() % 4000);
            p.matrix.translateY = static_cast<std::int32_t>(rng() % 4000);
            parts.push_back(swfwriter::placeObject2(p));
        }
        parts.push_back(swfwriter::setBackgroundColor(1, 2, 3));
        parts.push_back(swfwriter::removeObject2(3));
        parts.push_back(swfwriter::showFrame());
        ++frames;
        for (std::size_t i = parts.size() - 13; i < parts.size(); ++i)
            total += parts[i].size();
        id = static_cast<std::uint16_t>(id + 2);
    }
    parts.push_back(swfwriter::endTag());
    swfwriter::MovieHeader h;
    h.frameCount = static_cast<std::uint16_t>(frames);
    return swfwriter::movie(h, swfwriter::concat(parts), true);
}

swfwriter::Bytes const& Movie(bool withLossless)
{
    static swfwriter::Bytes const bitmaps = makeMovie(true);
    static swfwriter::Bytes const shapes = makeMovie(false);
    return withLossless ? bitmaps : shapes;
}

std::uint32_t HeaderLength(swfwriter::Bytes const& movie)
{
    return movie[4] | movie[5] << 8 | movie[6] << 16 | static_cast<std::uint32_t>(movie[7]) << 24;
}

// Inflates the body with zlib and walks the tag headers over the inflated bytes; with
// withBitmaps the pixel stream of each lossless bitmap is inflated with zlib too, which is the
// least any loader of this movie has to do.
void ZlibWalk(benchmark::State& state, bool withBitmaps)
{
    swfwriter::Bytes const& movie = Movie(state.range(0) != 0);
    std::vector<std::uint8_t> out(HeaderLength(movie) - 8);
    std::vector<std::uint8_t> pixels(64 * 64 * 4);
    std::size_t tags = 0;
    for (auto _ : state) {
        uLongf outSize = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &outSize, movie.data() + 8, static_cast<uLong>(movie.size() - 8)) != Z_OK)
            state.SkipWithError("uncompress failed");
        // Past the frame rectangle (its bit count in the top five bits), rate and count.
        std::size_t pos = (5 + 4 * (out[0] >> 3) + 7) / 8 + 4;
        tags = 0;
        while (pos + 2 <= outSize) {
            std::uint32_t header = out[pos] | out[pos + 1] << 8;
            std::uint32_t length = header & 0x3F;
            pos += 2;
            if (length == 0x3F) {
                length = out[pos] | out[pos + 1] << 8 | out[pos + 2] << 16 | static_cast<std::uint32_t>(out[pos + 3]) << 24;
                pos += 4;
            }
            if (withBitmaps && header >> 6 == swfwriter::kDefineBitsLossless2 && pos + length <= outSize && length > 7) {
                // id, format, width and height precede the zlib stream.
                uLongf size = static_cast<uLongf>(pixels.size());
                uncompress(pixels.data(), &size, out.data() + pos + 7, static_cast<uLong>(length - 7));
                benchmark::DoNotOptimize(pixels.data());
            }
            pos += length;
            ++tags;
            if (header >> 6 == 0)
                break;
        }
        benchmark::DoNotOptimize(tags);
    }
    state.counters["tags"] = static_cast<double>(tags);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(movie.size()));
}

// The anchor named by the goal: the movie's own stream inflated and its tags walked.
void BM_ZlibInflateAndTagWalk(benchmark::State& state)
{
    ZlibWalk(state, false);
}

// The same with the bitmaps' pixel streams, the floor for this movie.
void BM_ZlibInflateTagsAndBitmaps(benchmark::State& state)
{
    ZlibWalk(state, true);
}

void BM_LoadMovieDefinition(benchmark::State& state)
{
    swfwriter::Bytes const& movie = Movie(state.range(0) != 0);
    vecta::initMemoryAllocator();
    vecta::ensureLoadersRegistered();
    int frames = 0;
    for (auto _ : state) {
        vecta::smart_ptr<vecta::Player> player(vecta::create<vecta::Player>());
        vecta::smart_ptr<vecta::MovieDefImpl> def(vecta::create<vecta::MovieDefImpl>(player.get_ptr()));
        auto* file = vecta::create<vecta::File>(vecta::File::memory_buffer, static_cast<int>(movie.size()),
                                                const_cast<std::uint8_t*>(movie.data()));
        if (!def->read(file) || def->getLoadedBytes() != def->getFileBytes())
            state.SkipWithError("movie did not load");
        frames = def->getLoadingFrame();
    }
    state.counters["frames"] = frames;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(movie.size()));
    vecta::clearsTagLoaders();
    vecta::closeMemoryAllocator();
}

} // namespace

// Argument 1: the movie of lossless bitmaps; 0: the movie of shapes and native images.
BENCHMARK(BM_ZlibInflateAndTagWalk)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateTagsAndBitmaps)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMovieDefinition)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
