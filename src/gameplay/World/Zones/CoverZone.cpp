/*
 * Turns a placed, scaled box into a row of cover spots and keeps track of who holds them.
 * Initialize sizes the spot array, the cover line and the zone box, and the reservation and
 * position methods work from these. Characters reserve through TakeCoverSpot and release through
 * FreeCoverSpot, whereas Update attaches and detaches the player by position without using up a
 * spot. m_usedSpots has to match the non-null entries of m_spots, and m_farthest names whom a
 * forced request may push out of a full zone.
 */
#include "World/Zones/CoverZone.h"

#include "World/Zones/TriggerZone.h"
#include "World/World.h"

#include "vnf/base/Saturate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr float kRadToDeg = 57.29577951f;

int Trunc(float v)
{
    return vnf::SaturateCast<int>(v);
}

} // namespace

CoverZone::CoverZone(int type, GameObject* owner, World* world) : GameObject(type, owner, world)
{
    // The box starts inside out, so IsPointInside finds no point in it until Initialize sets real
    // edges.
    float const big = std::numeric_limits<float>::max();
    m_zoneBox = box3(vec3(big, big, big), vec3(-big, -big, -big));
}

CoverZone::~CoverZone() = default;

void CoverZone::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    // The typed pointer is taken first because record is empty once moved from. Where it is null
    // the defaults stand, and a side mask of 0 makes Update pass over the player.
    auto const* fields = Structs::RecordAs<Structs::CoverZone const, Structs::InteractionZone>(record.get());
    GameObject::Load(std::move(record));
    if (fields != nullptr) {
        m_sideMask = fields->sideMask;
        m_triggerControlled = fields->triggerSwitched != 0;
        m_coverKind = fields->coverKind;
        m_playerOnly = fields->playerRestriction == 1;
        m_playerExcluded = fields->playerRestriction == 2;
    }
    if (m_world != nullptr)
        m_world->AddCoverZone(this);
}

void CoverZone::Initialize()
{
    GameObject::Initialize();
    // A spawned zone's own initialisation found its floor; again only where it stands elsewhere
    // now (snapped onto that floor).
    vec3 const& tested = m_floorTestedFrom;
    if (IsUnspawned() || tested.X != m_position.X || tested.Y != m_position.Y || tested.Z != m_position.Z)
        InitFloor();
    m_localBox = box3(vec3(-50, -50, -50), vec3(50, 50, 50));
    vec3 const p = m_position;
    vec3 const half = m_scale * 50.0f;
    int spots = 1;
    // Kinds 2 and 3 keep a single spot. Otherwise the longer side is divided by kSpotLength and
    // rounded down: a side of 500 gives 4 spots, while 100 gives 0 and is raised to 1.
    if (m_coverKind != 2 && m_coverKind != 3) {
        int const along = std::abs(Trunc(p.X + half.X) - Trunc(p.X - half.X));
        int const across = std::abs(Trunc(p.Z + half.Z) - Trunc(p.Z - half.Z));
        spots = std::max(1, std::max(along, across) / kSpotLength);
    }
    m_lowCover = 2.0f * half.Y <= kLowCoverHeight;
    float const a = m_rotation.Y;
    // Once for the four corners: each library call was made twice a corner.
    float const cosA = std::cos(a), sinA = std::sin(a);
    auto turn = [&](float px, float pz) {
        return vec3(p.X + cosA * (px - p.X) - sinA * (pz - p.Z), p.Y, p.Z + cosA * (pz - p.Z) + sinA * (px - p.X));
    };
    m_coverStart = turn(p.X - half.X + 40.0f, p.Z + half.Z - 40.0f);
    m_coverEnd = turn(p.X + half.X - 40.0f, p.Z + half.Z - 40.0f);
    // Turning can swap the order of the two corners, hence the min and max below. A quarter turn
    // makes a 400 by 100 box 100 by 400.
    vec3 const c0 = turn(p.X - half.X, p.Z - half.Z);
    vec3 const c1 = turn(p.X + half.X, p.Z + half.Z);
    m_zoneBox = box3(vec3(std::min(c0.X, c1.X), p.Y - half.Y, std::min(c0.Z, c1.Z)),
                     vec3(std::max(c0.X, c1.X), p.Y + half.Y, std::max(c0.Z, c1.Z)));
    if (m_type == kTypeCoverZone)
        TriggerZone::FillTile(m_zoneBox);
    std::size_t const count = static_cast<std::size_t>(spots);
    // A repeated call may change the count, so the view is set again together with its storage,
    // and all reservations start over empty.
    if (count <= kHeldSpots) {
        m_moreSpots.reset();
        m_spots = std::span<GameObject*>(m_heldSpots.data(), count);
    } else {
        m_moreSpots = std::make_unique<GameObject*[]>(count);
        m_spots = std::span<GameObject*>(m_moreSpots.get(), count);
    }
    std::fill(m_spots.begin(), m_spots.end(), nullptr);
    m_usedSpots = 0;
    m_farthest = nullptr;
}

int CoverZone::FloorIndex(GameObject const* object)
{
    CollisionResult const& floor = object->m_floor;
    return floor.m_type == CollisionResult::k_floor && floor.m_distance > 0.0f ? floor.m_floor : -1;
}

bool CoverZone::IsPointInside(vec3 const& p) const
{
    return m_zoneBox.MinEdge.X < p.X && p.X < m_zoneBox.MaxEdge.X && m_zoneBox.MinEdge.Z < p.Z && p.Z < m_zoneBox.MaxEdge.Z;
}

bool CoverZone::TestInZone(GameObject* object) const
{
    return object != nullptr && FloorIndex(object) == FloorIndex(this) && IsPointInside(object->GetPosition());
}

float CoverZone::HorizontalDistanceSQ(GameObject const* object) const
{
    float const dx = object->GetPosition().X - m_position.X;
    float const dz = object->GetPosition().Z - m_position.Z;
    return dx * dx + dz * dz;
}

bool CoverZone::HasRoom(GameObject* character) const
{
    if (!IsEnabled())
        return false;
    if (m_usedSpots < GetSpotCount())
        return true;
    // A full zone still has room for a character strictly nearer than the farthest occupant, whom
    // a forced TakeCoverSpot can then replace.
    return character != nullptr && m_farthest != nullptr && HorizontalDistanceSQ(m_farthest) > HorizontalDistanceSQ(character);
}

bool CoverZone::TakeCoverSpot(GameObject* character, bool force)
{
    CoverZoneUser* user = User(character);
    if (user != nullptr && user->GetCoverZone() == this)
        return true;
    bool taken = false;
    // The loop runs on after a spot is found so that later entries of unspawned occupants are
    // cleared and counted off too. The new character gets the first free spot.
    for (GameObject*& spot : m_spots) {
        if (spot != nullptr && spot->IsUnspawned()) {
            spot = nullptr;
            --m_usedSpots;
        }
        if (spot == nullptr && !taken) {
            spot = character;
            ++m_usedSpots;
            taken = true;
        }
    }
    // One occupant replaces another here, so m_usedSpots stays as it is. The one pushed out is
    // told first, while the spot still points to it.
    if (!taken && force && m_farthest != nullptr) {
        for (GameObject*& spot : m_spots) {
            if (spot != m_farthest)
                continue;
            if (CoverZoneUser* pushed = User(spot))
                pushed->SetCoverZone(nullptr);
            spot = character;
            taken = true;
            break;
        }
        m_farthest = nullptr;
    }
    if (taken && m_usedSpots >= GetSpotCount())
        ComputeFarthestChar();
    return taken;
}

void CoverZone::FreeCoverSpot(GameObject* character)
{
    for (GameObject*& spot : m_spots) {
        if (spot == character && spot != nullptr) {
            spot = nullptr;
            --m_usedSpots;
            // The ranking holds only for a full zone, so freeing a spot voids it.
            m_farthest = nullptr;
            return;
        }
    }
}

void CoverZone::ComputeFarthestChar()
{
    m_farthest = nullptr;
    if (m_spots.empty() || m_usedSpots < GetSpotCount())
        return;
    m_farthest = m_spots.front();
    float best = 0.0f;
    GameObject const* player = m_world ? m_world->GetPlayer() : nullptr;
    // The front occupant remains the choice if the loop passes over all the others, as it does for
    // the player and for those already standing in the zone.
    for (std::size_t i = 1; i < m_spots.size(); ++i) {
        GameObject* o = m_spots[i];
        if (o == nullptr || o == player || TestInZone(o))
            continue;
        float const d = HorizontalDistanceSQ(o);
        if (d > best) {
            best = d;
            m_farthest = o;
        }
    }
}

GameObject::vec3 CoverZone::GetBestCoverPosition() const
{
    return (m_coverStart + m_coverEnd) * 0.5f;
}

GameObject::vec3 CoverZone::GetBestCoverPosition(GameObject* character) const
{
    GameObject const* player = m_world ? m_world->GetPlayer() : nullptr;
    int spot = -1;
    for (std::size_t i = 0; i < m_spots.size(); ++i)
        if (m_spots[i] == character && character != nullptr)
            spot = static_cast<int>(i);
    if (character != nullptr && character != player && spot >= 0) {
        if (m_coverKind == 2 || m_coverKind == 3) {
            vec3 side(m_coverKind == 2 ? 50.0f : -50.0f, 0.0f, 0.0f);
            side.rotateXZBy(m_rotation.Y * kRadToDeg);
            return m_position + side;
        }
        // Spots are laid out along the longer side of the zone box: with a length of 500 and 4
        // spots, spot 1 lies 125 + 62 = 187 from the lower edge, near the middle of its 125-unit
        // stretch.
        int const lengthX = Trunc(m_zoneBox.MaxEdge.X - m_zoneBox.MinEdge.X);
        int const lengthZ = Trunc(m_zoneBox.MaxEdge.Z - m_zoneBox.MinEdge.Z);
        float const fraction = static_cast<float>(spot) / static_cast<float>(GetSpotCount());
        if (lengthZ < lengthX)
            return vec3(m_zoneBox.MinEdge.X + fraction * static_cast<float>(lengthX) + 62.0f, m_position.Y, m_position.Z);
        return vec3(m_position.X, m_position.Y, m_zoneBox.MinEdge.Z + fraction * static_cast<float>(lengthZ) + 62.0f);
    }
    if (character == nullptr)
        return GetBestCoverPosition();
    // Projected on the cover line, held to its ends.
    vec3 const line = m_coverEnd - m_coverStart;
    float const lengthSQ = line.getLengthSQ();
    // A character level with a quarter of the line gives t = 0.25. A line of no length would
    // divide by zero, so t is 0 there and the start is returned.
    float t = lengthSQ > 0.0f ? (character->GetPosition() - m_coverStart).dotProduct(line) / lengthSQ : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return m_coverStart + line * t;
}

void CoverZone::Update(int dt)
{
    GameObject::Update(dt);
    if (m_triggerControlled) {
        // Trigger 0 is asked last, so off wins when both report in the same frame.
        if (Triggered(1))
            m_enabledByTrigger = true;
        if (Triggered(0))
            m_enabledByTrigger = false;
    }
    if (GetSpotCount() >= 2 && m_usedSpots >= GetSpotCount())
        ComputeFarthestChar();
    GameObject* player = m_world ? m_world->GetPlayer() : nullptr;
    CoverZoneUser* user = User(player);
    if (m_playerExcluded || user == nullptr)
        return;
    // Mask 3 admits the player whatever his side. Otherwise a bit must match: mask 1 with side 2
    // gives 0, and the zone ignores him.
    if (m_sideMask != 3 && (m_sideMask & user->GetCoverSide()) == 0)
        return;
    if (user->GetCoverZone() == this) {
        if (user->HasJustEnteredCover())
            user->SetJustEnteredCover(false);
        if (!TestInZone(player)) {
            user->SetIsInCoverSpot(false);
            user->SetCoverZone(nullptr);
        }
    } else if (TestInZone(player) && !user->IsInCoverSpot()) {
        user->SetCoverZone(this);
        user->SetJustEnteredCover(true);
        user->SetIsInCoverSpot(true);
    }
}

void CoverZone::OnObjectDeleted(GameObject* object)
{
    GameObject::OnObjectDeleted(object);
    // Spots hold bare pointers and TakeCoverSpot calls through them, so a deleted object must
    // vanish from the entries and from m_farthest.
    for (GameObject*& spot : m_spots) {
        if (spot == object && spot != nullptr) {
            spot = nullptr;
            --m_usedSpots;
        }
    }
    if (m_farthest == object)
        m_farthest = nullptr;
}
