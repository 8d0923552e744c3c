// Filter lists from arbitrary bytes, read inside a tag of their length, then every filter run
// by the filter engine over small one- and four-byte rasters and through the effect passes of a
// render handler without OpenGL. Must end on any input without a read or write outside its data.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "vecta/core/Allocator.h"
#include "vecta/render/Effect.h"
#include "vecta/render/FilterEngine.h"
#include "vecta/render/render_handler_lumora.h"
#include "vecta/swf/File.h"
#include "vecta/swf/Stream.h"

using namespace vecta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    std::vector<std::uint8_t> tag;
    auto const length = static_cast<std::uint32_t>(size);
    tag.push_back(static_cast<std::uint8_t>(((70 << 6) | 0x3F) & 0xFF));
    tag.push_back(static_cast<std::uint8_t>((70 << 6) >> 8));
    for (int i = 0; i < 4; ++i)
        tag.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    tag.insert(tag.end(), data, data + size);
    initMemoryAllocator();
    {
        File file(File::memory_buffer, static_cast<int>(tag.size()), tag.data());
        Stream in(&file, false);
        in.openTag();
        Effect effect;
        readFilterList(&in, &effect);
        for (Filter const& f : effect.filters) {
            for (int bpp : {1, 4}) {
                std::vector<std::uint8_t> a(16 * 16 * 4, 200), b(16 * 16 * 4, 0);
                FilterEngine::params p;
                p.filter = &f;
                p.src = {a.data(), 0, 0, 16, 16, 16 * bpp, bpp};
                p.dst = {b.data(), 0, 0, 16, 16, 16 * bpp, bpp};
                FilterEngine::apply(p);
                FilterEngine::params q;
                q.filter = &f;
                q.src = {a.data(), 0, 0, 8, 8, 16 * bpp, bpp};
                FilterEngine::prepare(q);
            }
        }
        render_handler_lumora handler(nullptr);
        handler.beginDisplay(Color(), 0, 0, 64, 64, 0, 1280, 0, 1280);
        handler.beginEffect();
        handler.endEffect(effect);
        handler.endDisplay();
    }
    closeMemoryAllocator();
    return 0;
}
