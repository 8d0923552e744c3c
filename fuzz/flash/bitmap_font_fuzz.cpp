// Bitmap font files (".fnt") from arbitrary bytes, read whole and glyph by glyph: the header
// and offset table must be checked against the file, and decoding must stay inside each
// record and cell.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "vecta/core/Allocator.h"
#include "vecta/core/HostInterface.h"
#include "vecta/text/BitmapGlyphProvider.h"
#include "vnf/io/FileStream.h"

using namespace vecta;

namespace {

class FileHost : public HostInterface {
public:
    vnf::IOStream* getFile(char const* path, char const*) override
    {
        auto* s = create<vnf::FileStream>(path, vnf::ios::in);
        if (!s->IsOpened()) {
            destroy(s);
            return nullptr;
        }
        return s;
    }
    void logMessage(bool, char const*) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string const path = "/tmp/vn_bitmap_font_fuzz_" + std::to_string(getpid()) + ".fnt";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    FileHost host;
    setHostInterface(&host);
    initMemoryAllocator();
    for (bool whole : {true, false}) {
        smart_ptr<default_bitmap_font_entity> font(create<default_bitmap_font_entity>(nullptr, path.c_str(), whole));
        int first = font->getFirstCode();
        for (int i = -1; i < 40; ++i) {
            bitmap_glyph_data glyph;
            bitmap_glyph_metrics metrics;
            if (font->getCharImage(&glyph, static_cast<std::uint16_t>(first + i), 12, &metrics)) {
                unsigned sum = 0;
                for (int p = 0; p < glyph.rowBytes * glyph.height; ++p)
                    sum += glyph.pixels[p];
                (void)sum;
            }
        }
    }
    closeMemoryAllocator();
    setHostInterface(nullptr);
    return 0;
}
