#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audex/core/StreamMemoryBuffer.h"
#include "audex/decoder/DecoderMPC8.h"
#include "audex/decoder/DecoderStbVorbis.h"
#include "support/AudexTestSupport.h"
#include "support/TempDir.h"
#include "vntools/WavFile.h"

using namespace audex;

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 44100;
constexpr double kAmplitude = 10000.0;

std::vector<int16_t> Tone()
{
    std::vector<int16_t> pcm(2 * kFrames);
    for (int f = 0; f < kFrames; ++f) {
        pcm[2 * f] = static_cast<int16_t>(kAmplitude * std::sin(6.283185307 * 440.0 * f / kRate));
        pcm[2 * f + 1] = static_cast<int16_t>(kAmplitude * std::sin(6.283185307 * 660.0 * f / kRate));
    }
    return pcm;
}

// The tone encoded by a Debian encoder: "<command> IN <between> OUT".
std::string Encode(std::string const& command, std::string const& between, char const* extension)
{
    vntest::TempDir dir;
    std::string in = dir.Write("tone.wav", vntools::PcmWav(Tone(), 2, kRate));
    std::string out = dir / (std::string("tone.") + extension);
    std::string line = command + " '" + in + "' " + between + " '" + out + "' >/dev/null 2>&1";
    if (std::system(line.c_str()) != 0)
        return {};
    return vntest::ReadFile(out);
}

std::string const& OggFile()
{
    static std::string const bytes = Encode("oggenc -Q -q 6", "-o", "ogg");
    return bytes;
}

std::string const& MpcFile()
{
    static std::string const bytes = Encode("mpcenc --silent --overwrite --standard", "", "mpc");
    return bytes;
}

struct Source {
    std::string bytes;
    StreamMemoryBufferParams memory;
    StreamMemoryBuffer stream;
    DecoderInterface* decoder;
    StreamCursorInterface* sc;
    DecoderCursorInterface* cursor;

    Source(std::string image, DecoderInterface* d)
        : bytes(std::move(image)),
          memory{bytes.data(), static_cast<int32_t>(bytes.size()), false, false},
          stream(&memory),
          decoder(d),
          sc(stream.CreateNewCursor()),
          cursor(decoder->CreateNewCursor(sc))
    {
    }
    ~Source()
    {
        decoder->DestroyCursor(cursor);
        Delete(decoder);
        stream.DestroyCursor(sc);
    }
};

std::vector<int16_t> DecodeAll(DecoderCursorInterface* cursor)
{
    std::vector<int16_t> out, buffer(2 * 1000);
    for (int guard = 0; guard < 10000 && cursor->HasData(); ++guard) {
        int n = cursor->Decode(buffer.data(), static_cast<int>(buffer.size() * 2));
        if (n <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n / 2);
    }
    return out;
}

// Root-mean-square difference from the tone over the middle of the sound, relative to the
// tone's amplitude, at the best delay within 64 frames (encoders may shift).
double ToneError(std::vector<int16_t> const& decoded)
{
    auto tone = Tone();
    double best = 1e9;
    for (int delay = -64; delay <= 64; ++delay) {
        double sum = 0;
        int count = 0;
        for (int f = 4000; f < kFrames - 4000; f += 7) {
            int g = f + delay;
            if (g < 0 || 2 * g + 1 >= static_cast<int>(decoded.size()))
                continue;
            for (int c = 0; c < 2; ++c) {
                double d = decoded[2 * g + c] - tone[2 * f + c];
                sum += d * d;
            }
            count += 2;
        }
        if (count > 0)
            best = std::min(best, std::sqrt(sum / count) / kAmplitude);
    }
    return best;
}

} // namespace

TEST(AudexVorbisDecoder, DecodesTheToneWithItsLength)
{
    ASSERT_FALSE(OggFile().empty()) << "oggenc (vorbis-tools) is needed";
    Source s(OggFile(), DecoderStbVorbisFactory(nullptr));
    TrackParams const& t = s.cursor->GetTrackParams();
    EXPECT_EQ(s.decoder->GetType(), 2);
    EXPECT_EQ(t.numChannels, 2);
    EXPECT_EQ(t.samplingRate, kRate);
    EXPECT_EQ(t.bitsPerSample, 16);
    EXPECT_EQ(t.numSamples, kFrames);
    auto first = DecodeAll(s.cursor);
    EXPECT_EQ(first.size(), 2u * kFrames);
    EXPECT_LT(ToneError(first), 0.05);
    EXPECT_FALSE(s.cursor->HasData());

    test::LogCapture log;
    EXPECT_EQ(s.cursor->Seek(5), -1);
    EXPECT_TRUE(log.Contains("Vorbis decoder can only seek to 0"));
    EXPECT_FALSE(log.Contains("position is outside stream"));
    EXPECT_EQ(s.cursor->Seek(kFrames + 1), -1);
    EXPECT_TRUE(log.Contains("Decoder seek failed : position is outside stream"));
    ASSERT_EQ(s.cursor->Seek(0), 0);
    EXPECT_EQ(DecodeAll(s.cursor), first);
}

TEST(AudexVorbisDecoder, LoopingStopsAtTheEndAndRestartsOnTheNextCall)
{
    ASSERT_FALSE(OggFile().empty());
    Source s(OggFile(), DecoderStbVorbisFactory(nullptr));
    auto whole = DecodeAll(s.cursor);
    ASSERT_EQ(s.cursor->Seek(0), 0);
    s.cursor->SetLoop(true);
    std::vector<int16_t> buffer(2 * 1000);
    int total = 0;
    int last = 0;
    while (total < kFrames) {
        last = s.cursor->Decode(buffer.data(), static_cast<int>(buffer.size() * 2)) / 4;
        ASSERT_GT(last, 0);
        total += last;
    }
    // The call that reached the end was not refilled.
    EXPECT_EQ(total, kFrames);
    EXPECT_LT(last, 1000);
    EXPECT_TRUE(s.cursor->HasData());
    ASSERT_EQ(s.cursor->Decode(buffer.data(), 400), 400);
    EXPECT_EQ(std::vector<int16_t>(buffer.begin(), buffer.begin() + 200),
              std::vector<int16_t>(whole.begin(), whole.begin() + 200));
}

TEST(AudexMusepackDecoder, DecodesTheToneWithItsLength)
{
    ASSERT_FALSE(MpcFile().empty()) << "mpcenc (musepack-tools) is needed";
    Source s(MpcFile(), DecoderMPC8Factory(nullptr));
    TrackParams const& t = s.cursor->GetTrackParams();
    EXPECT_EQ(s.decoder->GetType(), 3);
    EXPECT_EQ(t.numChannels, 2);
    EXPECT_EQ(t.samplingRate, kRate);
    EXPECT_EQ(t.bitsPerSample, 16);
    EXPECT_EQ(t.numSamples, kFrames);
    auto first = DecodeAll(s.cursor);
    EXPECT_EQ(first.size(), 2u * t.numSamples);
    EXPECT_LT(ToneError(first), 0.05);
    EXPECT_FALSE(s.cursor->HasData());
    EXPECT_EQ(s.cursor->Seek(5), -1);
    ASSERT_EQ(s.cursor->Seek(0), 0);
    EXPECT_EQ(DecodeAll(s.cursor), first);
    s.cursor->Reset();
    EXPECT_TRUE(s.cursor->HasData());
}

TEST(AudexMusepackDecoder, LoopingFillsTheRequestAcrossTheEnd)
{
    ASSERT_FALSE(MpcFile().empty());
    Source s(MpcFile(), DecoderMPC8Factory(nullptr));
    auto whole = DecodeAll(s.cursor);
    int const frames = s.cursor->GetTrackParams().numSamples;
    ASSERT_EQ(s.cursor->Seek(0), 0);
    s.cursor->SetLoop(true);
    std::vector<int16_t> buffer(2 * (frames + 500));
    ASSERT_EQ(s.cursor->Decode(buffer.data(), static_cast<int>(buffer.size() * 2)),
              static_cast<int>(buffer.size() * 2));
    EXPECT_EQ(std::vector<int16_t>(buffer.begin(), buffer.begin() + 2 * frames), whole);
    EXPECT_EQ(std::vector<int16_t>(buffer.begin() + 2 * frames, buffer.end()),
              std::vector<int16_t>(whole.begin(), whole.begin() + 1000));
}

TEST(AudexMusepackDecoder, SamplingRateOverride)
{
    ASSERT_FALSE(MpcFile().empty());
    struct Case {
        bool withParams;
        int32_t value;
        int32_t expected;
    } const cases[] = {{true, 22050, 22050}, {true, 0, kRate}, {true, -1, kRate}, {false, 0, kRate}};
    for (auto const& c : cases) {
        DecoderMPC8Params params{c.value};
        Source s(MpcFile(), DecoderMPC8Factory(c.withParams ? &params : nullptr));
        EXPECT_EQ(s.cursor->GetTrackParams().samplingRate, c.expected) << c.value;
    }
}

TEST(AudexMusepackDecoder, FloatSamplesBecomeSaturatedShorts)
{
    float const in[] = {1.0f, -1.0f, 1.5f, -1.5f, 0.5f, 0.99998f, -0.000031f, 0.0f};
    int16_t const expected[] = {32767, -32768, 32767, -32768, 16384, 32767, -1, 0};
    int16_t out[8] = {};
    DecoderMPC8Cursor::ConvertFloatToShort(in, out, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expected[i]) << in[i];
}

TEST(AudexCompressedDecoders, UnreadableStreamsGiveZeroTrackParameters)
{
    struct Case {
        char const* name;
        DecoderInterface* (*factory)(void*);
        std::string bytes;
    };
    std::string garbage(3000, '\x5a');
    std::vector<Case> cases = {
        {"vorbis garbage", DecoderStbVorbisFactory, garbage},
        {"vorbis empty", DecoderStbVorbisFactory, ""},
        {"musepack garbage", DecoderMPC8Factory, garbage},
        {"musepack empty", DecoderMPC8Factory, ""},
    };
    if (!OggFile().empty())
        cases.push_back({"vorbis cut", DecoderStbVorbisFactory, OggFile().substr(0, 60)});
    if (!MpcFile().empty())
        cases.push_back({"musepack cut", DecoderMPC8Factory, MpcFile().substr(0, 20)});
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Source s(c.bytes, c.factory(nullptr));
        EXPECT_EQ(s.cursor->GetTrackParams().numChannels, 0);
        EXPECT_EQ(s.cursor->GetTrackParams().numSamples, 0);
        int16_t out[64];
        s.cursor->SetLoop(true);
        EXPECT_EQ(s.cursor->Decode(out, sizeof out), 0);
        EXPECT_FALSE(s.cursor->HasData());
    }
    test::LogCapture log;
    Source s(garbage, DecoderStbVorbisFactory(nullptr));
    EXPECT_TRUE(log.Contains("Could not open vorbis stream, error"));
}
