#pragma once
// Writers of the data-file CRC lists that lie next to a file-name map:
//   "<map>.crc"      names separated by white space (here one per line): files to check;
//   "<map>.dyn.crc"  one "name crc\n" line per file, names in byte order, crc unsigned decimal.
// The CRC is zlib's CRC-32 of the whole file as stored.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vntools {

std::uint32_t Crc32(std::string_view bytes);
std::string CrcListText(std::vector<std::string> const& names);
std::string DynamicCrcMapText(std::map<std::string, std::uint32_t> const& entries);

} // namespace vntools
