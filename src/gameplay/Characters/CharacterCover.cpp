// Fighting from cover: the search over the level's cover zones (a little each frame), what makes a
// zone worth taking against the enemies known now, the choice among the candidates, the decisions
// taken on the way in, and the player's own moves into and out of cover.
#include "Characters/Character.h"
#include "World/LevelData/RecordFields.h"

#include "Characters/Context/CharacterContext.h"
#include "Core/AngleFunctions.h"
#include "Core/MathConstants.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/Zones/InteractionZone.h"
#include "AI/PathFinding.h"
#include "World/World.h"

#include "vnf/base/Saturate.h"

#include <cmath>
#include <cstdint>

namespace {

// An enemy this near the character (500 units) refuses covers that bring it nearer still.
constexpr float kCloseEnemySQ = 250000.0f;
constexpr float kWallCoverEnemySQ = 40000.0f;  // 200 units
constexpr float kCoverHeightLimit = 150.0f;
constexpr float kBlindRunMinDist = 150.0f;
constexpr int kNoCoverFoundDelay = 5000;
constexpr float kEdgeMargin = 15.0f;

float Squared(int value)
{
    return static_cast<float>(value) * static_cast<float>(value);
}

int SquaredInt(int value)
{
    // The product is formed in double because int would overflow: 50000 squared is 2.5 billion,
    // above the int maximum of 2147483647.
    return vnf::SaturateCast<int>(static_cast<double>(value) * value);
}

// The direction a zone (or any object) faces: yaw 0 looks along +z.
GameObject::vec3 Facing(float yaw)
{
    return {-std::sin(yaw), 0.0f, std::cos(yaw)};
}

float HorizontalDistanceSQ(GameObject::vec3 const& a, GameObject::vec3 const& b)
{
    float const dx = a.X - b.X, dz = a.Z - b.Z;
    return dx * dx + dz * dz;
}

} // namespace

CoverZone* Character::AsCoverZone(GameObject* object)
{
    return object ? dynamic_cast<CoverZone*>(object) : nullptr;
}

void Character::LoadCoverRecord(Structs::Character const& r)
{
    // Distances are stored squared so that they compare directly with getDistanceFromSQ, without a
    // square root per test.
    m_advanceFiringMaxDistSq = SquaredInt(r.Param(CharacterField::advanceFiringMaxDist));
    m_advanceFiringMinDistSq = SquaredInt(r.Param(CharacterField::advanceFiringMinDist));
    m_advanceFiringChance = r.Param(CharacterField::advanceFiringChance);
    m_blindRunChance = r.Param(CharacterField::blindRunChance);
    m_frontCoverChance = r.Param(CharacterField::frontCoverChance);
    m_coverMaxDistSq = Squared(r.Param(CharacterField::coverMaxDist));
    m_allyCoverMaxDistSq = Squared(r.Param(CharacterField::allyCoverMaxDist));
    int const coverEnemyRange = r.Param(CharacterField::coverEnemyRange);
    // A range of zero or less becomes -1, which TestCoverPosition reads as no upper limit on the
    // distance between cover and enemy.
    m_coverEnemyRangeSq = coverEnemyRange > 0 ? Squared(coverEnemyRange) : -1.0f;
    m_nearPlayerDistSq = SquaredInt(r.Param(CharacterField::nearPlayerDist));
    m_coverAllySpacingSq = Squared(r.Param(CharacterField::coverAllySpacing));
    m_coverMinEnemyDistSq = Squared(r.Param(CharacterField::coverMinEnemyDist));
}

void Character::SetCoverZone(CoverZone* zone)
{
    // Only the pointer changes here. The spot held in the previous zone is not given back;
    // OccupyCover and ReleaseCover do that.
    m_wasInCoverSpot = false;
    m_coverZone = zone;
}

void Character::SetIsInCoverSpot(bool on)
{
    m_wasInCoverSpot = m_inCoverSpot;
    m_inCoverSpot = on;
}

InteractionZone* Character::GetUsedInteractionZone() const
{
    return m_interactionZone ? dynamic_cast<InteractionZone*>(m_interactionZone) : nullptr;
}

void Character::SetUsedInteractionZone(InteractionZone* zone)
{
    SetInteractionZone(zone);
}

void Character::ReleaseCover()
{
    // The spot is freed while the pointer still leads to the zone; clearing the pointer first
    // would leave the spot taken.
    if (CoverZone* zone = GetCover())
        zone->FreeCoverSpot(this);
    m_coverZone = nullptr;
}

namespace {

// The enemies a cover is judged against: active, living, not neutral.
bool CountsAgainstCover(Character const& enemy)
{
    return enemy.CurrentFaction() != GameObject::kNeutralFaction && (enemy.m_flags & GameObject::ACTIVE) != 0 && !enemy.IsUnspawned() &&
           enemy.GetHealthPoints() > 0.0f;
}

} // namespace

// Rejects on the first failed condition. The enemies are gone through first, since a single one
// can rule the zone out; what remains depends on whether any counted. An ally with no enemies is
// judged by its distance to the zone and the zone's distance to the player instead.
bool Character::TestCoverPosition(CoverZone* zone, bool inFront)
{
    if (!zone)
        return false;
    vec3 const c = zone->GetPosition();
    vec3 const p = GetPosition();
    // Here e is the squared distance from character to cover; in the enemy loop v runs from cover
    // to enemy and g from character to enemy, also squared.
    float const e = c.getDistanceFromSQ(p);
    // A forced or preferred zone skips the height, distance and attack range limits, which serve
    // only to narrow the open search.
    if (!m_testingCurrentCover) {
        if (std::fabs(p.Y - c.Y) > kCoverHeightLimit || m_coverMaxDistSq < e)
            return false;
        GameObject const* known = m_shootTarget ? m_shootTarget : m_detectedEnemy ? m_detectedEnemy : m_lostEnemy;
        if (known && known->GetPosition().getDistanceFrom(c) > GetAttackRange())
            return false;
    }
    bool guarded = false, engaged = false;
    int counted = 0;
    for (Character const* enemy : GetCharacters(true)) {
        if (!CountsAgainstCover(*enemy))
            continue;
        ++counted;
        float const v = c.getDistanceFromSQ(enemy->GetPosition());
        float const g = p.getDistanceFromSQ(enemy->GetPosition());
        if (zone->IsObjInFront(*enemy, kPi / 2))
            guarded = true;
        if (v < m_coverMinEnemyDistSq)
            return false;
        // An enemy close by: never a cover that lies nearer to it than the character stands.
        if (g < kCloseEnemySQ && e > v)
            return false;
        // One enemy within range is enough to set this, and it need not be the same enemy that
        // lies in front of the zone.
        if (m_coverEnemyRangeSq < 0.0f || v <= m_coverEnemyRangeSq)
            engaged = true;
        // A cover ahead of the character is refused when it is farther away than a counted enemy,
        // as the way there would lead past or towards that enemy.
        if (inFront && e > g)
            return false;
    }
    if (counted > 0 || !IsAlly()) {
        // Without counted enemies both flags stay false, so a character that is not an ally finds
        // no new cover in the open search.
        if (!m_testingCurrentCover && !(engaged && guarded))
            return false;
        for (Character const* ally : GetCharacters(false)) {
            CoverZone const* theirs = ally->GetCover();
            if (!theirs || ally->m_health < 0.0f || (ally->m_flags & ACTIVE) == 0)
                continue;
            if (theirs->GetPosition().getDistanceFromSQ(p) < m_coverAllySpacingSq)
                return false;
        }
        return true;
    }
    // A friend of the player with nobody to fight: near, and not crowding the player.
    if (m_allyCoverMaxDistSq < e)
        return false;
    GameObject const* player = m_world ? m_world->GetPlayer() : nullptr;
    // A quarter of the squared distance is half the distance: a nearPlayerDist of 400 gives 160000
    // / 4 = 40000, so the cover must be at least 200 units from the player.
    return !player || c.getDistanceFromSQ(player->GetPosition()) >= static_cast<float>(m_nearPlayerDistSq / 4);
}

// More than a query: a zone that fails the test is still accepted if it is the preferred one or
// m_testingCurrentCover is set, and then the character is switched to advancing fire and may start
// shooting at once.
bool Character::CoverPositionValid(CoverZone* zone, bool inFront)
{
    if (TestCoverPosition(zone, inFront))
        return true;
    if (!zone || (zone != m_preferredCover && !m_testingCurrentCover))
        return false;
    // Kept anyway: the character fights its way there.
    m_advanceFiring = true;
    // Remembered so that DecideCoverArrival, which decides m_advanceFiring anew, keeps it on for
    // this zone.
    m_coverKeptAgainstTest = zone;
    // The flag is raised only around this one update and then put back, so a value set elsewhere
    // survives.
    bool const forced = m_forceMoveShoot;
    m_forceMoveShoot = true;
    if (UpdateMoveAutoShoot(WorldTimeNow()))
        StartAction_Shoot();
    m_forceMoveShoot = forced;
    return true;
}

bool Character::WallCoverValid(CoverZone* zone)
{
    if (!zone)
        return false;
    // Each counted enemy has to be in front of the zone and at least 200 units from the character,
    // so one badly placed enemy rules it out. With no counted enemies the zone is valid.
    for (Character const* enemy : GetCharacters(true)) {
        if (!CountsAgainstCover(*enemy))
            continue;
        if (!zone->IsObjInFront(*enemy, kPi / 4) || m_position.getDistanceFromSQ(enemy->GetPosition()) < kWallCoverEnemySQ)
            return false;
    }
    return true;
}

namespace {

// The slide into the spot: forbidden, certain when the cover is the goal and the character does
// not advance firing (side spots apart after a direct try), else one chance in five.
bool DecideSlide(Character& c, bool sideSpotsExcluded)
{
    if (c.IsNoSlide())
        return false;
    // A kind 2 or 3 zone reached by a direct try is not refused the slide; it merely loses the
    // certainty and falls through to the roll.
    CoverZone const* zone = c.GetCover();
    if (zone && c.GoesToOwnCover() &&
        (!sideSpotsExcluded || (zone->GetCoverKind() != 2 && zone->GetCoverKind() != 3)))
        return true;
    return c.Context().Percent() > 80;
}

} // namespace

// Called after OccupyCover, because the distance band and the slide are both judged against the
// cover now held. A successful advance roll counts only if that cover lies between the minimum and
// maximum distance.
void Character::DecideCoverArrival(bool direct)
{
    bool advance = m_context->Percent() < m_advanceFiringChance;
    if (advance) {
        CoverZone const* zone = GetCover();
        float const d = zone ? zone->GetPosition().getDistanceFromSQ(m_position) : -1.0f;
        advance = zone && d >= static_cast<float>(m_advanceFiringMinDistSq) && d <= static_cast<float>(m_advanceFiringMaxDistSq);
    }
    // A cover kept against its test is approached firing whatever the roll says.
    m_advanceFiring = advance || (m_coverKeptAgainstTest && m_coverKeptAgainstTest == GetCover());
    // Cleared after one use, so the exception does not carry over to a later cover.
    m_coverKeptAgainstTest = nullptr;
    m_blindRun = m_context->Percent() < m_blindRunChance;
    m_slideIntoCover = DecideSlide(*this, direct);
}

void Character::ResetCoverSearch()
{
    // Index 0 is what FindCover takes as the start of a new search, upon which it empties the
    // candidate lists.
    m_coverSearchIndex = 0;
    m_bestCoverPathLength = -1;
}

// The caller must already have a spot in the new zone through TakeCoverSpot; this gives back the
// old one, records the new zone and makes it the movement target.
void Character::OccupyCover(CoverZone* zone)
{
    // The spot of the zone left behind is given back.
    if (CoverZone* old = GetCover(); old && old != zone)
        old->FreeCoverSpot(this);
    m_coverZone = zone;
    SetTarget(zone);
}

// Works in two ways. A forced or preferred zone is tried at once; otherwise the level's zones are
// scanned over several calls, with m_coverSearchIndex holding the place. A scanning call ends
// after the first zone to pass the cheap checks, even if no path reaches it, and the call that
// runs out of zones makes the choice.
void Character::FindCover()
{
    CoverZone* const forced = AsCoverZone(m_forcedCover);
    CoverZone* const preferred = AsCoverZone(m_preferredCover);
    CoverZone* candidate = nullptr;
    // A forced zone that is full, and neither preferred nor already held, leaves no candidate, so
    // the scan runs. The preferred zone is considered only when nothing is forced.
    if (forced && (forced == preferred || forced == GetCover() || forced->HasRoom(this)))
        candidate = forced;
    else if (!forced)
        candidate = preferred;
    if (candidate) {
        // With this flag set CoverPositionValid accepts the candidate whatever the test says, so
        // its result is ignored; the call matters for switching on advancing fire when the test
        // fails.
        m_testingCurrentCover = true;
        m_coverKeptAgainstTest = nullptr;
        CoverPositionValid(candidate, false);
        if (candidate->TakeCoverSpot(this, true)) {
            OccupyCover(candidate);
            m_changeCover = false;
        } else {
            // Dropping the forced zone lets the next call turn to the preferred one or to the
            // scan.
            m_forcedCover = nullptr;
        }
        ResetCoverSearch();
        DecideCoverArrival(true);
        return;
    }

    m_testingCurrentCover = false;
    if (m_coverSearchIndex == 0) {
        m_coverKeptAgainstTest = nullptr;
        m_bestCover = nullptr;
        m_numFrontCovers = m_numSideCovers = 0;
        m_bestCoverPathLength = -1;
        if (m_coverStayMin > 0 && m_coverStayMax > 0)
            m_coverStayTimer = RollBetween(m_coverStayMin, m_coverStayMax);
        m_slideIntoCover = DecideSlide(*this, false);
    }

    // Lets the reference below bind to something when there is no world; the count is then 0 and
    // the search ends without a cover.
    std::vector<GameObject*> const empty;
    std::vector<GameObject*> const& zones = m_world ? m_world->GetCoverZones() : empty;
    int const count = static_cast<int>(zones.size());
    PathFinding const* finder = m_world ? m_world->GetPathFinding() : nullptr;
    float const stepHeight = m_world ? static_cast<float>(m_world->GetStepHeight()) : 0.0f;
    // Must be undone on both ways out, after a passing zone and after the end of the list, or the
    // obstructors would stay applied beyond this search step.
    ApplyLocalObstructors();
    while (m_coverSearchIndex < count) {
        // The index moves on before any check, so each skip and the early return leave it at the
        // next zone rather than at this one again.
        CoverZone* zone = AsCoverZone(zones[static_cast<std::size_t>(m_coverSearchIndex++)]);
        if (!zone || zone == m_leftCover || zone == GetCover() || !zone->HasRoom(this))
            continue;
        int const mask = zone->GetSideMask();
        // Mask 3 admits everyone. Otherwise a bit must be shared with the faction: mask 1 with
        // faction 2 gives 0, and the zone is skipped.
        if (mask != 3 && (mask & m_faction) == 0)
            continue;
        bool const inFront = IsObjInFront(*zone, kPi / 2);
        if (!CoverPositionValid(zone, inFront))
            continue;
        if (zone->m_type == kTypeJumpDownZone && zone->GetPosition().Y - m_position.Y > stepHeight)
            continue;
        Path path;
        vec3 const there = zone->GetPosition();
        if (ComputePathTo(there.X, there.Z, FloorOf(*zone), &path, !IsAlly()) == PathFinding::k_reached) {
            // A full list drops further zones, but they can still become m_bestCover, since the
            // length comparison below is separate.
            if (inFront && m_numFrontCovers < kMaxCoverCandidates)
                m_frontCovers[m_numFrontCovers++] = zone;
            else if (!inFront && m_numSideCovers < kMaxCoverCandidates)
                m_sideCovers[m_numSideCovers++] = zone;
            int const length = finder ? finder->GetPathLength(path) : 0;
            // Only zones on the wanted side compete for the shortest path. The first one is taken
            // whatever its length because m_bestCover is still null.
            if (inFront == m_wantFrontCover && (!m_bestCover || length < m_bestCoverPathLength)) {
                m_bestCover = zone;
                m_bestCoverPathLength = length;
            }
        }
        // One passing zone per call: the search goes on next frame.
        UnApplyLocalObstructors();
        return;
    }
    UnApplyLocalObstructors();

    m_changeCover = false;
    ResetCoverSearch();
    if (m_numFrontCovers + m_numSideCovers == 0 && !m_bestCover) {
        m_coverSearchDelay = kNoCoverFoundDelay;
        return;
    }
    CoverZone* choice = nullptr;
    if (HasFlag(CF_NEAREST_COVER) && m_bestCover) {
        choice = m_bestCover;
    } else {
        // The wanted side is used if it has candidates, else the other: wanting a front cover with
        // 0 front and 2 side zones picks among the 2 side zones.
        bool const front = m_wantFrontCover ? m_numFrontCovers > 0 : m_numSideCovers == 0;
        int const n = front ? m_numFrontCovers : m_numSideCovers;
        CoverZone* const* list = front ? m_frontCovers : m_sideCovers;
        if (n > 0)
            choice = list[m_context->Rand() % n];
    }
    if (!choice)
        return;
    m_leftCover = nullptr;
    // The old cover is given up before the new spot is requested, so if TakeCoverSpot fails the
    // character is left without a cover.
    ReleaseCover();
    if (!choice->TakeCoverSpot(this, true))
        return;
    OccupyCover(choice);
    DecideCoverArrival(false);
}

bool Character::ShouldRunCover() const
{
    if (HasFlag(CF_NO_RUN) || HasFlag(CF_CROUCH_WALK) || IsMain())
        return false;
    Character const* player = m_world ? Cast(m_world->GetPlayer()) : nullptr;
    if (IsAlly() && m_awarenessLevel <= 2 && player && player->IsRunning() && !player->IsCrouched())
        return false;
    return GoesToOwnCover();
}

// Also records the side in m_blindRunSide: 0 for an enemy on the left, 1 on the right, -1 for no
// blind run. A stored -2 blocks blind runs and is not changed here. The early refusals, including
// being within 150 units of the cover, keep the previous side.
bool Character::ShouldRunBlindCover()
{
    bool const cutscene = m_context->cutscene || (m_world && m_world->GetCutsceneId() != 0);
    if (HasFlag(CF_NO_RUN) || HasFlag(CF_CROUCH_WALK) || cutscene || m_blindRunSide == -2)
        return false;
    if (!IsMain() && GoesToOwnCover() && m_blindRun) {
        if (m_position.getDistanceFromSQ(m_coverZone->GetPosition()) < kBlindRunMinDist * kBlindRunMinDist)
            return false;
        GameObject const* enemy = m_shootTarget ? m_shootTarget : m_detectedEnemy;
        float const side = 50.0f * kPi / 180.0f;
        if (enemy && IsObjInFront(*enemy, kPi / 2)) {
            if (IsObjLeft(*enemy, side)) {
                m_blindRunSide = 0;
                return true;
            }
            if (IsObjRight(*enemy, side)) {
                m_blindRunSide = 1;
                return true;
            }
        }
    }
    m_blindRunSide = -1;
    return false;
}

bool Character::ShouldUseAltPose() const
{
    if (m_coverZone && m_crouched)
        return true;
    return m_altPose;
}

bool Character::IsFacingCoverZone() const
{
    return m_coverZone && std::fabs(GetAngleDeltaRad(m_rotation.Y, m_coverZone->m_rotation.Y)) < kPi / 4;
}

bool Character::IsNearFrontCoverZone() const
{
    CoverZone const* zone = GetCover();
    // Probes 15 units ahead in the zone's facing direction; if that point falls outside the zone,
    // the character stands close to its front edge.
    return zone && !zone->IsPointInside(m_position + Facing(zone->m_rotation.Y) * kEdgeMargin);
}

void Character::TakeCover()
{
    if (!IsMain() || !m_coverZone)
        return;
    StopMove();
    m_activeCommand = 5;
}

void Character::EndTakeCover()
{
    // Only X and Z snap to the objective; the height is left as it is.
    m_position.X = m_objectivePos.X;
    m_position.Z = m_objectivePos.Z;
    m_activeCommand = -1;
    m_coverButtonArmed = true;
}

void Character::ExitCover()
{
    // The player keeps m_coverZone and only has his cover move state reset, while other characters
    // give back their spot and forget the zone.
    if (IsMain()) {
        m_coverButtonArmed = false;
        m_playerCoverMoveState = 0;
    } else if (m_coverZone) {
        ReleaseCover();
    }
}

bool Character::CanExitCoverFront() const
{
    CoverZone const* zone = GetCover();
    if (m_context->inMatch || !zone || zone->GetCoverKind() != 0)
        return false;
    std::uint32_t tile = 0;
    // Looks 201 units ahead of the character along the zone's facing. Leaving forward needs floor
    // there, with the lowest tile bit set, at less than one step of height difference.
    CollisionResult const ahead = CollideGridFloor(m_position + Facing(zone->m_rotation.Y) * 201.0f, tile, -1);
    if (ahead.m_type != CollisionResult::k_floor || (tile & 1u) == 0)
        return false;
    float const stepHeight = m_world ? static_cast<float>(m_world->GetStepHeight()) : 0.0f;
    return std::fabs(ahead.m_position.Y - m_floor.m_position.Y) < stepHeight;
}

bool Character::HeldAtCoverFront()
{
    if (!IsMain() || !m_inCoverSpot || !GetCover() || m_activeCommand == 5 || !m_blockedByWall || !IsFacingCoverZone())
        return false;
    // Forward input must outweigh sideways input: Z 0.5 with X 0.3 counts as pushing forward, Z
    // 0.5 with X 0.6 does not.
    if (m_moveInput.Z <= 0.0f || m_moveInput.Z <= std::fabs(m_moveInput.X))
        return false;
    // State 1 means the front can be left and 3 that it cannot; both count as held, so the result
    // is true either way.
    m_playerCoverMoveState = CanExitCoverFront() ? 1 : 3;
    return true;
}

void Character::StartExitCoverFront()
{
    if (IsPerformingAction_Shoot() || IsPerformingAction_Reload())
        return;
    m_activeCommand = 7;
    MoveAwayFromEdge();
    if (m_fpArms)
        m_fpArms->m_rotation = m_rotation;
    SetInCutscene(true);
    float const armsYaw = m_fpArms ? m_fpArms->m_rotation.Y : m_rotation.Y;
    // Measured before ExitCover, which clears m_coverZone for characters other than the player.
    m_exitCoverAngle = m_coverZone ? GetAngleDeltaRad(armsYaw, m_coverZone->m_rotation.Y) : 0.0f;
    ExitCover();
    Stand();
}

void Character::EndExitCover()
{
    m_activeCommand = -1;
    SetInCutscene(false);
    m_snapToFloor = true;
    EndAction();
    MoveAwayFromEdge();
    // Comes last because MoveAwayFromEdge may have shifted the position, and the floor must be
    // looked up at the new one.
    RefreshFloor();
}

void Character::MoveAwayFromEdge()
{
    int const tile = m_context->gridTileSize;
    if (tile <= 0)
        return;
    // Keeps a coordinate 15 units clear of tile borders. With a tile of 100, 205 has remainder 5
    // and moves to 215, while 295 has remainder 95 and moves back to 285. The remainder takes the
    // sign of the coordinate, so negative values need mirrored branches: -205 becomes -215.
    auto const away = [tile](float& v) {
        int const r = vnf::SaturateCast<int>(v) % tile;
        if (r >= 0 && r <= 14)
            v += static_cast<float>(15 - r);
        else if (r > tile - 15)
            v -= static_cast<float>(r - (tile - 15));
        else if (r < 0 && r >= -14)
            v -= static_cast<float>(15 + r);
        else if (r < 15 - tile)
            v += static_cast<float>((15 - tile) - r);
    };
    away(m_position.X);
    away(m_position.Z);
}

void Character::ForgetDeletedCover(GameObject const* object)
{
    if (!object)
        return;
    if (m_leftCover == object)
        m_leftCover = nullptr;
    if (m_coverKeptAgainstTest == object)
        m_coverKeptAgainstTest = nullptr;
    // Only a zone among the current candidates forces a restart; deleting any other leaves the
    // search where it was.
    bool listed = m_bestCover == object;
    for (int i = 0; i < m_numFrontCovers; ++i)
        listed = listed || m_frontCovers[i] == object;
    for (int i = 0; i < m_numSideCovers; ++i)
        listed = listed || m_sideCovers[i] == object;
    if (!listed)
        return;
    // The running search starts over without it.
    m_bestCover = nullptr;
    m_numFrontCovers = m_numSideCovers = 0;
    ResetCoverSearch();
}

bool Character::SlideIntoCoverNow() const
{
    if (!m_slideIntoCover || !HasFlag(CF_MAY_CROUCH) || !GoesToOwnCover())
        return false;
    float const tile = static_cast<float>(m_context->gridTileSize);
    // The steering point must be within one tile of the target, so the slide starts only on the
    // last stretch of the path.
    if (HorizontalDistanceSQ(m_target->GetPosition(), m_steerPoint) > tile * tile)
        return false;
    if (m_pathLength <= 350.0f || m_pathLength >= 380.0f)
        return false;
    // Subtracting kPi / 2 turns the atan2 angle into this code's yaw: straight along +z atan2
    // gives kPi / 2, which becomes yaw 0.
    float const toSteer = std::atan2(m_steerPoint.Z - m_position.Z, m_steerPoint.X - m_position.X) - kPi / 2;
    return std::fabs(GetAngleDeltaRad(m_rotation.Y, toSteer)) < kPi / 2;
}
