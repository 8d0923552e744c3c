#pragma once
// Whole-file reads and writes for what a player would lose (the saved catalogue, the tracking
// queue): a write goes to a temporary file beside the target, is flushed to the disk and
// renamed over it, so a crash or a full disk leaves the old file or the new one, never half.
#include <string>

namespace vnwt {

bool WriteFileAtomically(std::string const& path, std::string const& bytes);
bool ReadWholeFile(std::string const& path, std::string& bytes);

} // namespace vnwt
