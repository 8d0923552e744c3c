#pragma once
// The game's post-effect database: one effect per post-effect kind, named after the kind, with
// the parameters the kind drives (names, types and defaults as the game sends them) and this
// project's GLSL for each, beside the database.
#include "vntools/LsdbWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace vntools::lsdb {

inline constexpr const char* PostEffectsFileName = "PostEffect.lsdb";

Database PostEffectsDatabase();
// name -> source of the GLSL files the effects name (paths relative to the database's folder).
std::vector<std::pair<std::string, std::string>> PostEffectShaders();

} // namespace vntools::lsdb
