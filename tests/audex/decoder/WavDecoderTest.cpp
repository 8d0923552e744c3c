/*
 * Builds WAV images in memory and checks that the decoder returns the samples the matching encoder
 * says it should. Image turns a Kind and a tone into file bytes plus a reference, Wav puts a
 * stream, a decoder and cursors over those bytes, and DecodeAll drains a cursor in pieces. The
 * tests then cover chunk layout, looping, seeking, independent cursors, refused headers, corrupt
 * blocks and files cut short. Decode sizes are in bytes, while Seek and numSamples are in frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audex/core/StreamMemoryBuffer.h"
#include "audex/decoder/DecoderMSWav.h"
#include "support/AudexTestSupport.h"
#include "vntools/WavFile.h"

using namespace audex;

namespace {

// Interleaved sine test signal. Channel c runs at hz * (c + 1), so swapped or mixed channels
// change the samples. The time base is fixed at 22050 Hz whatever rate a test later writes in the
// header, and the 9000 peak stays well inside 16 bits.
std::vector<int16_t> Tone(int frames, int channels, double hz = 440.0)
{
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(f) * channels + c] =
                static_cast<int16_t>(9000.0 * std::sin(6.283185307 * hz * (c + 1) * f / 22050.0));
    return pcm;
}

// One WAV image in memory with a decoder and a cursor over it.
struct Wav {
    // The order of these members matters, because they are initialized as declared: memory points
    // into bytes, and stream is given the address of memory. Moving bytes below them would hand
    // out a pointer into a string that is not built yet.
    std::string bytes;
    StreamMemoryBufferParams memory;
    StreamMemoryBuffer stream;
    DecoderInterface* decoder = DecoderMSWavFactory(nullptr);
    std::vector<StreamCursorInterface*> streamCursors;
    std::vector<DecoderCursorInterface*> cursors;

    explicit Wav(std::string image)
        : bytes(std::move(image)),
          memory{bytes.data(), static_cast<int32_t>(bytes.size()), false, false},
          stream(&memory)
    {
    }
    // Decoder cursors go back first, while their decoder still exists. The stream cursors go last
    // because the decoder cursors were made over them.
    ~Wav()
    {
        for (auto* c : cursors)
            decoder->DestroyCursor(c);
        Delete(decoder);
        for (auto* s : streamCursors)
            stream.DestroyCursor(s);
    }
    // Each call makes a fresh stream cursor too, so two decoder cursors do not share one read
    // position. Both are kept in the vectors for the destructor, and the caller must not destroy
    // the result.
    DecoderCursorInterface* Cursor()
    {
        streamCursors.push_back(stream.CreateNewCursor());
        cursors.push_back(decoder->CreateNewCursor(streamCursors.back()));
        return cursors.back();
    }
};

// Everything the cursor gives, asking for `chunk` frames at a time (bounded).
std::vector<int16_t> DecodeAll(DecoderCursorInterface* cursor, int chunkFrames = 97)
{
    // A refused file reports zero channels; taking at least one keeps the buffer from being empty.
    int channels = std::max(1, cursor->GetTrackParams().numChannels);
    std::vector<int16_t> out;
    std::vector<int16_t> buffer(static_cast<size_t>(chunkFrames) * channels);
    // Three things end the loop: no more data, a call that returns nothing, or the guard count,
    // which stops a cursor that would go on for ever, such as a looping one.
    for (int guard = 0; guard < 100000 && cursor->HasData(); ++guard) {
        // Sizes are bytes here and int16 values in the vector. With 97 stereo frames the buffer
        // holds 194 values, the request is 388 bytes, and n / 2 turns the result back into values.
        int n = cursor->Decode(buffer.data(), static_cast<int>(buffer.size() * 2));
        if (n <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n / 2);
    }
    return out;
}

// One file layout to test. formatTag is the WAVE tag: 1 for PCM, 2 for MS ADPCM, 17 for IMA ADPCM.
// blockAlign covers all channels together, so 312 bytes for six channels is 52 per channel.
struct Kind {
    char const* name;
    int formatTag;
    int channels;
    int blockAlign;
};

// Returns the file bytes and fills reference with what decoding them must give. ADPCM is lossy, so
// there the reference is the encoder's own decoded output rather than pcm; for plain PCM the two
// are equal.
std::string Image(Kind const& k, std::vector<int16_t> const& pcm, std::vector<int16_t>& reference)
{
    switch (k.formatTag) {
    case 17: {
        auto e = vntools::EncodeIma(pcm, k.channels, k.blockAlign);
        reference = e.decoded;
        return vntools::ImaWav(e, k.channels, 22050, k.blockAlign);
    }
    case 2: {
        auto e = vntools::EncodeMs(pcm, k.channels, k.blockAlign);
        reference = e.decoded;
        return vntools::MsWav(e, k.channels, 22050, k.blockAlign);
    }
    default:
        reference = pcm;
        return vntools::PcmWav(pcm, k.channels, 22050);
    }
}

// Tests pick entries from this table by index, so new kinds belong at the end.
Kind const kKinds[] = {
    {"pcm16 mono", 1, 1, 2},      {"pcm16 stereo", 1, 2, 4},     {"ima mono", 17, 1, 256},
    {"ima stereo", 17, 2, 512},   {"ima 6 channels", 17, 6, 312}, {"ms mono", 2, 1, 256},
    {"ms stereo", 2, 2, 512},
};

} // namespace

TEST(AudexWavDecoder, EveryKindDecodesToTheReferenceSamples)
{
    for (Kind const& k : kKinds) {
        SCOPED_TRACE(k.name);
        // A length that ends inside a block.
        auto pcm = Tone(3001, k.channels);
        std::vector<int16_t> reference;
        Wav wav(Image(k, pcm, reference));
        auto* cursor = wav.Cursor();
        TrackParams const& t = cursor->GetTrackParams();
        EXPECT_EQ(t.numChannels, k.channels);
        EXPECT_EQ(t.samplingRate, 22050);
        EXPECT_EQ(t.bitsPerSample, 16);
        // numSamples counts frames, not values over all channels, and leaves out the padding that
        // fills the last ADPCM block.
        EXPECT_EQ(t.numSamples, 3001);
        auto out = DecodeAll(cursor);
        ASSERT_EQ(out.size(), reference.size());
        EXPECT_EQ(out, reference);
        EXPECT_FALSE(cursor->HasData());
        // For PCM the reference is the input itself, so there is no error to measure.
        if (k.formatTag != 1) {
            // The encoders are lossy but close: the reference is a fair copy of the tone.
            double err = 0;
            for (size_t i = 0; i < pcm.size(); ++i)
                err += std::abs(pcm[i] - reference[i]);
            // The mean error must stay below a tenth of the 9000 peak.
            EXPECT_LT(err / pcm.size(), 900.0);
        }
        // Seeks inside a block land on the frame; the length itself is out of reach for ADPCM.
        for (unsigned frame : {0u, 1u, 700u, 2999u}) {
            // One frame is decoded after each seek, at most 12 bytes for six channels, which fits
            // the eight slots of got. Going on from 2999 to a low frame in a later case is not
            // needed, since the loop ends one frame short of the last.
            ASSERT_EQ(cursor->Seek(frame), 0) << frame;
            int16_t got[8] = {};
            ASSERT_EQ(cursor->Decode(got, 2 * k.channels), 2 * k.channels);
            for (int c = 0; c < k.channels; ++c)
                EXPECT_EQ(got[c], reference[frame * k.channels + c]) << frame;
        }
        // PCM accepts its own length as the end position and returns 0, as the raw decoder does.
        EXPECT_EQ(cursor->Seek(3001), k.formatTag == 1 ? 0 : -1);
        // The capture opens after the seek to 3001, so the message it finds can come only from the
        // seek to 3002.
        test::LogCapture log;
        EXPECT_EQ(cursor->Seek(3002), -1);
        EXPECT_TRUE(log.Contains("Decoder seek failed : position is outside stream"));
    }
}

// Six stereo bytes make three frames. The values stay unsigned bytes and are not widened to 16
// bits.
TEST(AudexWavDecoder, EightBitPcmIsDeliveredAsStored)
{
    std::vector<uint8_t> samples = {0, 17, 128, 200, 255, 3};
    Wav wav(vntools::Pcm8Wav(samples, 2, 8000));
    auto* cursor = wav.Cursor();
    EXPECT_EQ(cursor->GetTrackParams().bitsPerSample, 8);
    EXPECT_EQ(cursor->GetTrackParams().numSamples, 3);
    uint8_t out[6] = {};
    EXPECT_EQ(cursor->Decode(out, 6), 6);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), samples);
}

TEST(AudexWavDecoder, ExtraChunksAndPadBytesAreSkipped)
{
    // The chunks of 5, 11 and 3 bytes are odd, and RIFF puts a pad byte after each of them. A
    // reader that steps by the bare size would look for the next chunk header one byte too early.
    // The "fact" chunk is also longer than its count, and another chunk follows the data.
    auto pcm = Tone(500, 2);
    auto e = vntools::EncodeMs(pcm, 2, 512);
    // An odd-sized chunk before "fmt " moves the coefficients away from their usual offset.
    std::string wav = vntools::RiffWave(
        {{"JUNK", std::string(5, 'j')},
         {"fmt ", vntools::FmtBody(2, 2, 22050, 512, 4, vntools::MsFmtExtension(e.samplesPerBlock))},
         {"LIST", std::string(11, 'l')},
         {"fact", vntools::FactBody(e.frames) + "xxxx"},
         {"cue ", std::string(3, 'c')},
         {"data", e.data},
         {"LIST", "tail"}});
    Wav w(wav);
    auto* cursor = w.Cursor();
    EXPECT_EQ(cursor->GetTrackParams().numSamples, 500);
    EXPECT_EQ(DecodeAll(cursor), e.decoded);
}

TEST(AudexWavDecoder, TwoDataChunksPlayInOrderAndSeekIntoTheSecond)
{
    auto pcm = Tone(300, 1);
    // The split gives 120 frames in the first data chunk and 180 in the second, with an odd-sized
    // chunk and its pad byte between them.
    std::vector<int16_t> first(pcm.begin(), pcm.begin() + 120), second(pcm.begin() + 120, pcm.end());
    Wav w(vntools::RiffWave({{"fmt ", vntools::FmtBody(1, 1, 22050, 2, 16)},
                             {"data", vntools::PcmBytes(first)},
                             {"LIST", "odd"},
                             {"data", vntools::PcmBytes(second)}}));
    auto* cursor = w.Cursor();
    EXPECT_EQ(cursor->GetTrackParams().numSamples, 300);
    // With full calls of 50 frames, the third covers frames 100 to 149 and so crosses the join at
    // 120.
    EXPECT_EQ(DecodeAll(cursor, 50), pcm);
    // These are the last frame of the first chunk, the first two of the second, and the very last
    // frame.
    for (unsigned frame : {119u, 120u, 121u, 299u}) {
        ASSERT_EQ(cursor->Seek(frame), 0);
        int16_t v = 0;
        ASSERT_EQ(cursor->Decode(&v, 2), 2);
        EXPECT_EQ(v, pcm[frame]) << frame;
    }
}

TEST(AudexWavDecoder, LoopingFillsTheRequestFromTheStart)
{
    // One kind of each format: PCM mono, IMA mono and MS stereo.
    for (Kind const& k : {kKinds[0], kKinds[2], kKinds[6]}) {
        SCOPED_TRACE(k.name);
        auto pcm = Tone(600, k.channels);
        std::vector<int16_t> reference;
        Wav wav(Image(k, pcm, reference));
        auto* cursor = wav.Cursor();
        cursor->SetLoop(true);
        // From frame 550 only 50 of the 600 frames are left, so a request for 100 must give that
        // tail and then frames 0 to 49 in the same call.
        ASSERT_EQ(cursor->Seek(550), 0);
        std::vector<int16_t> out(100 * k.channels);
        ASSERT_EQ(cursor->Decode(out.data(), static_cast<int>(out.size() * 2)),
                  static_cast<int>(out.size() * 2));
        std::vector<int16_t> expected(reference.begin() + 550 * k.channels, reference.end());
        expected.insert(expected.end(), reference.begin(), reference.begin() + 50 * k.channels);
        EXPECT_EQ(out, expected);
        EXPECT_TRUE(cursor->HasData());
    }
}

TEST(AudexWavDecoder, CursorsOfOneDecoderPlayIndependently)
{
    auto pcm = Tone(1000, 1);
    auto e = vntools::EncodeIma(pcm, 1, 256);
    Wav w(vntools::ImaWav(e, 1, 22050, 256));
    // A 256-byte mono IMA block holds 505 frames, so cursor a stops at 300 in the middle of a
    // block. Cursor b must still start at frame 0, and a must then go on with frame 300, which
    // fails if the block position or the predictor is shared through the decoder.
    auto* a = w.Cursor();
    auto* b = w.Cursor();
    int16_t x[300], y[10];
    ASSERT_EQ(a->Decode(x, sizeof x), static_cast<int>(sizeof x));
    ASSERT_EQ(b->Decode(y, sizeof y), static_cast<int>(sizeof y));
    EXPECT_EQ(std::vector<int16_t>(y, y + 10), std::vector<int16_t>(e.decoded.begin(), e.decoded.begin() + 10));
    ASSERT_EQ(a->Decode(x, 2), 2);
    EXPECT_EQ(x[0], e.decoded[300]);
}

// Each bad image must still yield a cursor, one that reports zero parameters and refuses to decode
// or seek. Loop mode is then switched on, because wrapping to the start of an empty sound must
// return 0 rather than repeat without end.
TEST(AudexWavDecoder, UnusableFilesGiveZeroTrackParametersAndLogs)
{
    auto pcm = Tone(64, 1);
    auto ms = vntools::EncodeMs(Tone(64, 3), 3, 3 * 64);
    auto msMono = vntools::EncodeMs(pcm, 1, 64);
    std::string ext = vntools::MsFmtExtension(msMono.samplesPerBlock);
    std::string fewPairs = ext;
    fewPairs[4] = 9;  // nine pairs announced, seven present
    std::string noSamples = ext;
    // Bytes 2 and 3 together hold the samples per block, so both are cleared. Byte 4, changed
    // above, is the low byte of the pair count.
    noSamples[2] = noSamples[3] = 0;
    struct Case {
        char const* name;
        std::string image;
        // Null where only the zero parameters are checked and not the log text.
        char const* message;
    } const cases[] = {
        {"not RIFF", "RIFX" + vntools::PcmWav(pcm, 1, 8000).substr(4), "Could not initialize MSWav subdecoder"},
        {"float samples", vntools::RiffWave({{"fmt ", vntools::FmtBody(3, 1, 8000, 4, 32)}, {"data", "abcd"}}),
         "Could not initialize MSWav subdecoder"},
        {"empty", "", "Could not initialize MSWav subdecoder"},
        {"ms 3 channels",
         vntools::RiffWave({{"fmt ", vntools::FmtBody(2, 3, 8000, 192, 4, vntools::MsFmtExtension(ms.samplesPerBlock))},
                            {"fact", vntools::FactBody(64)}, {"data", ms.data}}),
         "Only mono and stereo files are presently supported for MS-ADPCM format"},
        {"ms numCoef beyond the pairs",
         vntools::RiffWave({{"fmt ", vntools::FmtBody(2, 1, 8000, 64, 4, fewPairs)}, {"data", msMono.data}}),
         "MS-ADPCM header refused"},
        {"ms zero samples per block",
         vntools::RiffWave({{"fmt ", vntools::FmtBody(2, 1, 8000, 64, 4, noSamples)}, {"data", msMono.data}}),
         "MS-ADPCM header refused"},
        {"ms block smaller than its header",
         vntools::RiffWave({{"fmt ", vntools::FmtBody(2, 2, 8000, 13, 4, ext)}, {"data", msMono.data}}),
         "MS-ADPCM header refused"},
        {"ima block smaller than its header",
         vntools::RiffWave({{"fmt ", vntools::FmtBody(17, 2, 8000, 7, 4)}, {"data", "abcdefgh"}}),
         "too small"},
        {"pcm block align 0", vntools::RiffWave({{"fmt ", vntools::FmtBody(1, 1, 8000, 0, 16)}, {"data", "ab"}}), nullptr},
        // Frames of a size other than channels x bits would come out as part-frames.
        {"pcm block align 3 for 16-bit stereo",
         vntools::RiffWave({{"fmt ", vntools::FmtBody(1, 2, 8000, 3, 16)}, {"data", std::string(24, 'a')}}),
         "PCM block size 3 does not match 2 channels of 16 bits"},
        {"pcm block align 6 for 16-bit stereo",
         vntools::RiffWave({{"fmt ", vntools::FmtBody(1, 2, 8000, 6, 16)}, {"data", std::string(24, 'a')}}),
         "PCM block size 6 does not match 2 channels of 16 bits"},
        {"pcm block align 1 for 16-bit mono",
         vntools::RiffWave({{"fmt ", vntools::FmtBody(1, 1, 8000, 1, 16)}, {"data", std::string(24, 'a')}}),
         "PCM block size 1 does not match 1 channels of 16 bits"},
        {"pcm 12 bits", vntools::RiffWave({{"fmt ", vntools::FmtBody(1, 1, 8000, 2, 12)}, {"data", std::string(24, 'a')}}),
         "PCM block size 2 does not match 1 channels of 12 bits"},
        {"ima 9 channels", vntools::RiffWave({{"fmt ", vntools::FmtBody(17, 9, 8000, 36, 4)}, {"data", "ab"}}), nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture opens before the Wav is built, so it also sees messages logged while the
        // cursor is made.
        test::LogCapture log;
        Wav w(c.image);
        auto* cursor = w.Cursor();
        TrackParams const& t = cursor->GetTrackParams();
        EXPECT_EQ(t.numChannels, 0);
        EXPECT_EQ(t.numSamples, 0);
        if (c.message) {
            EXPECT_TRUE(log.Contains(c.message));
        }
        int16_t out[64];
        EXPECT_EQ(cursor->Decode(out, sizeof out), 0);
        EXPECT_FALSE(cursor->HasData());
        EXPECT_EQ(cursor->Seek(1), -1);
        cursor->SetLoop(true);
        EXPECT_EQ(cursor->Decode(out, sizeof out), 0);
    }
    test::LogCapture log;
    // With no subdecoder behind the cursor, each call must log its own message and return.
    Wav bad("RIFX");
    auto* cursor = bad.Cursor();
    int16_t out[4];
    cursor->Decode(out, 8);
    cursor->Seek(0);
    cursor->SetLoop(true);
    EXPECT_TRUE(log.Contains("Not MSWav subdecoder, cannot decode"));
    EXPECT_TRUE(log.Contains("Not MSWav subdecoder, cannot Seek"));
    EXPECT_TRUE(log.Contains("Not MSWav subdecoder, cannot SetLoop"));
}

// A block whose header is out of range plays as silence of its length, with a logged error: the
// blocks after it keep their time and the sound its length, however it is asked for.
TEST(AudexWavDecoder, ACorruptBlockPlaysAsSilenceOfItsLength)
{
    auto pcm = Tone(1200, 2);  // three blocks, the bad one in the middle
    auto ima = vntools::EncodeIma(pcm, 2, 512);
    // Each channel's IMA block header is a 16-bit sample followed by the step index, so the index
    // sits at offset 2 of the block. Valid values are 0 to 88, which makes 89 the first bad one.
    ima.data[512 + 2] = static_cast<char>(89);  // second block, first step index
    auto ms = vntools::EncodeMs(pcm, 2, 512);
    ms.data[512 + 1] = 7;  // second block, second channel's predictor: one past the table
    struct Case {
        char const* name;
        std::string image;
        std::vector<int16_t> reference;
        int samplesPerBlock;
        char const* message;
    } const cases[] = {
        {"ima step index", vntools::ImaWav(ima, 2, 22050, 512), ima.decoded, ima.samplesPerBlock,
         "IMA ADPCM step index 89 out of range"},
        {"ms predictor", vntools::MsWav(ms, 2, 22050, 512), ms.decoded, ms.samplesPerBlock,
         "MS-ADPCM predictor index 7 out of range"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> expected = c.reference;
        // Counted in interleaved values, two for each stereo frame.
        size_t const block = static_cast<size_t>(c.samplesPerBlock) * 2;
        // Only the second block is zeroed: with 505 frames per block that is frames 505 to 1009.
        // The blocks on both sides must match the reference exactly, and min keeps the range
        // inside the vector.
        std::fill(expected.begin() + static_cast<long>(block),
                  expected.begin() + static_cast<long>(std::min(2 * block, expected.size())), 0);
        // Calls smaller than a block, of exactly one block and larger than one block must all give
        // the same silence, since the bad block may be met part way through a request or at its
        // start.
        for (int chunk : {97, c.samplesPerBlock, 1000}) {
            test::LogCapture log;
            Wav w(c.image);
            auto* cursor = w.Cursor();
            EXPECT_EQ(DecodeAll(cursor, chunk), expected) << "calls of " << chunk << " frames";
            EXPECT_TRUE(log.Contains(c.message));
        }
    }
}

TEST(AudexWavDecoder, DataShorterThanTheFactCountEndsWithAMessage)
{
    auto pcm = Tone(600, 1);
    auto e = vntools::EncodeIma(pcm, 1, 256);
    auto wav = vntools::RiffWave({{"fmt ", vntools::FmtBody(17, 1, 22050, 256, 4)},
                                  {"fact", vntools::FactBody(2000)},
                                  {"data", e.data}});
    test::LogCapture log;
    Wav w(wav);
    auto* cursor = w.Cursor();
    // The length comes from the "fact" count even though the data holds far less.
    EXPECT_EQ(cursor->GetTrackParams().numSamples, 2000);
    // The last block holds whole groups of eight: 602 frames are there, 1398 are missing.
    auto out = DecodeAll(cursor);
    ASSERT_EQ(out.size(), 602u);
    // The second block needs 95 frames: one in its header and 94 codes, rounded up to 96, so it
    // yields 97 and the total is 505 + 97 = 602. The last two are padding, so only 600 are
    // compared.
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 600), e.decoded);
    EXPECT_TRUE(log.Contains("Reached end of file but still waiting for samples, missing : 1398"));
    // The cursor must report no more data although the announced 2000 frames were never reached,
    // or a caller polling HasData would not finish.
    EXPECT_FALSE(cursor->HasData());
}

TEST(AudexWavDecoder, EveryTruncationOfAFileIsSafe)
{
    // Without a fact chunk the length comes from the blocks present.
    for (Kind const& k : {kKinds[1], kKinds[3], kKinds[6]}) {
        SCOPED_TRACE(k.name);
        std::vector<int16_t> reference;
        std::string full = Image(k, Tone(700, k.channels), reference);
        // Cuts fall at every seventh byte, starting with an empty file. No results are checked;
        // the test passes by running to its end.
        for (size_t cut = 0; cut <= full.size(); cut += 7) {
            Wav w(full.substr(0, cut));
            auto* cursor = w.Cursor();
            // Seven is odd, so the cuts alternate between looping and playing once.
            cursor->SetLoop(cut % 2 == 0);
            std::vector<int16_t> out(512);
            // All three kinds are stereo, so eight calls of 1024 bytes ask for 2048 frames. That
            // is past the 700 in the file and drives the cursor through its end or around the
            // loop.
            for (int i = 0; i < 8; ++i)
                cursor->Decode(out.data(), 1024);
            // Frame 650 is in range only for the longest cuts; for shorter ones this takes the
            // refusal path.
            cursor->Seek(650);
            cursor->HasData();
        }
    }
}
