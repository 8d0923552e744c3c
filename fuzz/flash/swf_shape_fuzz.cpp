// Shape tag bodies from arbitrary bytes: the first byte picks DefineShape 1-4, DefineMorphShape
// 1-2 or the style arrays alone; the rest is the body after the character id, read inside a tag
// of its length. What reads is tessellated and drawn through a render handler without OpenGL.
// Reading and tessellation must end on any input, inside the data and without a crash.
#include <cstdint>
#include <vector>

#include "vecta/core/Allocator.h"
#include "vecta/display/Character.h"
#include "vecta/render/MeshSet.h"
#include "vecta/render/Morph2CharacterDef.h"
#include "vecta/render/ShapeCharacterDef.h"
#include "vecta/render/render_handler_lumora.h"
#include "vecta/swf/File.h"
#include "vecta/swf/Stream.h"

using namespace vecta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    static int const kTags[7] = {2, 22, 32, 83, 46, 84, 32};
    int const kind = data[0] % 7;
    int const code = kTags[kind];
    std::vector<std::uint8_t> tag;
    std::uint32_t const length = static_cast<std::uint32_t>(size - 1);
    tag.push_back(static_cast<std::uint8_t>(((code << 6) | 0x3F) & 0xFF));
    tag.push_back(static_cast<std::uint8_t>((code << 6) >> 8));
    for (int i = 0; i < 4; ++i)
        tag.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    tag.insert(tag.end(), data + 1, data + size);
    initMemoryAllocator();
    {
        render_handler_lumora handler(nullptr);
        setRenderHandler(&handler);
        handler.beginDisplay(Color(), 0, 0, 1024, 600, 0, 20480, 0, 12000);
        File file(File::memory_buffer, static_cast<int>(tag.size()), tag.data());
        Stream in(&file, false);
        in.openTag();
        Matrix m;
        if (kind < 4) {
            smart_ptr<ShapeCharacterDef> shape(create<ShapeCharacterDef>());
            if (shape->read(&in, code, true, nullptr)) {
                shape->display(m, CxForm::identity, 1.0f, shape->fillStyles, shape->lineStyles);
                shape->pointTestLocal(10, 10);
            }
        } else if (kind < 6) {
            smart_ptr<Morph2CharacterDef> morph(create<Morph2CharacterDef>());
            if (morph->read(&in, code, true, nullptr)) {
                morph->setRatio(0.5f);
                MeshSet set(morph.get_ptr(), 20.0f);
                set.display(m, CxForm::identity, morph->fillStyles, morph->lineStyles);
            }
        } else {
            array<FillStyle> fills;
            array<LineStyle> lines;
            if (read_fill_styles(&fills, &in, 83, nullptr))
                read_line_styles(&lines, &in, 83, nullptr);
        }
        handler.endDisplay();
        setRenderHandler(nullptr);
    }
    closeMemoryAllocator();
    return 0;
}
