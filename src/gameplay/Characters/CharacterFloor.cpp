// Questions about the floor around a character, asked through the path grids: ledges it may
// jump down, falls it may die by, free points to drop objects on and a side for the kill camera.
#include "Characters/Character.h"

#include "Characters/Context/CharacterContext.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "World/World.h"

#include <cmath>

namespace {

// Answers questions about nearby floor by probing the path grid, which gives a floor height and a
// tile word for a point. CanDieHeight searches the four neighbouring tiles and has
// CanFallInDirection check each drop; OnDeath turns the returned kind into a death type.
// CanJumpDown tests the ledge ahead and records where the jump starts. The two safe-position
// functions try points around a place in a fixed order and take the first that fits. Results come
// back through reference parameters, so callers must look at the return value first.
constexpr std::uint32_t kWalkable = 1u;
// Tiles the kill camera keeps away from (bits 6, 7 and 8).
constexpr std::uint32_t kCameraBlocked = 0x1c0u;

// The signed 12-bit height class of a tile word (bits 9-20).
int TileLevel(std::uint32_t tile)
{
    int const v = static_cast<int>(tile >> 9 & 0xfffu);
    // Extends the sign of the 12-bit value: 0xfff becomes -1 and 0x800 becomes -2048, while 0x7ff
    // stays 2047.
    return v >= 0x800 ? v - 0x1000 : v;
}

}  // namespace

bool Character::CanJumpDown()
{
    // No jump in a match, while moving backwards, or inside either kind of anti-jump zone.
    if (m_context->inMatch || m_moveInput.Z < 0.0f || m_antiJumpZones > 0 || m_antiJumpRailingZones > 0)
        return false;
    float floor = 0.0f;
    std::uint32_t tile = 0;
    if (!m_context->ProbeGridFloor(m_position, floor, tile))
        return false;
    vec3 const forward = GetDirection();
    float ahead = 0.0f;
    std::uint32_t aheadTile = 0;
    if (!m_context->ProbeGridFloor(m_position + forward * 90.0f, ahead, aheadTile))
        return false;
    float oneTile = 0.0f;
    std::uint32_t nextTile = 0;
    // A next tile of a higher level, such as a raised edge, blocks the jump. A failed probe here
    // does not: the point 90 units ahead has already been found.
    if (m_context->ProbeGridFloor(m_position + forward * static_cast<float>(m_context->gridTileSize), oneTile, nextTile) &&
        TileLevel(nextTile) > TileLevel(tile))
        return false;
    if (!(aheadTile & kWalkable))
        return false;
    int const step = m_world ? m_world->GetStepHeight() : 0;
    int const maxDrop = m_world ? m_world->GetJumpDownHeight() : 0;
    // The floor ahead must be lower than a step but not as low as the greatest drop. With floor
    // 500, step 30 and drop 300 it must lie between 200 and 470, both excluded. Without a world
    // both limits are 0 and nothing passes.
    if (!(floor - static_cast<float>(maxDrop) < ahead && ahead < floor - static_cast<float>(step)))
        return false;
    // Written only on success, so a refused jump leaves the previous start heights as they were.
    m_jumpStartFloorY = static_cast<int>(floor);
    m_jumpStartY = static_cast<int>(m_position.Y);
    return true;
}

int Character::CanFallInDirection(vec3 const& pos, vec3 const& dir, float nearDist, float farDist) const
{
    float here = 0.0f;
    std::uint32_t hereTile = 0;
    // The reference height is the floor under the character, not under pos, which may be a tile
    // edge.
    if (m_antiJumpZones > 0 || !m_context->ProbeGridFloor(m_position, here, hereTile))
        return 0;
    float const len = std::sqrt(dir.X * dir.X + dir.Y * dir.Y + dir.Z * dir.Z);
    if (len <= 0.0f)
        return 0;
    vec3 const d = dir / len;
    float n = 0.0f, r = 0.0f;
    std::uint32_t nTile = 0, rTile = 0;
    // Both the near and the far point need walkable floor, so a narrow shelf or a gap beyond the
    // edge does not count as a landing.
    if (!m_context->ProbeGridFloor(pos + d * nearDist, n, nTile) || !(nTile & kWalkable))
        return 0;
    vec3 const farPoint = pos + d * farDist;
    if (!m_context->ProbeGridFloor(farPoint, r, rTile) || !(rTile & kWalkable) || m_context->IsHole(farPoint, 4))
        return 0;
    float const s = static_cast<float>(m_world ? m_world->GetStepHeight() : 0);
    auto between = [&](float low) {
        // Both points must lie more than a step below the character and less than the tested
        // height. The first height is tried first, so a drop that fits both returns 1.
        float const top = here - s, bottom = here - low;
        return n < top && n > bottom && r < top && r > bottom;
    };
    if (between(static_cast<float>(m_world ? m_world->GetFallTestHeight1() : 0)))
        return 1;
    if (between(static_cast<float>(m_world ? m_world->GetFallTestHeight2() : 0)))
        return 2;
    return 0;
}

int Character::CanDieHeight(vec3& from, vec3& to)
{
    int const s = m_context->gridTileSize;
    if (m_context->inMatch || s <= 0)
        return 0;
    float here = 0.0f;
    std::uint32_t hereTile = 0;
    if (!m_context->ProbeGridFloor(m_position, here, hereTile))
        return 0;
    float const fs = static_cast<float>(s);
    struct Candidate {
        vec3 start, vector;
        int kind;
    };
    Candidate found[4];
    int count = 0;
    // -x, +x, +z, -z: the start is the character's tile edge toward that side.
    vec3 const dirs[4] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (vec3 const& d : dirs) {
        float probeHeight = 0.0f;
        std::uint32_t tile = 0;
        if (!m_context->ProbeGridFloor(m_position + d * fs, probeHeight, tile))
            continue;
        // A cheap first test: the neighbour must be walkable and lower by more than the threshold
        // before the full fall check is made.
        if (!(probeHeight < here - static_cast<float>(m_context->fallHeightThreshold)) || !(tile & kWalkable))
            continue;
        vec3 start = m_position;
        float& axis = d.X != 0.0f ? start.X : start.Z;
        float const c = (d.X + d.Z) > 0.0f ? axis + fs : axis;
        // Takes the coordinate down to a tile edge. With tiles of 100 and x = 250, the +x side
        // gives 350 - 50 = 300 and the -x side 250 - 50 = 200. For negative values the absolute
        // remainder still rounds downward: -250 gives -300.
        axis = c - std::fabs(std::fmod(c, fs));
        vec3 const vector = d * fs;
        int const kind = CanFallInDirection(start, vector, 50.0f, 200.0f);
        if (kind == 1 || kind == 2)
            found[count++] = {start, vector, kind};
    }
    if (count == 0)
        return 0;
    // One of the fitting sides is picked at random; the count is at least 1 here, so the remainder
    // is defined. When no side fits, from and to are left untouched.
    Candidate const& pick = found[m_context->Rand() % count];
    from = pick.start;
    to = pick.start + pick.vector;
    return pick.kind;
}

bool Character::GetSafeDropPosition(bool& haveFallback, vec3& pos, vec3& fallback, bool tryCentre) const
{
    int const s = m_context->gridTileSize;
    haveFallback = false;
    if (s <= 0)
        return false;
    vec3 const centre(static_cast<float>(TileCentre(static_cast<int>(pos.X), s)), pos.Y,
                      static_cast<float>(TileCentre(static_cast<int>(pos.Z), s)));
    float height = 0.0f;
    std::uint32_t tile = 0;
    // The probe gives the floor's height; the object stands 5 units into it as the original did.
    if (tryCentre && m_context->ProbeGridFloor(centre, height, tile) && (tile & kWalkable)) {
        pos = centre;
        pos.Y = height - 5.0f;
        return true;
    }
    float const fs = static_cast<float>(s);
    CustomSceneManager const* scene = m_world ? m_world->GetRoomScene() : nullptr;
    // Takes the room index from the scene when it can, so it can be compared with RoomAt below;
    // otherwise the stored room id serves.
    int const ownRoom = m_room && scene ? scene->GetRoomIndex(m_room) : m_roomId;
    vec3 const offsets[8] = {{-fs, 0, 0}, {fs, 0, 0}, {0, 0, -fs}, {0, 0, fs}, {-fs, 0, fs}, {fs, 0, fs}, {fs, 0, -fs}, {-fs, 0, -fs}};
    for (vec3 const& o : offsets) {
        vec3 p = centre + o;
        if (!m_context->ProbeGridFloor(p, height, tile) || !(tile & kWalkable))
            continue;
        p.Y = height - 5.0f;
        // A walkable neighbour in the character's own room ends the search. The first one in
        // another room is only kept as fallback, and the function still returns false, leaving
        // that choice to the caller.
        if (m_context->RoomAt(p) == ownRoom) {
            pos = p;
            return true;
        }
        if (!haveFallback) {
            fallback = p;
            haveFallback = true;
        }
    }
    return false;
}

bool Character::GetSafeKillCamPosition(vec3& pos) const
{
    float const yaw = m_rotation.Y;
    // Along the yaw first, then the sides, then the opposite: 0, 90, 270 and 180 degrees.
    float const turns[4] = {0.0f, 1.5707964f, 4.712389f, 3.1415927f};
    for (float t : turns) {
        // A point 300 units away: at yaw 0 the first try is (0,0,300) and the quarter turn
        // (-300,0,0).
        vec3 const offset(-300.0f * std::sin(yaw + t), 0.0f, 300.0f * std::cos(yaw + t));
        vec3 const candidate = pos + offset;
        float height = 0.0f;
        std::uint32_t tile = 0;
        if (!m_context->ProbeGridFloor(candidate, height, tile))
            continue;
        if (!(tile & kWalkable) || (tile & kCameraBlocked))
            continue;
        // Only X and Z come from the tried point; the height is the character's own, not that of
        // the floor found. If all four tries fail, pos keeps its value.
        pos = vec3(candidate.X, m_position.Y, candidate.Z);
        return true;
    }
    return false;
}
