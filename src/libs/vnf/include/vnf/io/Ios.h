#pragma once
// Open flags and seek origins shared by file streams, path resolution and directory
// enumeration. One 32-bit set serves all three.
//
// The location field (mask 0x3C00) picks the base directory: 0 or 0x800 the data directory,
// 0x400 home, 0xC00 temporary; any other value the home data directory when 0x2000 is set,
// otherwise no base at all. 0x4000 and 0x8000 are only ever set by resolution.

namespace vnf {

class ios {
public:
    using openflag = unsigned;

    static constexpr openflag in = 0x1;
    static constexpr openflag out = 0x2;
    static constexpr openflag ate = 0x4;       // keep the position at the end after opening
    static constexpr openflag trunc = 0x8;
    static constexpr openflag create = 0x10;
    static constexpr openflag dirs = 0x80;     // enumeration accepts directories
    static constexpr openflag files = 0x100;   // enumeration accepts files
    static constexpr openflag hidden = 0x200;  // enumeration accepts hidden entries
    static constexpr openflag location = 0x3C00;
    static constexpr openflag home = 0x400;
    static constexpr openflag data = 0x800;
    static constexpr openflag temp = 0xC00;
    static constexpr openflag homeData = 0x2000;
    static constexpr openflag obfuscated = 0x4000; // name came from the file-name map
    static constexpr openflag crcChecked = 0x8000; // file is listed for the CRC check

    enum seek { beg = 0, cur = 1, end = 2 };
};

} // namespace vnf
