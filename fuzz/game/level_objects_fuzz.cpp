// Level object files over arbitrary bytes: the reader makes objects from the records it can read,
// resynchronises by each record's size, refuses damaged records, and never reads past the file.
#include "World/Objects/GameObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelDataReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    LevelDataReader stream(bytes.data(), static_cast<int>(size));
    int const before = GameObject::LiveCount();
    {
        GameObjectManager objects(nullptr);
        objects.LoadFrom(stream, "fuzz");
        if (stream.Tell() > static_cast<int>(size))
            std::abort();
        for (GameObject* o = objects.Head(); o; o = o->m_next)
            if (!o->Record() || o->Record()->type != o->m_type)
                std::abort();
    }
    if (GameObject::LiveCount() != before)
        std::abort();
    return 0;
}
