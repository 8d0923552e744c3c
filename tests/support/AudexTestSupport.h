#pragma once
// Shared pieces of the sound-engine tests: a log watcher, PCM generators, a scripted voice
// and a driver that hands them out, and an internal engine set up with memory streams and the
// raw decoder. Header-only: only the sound-engine test programs include it.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audex/core/AudexEngineInternal.h"
#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/core/StreamMemoryBuffer.h"
#include "audex/decoder/DecoderRaw.h"
#include "audex/mixer/DriverInterface.h"
#include "audex/mixer/MiniBus.h"
#include "audex/output/CapturePcmDevice.h"

namespace audex::test {

// Collects every engine log line while alive.
class LogCapture {
public:
    LogCapture() { SetLogHook(&LogCapture::Hook, this); }
    ~LogCapture() { SetLogHook(nullptr, nullptr); }
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }
    bool Contains(std::string const& text)
    {
        for (auto const& l : Lines())
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    int Count(std::string const& text)
    {
        int n = 0;
        for (auto const& l : Lines())
            if (l.find(text) != std::string::npos)
                ++n;
        return n;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    static void Hook(int, char const* line, void* user)
    {
        auto* self = static_cast<LogCapture*>(user);
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mLines.emplace_back(line);
    }
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

// Interleaved 16-bit sine, amplitude in sample units.
inline std::vector<int16_t> Sine16(int channels, int rate, double hz, int frames, double amplitude)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(i) * channels + c] = v;
    }
    return out;
}

// Frame index of the first nonzero frame of a stereo capture; its frame count when none.
inline size_t FirstSound(std::vector<int16_t> const& s)
{
    for (size_t i = 0; i < s.size() / 2; ++i)
        if (s[2 * i] != 0 || s[2 * i + 1] != 0)
            return i;
    return s.size() / 2;
}

// Waits for the first sound in the capture, then for more than `after` frames of it, by
// progress: a sound starts on the update thread's next pass, however late a busy machine
// schedules it. The bound only keeps a broken run finite. The first sound's frame, or the
// capture's frame count when nothing (or not enough) came.
inline size_t WaitForSound(CaptureSink& sink, int64_t after, unsigned generousMs = 20000)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(generousMs);
    while (std::chrono::steady_clock::now() < until) {
        std::vector<int16_t> s = sink.Samples();
        size_t first = FirstSound(s);
        if (first < s.size() / 2)
            return sink.WaitForFrames(static_cast<int64_t>(first) + after + 1, generousMs) ? first : s.size() / 2;
        sink.WaitForFrames(static_cast<int64_t>(s.size() / 2) + 1024, generousMs);
    }
    return sink.Samples().size() / 2;
}

// A voice whose state follows the calls it gets, as the mixer's does, and that records them.
class FakeVoice : public DriverSourceInterface {
public:
    void Play() override
    {
        if (state != -1)
            state = 1;
        ++plays;
    }
    void Stop() override
    {
        if (state != -1)
            state = 3;
        ++stops;
        queued = 0;
    }
    void Pause() override
    {
        if (state == 1)
            state = 2;
        ++pauses;
    }
    void Reset() override
    {
        state = 0;
        ++resets;
        queued = 0;
    }
    int GetState() override { return state == 1 && starved ? 3 : state; }
    int GetByteOffset() override { return byteOffset; }
    void SetByteOffset(int offset) override { byteOffset = offset; }
    bool NeedData() override { return queued < bufferCount; }
    void UploadData(void*, int bytes) override
    {
        ++uploads;
        uploadedBytes += bytes;
        ++queued;
    }
    void SetGain(float g) override
    {
        gain = g;
        gains.push_back(g);
    }
    void SetPitch(float p) override { pitch = p; }
    float GetGain() override { return gain; }
    float GetPitch() override { return pitch; }
    void Set3DParameter(int id, void*) override { params3D.push_back(id); }
    bool AllowBufferReference() override { return reference; }
    void PrintDebug() override {}
    int GetBufferCount() override { return bufferCount; }
    void Init() override {}
    void Cleanup() override {}

    int state = 0;
    bool starved = false;
    bool reference = true;
    int bufferCount = 3;
    int queued = 0;
    int byteOffset = 0;
    float gain = 1.0f;
    float pitch = 1.0f;
    int plays = 0, stops = 0, pauses = 0, resets = 0, uploads = 0, uploadedBytes = 0;
    std::vector<float> gains;
    std::vector<int> params3D;
};

// Hands out fake voices and remembers them.
class FakeDriver : public DriverInterface {
public:
    void Init(void*) override {}
    void Shutdown() override {}
    void Suspend() override { ++suspends; }
    void Resume() override { ++resumes; }
    void Set3DParameter(int id, void*) override { params3D.push_back(id); }
    void PrintDebug() override {}
    DriverSourceInterface* CreateDriverSource(void*, void*, int) override
    {
        if (refuse)
            return nullptr;
        auto* v = New<FakeVoice>();
        voices.push_back(v);
        return v;
    }
    void DestroyDriverSource(DriverSourceInterface* s) override
    {
        ++destroyed;
        for (auto& v : voices)
            if (v == s)
                v = nullptr;
        Delete(static_cast<FakeVoice*>(s));
    }
    FakeVoice* Last() { return voices.empty() ? nullptr : voices.back(); }

    std::vector<FakeVoice*> voices;
    std::vector<int> params3D;
    bool refuse = false;
    int suspends = 0, resumes = 0, destroyed = 0;
};

// Listed as a base before EngineFixtureBase so that the driver exists when the engine is built.
struct FakeDriverHolder {
    FakeDriver* driver = New<FakeDriver>();
};

// An internal engine with memory streams (type 0) and the raw decoder (type 0), driven by the
// test: no update thread runs.
class EngineFixtureBase {
public:
    explicit EngineFixtureBase(DriverInterface* driver)
    {
        engine = AudexEngineInternal::GetAudexEngineInternal();
        engine->SetDriver(driver);
        engine->Initialize();
        engine->RegisterStreamType(StreamMemoryBufferFactory);
        engine->RegisterDecoderType(DecoderRawFactory);
    }
    ~EngineFixtureBase()
    {
        Delete(AudexEngineInternal::s_audexEngineInternal);
        MiniBusManager::DestroyInstance();
    }

    // Loads 16-bit PCM from memory (copied into the stream).
    DataHandle LoadPcm(std::vector<int16_t> const& samples, int channels, int rate, int group = 0)
    {
        StreamMemoryBufferParams p;
        p.buffer = const_cast<int16_t*>(samples.data());
        p.size = static_cast<int32_t>(samples.size() * 2);
        p.copyData = true;
        TrackParams t{channels, rate, 16, static_cast<int32_t>(samples.size() / channels)};
        return engine->LoadDataSource(0, &p, 0, &t, group);
    }

    AudexEngineInternal* engine;
};

} // namespace audex::test
