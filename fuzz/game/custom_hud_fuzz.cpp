// Custom HUD files and HUD layout lists over arbitrary bytes: either read whole or refused;
// never a crash, an overread or a hang.
#include "Hud/Layout/CustomHudFile.h"
#include "Hud/Layout/HudLayoutList.h"

#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view const bytes(reinterpret_cast<char const*>(data), size);
    std::vector<CustomHudFile::Record> records;
    // The resource id of the seeds' layout, and every count a layout can have.
    for (std::size_t count = 0; count <= CustomHudFile::kControlOrder.size(); ++count)
        CustomHudFile::Read(bytes, 2001, count, records);
    HudLayoutList list;
    if (list.Parse(bytes))
        for (int i = -1; i <= 2 * list.GetCount(); ++i)
            (void)list.GetResource(list.IndexOf(i, true));
    return 0;
}
