#pragma once
// Process-wide table of expected CRC-32 values by file name. Static entries come from the
// ".crc" list next to the file-name map and get their values from the map; dynamic entries
// belong to files the program writes itself and follow every write. Names are compared byte-wise
// exactly as the opening code writes them.
//
// The table is guarded by a mutex: opens check it on any thread while tracked writes update it.
#include <string>

namespace vnf {

class CrcChecker {
public:
    // zlib's crc32: seed 0 starts a new CRC, a previous result continues it.
    static unsigned CRC32(void const* data, int length, unsigned seed);

    // Loads a static list (names) or a dynamic map (name and decimal CRC pairs) from the data
    // directory. Missing or unreadable files are ignored. Entries already present win.
    static void AddCrcMap(char const* path, bool dynamic);
    // Inserts when the name has no entry.
    static void AddFileEntry(char const* name, unsigned crc, bool dynamic);
    // Replaces value and flag of an existing entry only.
    static void SetFileEntry(char const* name, unsigned crc, bool dynamic);
    static bool HasFileEntry(char const* name);
    // Continues a dynamic entry's CRC over new data and rewrites the dynamic map file.
    static void UpdateFileEntry(char const* name, void const* data, int length);
    // True when the name has no entry or its value equals the CRC-32 of the data.
    static bool DoCrcCheck(char const* name, void const* data, int length);

    static void SetDynamicMapFileName(char const* path);
    static void _WriteDynamicCrcMap();
    // Both map files are plain text on this platform.
    static void _CypherBuffer(char const* name, char*& buffer, int size) {}
    static void _DecypherBuffer(char const* name, char*& buffer, int size) {}

private:
    // The dynamic map's text: "name crc\n" per dynamic entry, in name order.
    static std::string DynamicMapText();
};

} // namespace vnf
