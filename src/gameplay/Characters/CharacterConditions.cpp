// The conditions level data asks of a character's state machine. Ids 20..341 are the
// character's; the object's own ids among them, and every id outside, go to the game object.
#include "Characters/Character.h"
#include "Characters/CharacterConditionIds.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "Core/AngleFunctions.h"
#include "Core/MathConstants.h"
#include "Scene/Rooms/SceneRoom.h"
#include "Weapons/Grenade.h"
#include "AI/AwarenessInfo.h"
#include "World/Objects/GrenadeMetatypes.h"
#include "World/States/GameObjectState.h"
#include "World/World.h"

#include <cmath>

namespace {

// Ids inside the character's range that the game object answers.
bool IsObjectCondition(int id)
{
    // Each pair is an inclusive first and last id, and a lone id is written twice, as in {117,
    // 117}. An id listed here is answered by the base class before the character's switch runs, so
    // a case label for it there would have no effect. Example: 105 falls in {105, 107} and goes to
    // the object, while 104 matches no pair and stays with the character.
    static constexpr int kRanges[][2] = {
        {21, 24},   {26, 68},   {105, 107}, {117, 117}, {136, 138}, {205, 207}, {209, 213}, {224, 224},
        {232, 233}, {238, 240}, {243, 243}, {257, 257}, {260, 266}, {281, 289}, {304, 304}, {307, 309},
        {314, 314}, {316, 316}, {321, 321}, {323, 328}, {331, 331}, {333, 333},
    };
    if (id < 20 || id > 341)
        return true;
    for (auto const& r : kRanges)
        if (id >= r[0] && id <= r[1])
            return true;
    return false;
}

// The yaw that faces a point from another.
} // namespace

namespace {

// A walkable grid tile nobody stands on.
bool IsTileFree(CharacterContext const& context, GameObject::vec3 const& probe)
{
    // ProbeGridFloor fills both variables. The height is not used here, and the tile bits are read
    // only after the probe succeeds, because && stops on a failure.
    float height = 0.0f;
    std::uint32_t tile = 0;
    // The mask 0x1C1 keeps bits 0, 6, 7 and 8, and the comparison wants bit 0 set with the other
    // three clear. A tile of 0x21 masks to 0x01 and passes; 0x41 masks to 0x41 and fails. Bits
    // outside the mask have no say.
    return context.ProbeGridFloor(probe, height, tile) && (tile & 0x1C1u) == 1u;
}

} // namespace

bool Character::IsTileFreeAside(float side) const
{
    // (side, 0, 0) turned by the yaw: the tile beside the character.
    return IsTileFree(*m_context, GetAbsolutePosition(vec3(side, 0.0f, 0.0f)));
}

// The plain state checks come first and the grid probe last, so the floor is probed only once the
// pose, the angles and the victim's own footing are known to fit. Nothing is changed here, so the
// test can be repeated freely.
bool Character::CanTakedownFromBehind() const
{
    constexpr float kFront = 0.523599f;  // 30 degrees
    constexpr float kBehind = 0.785398f; // 45 degrees
    // A missing world skips the multiplayer test rather than failing it; the match flag and the
    // crouch still count.
    if (m_context->inMatch || (m_world && m_world->IsMultiplayer()) || m_crouched)
        return false;
    Character const* victim = Character::Cast(m_meleeTarget);
    if (!victim || victim->m_flinchType == FLINCH_LAST_STAND)
        return false;
    // Both tests are needed because each uses a different facing: the first depends on where this
    // character looks, the second on where the victim looks. Standing at the victim's back but
    // turned away from him fails the first; facing him from the front fails the second.
    if (!IsObjInFront(*victim, kFront) || !victim->IsObjBehind(*this, kBehind))
        return false;
    if (victim->m_floor.m_type != CollisionResult::k_floor)
        return false;
    // The rig needs walkable, free floor where the taker will stand, just behind the victim.
    return IsTileFree(*m_context, victim->GetAbsolutePosition(vec3(0.0f, 0.0f, -125.0f)));
}

// Returns 0 or 1 when the hit runs mainly along the character's z axis and 2 or 3 when it runs
// along x. An unknown attacker also gives 0, so callers cannot tell that case from a hit from the
// front.
int Character::HitSide() const
{
    if (!m_lastAttacker)
        return 0;
    // The attacker-to-victim vector in the character's frame.
    vec3 const d = GetPosition() - m_lastAttacker->GetPosition();
    // GetLocalPosition takes a world point, not a direction. Adding the own position to d makes
    // the translation cancel, so what remains is d turned into the character's frame.
    vec3 const local = GetLocalPosition(GetPosition() + d);
    float const x = local.X, z = local.Z;
    // The longer axis decides, and a tie goes to z. The vector points away from the attacker, so
    // the signs are reversed: an attacker 100 units ahead on +z gives z = -100 and the answer 0,
    // one behind gives 1, one at x = -100 gives x = 100 and the answer 2, and one at x = 100 gives
    // 3.
    if (std::fabs(z) >= std::fabs(x))
        return z > 0.0f ? 1 : 0;
    return x > 0.0f ? 2 : 3;
}

// Measures one enemy, the first that is set in the order shoot target, lost enemy, detected enemy.
// A nearer enemy lower in that order is not considered. The plain target is a last resort, used
// when targetToo is set and it is hostile.
bool Character::RushEnemyInRange(bool targetToo) const
{
    GameObject* enemy = m_shootTarget ? m_shootTarget : m_lostEnemy ? m_lostEnemy : m_detectedEnemy;
    if (!enemy && targetToo && m_target && IsEnemyWith(m_target))
        enemy = m_target;
    // m_rushRangeSq is compared with a squared distance, so it must hold the range already
    // squared. An enemy exactly at the limit counts as in range.
    return enemy && GetPosition().getDistanceFromSQ(enemy->GetPosition()) <= static_cast<float>(m_rushRangeSq);
}

// A query with side effects: it either raises m_changeCover or restarts the stay timer. Asking it
// twice in a row can therefore give different answers.
bool Character::ShouldChangeCover()
{
    // A preferred cover overrides the timer and the dice. The answer stays yes until the current
    // cover zone is the preferred one.
    if (m_preferredCover)
        return m_preferredCover != m_coverZone;
    // A negative bound switches the random change off, and a timer at zero or above is still
    // running. With m_changeCover already raised the roll is not repeated, so that roll's yes is
    // given once and the flag carries the decision on.
    if (m_changeCover || m_coverStayMin < 0 || m_coverStayMax < 0 || m_coverStayTimer >= 0)
        return false;
    // A roll above the chance means leaving. With a chance of 70, a roll of 85 changes cover,
    // while a roll of 70 stays and draws a new waiting time below.
    if (m_context->Percent() > m_stayInCoverChance) {
        m_changeCover = true;
        return true;
    }
    m_coverStayTimer = RollBetween(m_coverStayMin, m_coverStayMax);
    return false;
}

// Decides by chance whether the player's shooting or aiming at this character provokes a reaction,
// at most once per cooldown.
bool Character::ReactsToPlayerFire()
{
    // The range test relies on the grenade actions being numbered in one unbroken run from
    // grabbing to throwing. An unrelated action inserted between them would count as throwing too.
    bool const throwing = m_action >= ACTION_GRAB_GRENADE && m_action <= ACTION_THROW_GRENADE;
    if (m_threatCooldown >= 1 || throwing)
        return false;
    // The cooldown starts before the outcome is known, so a failed roll or a missing player costs
    // the same wait as a reaction. Starting it only on success would let a state machine that
    // keeps asking roll again until it wins.
    m_threatCooldown = 3000;
    Character const* player = m_world ? Cast(m_world->GetPlayer()) : nullptr;
    if (!player)
        return false;
    // Being shot at needs both the player's shoot target to be this character and the shoot action
    // to be under way; having him targeted is not enough.
    bool const shotAt = player->m_shootTarget == this && player->IsPerformingAction_Shoot();
    // The two chances are rolled separately, and the second is tried only if the first fails. With
    // chances of 40 and 20, a roll of 55 fails the first, and a new roll of 10 still passes the
    // second if the player is aiming here.
    bool const reacts = (shotAt && m_context->Percent() < m_shotAtReactChance) ||
                        (IsAimedByMC() && m_context->Percent() < m_aimedAtReactChance);
    // In its cover a soldier sits the fire out.
    CoverZone const* cover = GetCover();
    return reacts && (!cover || !cover->TestInZone(this));
}

// Says yes when a hit came from an attacker outside the quarter-turn front. It leaves m_wasHit
// standing, so other damage conditions can still see the same hit.
bool Character::ShouldReleaseTurret()
{
    if (!m_wasHit || !m_lastAttacker || IsObjInFront(*m_lastAttacker, kQuarterTurn))
        return false;
    // Forgetting the turret also makes SHOULD_FIND_TURRET answer no until m_nearTurret is set
    // again, so the character does not go straight back to it.
    m_nearTurret = nullptr;
    return true;
}

bool Character::IsStealthOpening() const
{
    constexpr float kReachSq = 500.0f * 500.0f;
    Character const* player = m_world ? Cast(m_world->GetPlayer()) : nullptr;
    if (!player || (m_flags & (1u << 23)) == 0 || IsAlly())
        return false;
    // Zero visible enemies passes, and so does exactly one if it is the player. A second visible
    // enemy rules the opening out.
    int const seen = GetNumVisibleEnemies();
    if (seen > 1 || (seen == 1 && !IsInVisibles(player)))
        return false;
    return !IsObjInFront(*player, kQuarterTurn) && GetPosition().getDistanceFromSQ(player->GetPosition()) < kReachSq;
}

// Answers yes when the player is at least the near distance away and is not ahead on the remaining
// route.
bool Character::IsEscortWaiting() const
{
    Character const* player = m_world ? Cast(m_world->GetPlayer()) : nullptr;
    if (!player)
        return false;
    vec3 const me = GetPosition();
    vec3 const him = player->GetPosition();
    if (him.getDistanceFromSQ(me) < static_cast<float>(m_nearPlayerDistSq))
        return false;
    // Looks at the waypoints from the current one onward and skips empty slots. Without a list, or
    // with an index below zero or past the end, the loop body does not run and distance alone
    // gives a yes.
    for (int i = m_targetIndex; m_targetList && i >= 0 && i < m_targetCount; ++i) {
        GameObject const* waypoint = m_targetList[i];
        if (!waypoint)
            continue;
        // Squared distances keep their order, so no roots are needed. On a line with the character
        // at 0 and a waypoint at 1500, a player at 1000 is 500 from the waypoint and 1000 from the
        // character, so he is ahead and the answer is no. A player at -1000 with the waypoint at
        // 500 fails both comparisons, and the search goes on.
        float const his = him.getDistanceFromSQ(waypoint->GetPosition());
        // He is ahead: nearer to the waypoint than to this character, or than this character is.
        if (his < him.getDistanceFromSQ(me) || his < me.getDistanceFromSQ(waypoint->GetPosition()))
            return false;
    }
    return true;
}

// Reads a collision result kept by the awareness info instead of casting a new ray, so the answer
// is as fresh as that result.
bool Character::IsLostEnemyBlockedByFriend() const
{
    Character const* lost = Cast(m_lostEnemy);
    if (!lost || !m_awarenessInfo || !IsInVisibles(lost))
        return false;
    CollisionResult const r = m_awarenessInfo->GetLasCollisionResult(lost, 0);
    // The type must be checked before the owner is cast to a game object below, since other
    // collision types give no ground for that cast. Writing the distance test negated also rejects
    // a value that is not a number.
    if (r.m_type != CollisionResult::k_object || !(r.m_distance > 0.0f))
        return false;
    Character const* blocker = Cast(static_cast<GameObject*>(r.m_owner));
    // A ray that ends on the lost enemy himself is not blocked, hence the comparison with lost.
    return blocker && blocker != lost && !IsEnemyWith(*blocker);
}

// Claims the latest hit for one kind of source. On a match m_wasHit is cleared, so a second query
// about the same hit says no; on a mismatch the hit is left for other conditions to claim.
bool Character::ConsumeHitBy(int objectType, bool sameFactionOwner)
{
    GameObject const* source = m_lastAttackerWeapon;
    if (!m_wasHit || !source || source->m_type != objectType)
        return false;
    if (sameFactionOwner) {
        Character const* owner = Cast(source->GetOwner());
        if (!owner || owner->m_faction != m_faction)
            return false;
    }
    m_wasHit = false;
    return true;
}

// The answer is an int because some ids return a quantity, such as a count, a timer or a weapon
// id, instead of yes or no. Several cases also change the character: they consume commands or
// hits, start timers or end actions. The order and number of queries therefore matters.
int Character::SA_CheckCondition(StateAutomat::State const& state, int id)
{
    if (IsObjectCondition(id))
        return GameObject::SA_CheckCondition(state, id);

    auto const& gameState = static_cast<GameObjectState const&>(state);
    // These are the targets seen as characters and may be null even when the raw member is set,
    // because a target can be another kind of object. Cases that need character methods use these;
    // cases that ask only whether a target exists test the member.
    Character* const shoot = Cast(m_shootTarget);
    Character* const target = Cast(m_target);
    Character* const detected = Cast(m_detectedEnemy);
    Character* const player = m_world ? Cast(m_world->GetPlayer()) : nullptr;
    CharacterWeaponInfo const* const weapon = CurrentWeaponInfo();
    CoverZone* const cover = GetCover();
    auto const enemyInRange = [this](Character const* c) {
        return c && IsEnemyWith(*c) &&
               GetPosition().getDistanceFrom(c->GetPosition()) <= GetAttackRange();
    };
    // Movement counts unless a jump down is in progress with landing kind 0. A walking character
    // with m_jumpingDown set reads as walking for kind 2 but not for kind 0.
    auto const landingRule = [this](bool moving) { return moving && (!m_jumpingDown || m_landingKind != 0); };
    // A command is answered once: the match resets m_activeCommand to -1, so the same question
    // asked again gives 0. The cases that compare m_activeCommand directly leave it in place.
    auto const consume = [this](int command) {
        if (m_activeCommand != command)
            return 0;
        m_activeCommand = -1;
        return 1;
    };

    switch (id) {
    // ---- animation and motion ----
    case CharacterCond::ANIMATION_ENDED:
        // The base class must be named here: an unqualified call with the same id would come back
        // to this case and recurse without end.
        return GameObject::SA_CheckCondition(state, id) && SA_CheckCondition(state, CharacterCond::WEAPON_ANIMATION_ENDED);
    case CharacterCond::WEAPON_ANIMATION_ENDED:
        return 1;  // weapon animations end with their own model; without one it has ended
    case CharacterCond::ALWAYS: return 1;
    case CharacterCond::WALKING: return landingRule(IsWalking());
    case CharacterCond::RUNNING: return landingRule(IsRunning());
    case CharacterCond::SPRINTING: return landingRule(IsSprinting());
    case CharacterCond::MOVING: return IsMoving();
    // While the decay runs the answer is 1; after that the manual sprint setting is passed
    // through.
    case CharacterCond::SPRINT_DECAYING: return m_sprintDecay > 0 ? 1 : m_manualSprint;
    case CharacterCond::TRANSITION_STOP: return ShouldDoTransitionStop();
    case CharacterCond::STANCE_CHANGED: return m_stanceChanged;
    case CharacterCond::MAY_CHANGE_STANCE: return HasFlag(CF_MAY_CROUCH) && m_stanceChangeTimer <= 0;
    case CharacterCond::MOVEMENT_TYPE_CHANGED: return m_movementTypeChanged;
    case CharacterCond::TARGET_LIST_LOOPS: return m_targetListWraps;
    case CharacterCond::VALUE_100: return 100;
    case CharacterCond::ROTATED: return m_rotatedThisFrame && !m_transitionStop;
    case CharacterCond::IN_IDLE_STATE: return gameState.Data().type == GameObjectState::kIdle;
    case CharacterCond::NO_TIMED_TURN: return m_turnRate <= 0.0f;
    // The seven ids share one answer and must stay consecutive and in this order, since the offset
    // from the first is the activity number. The number sits in bits 2 to 4 of element 6: a value
    // of 0x10 shifts down to 4, which matches SYNC_SHOOTING at offset 3. An activity of 0 matches
    // none of them.
    case CharacterCond::SYNC_SWITCHING_WEAPON:
    case CharacterCond::SYNC_RELOADING:
    case CharacterCond::SYNC_THROWING_GRENADE:
    case CharacterCond::SYNC_SHOOTING:
    case CharacterCond::SYNC_MELEE:
    case CharacterCond::SYNC_SPRINTING:
    case CharacterCond::SYNC_SLIDING:
        // The activity the match state carries: 1 switching weapons ... 7 sliding.
        return (m_syncState[6] >> 2 & 7) == id - CharacterCond::SYNC_SWITCHING_WEAPON + 1;

    // ---- objective and going places ----
    case CharacterCond::STEER_POINT_BEHIND:
        // The absolute value treats left and right turns alike, so only the size of the turn
        // counts.
        return std::fabs(GetAngleDeltaRad(m_rotation.Y, YawTo(GetPosition(), m_steerPoint))) > kQuarterTurn;
    case CharacterCond::STEER_POINT_ANY_ANGLE: return 1;
    case CharacterCond::TARGET_IN_FRONT: return m_target && IsObjInFront(*m_target, kQuarterTurn);
    // The limit is 10 degrees in radians. This is not the opposite of TARGET_IN_FRONT: a target 40
    // degrees off satisfies both, and without a target both say no.
    case CharacterCond::TARGET_NOT_AHEAD: return m_target && !IsObjInFront(*m_target, 0.174533f);
    case CharacterCond::OBJECTIVE_TURN_DONE:
        // With nothing to face the turn counts as done, so a state waiting for it is not held up.
        // Otherwise the yaw must come within 2 degrees of the steer point.
        if (!m_target || !m_faceObjective)
            return 1;
        return std::fabs(GetAngleDeltaRad(m_rotation.Y, YawTo(GetPosition(), m_steerPoint))) < 0.0349066f;
    case CharacterCond::OBJECTIVE_ANGLE_POSITIVE:
        return m_target && m_faceObjective && GetAngleDeltaRad(m_rotation.Y, YawTo(GetPosition(), m_steerPoint)) > 0.0f;
    // Under command 1 the meaning changes: the objective counts as reached once it can no longer
    // be reached.
    case CharacterCond::OBJECTIVE_REACHED: return m_activeCommand == 1 ? !IsObjectiveReachable() : IsObjectiveReached();
    case CharacterCond::OBJECTIVE_REACHABLE: return IsObjectiveReachable();
    case CharacterCond::MOVE_FAST_TO_TARGET: {
        // Passes three gates: nothing forbids speed, at least one fast gait is wanted, and the
        // character is not heading for a cover zone while advancing under fire.
        if (!m_target || ShouldDoTransitionStop() || !IsHuman() || m_movementType == 3 || ShouldWalkCrouch())
            return 0;
        if (!ShouldRunBlindCover() && !ShouldRunCover() && !ShouldSprint() && !ShouldRun())
            return 0;
        return !m_advanceFiring || m_target->m_type != kTypeCoverZone;
    }
    case CharacterCond::ACTIVE_COMMAND_0: return m_activeCommand == 0;
    case CharacterCond::ACTIVE_COMMAND_1: return m_activeCommand == 1;
    case CharacterCond::ACTIVE_COMMAND_3: return consume(3);
    case CharacterCond::ACTIVE_COMMAND_4: return consume(4);
    case CharacterCond::ACTIVE_COMMAND_5: return m_activeCommand == 5;
    case CharacterCond::ACTIVE_COMMAND_7:
        // Unlike commands 3 and 4, this one is not cleared, so each query while it is active
        // leaves iron sight again.
        if (m_activeCommand != 7)
            return 0;
        ExitIronSight(-1);
        return 1;
    case CharacterCond::ACTIVE_COMMAND_6: return m_activeCommand == 6;
    case CharacterCond::PLAYER_ROOMS_AWAY: {
        SceneRoom const* theirs = player ? player->m_room : nullptr;
        // Both rooms must be known, and they must be neither the same nor adjacent. The facing
        // test is made from the player's side: this character must not be in front of him.
        return theirs && m_room && theirs != m_room && !m_room->IsAdjacent(theirs, 0) &&
               !player->IsObjInFront(*this, kQuarterTurn);
    }
    case CharacterCond::PLAYER_FAR_FOR_ESCORT: return IsEscortWaiting();
    case CharacterCond::PLAYER_NEAR:
        // The limit itself counts as near, while IsEscortWaiting rejects only distances below it.
        // At exactly that distance both conditions can hold.
        return player && static_cast<float>(m_nearPlayerDistSq) >= GetPosition().getDistanceFromSQ(player->GetPosition());

    // ---- movement and stance ----
    case CharacterCond::SHOULD_RUN: return ShouldRun();
    case CharacterCond::PLAYER_CROUCHED: return player && player->IsCrouched();
    case CharacterCond::SHOULD_SPRINT: return ShouldSprint();
    case CharacterCond::BLIND_RUN_SIDE: return m_blindRunSide;
    case CharacterCond::SHOULD_WALK: return ShouldWalk();
    case CharacterCond::MOVEMENT_TYPE_5: return m_movementType == 5;
    case CharacterCond::SHOULD_WALK_CROUCH: return ShouldWalkCrouch();
    case CharacterCond::MOVEMENT_TYPE_3: return !IsMain() && m_movementType == 3;
    case CharacterCond::BEHAVIOUR_VARIANT: return m_behaviourVariant;
    case CharacterCond::SHOULD_JUMP_DOWN: return m_shouldJumpDown;
    case CharacterCond::SHOULD_USE_ALT_POSE: return ShouldUseAltPose();
    case CharacterCond::LANDING:
        // Landing kind 0 and kinds 1 to 4 differ in the first argument given to Land. A character
        // that is not jumping down has nothing to land from and gets 1, as does any other kind.
        if (m_jumpingDown && m_landingKind == 0)
            return Land(30, false);
        if (m_jumpingDown && m_landingKind >= 1 && m_landingKind <= 4)
            return Land(125, false);
        return 1;
    case CharacterCond::IN_ANTI_JUMP_ZONE: return m_antiJumpRailingZones > 0;
    case CharacterCond::CROUCHED: return IsCrouched();
    case CharacterCond::SLIDE_REQUESTED: return m_slideRequested;
    // A slide time of 1300 may still go on, and 1301 ends it. Health has to drop below zero;
    // exactly zero does not end the slide by itself.
    case CharacterCond::SLIDE_MUST_END: return m_motionBlocked || !m_sliding || m_slideTime >= 1301 || m_health < 0.0f;

    // ---- awareness and targets ----
    case CharacterCond::DETECTED_ENEMY_HUMAN: return detected && detected->IsHuman();
    // Without a detected enemy there is nothing to turn to, so the answer is yes. Otherwise he
    // must lie within 5 degrees.
    case CharacterCond::DETECTED_ENEMY_AHEAD: return !m_detectedEnemy || IsObjInFront(*m_detectedEnemy, 0.0872665f);
    case CharacterCond::HAS_SHOOT_TARGET: return m_shootTarget != nullptr;
    case CharacterCond::IS_MAIN: return IsMain();
    case CharacterCond::IS_ALLY: return IsAlly();
    case CharacterCond::IS_ENEMY: return IsEnemy();
    case CharacterCond::IS_HUMAN: return IsHuman();
    case CharacterCond::TARGET_IN_ATTACK_RANGE: return enemyInRange(target);
    case CharacterCond::SHOOT_TARGET_IN_ATTACK_RANGE: return enemyInRange(shoot);
    case CharacterCond::CLOSE_ENEMY_SHOOTING: return m_awarenessInfo && m_awarenessInfo->HasCloseShootEnemy();
    case CharacterCond::RANDOM_ENEMY_IN_RANGE: return GetRandomVisibleEnemy(GetAttackRange()) != nullptr;
    case CharacterCond::HAS_MELEE_TARGET: return m_meleeTarget != nullptr;
    case CharacterCond::TARGET_IS_ENEMY: return target && IsEnemyWith(*target);
    case CharacterCond::SHOOT_TARGET_IS_ENEMY: return shoot && IsEnemyWith(*shoot);
    case CharacterCond::ENEMY_IN_AIM: return HasEnemyInAim();
    case CharacterCond::AWARENESS_LEVEL: return m_awarenessLevel;
    case CharacterCond::ALARMED: return m_alarmed;
    case CharacterCond::CUTSCENE_NUMBER: return m_world ? m_world->GetCutsceneId() : 0;
    case CharacterCond::TARGETED_BY_ENEMY:
        for (Character const* enemy : GetCharacters(true))
            if (enemy->m_target == this)
                return 1;
        return 0;
    case CharacterCond::VISIBLE_ENEMY_COUNT: return GetNumVisibleEnemies();
    case CharacterCond::SOUND_HEARD: return m_soundHeard;
    case CharacterCond::VISIBLE_ENEMY_IN_RANGE: return GetClosestVisibleEnemy(GetAttackRange(), false) != nullptr;
    case CharacterCond::SHOULD_RING_ALARM:
        if (ShouldRingAlarm())
            return 1;
        // The target is dropped only if it is the alarm, so a target chosen for another purpose
        // survives this query.
        if (m_alarm && m_target == m_alarm)
            SetTarget(nullptr);
        return 0;
    case CharacterCond::REACT_ROLL:
        if (!m_detectedEnemy)
            return 0;
        // The roll is kept until its timer falls below zero, so repeated queries within a period
        // agree. With a chance of 30, a held roll of 20 says yes throughout and a held 45 says no;
        // a fresh roll on every query would soon succeed whatever the chance.
        if (m_reactRollTimer < 0) {
            m_reactRoll = m_context->Percent();
            m_reactRollTimer = m_reactRollPeriod;
        }
        return m_reactRoll < m_reactChance;
    case CharacterCond::AIMED_BY_PLAYER: return IsAimedByMC();
    case CharacterCond::SHOOT_TARGET_RELOADING: return shoot && shoot->IsPerformingAction_Reload();
    case CharacterCond::SHOOT_TARGET_IS_PLAYER: return shoot && shoot->IsMain();
    case CharacterCond::STEALTH_OPENING: return IsStealthOpening();
    case CharacterCond::LOST_ENEMY_VISIBLE: return IsLostEnemyBlockedByFriend();

    // ---- cover ----
    case CharacterCond::HAS_FORCED_COVER: return m_forcedCover != nullptr;
    case CharacterCond::HAS_COVER: return m_coverZone != nullptr;
    case CharacterCond::COVER_VALID: return cover && CoverPositionValid(cover, false);
    case CharacterCond::WALL_COVER_VALID: return cover && WallCoverValid(cover);
    case CharacterCond::IN_COVER_ZONE: return cover && cover->TestInZone(this);
    // The first test keeps two null pointers from comparing as equal, which would report a forced
    // cover when there is no cover at all.
    case CharacterCond::COVER_IS_FORCED: return m_coverZone && m_coverZone == m_forcedCover;
    case CharacterCond::IN_LOW_COVER: return cover && cover->TestInZone(this) && cover->IsLowCover();
    case CharacterCond::COVER_KIND_0:
    case CharacterCond::COVER_KIND_1:
    case CharacterCond::COVER_KIND_2:
    case CharacterCond::COVER_KIND_3:
        return cover && cover->GetCoverKind() == id - CharacterCond::COVER_KIND_0;
    case CharacterCond::NO_COVER_SEARCH: return m_coverSearchIndex == 0;
    case CharacterCond::SLIDE_INTO_COVER: return SlideIntoCoverNow();
    case CharacterCond::FIRE_FROM_COVER:
    case CharacterCond::FIRE_FROM_ANY_COVER: {
        // Rifles and submachine guns fire from a low cover (79) or anywhere (80) half the time.
        if (id == CharacterCond::FIRE_FROM_COVER && !(cover && cover->GetCoverKind() == 0))
            return 0;
        int const weaponClass = weapon ? weapon->GetWeaponClass() : 0;
        if (weaponClass != CharacterWeaponInfo::kClassAssault && weaponClass != CharacterWeaponInfo::kClassSubMachine)
            return 0;
        // May pick a shoot target as a side effect, which is why the member is read again below.
        // The local taken at the top still holds the old target.
        if (!m_shootTarget)
            SelectEnemy();
        return m_shootTarget && m_context->Percent() < 50;
    }
    case CharacterCond::SHOULD_RUN_COVER: return ShouldRunCover();
    case CharacterCond::SHOULD_RUN_BLIND_COVER: return ShouldRunBlindCover();
    case CharacterCond::ENTERED_COVER_ZONE: return m_enteredCoverZone;
    case CharacterCond::WARPED_TO_COVER: return m_warpedToCover;
    case CharacterCond::SEEK_COVER:
        // A preferred cover skips both the search delay and the roll.
        if (m_preferredCover)
            return 1;
        return m_coverSearchDelay <= 0 && m_context->Percent() < m_seekCoverChance;
    case CharacterCond::SEEK_COVER_CHANCE: return m_context->Percent() < m_seekCoverChance;
    case CharacterCond::WANT_FRONT_COVER: return m_wantFrontCover;
    case CharacterCond::CHANGE_COVER_NOW: return ShouldChangeCover();
    case CharacterCond::CHANGE_COVER_UNDER_FIRE:
        // The roll comes last, so it is made only when all other conditions allow a change. A roll
        // at or below the stay chance returns 0 without restarting the stay timer, so unlike
        // ShouldChangeCover the next query may roll again.
        if (m_changeCover || (m_forcedCover && m_coverZone == m_forcedCover) || !GetClosestVisibleEnemy(400.0f, false) ||
            m_coverStayMin < 0 || m_coverStayMax < 0 || m_coverStayTimer >= 0 || m_context->Percent() <= m_stayInCoverChance)
            return 0;
        // This second roll decides only whether m_changeCover is raised; the answer is 1 either
        // way.
        if (m_context->Percent() < m_seekCoverChance)
            m_changeCover = true;
        return 1;
    case CharacterCond::CHANGE_COVER: return m_changeCover;
    case CharacterCond::REACT_TO_PLAYER_FIRE: return ReactsToPlayerFire();
    case CharacterCond::RIGHT_TILE_WALKABLE: return IsTileFreeAside(150.0f);
    case CharacterCond::LEFT_TILE_WALKABLE: return IsTileFreeAside(-150.0f);
    case CharacterCond::ADVANCE_FIRING: return m_advanceFiring;

    // ---- rush, pinned-down player and grenades ----
    case CharacterCond::RESPAWNED: {
        // The flag is read once: it is cleared as it is reported, so a second query says no.
        bool const was = m_respawnFlag;
        m_respawnFlag = false;
        return was;
    }
    case CharacterCond::PINNED_RUSH: return m_pinnedRush;
    case CharacterCond::PINNED_GRENADE:
        // A yes also cancels a running shoot action; other actions are left alone.
        if (m_pinnedGrenade && m_action == ACTION_SHOOT)
            m_action = ACTION_NONE;
        return m_pinnedGrenade;
    case CharacterCond::RUSH_DECISION:
        // While rush time remains and an enemy is in range there is nothing to decide. Once the
        // time is used up or the enemy is out of range, the chance is rolled on each query.
        if (m_rushTime < m_rushDuration && RushEnemyInRange(false))
            return 0;
        return m_context->Percent() < m_rushChance;
    case CharacterCond::RUSH_TARGET_IN_RANGE:
        // Here a rush time equal to the duration still passes, while RUSH_DECISION and
        // SHOULD_RESUME_RUSHING already treat it as used up.
        if (m_rushTime > m_rushDuration || GetNumVisibleEnemies() == 0)
            return 0;
        return RushEnemyInRange(true);
    case CharacterCond::SHOULD_RESUME_RUSHING: return m_rushTime < m_rushDuration;
    case CharacterCond::GRENADE_COUNT: return m_grenades[0];
    case CharacterCond::MAY_THROW_GRENADE: return MayThrowGrenade(0) && m_world->CountAvailableObjects(GrenadeMetatype::kType0) > 0;
    case CharacterCond::AI_GRENADE_TYPE_0: {
        if (m_grenadeCooldown >= 1 || !(MayThrowGrenade(0) && m_world->CountAvailableObjects(GrenadeMetatype::kType0) > 0))
            return 0;
        // The shoot target is taken as it is, but a detected enemy must also be visible to be a
        // grenade target.
        GameObject const* enemy = m_shootTarget ? m_shootTarget : IsInVisibles(m_detectedEnemy) ? m_detectedEnemy : nullptr;
        if (!enemy)
            return 0;
        float const d = GetPosition().getDistanceFromSQ(enemy->GetPosition());
        // These are squared limits: 500 units at the near end and 30000 at the far end. An enemy
        // at 400 gives 160000 and is refused.
        if (d < 250000.0f || d > 900000000.0f)
            return 0;
        // Set before the roll, so a failed roll also waits out the cooldown. The earlier returns
        // leave it untouched and can be retried at once.
        m_grenadeCooldown = kGrenadeCooldownMs;
        return m_context->Percent() < m_grenadeChance;
    }
    // The world's grenade timer keeps two soldiers from throwing together.
    case CharacterCond::AI_GRENADE_TYPE_1:
        return m_grenadeCooldown < 1 && MayThrowGrenade(1) && m_world->GetGrenadeTimer() <= 0 &&
               m_context->Percent() < m_grenade2Chance && IsInVisibles(m_detectedEnemy) &&
               m_world->CountAvailableObjects(213) >= 2;
    case CharacterCond::SHARED_EVENT:
        // One soldier at a time, every ten seconds, unless it always takes part.
        if (!m_world || (m_world->GetEventTimer() > 0 && m_sharedEventChance < 100))
            return 0;
        // A failed roll leaves the world's timer alone, so another character, or this one on its
        // next query, may still take the event.
        if (m_context->Percent() >= m_sharedEventChance)
            return 0;
        m_respawnFlag = false;
        m_world->SetEventTimer(10000);
        return 1;
    case CharacterCond::ROOM_CHASE:
        return !HasFlag(CF_KEEP_CROUCHED) && !HasFlag(CF_KEEP_STANDING) && m_roomChaseDepth >= 1;
    case CharacterCond::INCOMING_GRENADE: return m_incomingGrenade != nullptr;
    case CharacterCond::NEVER:
    case CharacterCond::NEVER_EITHER: return 0;
    case CharacterCond::BURST_TIME_LEFT: return m_burstTimeLeft;
    case CharacterCond::BURST_LENGTH: return m_burstLength;
    case CharacterCond::SCRIPT_TIMER: return m_scriptTimer;
    case CharacterCond::WEAPON_LAST_STAND_TIMER: return m_weaponLastStandTimer;
    case CharacterCond::TAKEDOWN_FROM_BEHIND: return CanTakedownFromBehind();
    case CharacterCond::IN_TAKEDOWN: return m_inTakedown;

    // ---- damage, flinch and death ----
    case CharacterCond::HEALTH_PERCENT:
        // The cast drops the fraction, so 1 health of 150 reads as 0 percent although the
        // character still has health. The check on the maximum avoids a division by zero.
        return m_maxHealth > 0 ? static_cast<int>(m_health * 100.0f / static_cast<float>(m_maxHealth)) : 0;
    case CharacterCond::DAMAGED: return m_wasHit;
    case CharacterCond::HEALTH: return static_cast<int>(m_health);
    case CharacterCond::SHOULD_FLINCH: return ShouldFlinch();
    case CharacterCond::CLOSE_THREAT:
        return m_shootTarget && !HasFlag(CF_KEEP_CROUCHED | CF_KEEP_STANDING) && m_closeThreatLimit < m_closeThreatTime;
    case CharacterCond::HIT_IN_LEGS: return m_lastAttacker && m_lastAttacker->IsMainCharacter() && m_lastHitZone == 2;
    case CharacterCond::FLINCH_SMALL: return ShouldFlinchSmall();
    case CharacterCond::FLINCH_MEDIUM: return ShouldFlinchMedium();
    case CharacterCond::FLINCH_BIG: return ShouldFlinchBig();
    case CharacterCond::FLINCH_MELEE: return ShouldFlinchMelee();
    case CharacterCond::FLINCH_LONG: return ShouldFlinchLong();
    case CharacterCond::FLINCH_LAST_STAND: return ShouldFlinchLastStand();
    case CharacterCond::LAST_HIT_SIDE: return HitSide();
    case CharacterCond::DEATH_TYPE_1:
    case CharacterCond::DEATH_TYPE_2:
    case CharacterCond::DEATH_TYPE_3:
    case CharacterCond::DEATH_TYPE_5:
    case CharacterCond::DEATH_TYPE_6:
    case CharacterCond::DEATH_TYPE_7:
    case CharacterCond::DEATH_TYPE_8:
    case CharacterCond::DEATH_TYPE_4:
        {
        // The table is needed because the ids do not follow the type numbers: type 4 comes last.
        // DEATH_TYPE_5 has offset 3 and finds 5, and DEATH_TYPE_4 has offset 7 and finds 4. The
        // eight ids must stay consecutive in this order, or the index is wrong.
        static constexpr int kDeathTypes[8] = {1, 2, 3, 5, 6, 7, 8, 4};
        return m_deathType == kDeathTypes[id - CharacterCond::DEATH_TYPE_1];
    }
    case CharacterCond::FLASHED: return m_flashTimer >= 1;
    case CharacterCond::IN_CUTSCENE: return m_inCutscene;
    case CharacterCond::DAMAGED_BY_WEAPON: {
        // A character's hit counts as its weapon's.
        GameObject const* source = m_lastAttackerWeapon;
        // -1 means no weapon hit. It is not zero, so the result has to be compared with an id and
        // not used as yes or no.
        if (!m_wasHit || !source || source->m_type != kTypeWeapon)
            return -1;
        // The hit is used up before the weapon is identified, so it is gone even when the cast
        // below fails and the answer is -1.
        m_wasHit = false;
        auto const* info = dynamic_cast<CharacterWeaponInfo const*>(source);
        return info ? info->GetWeaponId() : -1;
    }
    // With false the owner is not looked at, so this also consumes rockets from the character's
    // own faction. A state that wants to tell them apart has to ask the friendly condition first.
    case CharacterCond::DAMAGED_BY_ROCKET: return ConsumeHitBy(kTypeRocket, false);
    case CharacterCond::DAMAGED_BY_FRIENDLY_ROCKET: return ConsumeHitBy(kTypeRocket, true);
    case CharacterCond::DAMAGED_BY_GRENADE: return ConsumeHitBy(kTypeGrenade, false);

    // ---- weapons and actions ----
    case CharacterCond::TRIGGER_HELD: return m_isPressingTrigger;
    case CharacterCond::FIRE_MODE_2: return weapon && weapon->FireMode() == 2;
    case CharacterCond::FIRE_MODE_0: return weapon && weapon->FireMode() == 0;
    case CharacterCond::FIRE_MODE_1: return weapon && weapon->FireMode() == 1;
    case CharacterCond::ALWAYS_IRON_SIGHT: return weapon && weapon->RequiresIronSight();
    case CharacterCond::RELOAD_KIND_0:
    case CharacterCond::RELOAD_KIND_1:
    case CharacterCond::RELOAD_KIND_2:
        return weapon && weapon->ReloadKind() == id - CharacterCond::RELOAD_KIND_0;
    case CharacterCond::RELOAD_COMPLETE: return weapon && weapon->IsReloadComplete();
    case CharacterCond::MOVE_ANIM_VARIANT: return weapon && weapon->HasMoveAnimVariant();
    case CharacterCond::TRIGGER_RELEASED: return weapon && weapon->WaitsForTriggerRelease() && m_triggerReleased;
    case CharacterCond::GRENADE_SHOULD_EXPLODE: {
        auto* held = dynamic_cast<Grenade*>(m_heldGrenade);
        if (held && held->ShouldExplode())
            ReleaseGrenade();
        // Releasing the grenade can change m_heldGrenade, so the pointer is fetched again instead
        // of using the old one. Holding no grenade counts as yes.
        held = dynamic_cast<Grenade*>(m_heldGrenade);
        return m_action == ACTION_RELEASE_GRENADE || !held || held->ShouldExplode();
    }
    case CharacterCond::GRENADE_TYPE_4: return m_currentGrenade == 4;
    case CharacterCond::IRON_SIGHT_TRANSITION: return weapon && weapon->IsInIronSightTransition();
    case CharacterCond::WEAPON_ID: return weapon ? weapon->GetWeaponId() : -1;
    case CharacterCond::WEAPON_CLASS: return weapon ? weapon->GetWeaponClass() : -1;
    case CharacterCond::PERFORMING_SHOOT: return m_action == ACTION_SHOOT;
    case CharacterCond::PERFORMING_MELEE: return m_action == ACTION_MELEE;
    case CharacterCond::PERFORMING_KICK: return m_action == ACTION_KICK;
    case CharacterCond::PERFORMING_THROW_JAMMER: return m_action == ACTION_THROW_JAMMER;
    case CharacterCond::PERFORMING_THROW_CLAYMORE: return m_action == ACTION_THROW_CLAYMORE;
    case CharacterCond::PERFORMING_THROW_EXPLOSIVE: return m_action == ACTION_THROW_EXPLOSIVE;
    case CharacterCond::PERFORMING_THROW_SENSOR: return m_action == ACTION_THROW_SENSOR;
    case CharacterCond::PERFORMING_RELOAD: return m_action == ACTION_RELOAD;
    case CharacterCond::GENERIC_ACTION_ENDED:
    case CharacterCond::GENERIC_ACTION_0_ENDED:
    case CharacterCond::GENERIC_ACTION_1_ENDED: {
        bool const runs = id == CharacterCond::GENERIC_ACTION_ENDED
                              ? IsPerformingAction_Generic()
                              : m_action == ACTION_GENERIC + (id - CharacterCond::GENERIC_ACTION_0_ENDED);
        // The query itself ends the action it finds. The result is taken beforehand, so it reports
        // the action as it was, and a later query no longer counts the ended one.
        if (runs)
            EndAction();
        return runs;
    }
    case CharacterCond::PERFORMING_SWAP_CURRENT_WEAPON: return m_action == ACTION_SWAP_CURRENT_WEAPON;
    case CharacterCond::PERFORMING_SWITCH_WEAPON: return IsPerformingAction_SwitchWeapon();
    case CharacterCond::PERFORMING_SWAP_WEAPON: return m_action == ACTION_SWAP_WEAPON;
    case CharacterCond::PERFORMING_SWAP_GRENADE: return m_action == ACTION_SWAP_GRENADE;
    case CharacterCond::PERFORMING_RECEIVE_WEAPON: return m_action == ACTION_RECEIVE_WEAPON;
    case CharacterCond::PERFORMING_SWITCH_HAND: return m_action == ACTION_SWITCH_HAND;
    case CharacterCond::PERFORMING_GRAB_GRENADE: return m_action == ACTION_GRAB_GRENADE;
    case CharacterCond::PERFORMING_THROW_GRENADE: return m_action == ACTION_THROW_GRENADE;
    case CharacterCond::PERFORMING_DROP_WEAPON: return m_action == ACTION_DROP_CURRENT_WEAPON;
    case CharacterCond::PERFORMING_GRAB_TURRET: return m_action == ACTION_GRAB_TURRET;
    case CharacterCond::PERFORMING_RELEASE_TURRET: return m_action == ACTION_RELEASE_TURRET;
    case CharacterCond::IN_IRON_SIGHT: return m_inIronSight;
    case CharacterCond::HUD_IRON_SIGHT_TOGGLE: return m_context->ironSightToggle;
    case CharacterCond::MAGAZINE_EMPTY:
        // A sprinting or sliding main character is told the magazine is not empty, whatever it
        // holds. In other cases having no weapon counts as empty.
        if (IsMain() && (IsSprinting() || m_sliding))
            return 0;
        return !weapon || weapon->MagazineAmmo() < 1;
    case CharacterCond::WEAPON_AMMO: return weapon ? weapon->MagazineAmmo() : 0;
    case CharacterCond::AMMO_RESERVE: {
        int const type = weapon ? weapon->AmmoType() : -1;
        // The range check guards the array index. Having no weapon gives type -1 and so a reserve
        // of 0.
        return type >= 0 && type < kAmmoTypes ? m_ammo[type] : 0;
    }

    // ---- interaction zones and turrets ----
    case CharacterCond::HAS_FP_ARMS: return m_fpArms != nullptr;
    case CharacterCond::FLAGS_1_AND_2_CLEAR: return !HasFlag(CF_KEEP_CROUCHED) && !HasFlag(CF_KEEP_STANDING);
    case CharacterCond::MAY_MELEE:
        return !IsPerformingAction_Reload() && !HasFlag(CF_KEEP_CROUCHED) && !HasFlag(CF_KEEP_STANDING) &&
               m_meleeCooldown <= 0;
    case CharacterCond::FLAG_1_SET: return HasFlag(CF_KEEP_CROUCHED);
    case CharacterCond::FLAG_2_SET: return HasFlag(CF_KEEP_STANDING);
    case CharacterCond::UNLOCKED_WEAPON_COUNT: return UnlockedWeaponCount();
    case CharacterCond::IN_INTERACTION_ZONE: return IsInInteractionZone();
    case CharacterCond::SHOULD_INTERACT_WITH_ZONE: return ShouldInteractWithZone();
    case CharacterCond::USING_TURRET: return m_isUsingTurret;
    case CharacterCond::TURRET_ALIGNED: return m_isUsingTurret && m_shootTarget && m_turretAligned;
    case CharacterCond::SHOULD_FIND_TURRET:
        // The turret must be near, the turret weapon set, and bit 24 of the turret's own flags
        // raised; the character's flags play no part.
        return m_nearTurret && m_turretWeapon && (m_nearTurret->m_flags & (1u << 24));
    case CharacterCond::CAN_GRAB_TURRET: return CanGrabTurret();
    case CharacterCond::SHOULD_RELEASE_TURRET: return ShouldReleaseTurret();

    default:
        // Conditions over systems a character does not carry yet answer "no".
        return 0;
    }
}
