/*
 * Tests loading sounds by path, from choosing a decoder by extension to the samples that reach the
 * output device. The Loading fixture runs the real engine on a capture device, so a test can write
 * a WAV file, load it through AudexUtils and inspect either the resulting handle or the recorded
 * output. Failures show up as a handle whose id is -1. ShortFile and its file system stand in for
 * a disk that delivers less than it promised.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <string>

#include "audex/core/AudexEngine.h"
#include "audex/files/AudexUtils.h"
#include "audex/files/FileSystemInterface.h"
#include "audex/output/CapturePcmDevice.h"
#include "support/AudexTestSupport.h"
#include "support/TempDir.h"
#include "vntools/WavFile.h"

using namespace audex;

namespace {

PcmDevice* CaptureFactory(void* sink)
{
    CaptureConfig config;
    config.paced = true;
    return New<CapturePcmDevice>(static_cast<CaptureSink*>(sink), config);
}

struct Loading : ::testing::Test {
    CaptureSink sink;
    vntest::TempDir dir;
    FileSystemVNF fs;
    AudexEngine* engine;
    Loading()
    {
        // The device factory and the file system are installed before the engine is initialized,
        // so that it can already use both.
        SetPcmDeviceFactory(CaptureFactory, &sink);
        FileSystemInterface::SetInstance(&fs);
        engine = AudexEngine::GetAudexEngine();
        engine->Initialize();
    }
    ~Loading() override
    {
        // The engine goes first, while the capture sink and the file system it may still be using
        // exist; the globals are cleared after it.
        AudexEngine::DestroyAudexEngine();
        FileSystemInterface::SetInstance(nullptr);
        SetPcmDeviceFactory(nullptr, nullptr);
    }
};

// A file that reports more bytes than it delivers.
class ShortFile : public FileInterface {
public:
    int Read(void* buffer, int size, int count) override
    {
        // Reading stops at byte 500. A request for 1000 single bytes from the start returns 500,
        // and the next one returns 0.
        int n = std::min(count, (500 - mPosition) / size);
        std::memset(buffer, 0, static_cast<size_t>(n) * size);
        mPosition += n * size;
        return n;
    }
    int Seek(int offset, int origin) override
    {
        // Seeking to the end reports 1000, twice what can be read. Every other origin is treated
        // as an absolute offset.
        mPosition = origin == 2 ? 1000 + offset : offset;
        return 0;
    }
    int Tell() override { return mPosition; }

private:
    int mPosition = 0;
};

class ShortFileSystem : public FileSystemInterface {
public:
    FileInterface* OpenFile(char const*, int) override { return New<ShortFile>(); }
};

} // namespace

TEST(AudexLoadingUtils, DecoderTypeFromTheExtension)
{
    // Case is ignored and only the last extension counts, so a.wav.ogg is type 2. A dot in a
    // folder name does not count, and the extension must match as a whole: x.waves is not a wav.
    struct Case {
        char const* path;
        int type;
    } const cases[] = {
        {"a.wav", 1},     {"music/A.OGG", 2}, {"x.Mpc", 3},         {"bank.adn", 4},
        {"a.wav.ogg", 2}, {"c.mp3", -1},      {"dir.wav/file", -1}, {"noext", -1},
        {"trailing.", -1}, {nullptr, -1},     {"x.waves", -1},
    };
    for (auto const& c : cases)
        EXPECT_EQ(AudexUtils::DecoderTypeFromExtension(c.path), c.type) << (c.path ? c.path : "null");
    // An unknown extension and a null path both end in the invalid handle.
    EXPECT_EQ(AudexUtils::LoadDataSourceFromFileAutoDetectDecoder("x.mp3", 0).GetId(), -1);
    EXPECT_EQ(AudexUtils::LoadDataSourceFromFileAutoDetectDecoder(nullptr, 0).GetId(), -1);
}

TEST_F(Loading, FilesAreReadIntoMemoryInPieces)
{
    // 65536 bytes (one piece) and one more byte (two pieces): the same sound either way.
    std::vector<int16_t> pcm((65536 - 44) / 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    std::string wav = vntools::PcmWav(pcm, 1, 16000);
    // A header of 44 bytes and 32746 samples of two bytes make exactly 65536. This keeps the test
    // honest: were the header another size, the file would no longer sit on the boundary between
    // one piece and two.
    ASSERT_EQ(wav.size(), 65536u);
    for (std::string const& bytes : {wav, wav + "x"}) {
        std::string path = dir.Write("sound.wav", bytes);
        DataHandle h = AudexUtils::LoadDataSourceFromFileToRAM(path.c_str(), 1, 3);
        ASSERT_NE(h.GetId(), -1) << bytes.size();
        EXPECT_TRUE(engine->IsValid(h));
        // The extra byte lies after the sample data, so the duration is 32746 / 16000, about 2.05
        // seconds, for both files.
        EXPECT_NEAR(engine->GetDuration(h), pcm.size() / 16000.0, 1e-3);
        DataHandle viaFlags = AudexUtils::LoadDataSourceFromFileAutoDetectDecoderEx(
            path.c_str(), 0, AudexSourceLoading_Memory, nullptr);
        EXPECT_NE(viaFlags.GetId(), -1);
        // Converting to raw decodes the whole sound, so a piece lost while reading would show here
        // as a shorter duration.
        DataHandle raw = engine->ConvertToRawSource(h);
        EXPECT_NEAR(engine->GetDuration(raw), pcm.size() / 16000.0, 1e-3);
    }
}

TEST_F(Loading, MissingEmptyAndShortFilesGiveTheInvalidHandle)
{
    std::string empty = dir.Write("empty.wav", "");
    EXPECT_EQ(AudexUtils::LoadDataSourceFromFileToRAM(empty.c_str(), 1, 0).GetId(), -1);
    EXPECT_EQ(AudexUtils::LoadDataSourceFromFileToRAM((dir.Path() + "/none.wav").c_str(), 1, 0).GetId(), -1);
    ShortFileSystem shortFs;
    // shortFs is local to this test, so the fixture's file system has to be installed again before
    // it goes out of scope.
    FileSystemInterface::SetInstance(&shortFs);
    test::LogCapture log;
    EXPECT_EQ(AudexUtils::LoadDataSourceFromFileToRAM("short.wav", 0, 0).GetId(), -1);
    // The message shows that the load failed because of the missing half, and not because the
    // zeros were refused as a sound.
    EXPECT_TRUE(log.Contains("500 of 1000 bytes"));
    FileSystemInterface::SetInstance(&fs);
}

TEST_F(Loading, AnAdpcmWavFileLoadedFromDiskPlaysThroughTheDevice)
{
    // A 1000 Hz sine at the mixing rate, IMA ADPCM coded, found by its extension.
    std::vector<int16_t> pcm(32000);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(16000.0 * std::sin(6.283185307 * 1000.0 * i / 32000.0));
    // The upper-case extension is deliberate: the decoder is picked from it without regard to
    // case.
    std::string path = dir.Write("tone.WAV", vntools::ImaWav(vntools::EncodeIma(pcm, 1, 512), 1, 32000, 512));
    DataHandle h = AudexUtils::LoadDataSourceFromFileAutoDetectDecoderEx(path.c_str(), 0,
                                                                         AudexSourceLoading_Memory, nullptr);
    ASSERT_NE(h.GetId(), -1);
    EmitterHandle e = engine->CreateEmitter(h, 0, nullptr);
    ASSERT_NE(e.GetId(), -1);
    engine->Play(e, true, 0.0f);
    size_t first = test::WaitForSound(sink, 12000);
    std::vector<int16_t> s = sink.Samples();
    // The samples are interleaved stereo, so half their number is the number of frames. This
    // guards the indexing below, which reaches frame first + 9000.
    ASSERT_LT(first + 12000, s.size() / 2);
    // Past the gain ramp: RMS and rising zero crossings of the left channel.
    double sum = 0;
    int crossings = 0;
    size_t firstCross = 0, lastCross = 0;
    // Skips 1000 frames, then measures 8000, a quarter of a second and so about 250 periods of the
    // tone.
    for (size_t i = first + 1000; i < first + 9000; ++i) {
        double v = s[2 * i];
        sum += v * v;
        if (s[2 * (i - 1)] < 0 && s[2 * i] >= 0) {
            if (crossings++ == 0)
                firstCross = i;
            lastCross = i;
        }
    }
    double rms = std::sqrt(sum / 8000.0);
    // The factor is about 0.7071, which brings the peak from 16000 down to about 11314 and the RMS
    // to about 8000.
    double expected = 16000.0 * (11585.0 / 16384.0) / std::sqrt(2.0);
    EXPECT_NEAR(rms, expected, expected * 0.05);
    // With a single crossing, first and last would be the same frame and the division below would
    // be by zero.
    ASSERT_GT(crossings, 1);
    // N crossings enclose N - 1 periods. For example, 250 crossings lie 249 periods or 7968 frames
    // apart, and 249 * 32000 / 7968 is 1000 Hz.
    EXPECT_NEAR((crossings - 1) * 32000.0 / static_cast<double>(lastCross - firstCross), 1000.0, 5.0);
}

// A block with a header out of range plays as silence of its length: converted to raw PCM the
// sound keeps its whole length instead of ending at that block.
TEST_F(Loading, AnAdpcmFileWithADamagedBlockConvertsToRawAtItsFullLength)
{
    std::vector<int16_t> pcm(3000);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(8000.0 * std::sin(i * 0.05));
    vntools::AdpcmData ima = vntools::EncodeIma(pcm, 1, 256);
    // Blocks are 256 bytes, so offset 256 starts the second one. In a mono IMA block the first two
    // bytes hold the predictor and the third the step index, whose valid range is 0 to 88.
    ima.data[256 + 2] = static_cast<char>(100);  // second block: step index past the table
    std::string path = dir.Write("damaged.wav", vntools::ImaWav(ima, 1, 16000, 256));
    test::LogCapture log;
    DataHandle h = AudexUtils::LoadDataSourceFromFileToRAM(path.c_str(), 1, 0);
    ASSERT_NE(h.GetId(), -1);
    DataHandle raw = engine->ConvertToRawSource(h);
    ASSERT_NE(raw.GetId(), -1);
    // The expected length is the encoder's own frame count, so the damaged block must still
    // contribute all of its frames.
    EXPECT_NEAR(engine->GetDuration(raw), ima.frames / 16000.0, 1e-4);
    EXPECT_TRUE(log.Contains("IMA ADPCM step index 100 out of range"));
    // The damage is reported once as a bad header; it must not also surface as a mismatch between
    // the decoded and the expected size.
    EXPECT_FALSE(log.Contains("Data size not the size expected"));
}
