#pragma once
// The sample level's light. Its irradiance file ("s1.sh", which the game loads by the main
// model's name) holds one volume over the three rooms whose every point is the same light: a
// dim ambient and a white light from above (and a second set, the power out, kOutageLight of it). Its light scene ("s1_light.lsdb") holds a lamp, a
// point light beside the crate in room a. The crate wears the lit effect: the game hands each
// lit material the level's irradiance where it stands and the engine the lamp, and the crate's
// shader shades its faces by their normals: its top is lit from above, the side facing the
// lamp by the lamp, the others by the ambient alone.
#include "vntools/LsdbWriter.h"
#include "vntools/SampleMission.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace vntools::sample {

inline constexpr char const* kIrradianceFile = "s1.sh";
inline constexpr Colour kCrateColour = {200, 160, 100};
// The crate's box (x, y, z from, then to) in room a, below the eyes and aside the player's line.
inline constexpr std::array<float, 6> kCrateBox = {500, 0, 700, 620, 120, 820};
inline constexpr char const* kLightSceneFile = "s1_light.lsdb";
// The lamp: where it stands (level units, level with the crate's middle, off its -x side) and its
// colour (red, green, blue of 255).
inline constexpr std::array<float, 3> kLampPosition = {300, 60, 760};
inline constexpr std::array<std::uint8_t, 3> kLampColour = {102, 102, 102};

// The lamp's fitting in room a (kLampGlowName): a box kLampGlowSize wide of kLampGlowColour
// around the light scene's lamp (kLampPosition), which shines: the game draws it a second time
// adding a grey of 63 to every channel of what it covers.
inline constexpr char const* kLampGlowName = "lamp_a";
inline constexpr char const* kLampGlowModelFile = "lamp_a.lsdb";
inline constexpr float kLampGlowSize = 24.0f;
inline constexpr Colour kLampGlowColour = {150, 140, 90};
inline constexpr int kGlowAdded = 63;

// The light at every point of the level: 27 spherical-harmonics coefficients (red 0-8, green
// 0-8, blue 0-8), then the peak direction and colour, as the file stores a point.
std::array<float, 33> SampleIrradiancePoint();
// The file's second set, which the level's light switch fades to (see SampleBreaker.h): the
// same light everywhere at kOutageLight of the first's, the power out.
inline constexpr float kOutageLight = 0.4f;
std::array<float, 33> SampleOutagePoint();
// The irradiance file's bytes.
std::string SampleIrradianceFile();
// Adds the lit material "crate" and the crate's node to the database, the node under room.
void AddLitCrate(lsdb::Database& d, lsdb::Node& room);
// The soldiers' lit skin, material "soldier": its flat colour (kSoldierColour) under any light
// up to full. In thermal vision the game lights a hot model's material with an ambient of
// kSoldierHeatLight, which makes each channel that many times its colour, at most full.
inline constexpr float kSoldierHeatLight = 5.0f;
void AddSoldierSkinMaterial(lsdb::Database& d);
// The light scene: the lamp's point light at its place.
lsdb::Database LightScene();
// "data/shaders/<name>" -> source of the lit effect's shaders.
std::vector<std::pair<std::string, std::string>> LitShaders();

} // namespace vntools::sample
