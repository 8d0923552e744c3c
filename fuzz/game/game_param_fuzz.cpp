// Match parameter texts from other machines over arbitrary bytes: a text is refused or read into
// settings whose fields stay in range and write a text that reads back the same.
#include "Data/MultiplayerMatchSettings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    MultiplayerMatchSettings::SetMapWorldIds({40, 41, 42, 43, 44, 45, 46});
    std::string const text(reinterpret_cast<char const*>(data), size);
    MultiplayerMatchSettings m;
    if (m.ReadFromGameParam(text.c_str())) {
        if (MultiplayerMatchSettings::WorldIdToMapIndex(m.GetWorldId()) < 0 || m.GetGameMode() > 15)
            std::abort();
        char out[128];
        if (m.WriteToGameParam(out, sizeof out) == 0)
            std::abort();
        MultiplayerMatchSettings again;
        if (!again.ReadFromGameParam(out) || again.GetWorldId() != m.GetWorldId() ||
            again.GetScoreLimit() != m.GetScoreLimit() || again.GetMaxPlayers() != m.GetMaxPlayers())
            std::abort();
    }
    MultiplayerMatchSettings packed;
    if (packed.ReadFromGameParamBluetooth(text.c_str()) && MultiplayerMatchSettings::WorldIdToMapIndex(packed.GetWorldId()) < 0)
        std::abort();
    return 0;
}
