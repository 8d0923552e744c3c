// Native music bank reader and player over arbitrary bytes: parse, play through state changes,
// snapshot rewinds and a reset.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/core/StreamMemoryBuffer.h"
#include "audex/decoder/DecoderNative.h"

namespace {
void Quiet(int, char const*, void*) {}
uint32_t Fixed(void* user) { return (*static_cast<uint32_t*>(user))++ * 2654435761u >> 7; }
uint32_t gDraws = 0;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);
    audex::SetLogHook(&Quiet, nullptr);
    audex::SetNativeRandomSource(&Fixed, &gDraws);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace audex;
    gDraws = 0;
    std::vector<unsigned char> bytes(data, data + size);
    StreamMemoryBufferParams params{bytes.data(), static_cast<int32_t>(bytes.size()), false, false};
    StreamMemoryBuffer stream(&params);
    DecoderInterface* decoder = DecoderNativeFactory(nullptr);
    StreamCursorInterface* sc = stream.CreateNewCursor();
    DecoderCursorInterface* cursor = decoder->CreateNewCursor(sc);
    std::vector<unsigned char> out(4096);
    char const* names[] = {"calm", "fight", "", "nope"};
    for (int i = 0; i < 12 && cursor->HasData(); ++i) {
        if (i % 3 == 1)
            cursor->SetInteractiveMusicState(names[(i / 3) % 4]);
        cursor->Decode(out.data(), 256 + 64 * (i % 7));
        if (i % 4 == 3)
            cursor->Rewind(cursor->GetRewindLimit() / 2);
    }
    cursor->Reset();
    cursor->Decode(out.data(), 1000);
    decoder->DestroyCursor(cursor);
    stream.DestroyCursor(sc);
    Delete(decoder);
    return 0;
}
