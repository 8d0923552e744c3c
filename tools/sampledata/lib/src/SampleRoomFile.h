#pragma once
// A level's "_room" resource made from its scene database as the level tool makes it: the
// game's scene manager finds the rooms and portals among the database's nodes, builds the tile
// map from the rooms' collision and the portal-to-portal masks, and writes them.
#include "vntools/LsdbWriter.h"

#include <string>

namespace vntools::sample {

// The room file of the scene, tiles of tileSize units; empty when the database does not load.
std::string BuiltRoomFile(lsdb::Database const& scene, int tileSize);

} // namespace vntools::sample
