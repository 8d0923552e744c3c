#pragma once
// A hit soldier's wounds: it bleeds (character flag bit 18), so the player's hit on it shows the
// HUD's hit mark, and, while the game's blood option is on, a puff of blood where the shot
// struck it (metatype 57 on the body, 59 on the head, about its torso or its head) and a splash
// on the wall behind it (74 for a body hit, 75 for a head hit over a floor a mark can lie on),
// each a cloud of kBloodColour sprites that shows for kBloodMs. It flinches at every hit that
// leaves it standing (kSoldierFlinchChance), by the hit's size: the soldier's machine takes it
// from any living state into its wound states (see SoldierWoundState).
#include "vntools/LevelFile.h"
#include "vntools/LsdbWriter.h"
#include "vntools/SampleSoldier.h"
#include "vntools/StateMachineFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vntools::sample {

inline constexpr std::array<std::uint8_t, 3> kBloodColour = {120, 0, 20};
inline constexpr float kBloodSpriteSize = 14.0f;
inline constexpr std::int32_t kBloodMs = 400;
// The game's metatypes for blood: the puffs on a hit body and head, the splashes behind them.
inline constexpr std::int32_t kBloodBodyMetatype = 57, kBloodHeadMetatype = 59, kBloodMarkMetatype = 74,
                              kHeadBloodMarkMetatype = 75;
inline constexpr std::int32_t kBloodPool = 4;
inline constexpr char const* kBloodModelFile = "s1_blood.lsdb";
inline constexpr char const* kBloodMachineFile = "s1_blood.sm";
inline constexpr std::uint32_t kBleedsFlag = 1u << 18;
inline constexpr std::int32_t kSoldierFlinchChance = 100;

// The wound states, after the takedown's in the soldier's machine, by offset. A flinch (condition
// 184) takes the soldier to kSoldierFlinch, which picks the recoil: hit from behind (192, the
// hit's side, 1) it is thrown forward by the clip kSoldierHitBehindClip; otherwise by the
// flinch's size a big one (188, a hit above 20) staggers it back through the hit clip at
// kSoldierHitBigPercent, a medium one (187, above 10) at its own pace, a small one (186) and any
// other at kSoldierHitSmallPercent. No further hit makes it flinch while it recoils (instruction
// 83). Once the clip has played it recovers: the flinch is over (467) and it aims again, or stands
// when no enemy is in sight. Dying leaves every one of them first.
enum SoldierWoundState : std::int32_t { kSoldierFlinch, kSoldierHitSmall, kSoldierHitMedium, kSoldierHitBig, kSoldierRecover,
                                        kSoldierHitFromBehind };
inline constexpr std::int32_t kSoldierWoundStates = kSoldierTakenDown + 1;
inline constexpr std::int32_t kGrenadierWoundStates = kGrenadierTakenDown + 1;
static_assert(kSoldierHitFromBehind + 1 == kSoldierWoundStateCount);
inline constexpr char const* kSoldierHitClip = "hit";
inline constexpr char const* kSoldierHitBehindClip = "hit_behind";
inline constexpr int kSoldierHitClipMs = 400;
// The hit clip jerks the chest back this far and brings it up again.
inline constexpr float kSoldierHitRecoil = 12.0f;
inline constexpr std::int32_t kSoldierHitSmallPercent = 200, kSoldierHitBigPercent = 50;

// The soldier's wound states from `first` on; and every living state of `states` (those that
// leave for death when health is gone: not the jump's, which end on their own) made to leave
// for them on a flinch, right after that death check.
std::vector<gamedata::MachineState> SoldierWoundStates(std::int32_t first);
void FlinchFrom(std::vector<gamedata::MachineState>& states, std::int32_t first);
// The hit clip ("soldier_hit"): the chest's recoil; from behind ("soldier_hit_behind") it is
// thrown forward as far.
lsdb::Database SoldierHitAnimation(bool fromBehind);
// A soldier record made to bleed and flinch.
void MakeBleed(gamedata::ObjectRecord& soldier);
// The blood's look (a cloud of kBloodColour sprites) and its machine: shown for kBloodMs, then out
// of play, back to its pool.
lsdb::Database BloodDatabase();
std::string BloodMachine();
// The blood object of a metatype, drawn with `model`, run by `machine`.
gamedata::ObjectRecord BloodRecord(std::string const& name, std::int32_t model, std::int32_t machine);

} // namespace vntools::sample
