#pragma once
// The game's data as the game reads it: "data/Res.array" (the resource table, sorted folder by
// folder), string tables ("text_<code>_lang") and data files stored plain, under a soft hashed
// name ("data/<hash>.sobfs", same bytes) or compressed ("data/<hash>.obfs": decoded size,
// four unused bytes, raw LZMA with the fixed properties lc 3, lp 0, pb 2, 8 MiB dictionary).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vntools::gamedata {

std::uint32_t Fletcher32(std::string_view bytes);
// "." becomes "_", upper-case letters lower case: the short name of a file name.
std::string ShortName(std::string_view fileName);
// The kinds of file the game looks for under hashed names.
bool IsHashedKind(std::string_view dvdName);

enum class Storage { Plain, SoftHashed, Compressed };
// Where a file of that dvd name is stored, relative to the data folder.
std::string StoredName(std::string const& dvdName, Storage storage);
// The compressed file of the bytes; empty when the encoder fails.
std::string Compress(std::string_view plain);

struct Resource {
    std::string dvdName;
    std::string shortName;
};
// Sorted the way the table's searches need: folder by folder, sub-folders and files (by short
// name) in ascending byte order.
std::vector<Resource> SortedForTable(std::vector<Resource> resources);
// The bytes of a Res.array of the resources, in the order given.
std::string ResTable(std::vector<Resource> const& resources);

struct Text {
    std::string name;
    std::string text;
};
struct Table {
    std::string name;  // at most 31 bytes
    std::vector<Text> texts;
};
std::string StringTables(std::vector<Table> const& tables);

struct File {
    Resource resource;
    std::string bytes;
    Storage storage = Storage::Plain;
};
// The start-up data: string tables in English (compressed), French (soft hashed) and German
// (plain).
std::vector<File> DefaultGameData();
// The language's tables of the start-up data ("en", "fr" or "de").
std::vector<Table> DefaultStringTables(std::string const& language);
// Writes every file under its stored name and the resource table of them all into folder; the
// table also lists tableOnly, names without files.
bool WriteGameData(std::string const& folder, std::vector<File> const& files, std::string* error = nullptr,
                   std::vector<Resource> const& tableOnly = {});
// The start-up data and the application's state machine at its resource id (after table
// entries without files that place it there): what the program's data folder holds.
bool WriteProgramData(std::string const& folder, std::string* error = nullptr);
// Table entries without files ("data/_pad/...") that put the resource of shortName at id among
// the resources: the game asks for some resources by fixed ids (its state machine is resource
// 10853). Empty when shortName is missing or already past id.
std::vector<Resource> PaddingFor(std::vector<Resource> const& resources, std::string const& shortName, int id);

} // namespace vntools::gamedata
