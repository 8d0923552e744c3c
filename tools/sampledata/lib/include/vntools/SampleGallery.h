#pragma once
// Room b's shooting gallery: two stalls side by side by the far half's wall toward the
// cache, one zone of two boxes (kGalleryZoneName: its own box, and a second record of its name
// for the second stall), facing the far wall (+z). A player standing still in either stall,
// facing the wall, on foot, in the campaign, who then looks along the lane (turns his view by
// more than kGallerySweepDegrees either way, still facing it) opens the lane: the HUD's
// countdown starts (kGallerySeconds). Aiming, through the sight or crouched, and firing his string down past the
// lane's par (the zone's script value, kGalleryPar rounds left in the magazine) earns him
// kGalleryRounds rounds of his weapon; reloading or changing weapons ends the string and stops
// the countdown. Stepping out of the stall stops it too, and so does a soldier stepping into
// either stall (the last to enter another character, condition 232); the lane waits for the
// player to step in again. Nothing counts between the stalls, nor facing away.
#include "vntools/LevelFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vntools::sample {

inline constexpr char const* kGalleryZoneName = "gallery_b";
inline constexpr std::array<std::array<std::int32_t, 2>, 2> kGalleryStalls = {{{1350, 740}, {1480, 740}}};
inline constexpr std::int32_t kGalleryStallSize = 80;
inline constexpr std::int32_t kGalleryHeading = 0;  // degrees about y: facing +z
inline constexpr std::int32_t kGallerySeconds = 60;
inline constexpr std::int32_t kGallerySweepDegrees = 10;
inline constexpr std::int32_t kGalleryPar = 20;
inline constexpr std::int32_t kGalleryRounds = 15;
static_assert(kGalleryStalls[0][0] + kGalleryStallSize / 2 < kGalleryStalls[1][0] - kGalleryStallSize / 2,
              "a gap between the stalls, where nothing counts");
static_assert(kGalleryStalls[1][1] + kGalleryStallSize / 2 < 820 && kGalleryStalls[0][0] - kGalleryStallSize / 2 > 1250,
              "clear of the cache's zone and of the cover by the opening");

inline constexpr char const* kGalleryMachineFile = "s1_gallery.sm";
// The gallery's machine, by state.
enum GalleryState : std::int32_t {
    kGalleryWaits,   // for the player still in a stall, facing the wall (conditions 37, 233, 105, 106)
    kGallerySweep,   // his view's turn counted from here (366); for more than the sweep (327)
    kGalleryOpen,    // the countdown started (301); for his aim (33 or 206)
    kGalleryAiming,  // for his magazine below the par (331 below 11)
    kGalleryScored,  // the rounds given (243); for his reload or change of weapon (32, 34)
    kGalleryDone,    // the countdown stopped (302); until he steps out
    kGalleryLeft,    // stepped out, or a soldier in, before the end: the countdown stopped (302)
};

std::string GalleryMachine();

// The zone and the record of its second stall.
std::vector<gamedata::ObjectRecord> GalleryZoneRecords(std::int32_t machine);

} // namespace vntools::sample
