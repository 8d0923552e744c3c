/*
 * Builds a soldier's state machine and the kneeling clip it plays between bursts. With an enemy in
 * sight he aims, brings out the rifle and loops through standing, firing, kneeling and pausing
 * until the enemy is lost or he dies. A hit while armed makes him drop the weapon and take it up
 * again before rejoining the loop. The two functions meet in kGunnerKneelClip, which the pause
 * state plays and the clip's file is named after.
 */
#include "vntools/SampleGunner.h"

#include "SampleModels.h"
#include "SampleSteps.h"

#include "vntools/LsdbWriter.h"
#include "vntools/SampleSoldier.h"
#include "vntools/StateMachineFile.h"

#include "Characters/CharacterConditionIds.h"
#include "Characters/CharacterOpcodes.h"

#include <cmath>
#include <vector>

namespace vntools::sample {

namespace gd = vntools::gamedata;

std::string GunnerMachine()
{
    namespace sm = gd::sm;
    using Ways = std::vector<std::vector<std::int32_t>>;
    std::vector<std::int32_t> const dies = {sm::LessEqual, CharacterCond::HEALTH, sm::Literal(0), kGunnerDying};
    std::vector<std::int32_t> const sees = {CharacterCond::VISIBLE_ENEMY_IN_RANGE, kGunnerSpot};
    std::vector<std::int32_t> const lost = {sm::Not, CharacterCond::VISIBLE_ENEMY_IN_RANGE, kGunnerStandDown};
    // Any weapon's hit, answered by its id, while the rifle is in its hands.
    std::vector<std::int32_t> const hit = {sm::GreaterEqual, CharacterCond::DAMAGED_BY_WEAPON, sm::Literal(0), kGunnerDrop};
    // Puts the exits shared by the armed states ahead of a state's own: {lost,
    // AtOnce(kGunnerRise)} becomes dies, hit, lost, then the instant exit. Death comes before the
    // hit because a fatal hit meets both conditions.
    auto const armed = [&](Ways ways) {
        ways.insert(ways.begin(), {dies, hit});
        return ways;
    };
    gd::ObjectStateFields fire = SoldierFireFields();
    // Crouched, the pause plays its kneeling pose.
    gd::ObjectStateFields pause = SoldierIdleFields(CharacterOp::BURST_PAUSE_STARTED);
    pause.secondaryAnim = kGunnerKneelClip;
    // Standing down returns to kGunnerSlung, so the perception step before it isn't repeated. A
    // lost enemy is noticed while firing and after the pause, not while kneeling; after the pause,
    // lost has to precede the instant exit, whose condition holds regardless.
    std::vector<gd::MachineState> const states = {
        gd::ObjectState(14, {dies, AtOnce(kGunnerSlung)}, SoldierIdleFields(CharacterOp::TAKE_PERCEPTION)),
        gd::ObjectState(14, {dies, sees}, SoldierIdleFields(CharacterOp::SHOW_PLAYER_WEAPON, 0)),
        gd::ObjectState(9, {dies, After(kGunnerAimMs, kGunnerUnsling)}, SoldierIdleFields(CharacterOp::SELECT_ENEMY)),
        gd::ObjectState(9, {dies, AtOnce(kGunnerRise)}, SoldierIdleFields(CharacterOp::SHOW_PLAYER_WEAPON, 1)),
        gd::ObjectState(9, armed({AtOnce(kGunnerBurst)}), SoldierIdleFields(CharacterOp::STAND)),
        gd::ObjectState(9, armed({AtOnce(kGunnerFire)}), SoldierIdleFields(CharacterOp::BURST_TIME_RANDOM)),
        gd::ObjectState(9, armed({lost, {sm::LessEqual, CharacterCond::BURST_TIME_LEFT, sm::Literal(0), kGunnerKneel}}), fire),
        gd::ObjectState(9, armed({AtOnce(kGunnerPause)}), SoldierIdleFields(CharacterOp::CROUCH)),
        gd::ObjectState(9, armed({After(kGunnerPauseMs, kGunnerBurstOver)}), pause),
        gd::ObjectState(9, armed({lost, AtOnce(kGunnerRise)}), SoldierIdleFields(CharacterOp::BURST_RESET)),
        gd::ObjectState(9, {dies, After(kGunnerUnarmedMs, kGunnerTakeUp)}, SoldierIdleFields(CharacterOp::DROP_WEAPON)),
        gd::ObjectState(9, {dies, AtOnce(kGunnerRise)}, SoldierIdleFields(CharacterOp::TAKE_WEAPON, 0)),
        gd::ObjectState(9, {dies, AtOnce(kGunnerLetGo)}, SoldierIdleFields(CharacterOp::STAND)),
        gd::ObjectState(9, {dies, AtOnce(kGunnerSlung)}, SoldierIdleFields(CharacterOp::CLEAR_SHOOT_TARGET)),
        gd::ObjectState(9, {{CharacterCond::ANIMATION_ENDED, kGunnerDead}}, SoldierDyingFields()),
        gd::ObjectState(9, {}, gd::ObjectStateFields{}),
    };
    return gd::StateMachineFile(states);
}

gd::File GunnerKneelFile()
{
    lsdb::Database d;
    lsdb::Node const hip = SoldierJoints();
    lsdb::VisualScene scene;
    scene.Id = std::string(kSoldierAnimPrefix) + kGunnerKneelClip;
    scene.Nodes = {hip};
    d.VisualScenes = {scene};
    // The chest must stay the first child in SoldierJoints, or its track would drive another
    // joint.
    std::string const hipTrack = hip.Id, chestTrack = hip.Children[0].Id;
    // Down on one knee: the hip stays, the chest sits low and breathes as in the idle.
    constexpr int kLengthMs = 1000;
    std::vector<std::int32_t> times;
    std::vector<float> hipValues, chestValues;
    // The loop's <= adds a closing key at the clip's very end: at 30 frames per second, for
    // example, 31 keys run from 0 to 1000 ms.
    int const frames = kLengthMs * kFramesPerSecond / 1000;
    for (int frame = 0; frame <= frames; ++frame) {
        float const t = static_cast<float>(frame) / static_cast<float>(kFramesPerSecond);
        times.push_back(static_cast<std::int32_t>(std::lround(t * 1000.0f)));
        hipValues.insert(hipValues.end(), {0.0f, 0.0f, 0.0f});
        // The sine makes half a wave in the one-second clip: the chest starts at 90 minus the
        // drop, is 2 higher at 500 ms and comes back by the end, so a repeat begins at the height
        // where the last one stopped.
        chestValues.insert(chestValues.end(), {0.0f, 90.0f - kGunnerKneelDrop + 2.0f * std::sin(t * kPi), 0.0f});
    }
    SharedKeyTracks(d, kLengthMs, times, {{hipTrack + "_track", hipTrack, hipValues}, {chestTrack + "_track", chestTrack, chestValues}});
    d.DefaultClip = {"all", 0, kLengthMs};
    std::string const file = std::string(kSoldierAnimPrefix) + kGunnerKneelClip + ".lsdb";
    std::string const dvd = std::string("data/soldier/animations/") + file;
    return {{dvd, gd::ShortName(file)}, lsdb::WriteDatabase(d), gd::IsHashedKind(dvd) ? gd::Storage::SoftHashed : gd::Storage::Plain};
}

} // namespace vntools::sample
