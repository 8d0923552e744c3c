#pragma once
// Reader of the local configuration file "oconf.bar" (read-only data folder): lines of a key,
// a colon and a value. Lines end at LF, a CR before it is dropped, reading stops at the first
// empty line; the key is the text before the first colon and the value all text after it,
// leading spaces removed from both.
#include <string>
#include <utility>
#include <vector>

namespace online {

using ConfigLines = std::vector<std::pair<std::string, std::string>>;

ConfigLines ParseConfigLines(std::string const& text);
// Null-safe: false when the file cannot be read.
bool ReadConfigFile(std::string const& path, ConfigLines& out);
// Where "oconf.bar" is ("" by default: the application's data folder).
std::string& LocalConfigPath();
std::string LocalConfigFile();

} // namespace online
