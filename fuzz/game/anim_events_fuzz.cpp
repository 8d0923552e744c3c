// Animation event sheets over arbitrary bytes: a sheet is read whole or refused, and a sheet
// that reads can be advanced over every row and time without leaving its arrays.
#include "GameFuzz.h"
#include "World/States/AnimScript.h"
#include "World/WorldScene.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzzsupport::MaxGameInput)
        return 0;
    fuzzsupport::GameInput input(data, size);
    DataStream& stream = input.stream();
    LevelSceneObject model(0);
    AnimScript::AnimDopeSheetSet set(stream, &model, 0);
    if (!set.Valid())
        return 0;
    for (int r = 0; r < set.RowCount(); ++r) {
        AnimScript::Row const* row = set.GetRow(r);
        if (!row || row->times.size() != row->events.size())
            std::abort();
        for (std::size_t i = 1; i < row->times.size(); ++i)
            if (row->times[i] < row->times[i - 1])
                std::abort();
    }
    return 0;
}
