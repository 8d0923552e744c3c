/*
 * Builds what a wounded soldier needs: the states for recoiling from a hit, the recoil clips they
 * play, and the blood object with its model, machine and record. The wound states are numbered
 * from an index the caller picks, and they leave for the soldier's other states by those states'
 * own numbers. FlinchFrom links existing states to the wound states by looking for the same death
 * transition that WoundDies gives here, so both sides depend on its exact contents.
 */
#include "vntools/SampleWounds.h"

#include "SampleModels.h"
#include "SampleSteps.h"

#include "Characters/CharacterConditionIds.h"
#include "Characters/CharacterOpcodes.h"
#include "World/LevelData/RecordFields.h"
#include "World/States/ObjectOpcodes.h"

#include <algorithm>
#include <cmath>

namespace vntools::sample {

namespace gd = vntools::gamedata;

namespace {

// Taken when health is 0 or less. FlinchFrom finds this transition by comparing whole vectors, so
// a state that spells the test differently gets no flinch.
std::vector<std::int32_t> WoundDies()
{
    return {gd::sm::LessEqual, CharacterCond::HEALTH, gd::sm::Literal(0), kSoldierDying};
}

} // namespace

std::vector<gd::MachineState> SoldierWoundStates(std::int32_t first)
{
    // Wound states are offsets from first: with first at 40, offset 2 becomes state 42.
    // kSoldierDying, kSoldierAim and kSoldierIdle are used as they are, without first.
    auto const at = [first](std::int32_t state) { return first + state; };
    // Picking the recoil keeps the clip that was playing.
    gd::ObjectStateFields const pick;
    // Small, medium and big hits share one clip and differ just in speed. A blend time of 0 starts
    // the recoil without easing in from the previous clip.
    auto recoil = [](std::int32_t speed) {
        gd::ObjectStateFields hit = CharacterStateFields(kSoldierHitClip, CharacterOp::NO_FLINCH_THIS_STATE);
        hit.blendTime = 0;
        hit.speed = speed;
        return hit;
    };
    gd::ObjectStateFields const recover = CharacterStateFields("idle", CharacterOp::STOP_FLINCH);
    gd::ObjectStateFields thrown = recoil(100);
    thrown.anim = kSoldierHitBehindClip;
    std::vector<std::int32_t> const played = {CharacterCond::ANIMATION_ENDED, at(kSoldierRecover)};
    // The order of the states must match the offsets passed to at(). Death comes first in each, so
    // a lethal hit goes ahead of the recoil. The first state then looks at the side of the hit, so
    // a hit from behind takes its own clip whatever its size, and AtOnce at the end falls back to
    // the small recoil.
    return {
        gd::ObjectState(9, {WoundDies(), {gd::sm::Equal, CharacterCond::LAST_HIT_SIDE, gd::sm::Literal(1), at(kSoldierHitFromBehind)},
                            {CharacterCond::FLINCH_BIG, at(kSoldierHitBig)},
                            {CharacterCond::FLINCH_MEDIUM, at(kSoldierHitMedium)}, {CharacterCond::FLINCH_SMALL, at(kSoldierHitSmall)},
                            AtOnce(at(kSoldierHitSmall))},
                        pick),
        gd::ObjectState(9, {WoundDies(), played}, recoil(kSoldierHitSmallPercent)),
        gd::ObjectState(9, {WoundDies(), played}, recoil(100)),
        gd::ObjectState(9, {WoundDies(), played}, recoil(kSoldierHitBigPercent)),
        gd::ObjectState(9, {WoundDies(), {CharacterCond::VISIBLE_ENEMY_IN_RANGE, kSoldierAim}, AtOnce(kSoldierIdle)}, recover),
        gd::ObjectState(9, {WoundDies(), played}, thrown),
    };
}

// Puts the flinch right behind the death transition, so dying keeps precedence while the flinch
// comes before the rest: {dies, a, b} becomes {dies, flinch, a, b}. States without that death
// transition stay as they are. A second call would insert the flinch again.
void FlinchFrom(std::vector<gd::MachineState>& states, std::int32_t first)
{
    std::vector<std::int32_t> const flinch = {CharacterCond::SHOULD_FLINCH, first + kSoldierFlinch};
    for (gd::MachineState& state : states) {
        auto& transitions = state.transitions;
        auto const dies = std::find(transitions.begin(), transitions.end(), WoundDies());
        if (dies != transitions.end())
            transitions.insert(dies + 1, flinch);
    }
}

lsdb::Database SoldierHitAnimation(bool fromBehind)
{
    lsdb::Database d;
    lsdb::Node const hip = SoldierJoints();
    lsdb::VisualScene scene;
    scene.Id = std::string(kSoldierAnimPrefix) + (fromBehind ? kSoldierHitBehindClip : kSoldierHitClip);
    scene.Nodes = {hip};
    d.VisualScenes = {scene};
    // The chest is taken to be the first child of the hip, so the joints must keep that order.
    // Tracks reach their nodes by these ids.
    std::string const hipTrack = hip.Id, chestTrack = hip.Children[0].Id;
    std::vector<std::int32_t> times;
    std::vector<float> hipValues, chestValues;
    int const frames = kSoldierHitClipMs * kFramesPerSecond / 1000;
    for (int frame = 0; frame <= frames; ++frame) {
        float const through = static_cast<float>(frame) / static_cast<float>(frames);
        // Times are rounded to the nearest millisecond: at 30 frames a second, frame 2 would land
        // on 67, not 66.
        times.push_back(static_cast<std::int32_t>(std::lround(1000.0f * static_cast<float>(frame) / kFramesPerSecond)));
        hipValues.insert(hipValues.end(), {0.0f, 0.0f, 0.0f});
        // Half a sine wave: 0 at the first key, the full kSoldierHitRecoil at the middle and back
        // to about 0 at the last, so the clip ends in the pose it began with. The sign below turns
        // the chest the other way for a hit from behind.
        float const recoil = kSoldierHitRecoil * std::sin(through * kPi);
        chestValues.insert(chestValues.end(), {0.0f, 90.0f, fromBehind ? recoil : -recoil});
    }
    SharedKeyTracks(d, kSoldierHitClipMs, times, {{hipTrack + "_track", hipTrack, hipValues}, {chestTrack + "_track", chestTrack, chestValues}});
    d.DefaultClip = {"all", 0, kSoldierHitClipMs};
    return d;
}

void MakeBleed(gd::ObjectRecord& soldier)
{
    // The flag is added to those the record already has, whereas the flinch chance replaces any
    // earlier value.
    soldier.ints[CharacterField::characterFlags] |= static_cast<std::int32_t>(kBleedsFlag);
    soldier.ints[CharacterField::flinchChance] = kSoldierFlinchChance;
}

lsdb::Database BloodDatabase()
{
    lsdb::Database d;
    AddFlatMaterial(d, "blood", FlatDepth::DrawnOver);
    // Thrown out along the object's +z: off the wall for a splash, out of the body for a puff.
    d.Emitters = {SpriteCloud("blood_spray", 10, 400.0f, 0.3f, kBloodSpriteSize, 6.0f, 60.0f)};
    lsdb::VisualScene scene;
    scene.Id = "blood";
    scene.Nodes = {EmitterNode("spray", "blood_spray", 0)};
    d.VisualScenes = {scene};
    return d;
}

std::string BloodMachine()
{
    namespace sm = gd::sm;
    gd::ObjectStateFields gone;
    gone.instruction = ObjectOp::UNSPAWN;
    // State 0 waits until kBloodMs have passed, then state 1 unspawns the object, so each splash
    // removes itself.
    return gd::StateMachineFile({gd::ObjectState(9, {{sm::GreaterEqual, sm::TimeMs, sm::Literal(kBloodMs), 1}}, gd::ObjectStateFields()),
                                 gd::ObjectState(9, {}, gone)});
}

// The model and machine ids are stored as given and must belong to the blood's own model and
// machine. The flags add up to 0x2003.
gd::ObjectRecord BloodRecord(std::string const& name, std::int32_t model, std::int32_t machine)
{
    constexpr std::int32_t kActive = 0x1, kVisible = 0x2, kKillParticles = 0x2000;
    gd::ObjectRecord r;
    r.head.type = 0;
    r.head.name = name;
    r.head.meshId = model;
    r.head.flags = kActive | kVisible | kKillParticles;
    r.head.stateMachineIds = {machine};
    return r;
}

} // namespace vntools::sample
