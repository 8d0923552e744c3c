/*
 * Tests the Vorbis and Musepack decoders on sound that command-line encoders make while the tests
 * run. Generated tones are written as a WAVE file, encoded, read back and wrapped in a memory
 * stream, from which a decoder cursor produces 16-bit samples. Since the codecs are lossy, the
 * result is compared with the tone within a tolerance, with a reference decoder within one step,
 * or exactly with an earlier decode of the same bytes. Further cases cover looping, seeking, files
 * cut short and streams that cannot be opened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <climits>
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
// Leaves headroom below 32767, which the noisy variant uses: its peak is about 10000 + 4096.
constexpr double kAmplitude = 10000.0;

std::vector<int16_t> Tone()
{
    std::vector<int16_t> pcm(2 * kFrames);
    for (int f = 0; f < kFrames; ++f) {
        // 440 Hz on the left and 660 Hz on the right, so swapped channels show up as a large
        // error.
        pcm[2 * f] = static_cast<int16_t>(kAmplitude * std::sin(6.283185307 * 440.0 * f / kRate));
        pcm[2 * f + 1] = static_cast<int16_t>(kAmplitude * std::sin(6.283185307 * 660.0 * f / kRate));
    }
    return pcm;
}

// PCM encoded by a Debian encoder: "<command> IN <between> OUT".
std::string Encode(std::string const& command, std::string const& between, char const* extension,
                   std::vector<int16_t> const& pcm, int channels)
{
    vntest::TempDir dir;
    std::string in = dir.Write("tone.wav", vntools::PcmWav(pcm, channels, kRate));
    std::string out = dir / (std::string("tone.") + extension);
    std::string line = command + " '" + in + "' " + between + " '" + out + "' >/dev/null 2>&1";
    // A missing tool or a failed run gives an empty string, which the callers check before they
    // decode anything.
    if (std::system(line.c_str()) != 0)
        return {};
    return vntest::ReadFile(out);
}

std::string Encode(std::string const& command, std::string const& between, char const* extension)
{
    return Encode(command, between, extension, Tone(), 2);
}

// Six channels (5.1), a tone of its own in each, low enough to pass the LFE channel's filter.
std::vector<int16_t> SixChannelTone()
{
    std::vector<int16_t> pcm(6 * kFrames);
    for (int f = 0; f < kFrames; ++f)
        for (int c = 0; c < 6; ++c)
            pcm[6 * f + c] = static_cast<int16_t>(kAmplitude * std::sin(6.283185307 * (40.0 + 10.0 * c) * f / kRate));
    return pcm;
}

// Interleaved 16-bit PCM of a WAVE file written by a Debian tool (its first "data" chunk).
std::vector<int16_t> WavSamples(std::string const& wav)
{
    size_t at = wav.find("data");
    if (at == std::string::npos || at + 8 > wav.size())
        return {};
    // The eight bytes skipped are the tag and the size field. The size is not consulted:
    // everything up to the end of the file counts as samples, so a tag at 36 in a 52-byte file
    // gives (52 - 36 - 8) / 2 = 4.
    std::vector<int16_t> out((wav.size() - at - 8) / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(static_cast<unsigned char>(wav[at + 8 + 2 * i]) |
                                      static_cast<unsigned char>(wav[at + 9 + 2 * i]) << 8);
    return out;
}

// Offset of the first Ogg page that carries audio (the header pages have granule position 0).
size_t FirstAudioPage(std::string const& ogg)
{
    size_t at = 0;
    while (at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0) {
        uint64_t granule = 0;
        // The granule position is stored low byte first at offset 6, so it is gathered from its
        // last byte down.
        for (int i = 7; i >= 0; --i)
            granule = granule << 8 | static_cast<unsigned char>(ogg[at + 6 + i]);
        size_t segments = static_cast<unsigned char>(ogg[at + 26]);
        // Also stops at a page whose segment table runs past the end, since the lengths below
        // could not be read.
        if (granule != 0 || at + 27 + segments > ogg.size())
            return at;
        size_t body = 0;
        // The body is the sum of the segment lengths: two segments of 255 and 10 bytes make 265,
        // so the next page starts 27 + 2 + 265 = 294 bytes further on.
        for (size_t i = 0; i < segments; ++i)
            body += static_cast<unsigned char>(ogg[at + 27 + i]);
        at += 27 + segments + body;
    }
    // Without an audio page this is where the scan stopped, which is the file's size if the pages
    // fill it exactly, or 0 if there is no page at all.
    return at;
}

// The reference decoder's (oggdec) samples of an Ogg Vorbis file, in WAVE channel order.
std::vector<int16_t> ReferenceDecode(std::string const& ogg)
{
    vntest::TempDir dir;
    std::string in = dir.Write("in.ogg", ogg);
    std::string out = dir / "out.wav";
    std::string line = "oggdec -Q -o '" + out + "' '" + in + "' >/dev/null 2>&1";
    if (std::system(line.c_str()) != 0)
        return {};
    return WavSamples(vntest::ReadFile(out));
}

std::string const& OggFile()
{
    // Encoded once, on the first call, and shared by the tests. A failed run is remembered too, as
    // an empty string.
    static std::string const bytes = Encode("oggenc -Q -q 6", "-o", "ogg");
    return bytes;
}

// A tone with noise, so that the encoder writes many pages.
std::string const& NoisyOggFile()
{
    static std::string const bytes = [] {
        std::vector<int16_t> pcm = Tone();
        uint32_t x = 1;
        for (int16_t& v : pcm) {
            // The fixed seed and the wrapping 32-bit arithmetic give the same noise on every run.
            x = x * 1103515245u + 12345u;
            // The mask leaves 0 to 8191, so the noise added lies between -4096 and 4095 and the
            // sum still fits 16 bits.
            v = static_cast<int16_t>(v + static_cast<int>(x >> 16 & 0x1fff) - 0x1000);
        }
        return Encode("oggenc -Q -q 6", "-o", "ogg", pcm, 2);
    }();
    return bytes;
}

std::string const& MpcFile()
{
    static std::string const bytes = Encode("mpcenc --silent --overwrite --standard", "", "mpc");
    return bytes;
}

// Keeps an encoded image and everything needed to decode it alive together, and takes ownership of
// the decoder. The order of the members matters: the parameters point into the bytes, the stream
// is built from the parameters, and the decoder's cursor reads through the stream's cursor.
// Because of those inner pointers an object must stay where it was built.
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
        // Taken down in reverse order of use: the decoder's cursor goes while its decoder and
        // stream cursor still exist. The stream and the bytes follow as members.
        decoder->DestroyCursor(cursor);
        Delete(decoder);
        stream.DestroyCursor(sc);
    }
};

std::vector<int16_t> DecodeAll(DecoderCursorInterface* cursor)
{
    std::vector<int16_t> out, buffer(2 * 1000);
    // The bound keeps a decoder that reports data forever from hanging the test. It is ample: a
    // second of six-channel sound is 44100 * 12 / 4000, about 133 full buffers.
    for (int guard = 0; guard < 10000 && cursor->HasData(); ++guard) {
        int n = cursor->Decode(buffer.data(), static_cast<int>(buffer.size() * 2));
        if (n <= 0)
            break;
        // Decode returns bytes, and two bytes make one sample.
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
        // One frame in seven is enough for the average and keeps the 129 delays cheap. The first
        // and last 4000 frames are left out.
        for (int f = 4000; f < kFrames - 4000; f += 7) {
            int g = f + delay;
            // Only frames that were decoded are compared, so this error says nothing about missing
            // sound. The tests check the length separately.
            if (g < 0 || 2 * g + 1 >= static_cast<int>(decoded.size()))
                continue;
            for (int c = 0; c < 2; ++c) {
                double d = decoded[2 * g + c] - tone[2 * f + c];
                sum += d * d;
            }
            count += 2;
        }
        // If nothing overlapped, best stays at 1e9 and fails the caller's limit.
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
    // The log accumulates, so this absence has to be checked before the next seek writes that very
    // message.
    EXPECT_FALSE(log.Contains("position is outside stream"));
    EXPECT_EQ(s.cursor->Seek(kFrames + 1), -1);
    EXPECT_TRUE(log.Contains("Decoder seek failed : position is outside stream"));
    ASSERT_EQ(s.cursor->Seek(0), 0);
    // Samples are compared exactly here: after a rewind the decoder must repeat itself, whatever
    // the encoding lost.
    EXPECT_EQ(DecodeAll(s.cursor), first);
}

TEST(AudexVorbisDecoder, LoopingStopsAtTheEndAndRestartsOnTheNextCall)
{
    ASSERT_FALSE(OggFile().empty());
    Source s(OggFile(), DecoderStbVorbisFactory(nullptr));
    auto whole = DecodeAll(s.cursor);
    // The first pass has used up the sound, so the cursor goes back to the start before looping is
    // turned on.
    ASSERT_EQ(s.cursor->Seek(0), 0);
    s.cursor->SetLoop(true);
    std::vector<int16_t> buffer(2 * 1000);
    int total = 0;
    int last = 0;
    while (total < kFrames) {
        // A stereo frame of 16-bit samples takes 4 bytes, so this counts frames.
        last = s.cursor->Decode(buffer.data(), static_cast<int>(buffer.size() * 2)) / 4;
        ASSERT_GT(last, 0);
        total += last;
    }
    // The call that reached the end was not refilled.
    EXPECT_EQ(total, kFrames);
    // 44100 is no multiple of 1000, so a call that stops at the end after full ones comes up
    // short.
    EXPECT_LT(last, 1000);
    // With looping on, the end of the sound does not mean the end of the data.
    EXPECT_TRUE(s.cursor->HasData());
    ASSERT_EQ(s.cursor->Decode(buffer.data(), 400), 400);
    EXPECT_EQ(std::vector<int16_t>(buffer.begin(), buffer.begin() + 200),
              std::vector<int16_t>(whole.begin(), whole.begin() + 200));
}

TEST(AudexVorbisDecoder, SixChannelsMatchTheReferenceDecoder)
{
    std::string ogg = Encode("oggenc -Q -q 6", "-o", "ogg", SixChannelTone(), 6);
    ASSERT_FALSE(ogg.empty());
    std::vector<int16_t> reference = ReferenceDecode(ogg);
    ASSERT_EQ(reference.size(), 6u * kFrames) << "oggdec (vorbis-tools) is needed";
    Source s(ogg, DecoderStbVorbisFactory(nullptr));
    ASSERT_EQ(s.cursor->GetTrackParams().numChannels, 6);
    EXPECT_EQ(s.cursor->GetTrackParams().numSamples, kFrames);
    std::vector<int16_t> decoded = DecodeAll(s.cursor);
    ASSERT_EQ(decoded.size(), reference.size());
    // Each channel is one of the reference's, within one step, whatever order the tools use.
    std::vector<bool> taken(6);
    for (int c = 0; c < 6; ++c) {
        int best = INT_MAX, match = -1;
        for (int r = 0; r < 6; ++r) {
            // The largest difference between this channel and reference channel r. The r for which
            // it is smallest becomes the match.
            int worst = 0;
            for (size_t f = 0; f < kFrames; ++f)
                worst = std::max(worst, std::abs(decoded[6 * f + c] - reference[6 * f + r]));
            if (worst < best) {
                best = worst;
                match = r;
            }
        }
        EXPECT_LE(best, 1) << "channel " << c;
        ASSERT_GE(match, 0);
        // A reference channel may be matched once only, which catches one channel decoded twice in
        // place of another.
        EXPECT_FALSE(taken[match]) << "channel " << c;
        taken[match] = true;
    }
}

// A file cut short reports the length of its last whole page; however the frames are asked
// for, exactly that many come, the same ones the whole file starts with.
TEST(AudexVorbisDecoder, ACutFileStopsAtItsReportedLength)
{
    std::string const& ogg = NoisyOggFile();
    ASSERT_FALSE(ogg.empty());
    Source whole(ogg, DecoderStbVorbisFactory(nullptr));
    std::vector<int16_t> all = DecodeAll(whole.cursor);
    ASSERT_EQ(all.size(), 2u * kFrames);
    // Three fifths of the bytes, usually ending inside a page. The noise matters here: with many
    // pages, the cut leaves several whole ones and loses others.
    std::string cut = ogg.substr(0, ogg.size() * 3 / 5);
    // From one frame per call up to room for the whole sound in a single call.
    for (int frames : {1, 333, 1000, 4096, kFrames}) {
        Source s(cut, DecoderStbVorbisFactory(nullptr));
        int const length = s.cursor->GetTrackParams().numSamples;
        ASSERT_GT(length, kFrames / 4);
        ASSERT_LT(length, kFrames);
        std::vector<int16_t> out, buffer(2 * static_cast<size_t>(frames));
        // The bound is higher than in DecodeAll because single-frame calls can need tens of
        // thousands of rounds.
        for (int guard = 0; guard < 100000 && s.cursor->HasData(); ++guard) {
            int n = s.cursor->Decode(buffer.data(), static_cast<int>(buffer.size() * 2));
            if (n <= 0)
                break;
            out.insert(out.end(), buffer.begin(), buffer.begin() + n / 2);
        }
        ASSERT_EQ(out.size(), 2u * length) << "calls of " << frames << " frames";
        // Comparing from the start of the full decode is within bounds, as length was found to be
        // below kFrames.
        EXPECT_TRUE(std::equal(out.begin(), out.end(), all.begin())) << "calls of " << frames << " frames";
        EXPECT_FALSE(s.cursor->HasData());
    }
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
    // Reset alone makes an exhausted cursor readable again, without a Seek.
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
    // Room for 500 frames more than the sound has, so a single call must cross the end. Unlike the
    // Vorbis cursor, this one goes on from the start within the same call, and the last 1000
    // samples equal the first 1000.
    std::vector<int16_t> buffer(2 * (frames + 500));
    ASSERT_EQ(s.cursor->Decode(buffer.data(), static_cast<int>(buffer.size() * 2)),
              static_cast<int>(buffer.size() * 2));
    EXPECT_EQ(std::vector<int16_t>(buffer.begin(), buffer.begin() + 2 * frames), whole);
    EXPECT_EQ(std::vector<int16_t>(buffer.begin() + 2 * frames, buffer.end()),
              std::vector<int16_t>(whole.begin(), whole.begin() + 1000));
}

// A file cut short plays what is there, as the reference decoder does: the frames before the
// cut, the same as the whole file's, then the end.
TEST(AudexMusepackDecoder, ACutFilePlaysWhatIsThere)
{
    ASSERT_FALSE(MpcFile().empty());
    Source whole(MpcFile(), DecoderMPC8Factory(nullptr));
    std::vector<int16_t> all = DecodeAll(whole.cursor);
    std::string cut = MpcFile().substr(0, MpcFile().size() * 3 / 5);
    Source s(cut, DecoderMPC8Factory(nullptr));
    ASSERT_EQ(s.cursor->GetTrackParams().numChannels, 2);
    std::vector<int16_t> out = DecodeAll(s.cursor);
    // The amount decoded need not match the share of bytes exactly, so 3/5 is only bracketed
    // between 1/2 and 2/3.
    EXPECT_GT(out.size(), all.size() / 2);
    EXPECT_LT(out.size(), all.size() * 2 / 3);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), all.begin()));
    int16_t buffer[64];
    // Asking again after the end gives 0 and no error value.
    EXPECT_EQ(s.cursor->Decode(buffer, sizeof buffer), 0);
}

TEST(AudexMusepackDecoder, SamplingRateOverride)
{
    ASSERT_FALSE(MpcFile().empty());
    struct Case {
        bool withParams;
        int32_t value;
        // Only a positive rate replaces the one in the file. Zero, a negative value and absent
        // parameters all keep 44100.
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
    // The scale is 32768 with clipping at both ends: 1.0 would be 32768 and becomes 32767, while
    // -1.0 fits exactly. 0.99998 gives about 32767.3 and -0.000031 about -1.02, which come out as
    // 32767 and -1.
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
    // These cases need an encoded file, so without the encoder the test still runs on the garbage
    // and empty streams.
    if (!OggFile().empty()) {
        cases.push_back({"vorbis cut", DecoderStbVorbisFactory, OggFile().substr(0, 60)});
        // Cut or damaged inside the headers: nothing opens, nothing is left allocated.
        size_t audio = FirstAudioPage(OggFile());
        // Steps through the headers at 100, 311, 522 and so on, at most 19 positions, and adds one
        // cut and one damaged file for each.
        for (size_t at = 100; at < std::min<size_t>(audio, 4000); at += 211) {
            cases.push_back({"vorbis cut in the headers", DecoderStbVorbisFactory, OggFile().substr(0, at)});
            std::string damaged = OggFile();
            // Flipping bits with a nonzero mask is certain to change the byte, whatever it held.
            damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
            // Drops the audio pages, leaving the damaged headers alone.
            damaged.resize(std::min(damaged.size(), audio));
            cases.push_back({"vorbis damaged in the headers", DecoderStbVorbisFactory, damaged});
        }
    }
    if (!MpcFile().empty())
        cases.push_back({"musepack cut", DecoderMPC8Factory, MpcFile().substr(0, 20)});
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Source s(c.bytes, c.factory(nullptr));
        EXPECT_EQ(s.cursor->GetTrackParams().numChannels, 0);
        EXPECT_EQ(s.cursor->GetTrackParams().numSamples, 0);
        int16_t out[64];
        // Looping over no samples must neither spin nor claim data, so HasData stays false here
        // although looping is on.
        s.cursor->SetLoop(true);
        EXPECT_EQ(s.cursor->Decode(out, sizeof out), 0);
        EXPECT_FALSE(s.cursor->HasData());
    }
    // Capturing starts only now, so the message must come from the open below and not from the
    // cases above.
    test::LogCapture log;
    Source s(garbage, DecoderStbVorbisFactory(nullptr));
    EXPECT_TRUE(log.Contains("Could not open vorbis stream, error"));
}
