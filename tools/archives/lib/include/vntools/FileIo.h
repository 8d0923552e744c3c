#pragma once
// Whole-file helpers for the tools.
#include <string>

namespace vntools {

bool ReadWholeFile(std::string const& path, std::string& out);
bool WriteWholeFile(std::string const& path, std::string const& bytes);

} // namespace vntools
