#include <gtest/gtest.h>

#include <cmath>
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
        SetPcmDeviceFactory(CaptureFactory, &sink);
        FileSystemInterface::SetInstance(&fs);
        engine = AudexEngine::GetAudexEngine();
        engine->Initialize();
    }
    ~Loading() override
    {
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
        int n = std::min(count, (500 - mPosition) / size);
        std::memset(buffer, 0, static_cast<size_t>(n) * size);
        mPosition += n * size;
        return n;
    }
    int Seek(int offset, int origin) override
    {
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
    ASSERT_EQ(wav.size(), 65536u);
    for (std::string const& bytes : {wav, wav + "x"}) {
        std::string path = dir.Write("sound.wav", bytes);
        DataHandle h = AudexUtils::LoadDataSourceFromFileToRAM(path.c_str(), 1, 3);
        ASSERT_NE(h.GetId(), -1) << bytes.size();
        EXPECT_TRUE(engine->IsValid(h));
        EXPECT_NEAR(engine->GetDuration(h), pcm.size() / 16000.0, 1e-3);
        DataHandle viaFlags = AudexUtils::LoadDataSourceFromFileAutoDetectDecoderEx(
            path.c_str(), 0, AudexSourceLoading_Memory, nullptr);
        EXPECT_NE(viaFlags.GetId(), -1);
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
    FileSystemInterface::SetInstance(&shortFs);
    test::LogCapture log;
    EXPECT_EQ(AudexUtils::LoadDataSourceFromFileToRAM("short.wav", 0, 0).GetId(), -1);
    EXPECT_TRUE(log.Contains("500 of 1000 bytes"));
    FileSystemInterface::SetInstance(&fs);
}
