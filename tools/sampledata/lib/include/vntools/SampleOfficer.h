#pragma once
// The officer of the second section's room c: a soldier that keeps each post of its round along
// the far wall for its script timer (kOfficerWaitMs) before it walks on to the next. Seeing an
// enemy within its short sight (kOfficerSight; kOfficerAlertSight once engaged), it singles out
// the player, calls out (kOfficerCallSound) and takes him as its shoot target, turns to him at
// kOfficerTurnRate, aims and fires; when it loses him it lowers its rifle, lets him go and goes
// back to its round. Hurt below kOfficerHurtPercent of its health it stops to patch itself up
// (kOfficerPatch health back) and stands for kOfficerPatchMs before it carries on.
// Off the doorways' lines from rooms a and b, so that the section's other plays go as before.
#include <array>
#include <cstdint>
#include <string>

namespace vntools::sample {

inline constexpr char const* kOfficerName = "officer_s2";
inline constexpr char const* kOfficerPatrolPrefix = "way_officer_s2_";
inline constexpr std::array<std::int32_t, 2> kOfficerPatrol[2] = {{2350, 880}, {2650, 880}};
inline constexpr std::int32_t kOfficerHeading = -90;  // along the wall, to its second post
inline constexpr std::int32_t kOfficerSight = 300;
inline constexpr std::int32_t kOfficerAlertSight = 800;  // once it has seen him
inline constexpr std::int32_t kOfficerWaitMs = 2000;
inline constexpr std::int32_t kOfficerTurnRate = 180;
inline constexpr std::int32_t kOfficerAimMs = 400;
inline constexpr std::int32_t kOfficerHurtPercent = 50;
inline constexpr std::int32_t kOfficerPatch = 30;
inline constexpr std::int32_t kOfficerPatchMs = 1500;
// Its call (the soundpack's kOfficerCallSound): a tone of its own, apart from the section's
// other sounds.
inline constexpr double kOfficerCallTone = 3600.0;
inline constexpr std::int32_t kOfficerCallMs = 500;
static_assert(kOfficerPatrol[0][0] > 2000 + kOfficerSight && kOfficerPatrol[0][1] > 700 + 150,
              "the officer sees nobody in room b, and stands off the doorway's line");

inline constexpr char const* kOfficerMachineFile = "s2_officer.sm";
// The officer's machine, by state.
enum OfficerState : std::int32_t {
    kOfficerPost,   // a perception record taken (instruction 249)
    kOfficerWait,   // its script timer reloaded (448); kept until it runs out (condition 244)
    kOfficerWalk,   // to the round's next post, its way planned afresh (87)
    kOfficerNext,   // the post reached: the next one becomes its target
    kOfficerSpot,   // an enemy seen: the player made its target (276)
    kOfficerSingleOut,  // and singled out (256)
    kOfficerShout,  // its call (102)
    kOfficerShoot,  // the singled-out player its shoot target (184)
    kOfficerFace,   // a timed turn to him (86), until done (241)
    kOfficerAim,    // aiming (386) for kOfficerAimMs
    kOfficerFire,   // one fire clip, then it faces him again
    kOfficerLost,   // no enemy in sight and range: the rifle lowered (387)
    kOfficerStandDown,  // and the shoot target let go (165), back to the round
    kOfficerPatchUp,  // hurt: health back (74), standing for kOfficerPatchMs
    kOfficerDying,
    kOfficerDead,
};

std::string OfficerMachine();

} // namespace vntools::sample
