// CSS text from arbitrary bytes read into a style sheet, twice (the second read replaces the
// first), then every style and property looked up again. Nothing may read outside the text.
#include <cstdint>

#include "vecta/core/Allocator.h"
#include "vecta/script/clip/ASStyleSheet.h"
#include "vecta/script/clip/CSSReader.h"
#include "vecta/script/Player.h"

using namespace vecta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    initMemoryAllocator();
    {
        smart_ptr<Player> player(create<Player>());
        smart_ptr<ASStyleSheet> sheet(create<ASStyleSheet>(player.get_ptr()));
        auto const* text = reinterpret_cast<char const*>(data);
        int length = size > (1u << 20) ? 1 << 20 : static_cast<int>(size);
        CSSReader::parse(sheet.get_ptr(), text, length);
        CSSReader::parse(sheet.get_ptr(), text, length);
        for (int i = 0; i < sheet->getStyleCount(); ++i) {
            ASStyleSheet::Style const& style = sheet->getStyleAt(i);
            if (sheet->getStyle(style.selector.c_str()) == nullptr)
                __builtin_trap();
            for (ASStyleSheet::Property const& p : style.properties) {
                if (style.get(p.name.c_str()) == nullptr)
                    __builtin_trap();
            }
        }
    }
    closeMemoryAllocator();
    return 0;
}
