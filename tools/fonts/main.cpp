// vnfont: writes the sample's label font, a TrueType file of pixel glyphs.
//
//   vnfont OUT
#include "vntools/PixelFont.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vnfont OUT\n");
        return 2;
    }
    std::string const bytes = vntools::fonts::WriteTrueType(vntools::fonts::SamplePixelFont());
    std::FILE* f = std::fopen(argv[1], "wb");
    bool written = f && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0)
        written = false;
    if (!written) {
        std::fprintf(stderr, "vnfont: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
