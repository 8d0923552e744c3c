// Reading every tag of a 5 MB compressed movie through the inflater and the stream reader,
// against inflating the same compressed bytes with zlib alone.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <random>
#include <vector>

#include "swfwriter/SwfWriter.h"
#include "vecta/core/Allocator.h"
#include "vecta/swf/File.h"
#include "vecta/swf/Stream.h"

namespace {

// Tags of 16 bytes to 8 KB of poorly compressible bytes, like bitmaps and shapes; the file
// comes to about 5 MB compressed.
swfwriter::Bytes const& Movie()
{
    // Built on the first call and kept for the process, so both benchmarks read identical bytes
    // and only refer to them inside their timed loops. The fixed seed gives the same tags on each
    // run.
    static swfwriter::Bytes movie = [] {
        std::mt19937 rng(3);
        swfwriter::Bytes tags;
        swfwriter::Bytes body;
        std::size_t total = 0;
        // total counts tag bytes before compression. Byte values below 251 leave zlib almost
        // nothing to gain, so the compressed size stays close to it.
        while (total < 5u * 1024 * 1024) {
            // Gives 16 to 8207 bytes.
            std::size_t size = 16 + rng() % 8192;
            body.resize(size);
            for (std::size_t i = 0; i < size; ++i)
                body[i] = static_cast<std::uint8_t>(rng() % 251);
            // Codes run from 2 to 81; a 0 here would end the read loop of BM_ReadEveryTag early.
            swfwriter::Bytes t = swfwriter::tag(static_cast<int>(2 + rng() % 80), body);
            tags.insert(tags.end(), t.begin(), t.end());
            total += t.size();
        }
        swfwriter::Bytes end = swfwriter::endTag();
        tags.insert(tags.end(), end.begin(), end.end());
        return swfwriter::movie(swfwriter::MovieHeader{}, tags, true);
    }();
    return movie;
}

void BM_ZlibInflateOnly(benchmark::State& state)
{
    swfwriter::Bytes const& movie = Movie();
    // Bytes 4 to 7 hold the uncompressed file length, low byte first. It includes the 8 header
    // bytes, which are stored uncompressed, hence the subtraction below.
    std::uint32_t length = movie[4] | movie[5] << 8 | movie[6] << 16 | static_cast<std::uint32_t>(movie[7]) << 24;
    std::vector<std::uint8_t> out(length - 8);
    for (auto _ : state) {
        // uncompress takes the capacity here and overwrites it with the size produced, so it is
        // set again for each pass.
        uLongf outSize = static_cast<uLongf>(out.size());
        int ret = uncompress(out.data(), &outSize, movie.data() + 8, static_cast<uLong>(movie.size() - 8));
        if (ret != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(movie.size()));
}

void BM_ReadEveryTag(benchmark::State& state)
{
    swfwriter::Bytes const& movie = Movie();
    vecta::initMemoryAllocator();
    int tags = 0;
    for (auto _ : state) {
        vecta::File file(vecta::File::memory_buffer, static_cast<int>(movie.size()),
                         const_cast<std::uint8_t*>(movie.data()));
        // The zlib stream starts after the 8 plain header bytes, so the file must stand there
        // before the inflater is made.
        file.seek(8);
        vecta::File* body = vecta::zlib_adapter::make_inflater(&file);
        {
            // The inner scope ends the stream before the inflater it reads from is destroyed.
            vecta::Stream s(body, true);
            s.setPosition(0);
            s.readUInt(5);
            // Positions count from the start of the inflated body: 9 rectangle bytes and two
            // 16-bit fields put the first tag at byte 13.
            s.setPosition(9); // past the frame rectangle of the standard header
            s.readU16();
            s.readU16();
            tags = 0;
            // Tag bodies are opened and closed without being read here. The closing tag with code
            // 0 is counted too.
            for (;;) {
                int code = s.openTag();
                s.closeTag();
                ++tags;
                if (code == 0 || s.hasEnded())
                    break;
            }
        }
        vecta::destroy(body);
    }
    state.counters["tags"] = tags;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(movie.size()));
    vecta::closeMemoryAllocator();
}

} // namespace

BENCHMARK(BM_ZlibInflateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEveryTag)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
