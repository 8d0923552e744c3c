#pragma once
// The default effects database: one effect per built-in material type, named by the type's
// display name, with programmable passes (GLSL sources beside the database) and fixed-function
// passes of the same render states for the null driver.
#include "vntools/LsdbWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace vntools::lsdb {

// The file name the engine opens.
inline constexpr const char* DefaultEffectsFileName = "DefaultEffects.lsdb";

Database DefaultEffectsDatabase();
// name -> source of the GLSL files the effects name (paths relative to the database's folder).
std::vector<std::pair<std::string, std::string>> DefaultEffectShaders();
// The database and its shaders written into folder, and the Flash player's effect database
// beside them (LsdbFlashEffects.h); false when a file cannot be written.
bool WriteDefaultEffects(const std::string& folder);

} // namespace vntools::lsdb
