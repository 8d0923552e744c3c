#pragma once
// Room a's demolition charge, its plunger in the corner behind the start. Pushing it (stepping on
// kChargeZoneName, a zone for the player run by its own machine) lights the fuse; kChargeFuseMs
// later the charge blows: the view washes out in its flash (the nuke effect, rising and fading by
// itself), the bang is heard (the explosion's sound, unless one is already playing) and the view
// takes the blast's kick (a camera shake of kChargeKick); kChargeDustMs after the kick the dust
// has settled and the flash is cut. The charge is spent.
#include <array>
#include <cstdint>
#include <string>

namespace vntools::sample {

inline constexpr char const* kChargeZoneName = "charge_a";
inline constexpr std::array<std::int32_t, 2> kChargePosition = {140, 60};
inline constexpr std::int32_t kChargeZoneSize = 60;
inline constexpr std::int32_t kChargeFuseMs = 1000;
inline constexpr std::int32_t kChargeKick = 4;  // short and sharp
inline constexpr std::int32_t kChargeDustMs = 3000;
// Clear of the mine along the end wall (to x 100) and of the ways from the start.
static_assert(kChargePosition[0] - kChargeZoneSize / 2 > 100 && kChargePosition[1] + kChargeZoneSize / 2 < 200,
              "the plunger lies in room a's corner, clear of the mine and the ways across");

inline constexpr char const* kChargeMachineFile = "s1_charge.sm";
// The charge's machine, by state.
enum ChargeState : std::int32_t {
    kChargeSet,      // for the player on the plunger (condition 37)
    kChargeLit,      // the fuse burning, kChargeFuseMs
    kChargeBlown,    // the flash started (instruction 503)
    kChargeBang,     // the explosion's sound played unless it is playing (105)
    kChargeKicked,   // the camera shaken (471), for kChargeDustMs
    kChargeSettled,  // the flash cut (504); spent
};

std::string ChargeMachine();

} // namespace vntools::sample
