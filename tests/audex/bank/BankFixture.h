#pragma once
// A native bank written by the project's writer, held in memory with a decoder and its cursors.
#include <memory>
#include <string>
#include <vector>

#include "audex/core/AudexNew.h"
#include "audex/core/StreamMemoryBuffer.h"
#include "audex/decoder/DecoderNative.h"
#include "vntools/NativeBankFile.h"

namespace banktest {

inline uint32_t CountingDraw(void* user) { return (*static_cast<uint32_t*>(user))++; }

// Random draws count up from 0 while alive, so playlists pick the same way every run.
struct FixedDraws {
    FixedDraws() { audex::SetNativeRandomSource(&CountingDraw, &next); }
    ~FixedDraws() { audex::SetNativeRandomSource(nullptr, nullptr); }
    uint32_t next = 0;
};

struct Bank {
    std::string bytes;
    audex::StreamMemoryBufferParams memory;
    audex::StreamMemoryBuffer stream;
    audex::DecoderInterface* decoder = audex::DecoderNativeFactory(nullptr);
    std::vector<audex::StreamCursorInterface*> streamCursors;
    std::vector<audex::DecoderCursorInterface*> cursors;

    explicit Bank(std::string image)
        : bytes(std::move(image)), memory{bytes.data(), static_cast<int32_t>(bytes.size()), false, false},
          stream(&memory)
    {
    }
    explicit Bank(vntools::NativeBankSpec const& spec) : Bank(vntools::WriteNativeBank(spec).bytes) {}
    ~Bank()
    {
        for (auto* c : cursors)
            decoder->DestroyCursor(c);
        audex::Delete(decoder);
        for (auto* s : streamCursors)
            stream.DestroyCursor(s);
    }
    Bank(Bank const&) = delete;
    Bank& operator=(Bank const&) = delete;

    audex::DecoderNativeCursor* Cursor()
    {
        streamCursors.push_back(stream.CreateNewCursor());
        cursors.push_back(decoder->CreateNewCursor(streamCursors.back()));
        return static_cast<audex::DecoderNativeCursor*>(cursors.back());
    }
    audex::NativeBank& Tables() { return static_cast<audex::DecoderNative*>(decoder)->Bank(); }
};

// frames frames from the cursor in one call (fewer at the end of the track).
inline std::vector<int16_t> Take(audex::DecoderCursorInterface* c, int frames)
{
    int channels = std::max(1, c->GetTrackParams().numChannels);
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels, 0x5555);
    int n = c->Decode(out.data(), frames * channels * 2);
    out.resize(static_cast<size_t>(std::max(n, 0)) / 2);
    return out;
}

inline std::vector<int16_t> Level(int frames, int16_t value, int channels = 1)
{
    return std::vector<int16_t>(static_cast<size_t>(frames) * channels, value);
}

// base + frame index: tells which segment and which frame sounds.
inline std::vector<int16_t> Ramp(int frames, int16_t base, int channels = 1)
{
    std::vector<int16_t> v;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v.push_back(static_cast<int16_t>(base + f));
    return v;
}

// A one-state-per-segment bank: state i plays playlist i, which loops segment i forever (or
// loopCount times). rule, when given, applies between every pair of different states.
inline vntools::NativeBankSpec StatePerSegment(std::vector<vntools::BankSegment> segments, int loopCount,
                                               std::vector<vntools::BankRule> rules = {}, int formatTag = 1,
                                               int channels = 1)
{
    vntools::NativeBankSpec spec;
    spec.formatTag = formatTag;
    spec.channels = channels;
    spec.sampleRate = 8000;
    spec.blockBytesPerChannel = 64;
    int n = static_cast<int>(segments.size());
    spec.segments = std::move(segments);
    spec.rules = std::move(rules);
    for (int i = 0; i < n; ++i) {
        spec.states.push_back({"s" + std::to_string(i), static_cast<uint32_t>(i)});
        spec.playlists.push_back({0, -1});
        spec.groups.push_back({i, 0, 0, -1, -1});
        spec.elements.push_back({i, 0, i, 0, 0, loopCount, 1});
    }
    for (int from = 0; from < n; ++from)
        for (int to = 0; to < n; ++to)
            spec.transitions.push_back({static_cast<uint32_t>(from), spec.rules.empty() || from == to ? -1 : 0, 0});
    return spec;
}

} // namespace banktest
