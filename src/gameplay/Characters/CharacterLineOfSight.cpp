// Line of sight between characters, with a cheap re-test of the wall that blocked last time, and
// the choice of a target while firing on the move.
#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Characters/Equipment/CharacterWeaponInfo.h"
#include "World/WorldScene.h"
#include "World/Objects/IterationCondition.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace {

using vec3 = GameObject::vec3;
// The FLASHABLE bit doubles as the mark of what a sight ray can hit, so taking it off an object
// for one ray lets the ray pass through it.
constexpr std::uint32_t kRayHittable = GameObject::FLASHABLE;
constexpr std::uint32_t kRayIgnored = 1u << 30;
constexpr std::uint32_t kAlwaysBlocks = 1u << 26;  // a character flag: its body stops rays
constexpr float kMoveShootCone = 0.866f;          // cos 30 degrees

// The segment still crosses the triangle that blocked it last time.
bool CrossesTriangle(lumora::core::triangle3df const& t, vec3 const& from, vec3 const& offset)
{
    vec3 const to = from + offset;
    vec3 const lo(std::min(from.X, to.X), std::min(from.Y, to.Y), std::min(from.Z, to.Z));
    vec3 const hi(std::max(from.X, to.X), std::max(from.Y, to.Y), std::max(from.Z, to.Z));
    vec3 const tlo(std::min({t.pointA.X, t.pointB.X, t.pointC.X}), std::min({t.pointA.Y, t.pointB.Y, t.pointC.Y}),
                   std::min({t.pointA.Z, t.pointB.Z, t.pointC.Z}));
    vec3 const thi(std::max({t.pointA.X, t.pointB.X, t.pointC.X}), std::max({t.pointA.Y, t.pointB.Y, t.pointC.Y}),
                   std::max({t.pointA.Z, t.pointB.Z, t.pointC.Z}));
    // The boxes around segment and triangle must overlap on all three axes. This cheap test turns
    // most misses away before the normal and the inside test are worked out.
    if (lo.X > thi.X || lo.Y > thi.Y || lo.Z > thi.Z || tlo.X > hi.X || tlo.Y > hi.Y || tlo.Z > hi.Z)
        return false;
    vec3 n = t.getNormal();
    if (n.getLengthSQ() > 0.0f)
        n.normalize();
    float const along = n.dotProduct(offset);
    // Next to nothing along the normal means the segment runs parallel to the triangle's plane,
    // and the division below would blow up. A triangle without area, whose normal stays zero, ends
    // here too.
    if (std::fabs(along) <= 0.000001f)
        return false;
    // The share of the segment travelled when it meets the plane: with the plane 3 units off along
    // the normal and an offset covering 12, s is 0.25.
    float const s = n.dotProduct(t.pointA - from) / along;
    vec3 const p = from + offset * s;
    if (!t.isPointInside(p))
        return false;
    float const lengthSQ = offset.getLengthSQ();
    // The plane test works on the endless line. A point on it lies between the ends only if it is
    // nearer to both than they are to each other: at s = -0.5 the far end is 1.5 lengths away. A
    // hit exactly on an end does not count.
    return p.getDistanceFromSQ(from) < lengthSQ && p.getDistanceFromSQ(to) < lengthSQ;
}

// Flags that would make the observer's own side of a ray (itself, its target, what it is fixed to
// and the mount it uses) block it, cleared for one ray.
struct RayFlagsOff {
    struct Saved {
        GameObject* object;
        std::uint32_t flags;
        std::uint32_t characterFlags;
    };
    // Four slots match the four Clear calls made for one ray: the observer, its target, what it is
    // attached to and its turret.
    Saved saved[4] = {};
    int count = 0;

    void Clear(GameObject* o)
    {
        // The same object can come in twice, for instance as target and as attachment. Its first
        // entry already holds the flags from before the clearing.
        for (int i = 0; i < count; ++i)
            if (saved[i].object == o)
                return;
        // Null is accepted, so the caller can pass an attachment or turret that may not be there.
        if (!o || count == 4)
            return;
        Character* c = Character::Cast(o);
        saved[count++] = {o, o->m_flags, c ? c->CurrentCharacterFlags() : 0u};
        o->m_flags &= ~kRayHittable;
        if (c)
            c->SetCharacterFlag(kAlwaysBlocks, false);
    }
    ~RayFlagsOff()
    {
        // Each flag goes back separately: the ray changes nothing else.
        for (int i = count - 1; i >= 0; --i) {
            Saved const& s = saved[i];
            s.object->m_flags = (s.object->m_flags & ~kRayHittable) | (s.flags & kRayHittable);
            if (Character* c = Character::Cast(s.object))
                c->SetCharacterFlag(kAlwaysBlocks, (s.characterFlags & kAlwaysBlocks) != 0);
        }
    }
};

} // namespace

// True means nothing blocks the segment. The result is both input and output: it brings in the
// last blocker and takes the new ray's hit, so a caller gains from the quick test only by keeping
// it between calls.
bool Character::TestLineOfSight(GameObject* target, vec3 const& offset, vec3 const& from,
                                PhysicalMap::CollisionResult& result)
{
    using Result = PhysicalMap::CollisionResult;
    // Only a triangle that belongs to no object is tested again by itself. An object may have
    // moved since, so a hit on one calls for a new ray.
    bool const objectHit = result.m_type == Result::k_object && result.m_owner != nullptr;
    if (result.m_distance > 0.0f && !objectHit && CrossesTriangle(result.m_triangle, from, offset))
        return false;

    // The filter lets a ray hit what is hittable, passes the human test and is not marked ignored,
    // or else a character flagged kAlwaysBlocks, whatever its other flags say. The conditions are
    // added by address and stay alive in this scope until the ray is done.
    IterationConditionFlag hittable(kRayHittable);
    IterationConditionIsNotNeutral notNeutral;
    IterationConditionNotIsHuman notHuman;
    IterationConditionNotFlag notIgnored(kRayIgnored);
    IterationConditionAnd ordinary;
    ordinary.Add(&hittable);
    // A soldier's ray passes civilians; the player's passes every human.
    ordinary.Add(!IsMain() && IsHuman() ? static_cast<IterationCondition const*>(&notNeutral) : &notHuman);
    ordinary.Add(&notIgnored);
    IterationConditionCharacterFlag blocker(kAlwaysBlocks);
    IterationConditionOr filter;
    filter.Add(&ordinary);
    filter.Add(&blocker);

    // The destructor puts the flags back when the method returns, so this must stay in scope until
    // after CollideRay.
    RayFlagsOff off;
    off.Clear(this);
    off.Clear(target);
    // What it rides or is fixed to never hides what it looks at.
    off.Clear(m_attachObject);
    off.Clear(m_isUsingTurret ? m_turret : nullptr);
    result = m_world ? m_world->CollideRay(this, from, offset, &filter, nullptr, true) : Result{};
    return result.m_distance <= 0.0f;
}

// Tries the offsets in order and returns how many were left at the first clear one, so the
// preferred point goes first: of two, a clear first gives 2, only the second clear gives 1, none
// gives 0.
int Character::TestLineOfSight(GameObject* target, vec3 const* offsets, int count, vec3 const& from,
                               PhysicalMap::CollisionResult* results)
{
    if (!target || (target->m_flags & kRayHittable) == 0)
        return 0;
    for (int j = 0; j < count; ++j) {
        if (TestLineOfSight(target, offsets[j], from, results[j])) {
            // The untried entries take the clear result as well, so no old blocking triangle stays
            // in them for the next call.
            std::fill(results + j + 1, results + count, results[j]);
            return count - j;
        }
    }
    return 0;
}

int Character::SimulateShot(GameObject* target, bool unused)
{
    (void)unused;
    // Pose both bodies now, as they will be shown, before the lines are drawn.
    for (GameObject* o : {static_cast<GameObject*>(this), target}) {
        LevelSceneObject* model = o ? o->Get3DObject() : nullptr;
        if (!model)
            continue;
        // Animation is switched on for the one update, so that a model with animation off is posed
        // too, and then gets its own setting back.
        bool const animates = model->IsAnimateEnabled();
        model->EnableAnimate(true);
        model->Update(0);
        model->EnableAnimate(animates);
        o->Synchronize3dObject();
    }
    Character* body = Cast(target);
    if (!body || !body->IsHuman())
        return 0;
    vec3 const eye = GetHeadPosition();
    vec3 const offsets[2] = {body->GetBellyPosition() - eye, body->GetHeadPosition() - eye};
    PhysicalMap::CollisionResult results[2];
    TestLineOfSight(target, offsets, 2, eye, results);
    return 0;
}

// The upper end is left out: 2 and 5 give 2, 3 or 4 for a non-negative Rand. An empty or reversed
// range gives lo and never reaches the modulo by zero.
int Character::RollBetween(int lo, int hi) const
{
    return hi > lo ? lo + m_context->Rand() % (hi - lo) : lo;
}

GameObject* Character::PickMoveShootTarget() const
{
    if (!m_awarenessInfo)
        return nullptr;
    vec3 const facing = GetDirection();
    GameObject* best = nullptr;
    // Starting at the cone's edge lets one comparison do both jobs: an enemy at 45 degrees (0.707)
    // never qualifies, and among the rest the smallest angle wins, whatever the distance.
    float bestDot = kMoveShootCone;
    for (int i = 0; i < AwarenessInfo::kSlots; ++i) {
        GameObject* enemy = GetVisibleEnemy(i);
        if (!enemy)
            continue;
        vec3 d = enemy->GetPosition() - GetPosition();
        if (d.getLengthSQ() <= 0.0f)
            continue;
        d.normalize();
        float const dot = d.dotProduct(facing);
        if (dot > bestDot) {
            best = enemy;
            bestDot = dot;
        }
    }
    return best;
}

bool Character::UpdateMoveAutoShoot(int now)
{
    GameObject* weaponObject = GetCurrentWeapon();
    auto* weapon = dynamic_cast<CharacterWeaponInfo*>(weaponObject);
    if (!weaponObject || !HasFlag(CF_MOVE_SHOOT))
        return false;
    // The last shot's animation plays out before another opportunity.
    if (weapon && !m_fpArms && weapon->IsInShootAnim()) {
        if (weapon->IsShootAnimOver())
            weapon->SwitchToDefaultAnim();
        // While the animation runs, only a forced shot that has no target yet goes on.
        if (m_shootTarget || !m_forceMoveShoot)
            return false;
    }
    if (now - m_lastMoveShotTime < (weapon ? weapon->GetShootAnimLength() : 1))
        return false;
    if (!m_forceMoveShoot) {
        // A negative m_burstTimeLeft holds fire for this call in every case. A negative
        // m_burstLength resets both counters and rolls a new time; otherwise, with no shots
        // counted, a new length is rolled and the count starts at 1.
        if (m_burstTimeLeft < 0) {
            if (m_burstLength < 0) {
                m_burstShots = m_burstLength = 0;
                m_burstTimeLeft = RollBetween(m_burstTimeMin, m_burstTimeMax);
            } else if (m_burstShots == 0) {
                m_burstLength = RollBetween(m_burstMin, m_burstMax);
                m_burstShots = 1;
            }
            return false;
        }
        // The time is stamped before the roll, so a failed roll also costs the full wait. With a
        // chance of 30, a Percent of 29 fires and 30 does not. A forced shot skips burst, stamp
        // and roll.
        m_lastMoveShotTime = now;
        if (m_context->Percent() >= m_moveShootChance)
            return false;
    }
    if (!m_shootTarget) {
        GameObject* pick = PickMoveShootTarget();
        if (!pick)
            return false;
        SetShootTarget(pick);
    }
    if (!IsInVisibles(m_shootTarget))
        return false;
    // The shot follows from the weapon's shoot animation, played once.
    if (weapon) {
        weapon->SwitchToShootAnim();
        if (LevelSceneObject* model = weaponObject->Get3DObject())
            model->SetAnimLoopEnabled(false);
    }
    return true;
}
