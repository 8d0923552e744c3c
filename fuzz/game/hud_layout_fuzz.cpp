// HUD layout trees over arbitrary bytes: a layout either loads into a tree that can be pushed,
// updated, drawn and popped, or is refused; never a crash, an overread or a hang.
#include "GameFuzz.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzzsupport::MaxGameInput)
        return 0;
    fuzzsupport::GameInput input(data, size);
    DataStream& stream = input.stream();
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
