// WAV decoder over arbitrary bytes: chunk walk, every sample format, seeks and looping reads.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/core/StreamMemoryBuffer.h"
#include "audex/decoder/DecoderMSWav.h"

namespace {
void Quiet(int, char const*, void*) {}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine prints every message; keep the fuzzer's output readable.
    std::freopen("/dev/null", "w", stdout);
    audex::SetLogHook(&Quiet, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace audex;
    std::vector<unsigned char> bytes(data, data + size);
    StreamMemoryBufferParams params{bytes.data(), static_cast<int32_t>(bytes.size()), false, false};
    StreamMemoryBuffer stream(&params);
    DecoderInterface* decoder = DecoderMSWavFactory(nullptr);
    StreamCursorInterface* sc[2] = {stream.CreateNewCursor(), stream.CreateNewCursor()};
    DecoderCursorInterface* cursors[2] = {decoder->CreateNewCursor(sc[0]), decoder->CreateNewCursor(sc[1])};
    std::vector<unsigned char> out(2048);
    for (int k = 0; k < 2; ++k) {
        DecoderCursorInterface* c = cursors[k];
        c->SetLoop(k == 1);
        for (int i = 0; i < 6 && c->HasData(); ++i)
            c->Decode(out.data(), static_cast<int>(out.size()));
        int frames = c->GetTrackParams().numSamples;
        c->Seek(static_cast<unsigned>(frames / 2));
        c->Decode(out.data(), 1000);
        c->Seek(static_cast<unsigned>(frames));
        c->Decode(out.data(), 1000);
    }
    for (int k = 0; k < 2; ++k) {
        decoder->DestroyCursor(cursors[k]);
        stream.DestroyCursor(sc[k]);
    }
    Delete(decoder);
    return 0;
}
