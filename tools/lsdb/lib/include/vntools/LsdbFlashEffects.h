#pragma once
// The Flash player's effect database "vecta_effects.lsdb": the effect "_1_-_Default-fx" with one
// technique per kind of drawing ("default", "multiply", "screen", "overlay",
// "default_premultiply", "demultiply", "blurh", "blurv", "color"), their parameters and programs,
// written from the player's own table of techniques; the programs lie beside the database.
#include "vntools/LsdbWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace vntools::lsdb {

extern const char* const FlashEffectsFileName;
extern const char* const FlashEffectName;

Database FlashEffectsDatabase();
// name -> source of the GLSL files the effect names (paths relative to the database's folder).
std::vector<std::pair<std::string, std::string>> FlashEffectShaders();
// The database and its programs written into folder; false when a file cannot be written.
bool WriteFlashEffects(const std::string& folder);

} // namespace vntools::lsdb
