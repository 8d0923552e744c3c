#pragma once
// Sample databases: one description that holds a record of every kind (tests check each field
// after loading it; the fuzz corpus and vnlsdb write it in its plain, removable, on-demand and
// archive forms).
#include "vntools/LsdbWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace vntools::lsdb {

Database SampleDatabase();

// name -> bytes of the seed files of the database fuzz target.
std::vector<std::pair<std::string, std::string>> CorpusDatabases();

// Animations of many channel kinds and key encodings with their key data in one segment.
Database AnimationDatabase();
// A scene with a hip and a hand, the hand's animation, and a parametric set whose controllers
// (three-dimensional, planar, spherical) hold one volume or triangle with their grids, and
// whose trees use every animator and blender kind.
Database ParametricDatabase();
// name -> bytes of the seed files of the animation track and player fuzz targets.
std::vector<std::pair<std::string, std::string>> AnimationCorpus();
// name -> bytes of the seed files of the timeline and event fuzz target: clip libraries and
// event tracks of every key encoding.
std::vector<std::pair<std::string, std::string>> TimelineCorpus();
// name -> bytes of the seed files of the animation streaming fuzz target: chains of key data
// segments (with gaps, overlaps, several arrays) and the clips that walk them.
std::vector<std::pair<std::string, std::string>> StreamingCorpus();

} // namespace vntools::lsdb
