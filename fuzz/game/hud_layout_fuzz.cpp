// HUD layout trees over arbitrary bytes: a layout either loads into a tree that can be pushed,
// updated, drawn and popped, or is refused; never a crash, an overread or a hang.
#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    BufferStream buffer(1, static_cast<int>(size), bytes.data());
    DataStream stream(buffer, DataStream::kLittleEndian);
    Hud hud(Hud::Screen{});
    HUDEngine engine(hud);
    std::unique_ptr<HUDControl> tree = engine.CreateAndLoadControl(stream, nullptr, 0, 0);
    if (!tree)
        return 0;
    engine.Push(std::move(tree));
    for (int frame = 0; frame < 3; ++frame) {
        engine.Update(33);
        engine.Render(0.0f);
    }
    engine.PopAll();
    return 0;
}
