// Sound decoding: a 60-second Ogg Vorbis file through the engine's decoder against libvorbisfile
// called directly on the same bytes (the ratio of the two is the measure), and IMA ADPCM
// decoding through the WAV decoder in samples per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "audex/core/AudexNew.h"
#include "audex/core/StreamMemoryBuffer.h"
#include "audex/decoder/DecoderMSWav.h"
#include "audex/decoder/DecoderStbVorbis.h"
#include "vntools/FileIo.h"
#include "vntools/WavFile.h"

namespace {

// At this rate and length a tone has 44100 * 60 = 2,646,000 frames per channel.
constexpr int kRate = 44100;
constexpr int kSeconds = 60;
// Both Vorbis loops ask for at most this much per call, so the chunk size does not favour either
// side. It holds 1024 frames of 16-bit stereo or 2048 mono samples.
constexpr int kChunkBytes = 4096;

// Builds interleaved 16-bit samples: channel 0 carries 440 Hz, channel 1 550 Hz, and each has a
// slow 3 Hz wave added. The two amplitudes sum to 11,000 at most, so the cast to int16_t cannot
// overflow.
std::vector<int16_t> Tone(int channels)
{
    std::vector<int16_t> pcm(static_cast<size_t>(kRate) * kSeconds * channels);
    for (size_t f = 0; f < pcm.size() / channels; ++f)
        for (int c = 0; c < channels; ++c)
            pcm[f * channels + c] = static_cast<int16_t>(
                9000.0 * std::sin(6.283185307 * (440.0 + 110.0 * c) * f / kRate) +
                2000.0 * std::sin(6.283185307 * 3.0 * f / kRate));
    return pcm;
}

// The tone encoded once by oggenc; empty when the encoder is missing.
std::string const& OggBytes()
{
    // The lambda runs on the first call only, so the two Vorbis benchmarks decode identical bytes.
    // Callers fetch them before their timed loop, which keeps the encoding out of the measurement.
    static std::string const bytes = [] {
        char dir[] = "/tmp/sound_bench_XXXXXX";
        // mkdtemp writes the final name over the X's, which is why dir is a writable array and not
        // a pointer to a literal.
        if (!mkdtemp(dir))
            return std::string();
        std::string in = std::string(dir) + "/tone.wav";
        std::string out = std::string(dir) + "/tone.ogg";
        std::string result;
        // The && makes oggenc run only once the WAV file is written. If either step fails, result
        // stays empty, and callers test for that.
        if (vntools::WriteWholeFile(in, vntools::PcmWav(Tone(2), 2, kRate)) &&
            std::system(("oggenc -Q -q 4 -o '" + out + "' '" + in + "' >/dev/null 2>&1").c_str()) == 0)
            vntools::ReadWholeFile(out, result);
        // rmdir removes only an empty directory, so both files have to go first.
        std::remove(in.c_str());
        std::remove(out.c_str());
        rmdir(dir);
        return result;
    }();
    return bytes;
}

void BM_VorbisThroughDecoder(benchmark::State& state)
{
    // Declared before stream, which is given a pointer into it, so the bytes are destroyed after
    // the stream.
    std::string bytes = OggBytes();
    if (bytes.empty()) {
        state.SkipWithError("oggenc (vorbis-tools) is needed");
        return;
    }
    audex::StreamMemoryBufferParams params{bytes.data(), static_cast<int32_t>(bytes.size()), false, false};
    audex::StreamMemoryBuffer stream(&params);
    audex::DecoderInterface* decoder = audex::DecoderStbVorbisFactory(nullptr);
    std::vector<char> out(kChunkBytes);
    int64_t frames = 0;
    for (auto _ : state) {
        // Both cursors are made anew in each iteration, so opening the file is timed here just as
        // ov_open is in BM_VorbisDirect.
        audex::StreamCursorInterface* sc = stream.CreateNewCursor();
        audex::DecoderCursorInterface* cursor = decoder->CreateNewCursor(sc);
        int n;
        // Decode returns bytes; zero or a negative value ends the loop. A stereo 16-bit frame is 4
        // bytes, so a full chunk of 4096 adds 1024 frames.
        while ((n = cursor->Decode(out.data(), kChunkBytes)) > 0)
            frames += n / 4;
        // Torn down in reverse order of creation, because the decoder's cursor was created over
        // sc.
        decoder->DestroyCursor(cursor);
        stream.DestroyCursor(sc);
    }
    audex::Delete(decoder);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VorbisThroughDecoder)->Unit(benchmark::kMillisecond);

void BM_VorbisDirect(benchmark::State& state)
{
    std::string const& bytes = OggBytes();
    if (bytes.empty()) {
        state.SkipWithError("oggenc (vorbis-tools) is needed");
        return;
    }
    // Declared as shorts to suit 16-bit samples: 2048 of them make the 4096 bytes passed to
    // ov_read.
    std::vector<short> out(kChunkBytes / 2);
    int64_t frames = 0;
    for (auto _ : state) {
        // fmemopen takes a non-const pointer, hence the cast; the "rb" mode only reads from the
        // shared bytes.
        FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
        OggVorbis_File v;
        if (!file || ov_open(file, &v, nullptr, 0) != 0) {
            state.SkipWithError("libvorbisfile could not open the tone");
            return;
        }
        long n;
        int link = 0;
        // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. ov_read returns 0
        // at the end and a negative value on an error, and both stop the loop.
        while ((n = ov_read(&v, reinterpret_cast<char*>(out.data()), kChunkBytes, 0, 2, 1, &link)) > 0)
            frames += n / 4;
        ov_clear(&v);  // closes the file
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VorbisDirect)->Unit(benchmark::kMillisecond);

void BM_ImaAdpcmDecode(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles on an
    // iteration count, and the encoding need not be repeated.
    static std::string const wav = [] {
        auto encoded = vntools::EncodeIma(Tone(1), 1, 1024);
        return vntools::ImaWav(encoded, 1, kRate, 1024);
    }();
    audex::StreamMemoryBufferParams params{const_cast<char*>(wav.data()), static_cast<int32_t>(wav.size()), false, false};
    audex::StreamMemoryBuffer stream(&params);
    audex::DecoderInterface* decoder = audex::DecoderMSWavFactory(nullptr);
    audex::StreamCursorInterface* sc = stream.CreateNewCursor();
    audex::DecoderCursorInterface* cursor = decoder->CreateNewCursor(sc);
    std::vector<char> out(kChunkBytes);
    int64_t samples = 0;
    for (auto _ : state) {
        // One cursor serves the whole run, so unlike in the Vorbis benchmarks no opening is timed.
        // Without the rewind, a later iteration would start where the previous one stopped, at the
        // end of the data.
        cursor->Seek(0);
        int n;
        // Mono 16-bit output has 2 bytes per sample, so a full chunk adds 2048.
        while ((n = cursor->Decode(out.data(), kChunkBytes)) > 0)
            samples += n / 2;
    }
    decoder->DestroyCursor(cursor);
    stream.DestroyCursor(sc);
    audex::Delete(decoder);
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImaAdpcmDecode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
