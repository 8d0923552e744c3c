/*
 * Handles the openings between rooms: places and pairs them, tests movement and lines against
 * them, and decides what is seen through them. The constructor derives a flat quad from the node's
 * box, and LinkPortals then settles both normals, pairs the two portals and widens their boxes.
 * The crossing, line and view tests rely on that box and normal, so linking comes first.
 * IntersectViewFrustum narrows a caller's frustum to the opening, while TestVisibilityFrom keeps a
 * smoothed visibility value.
 */
#include "Scene/Rooms/ScenePortal.h"

#include "Scene/Manager/PortalCurtains.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/SceneRoom.h"

#include "lumora/core/CMatrix4.h"
#include "lumora/core/vector4d.h"
#include "lumora/scene/camera/ICameraSceneNode.h"

#include <algorithm>
#include <cmath>

using lumora::core::vector3df;

namespace {

constexpr float k_epsilon = SPortalViewFrustum::k_epsilon;

// The room met walking q along d in steps (q moves to where the walk stopped): none when the walk
// crosses straight from one of the two rooms into the other.
SceneRoom* ChooseRoomFromGrid(CustomSceneManager& manager, vector3df& q, vector3df const& d, float step, float reach,
                              SceneRoom* r1, SceneRoom* r2)
{
    // The walk has two stages that share t: first to any room, then on until the room changes.
    // With a step of 100 and a reach of 400, that is at most four steps in all.
    SceneRoom* x = manager.PickRoom(q, false);
    float t = 0.0f;
    while (!x && t < reach) {
        q += d * step;
        t += step;
        x = manager.PickRoom(q, false);
    }
    if (x != r1 && x != r2)
        return nullptr;
    while (t < reach) {
        q += d * step;
        SceneRoom* y = manager.PickRoom(q, false);
        if (y != x) {
            // Passing directly from one room into the other means the walk began on the wrong side
            // of the border, so it says nothing about which room lies ahead.
            if ((x == r1 && y == r2) || (x == r2 && y == r1))
                return nullptr;
            return x;
        }
        t += step;
    }
    return x;
}

SceneRoom* ChooseRoomFromPosition(vector3df const& p, vector3df const& d, SceneRoom* r1, SceneRoom* r2)
{
    float const s1 = (r1->GetBox().getCenter() - p).dotProduct(d);
    float const s2 = (r2->GetBox().getCenter() - p).dotProduct(d);
    // The box centres have to lie on opposite sides of p along d; only then does the sign tell
    // which room is ahead. Both rooms must be non-null.
    if (s1 * s2 >= 0.0f)
        return nullptr;
    return s1 > 0.0f ? r1 : r2;
}

// Negative until IntersectViewFrustum first needs it; one value serves all portals.
float s_maxPortalDistanceSQ = -1.0f;

} // namespace

ScenePortal::ScenePortal(boost::intrusive_ptr<lumora::scene::ISceneNode> const& node, SceneRoom* room,
                         CustomSceneManager* sceneManager)
    : BoxedNode(node, sceneManager), m_room(room)
{
    QuadFromBox();
}

ScenePortal::~ScenePortal() = default;

void ScenePortal::QuadFromBox()
{
    vector3df const& mn = m_box.MinEdge;
    vector3df const& mx = m_box.MaxEdge;
    vector3df const mid = m_box.getCenter();
    // The quad stands across the middle of the box and spans its longer horizontal side. A box 200
    // wide in X and 20 deep in Z, starting at Z = 0, gives a quad at Z = 10 facing +Z. Corners 0
    // and 3 are the bottom ends and 1 and 2 the top ones, an order other methods depend on. The
    // sign of the normal is provisional until LinkPortals.
    if (mx.X - mn.X > mx.Z - mn.Z) {
        m_normal = vector3df(0.0f, 0.0f, 1.0f);
        m_corners = {vector3df(mn.X, mn.Y, mid.Z), vector3df(mn.X, mx.Y, mid.Z), vector3df(mx.X, mx.Y, mid.Z),
                     vector3df(mx.X, mn.Y, mid.Z)};
    } else {
        m_normal = vector3df(1.0f, 0.0f, 0.0f);
        m_corners = {vector3df(mid.X, mn.Y, mn.Z), vector3df(mid.X, mx.Y, mn.Z), vector3df(mid.X, mx.Y, mx.Z),
                     vector3df(mid.X, mn.Y, mx.Z)};
    }
}

void ScenePortal::MoveCenter(vector3df const& p)
{
    // Only the corners move; m_box stays where it is, which LinkPortals relies on at its end.
    vector3df const shift = p - GetCenter();
    for (vector3df& c : m_corners)
        c += shift;
}

bool ScenePortal::LinkPortals(ScenePortal& a, ScenePortal& b)
{
    CustomSceneManager& manager = *a.m_sceneManager;
    SceneRoom* const roomA = a.m_room;
    SceneRoom* const roomB = b.m_room;
    vector3df const c0 = a.GetCenter();
    vector3df p = c0;
    vector3df d = a.m_normal;
    manager.SnapBetweenRoomTiles(p, d);
    a.MoveCenter(p);
    b.MoveCenter(p);
    SceneRoom* x = nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        // The walks start 50 units from the centre in the first pass and 150 in the second, each
        // along d and, if that finds nothing, along -d. Both passes run, and the result of the
        // second stands.
        float const offset = (static_cast<float>(pass) + 0.5f) * 100.0f;
        vector3df q = p + d * offset;
        x = ChooseRoomFromGrid(manager, q, d, 100.0f, 400.0f, roomB, roomA);
        if (!x) {
            d = -d;
            q = p + d * offset;
            x = ChooseRoomFromGrid(manager, q, d, 100.0f, 400.0f, roomB, roomA);
        }
    }
    // When the tiles give no answer, the positions of the room boxes are used instead.
    if (!x && roomA && roomB) {
        x = ChooseRoomFromPosition(p, d, roomB, roomA);
        if (!x) {
            d = -d;
            x = ChooseRoomFromPosition(p, d, roomB, roomA);
        }
    }
    if (!x)
        return false;
    ScenePortal* far = nullptr;
    // d now points towards x, so each portal's normal is set to point into its own room. far is
    // the portal of the other room, whose side has not been confirmed yet.
    if (x == roomA) {
        a.m_normal = d;
        b.m_normal = -d;
        far = &b;
    } else {
        a.m_normal = -d;
        b.m_normal = d;
        far = &a;
    }
    // The walk moves q. If it finds neither room, far is shifted to 50 units short of where the
    // walk stopped: after four steps q is 450 from p and far 400.
    vector3df q = p + far->m_normal * 50.0f;
    if (!ChooseRoomFromGrid(manager, q, far->m_normal, 100.0f, 400.0f, roomB, roomA))
        far->MoveCenter(q - far->m_normal * 50.0f);
    // Pairing has to happen while the portals are still apart, because the boxes are built from
    // both sets of corners. Afterwards both quads return to a's starting centre and the boxes keep
    // their span.
    a.PairWithPortal(b);
    b.PairWithPortal(a);
    a.MoveCenter(c0);
    b.MoveCenter(c0);
    return true;
}

void ScenePortal::PairWithPortal(ScenePortal& other)
{
    m_linkedPortal = &other;
    m_box.reset(m_corners[0]);
    for (vector3df const& c : m_corners)
        m_box.addInternalPoint(c);
    for (vector3df const& c : other.m_corners)
        m_box.addInternalPoint(c);
    bool const alongX = std::fabs(m_normal.X) > std::fabs(m_normal.Z);
    // The box reaches 75 units beyond the quads along the normal and 25 sideways; its height is
    // not grown. Two quads at X = 100 with a normal along X give a box from 25 to 175.
    vector3df const grow = alongX ? vector3df(75.0f, 0.0f, 25.0f) : vector3df(25.0f, 0.0f, 75.0f);
    m_box.MinEdge -= grow;
    m_box.MaxEdge += grow;
}

float ScenePortal::GetDistanceSQFromPosition(vector3df const& p) const
{
    vector3df const& c0 = m_corners[0];
    vector3df const& c3 = m_corners[3];
    float x = c0.X;
    float z = c0.Z;
    // The distance is horizontal, to the bottom edge between corners 0 and 3, and ignores height.
    // For an edge from X = 0 to 200 at Z = 10, the point (250, 40) is clamped to X = 200 and gives
    // 2500 + 900 = 3400.
    if (m_normal.X == 0.0f)
        x = std::clamp(p.X, std::min(c0.X, c3.X), std::max(c0.X, c3.X));
    else
        z = std::clamp(p.Z, std::min(c0.Z, c3.Z), std::max(c0.Z, c3.Z));
    return (x - p.X) * (x - p.X) + (z - p.Z) * (z - p.Z);
}

void ScenePortal::Open()
{
    m_open = true;
    // The own flag is set before the partner is called, so the partner sees it and does not call
    // back; Close works the same way.
    if (m_linkedPortal && !m_linkedPortal->m_open)
        m_linkedPortal->Open();
}

void ScenePortal::Close()
{
    m_open = false;
    if (m_linkedPortal && m_linkedPortal->m_open)
        m_linkedPortal->Close();
}

bool ScenePortal::AddObject(GameObject* object)
{
    if (m_numBorderObjects >= k_maxBorderObjects)
        return false;
    // Duplicates are not filtered: an object added twice takes two slots, and RemoveObject frees
    // one of them per call.
    m_borderObjects[static_cast<std::size_t>(m_numBorderObjects++)] = object;
    return true;
}

void ScenePortal::RemoveObject(GameObject* object)
{
    auto const end = m_borderObjects.begin() + m_numBorderObjects;
    auto const it = std::find(m_borderObjects.begin(), end, object);
    if (it == end)
        return;
    // Closing the gap keeps the order and keeps the used slots contiguous, as the count requires.
    std::copy(it + 1, end, it);
    m_borderObjects[static_cast<std::size_t>(--m_numBorderObjects)] = nullptr;
}

bool ScenePortal::IsFacingCamera() const
{
    lumora::scene::ICameraSceneNode const* camera = m_sceneManager->getActiveCamera().get();
    if (!camera)
        return false;
    vector3df const cam = camera->getAbsolutePosition();
    vector3df const c = GetCenter();
    // True when the camera is on the side the normal points away from, or level with the portal's
    // plane; height plays no part.
    return (cam.X - c.X) * m_normal.X + (cam.Z - c.Z) * m_normal.Z <= 0.0f;
}

bool ScenePortal::ClipSegmentToBox(lumora::core::aabbox3df const& box, vector3df const& from, vector3df const& to)
{
    // lo and hi bound the part of the segment, as fractions of its length, that lies within the
    // axes handled so far. From X = 0 to 10, a box from 4 to 6 leaves 0.4 to 0.6. Merely touching
    // the box counts as a hit.
    float lo = 0.0f;
    float hi = 1.0f;
    float const s[3] = {from.X, from.Y, from.Z};
    float const e[3] = {to.X, to.Y, to.Z};
    float const mn[3] = {box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z};
    float const mx[3] = {box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z};
    for (int k = 0; k < 3; ++k) {
        float const d = e[k] - s[k];
        // A segment with no extent on this axis cannot be divided by d; it passes only if it
        // already lies between the two faces.
        if (d == 0.0f) {
            if (s[k] < mn[k] || s[k] > mx[k])
                return false;
            continue;
        }
        float t0 = (mn[k] - s[k]) / d;
        float t1 = (mx[k] - s[k]) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi)
            return false;
    }
    return true;
}

bool ScenePortal::IsCrossingPortal(vector3df const& from, vector3df const& to) const
{
    // The segment has to touch the widened box and end on the side the normal points to, so moving
    // the other way does not count for this portal.
    return ClipSegmentToBox(m_box, from, to) && (to - GetCenter()).dotProduct(m_normal) > 0.0f;
}

bool ScenePortal::GetIntersectionWithLine(vector3df const& start, vector3df const& end, vector3df& point, float& distanceSQ,
                                          lumora::core::triangle3df& triangle) const
{
    if (!ClipSegmentToBox(m_box, start, end))
        return false;
    auto const& c = m_corners;
    // Chooses the winding so that the normal of the triangle handed back points the same way as
    // m_normal.
    bool const forward = m_normal.X > 0.0f || m_normal.Z < 0.0f;
    lumora::core::triangle3df const halves[2] = {
        forward ? lumora::core::triangle3df(c[0], c[1], c[2]) : lumora::core::triangle3df(c[1], c[0], c[2]),
        forward ? lumora::core::triangle3df(c[2], c[3], c[0]) : lumora::core::triangle3df(c[3], c[2], c[0])};
    vector3df u = end - start;
    float const lengthSQ = u.getLengthSQ();
    if (lengthSQ > 0.0f)
        u.normalize();
    for (lumora::core::triangle3df const& t : halves) {
        vector3df n = (t.pointB - t.pointA).crossProduct(t.pointC - t.pointA);
        if (n.getLength() != 0.0f)
            n.normalize();
        float const un = u.dotProduct(n);
        // Skips lines parallel to the quad, and also a segment of zero length, for which u stays
        // zero.
        if (std::fabs(un) <= k_epsilon)
            continue;
        float const along = -(start.dotProduct(n) - t.pointA.dotProduct(n)) / un;
        // point is written even for candidates rejected below, so it means something only when the
        // method returns true.
        point = start + u * along;
        if (!t.isPointInside(point))
            continue;
        // Being nearer to both ends than the segment is long places the point strictly between
        // them; a hit exactly on an end is refused.
        if (!(lengthSQ > (point - start).getLengthSQ() && lengthSQ > (point - end).getLengthSQ()))
            continue;
        distanceSQ = (point - start).getLengthSQ();
        triangle = t;
        return true;
    }
    return false;
}

int ScenePortal::s_visibilityTestId = 0;

namespace {

// Whether the segment from eye to centre (v = centre - eye) still passes through the triangle.
bool StillBlocks(lumora::core::triangle3df const& t, vector3df const& eye, vector3df const& centre, vector3df const& v)
{
    vector3df n = (t.pointB - t.pointA).crossProduct(t.pointC - t.pointA);
    if (n.getLength() == 0.0f)
        return false;
    n.normalize();
    float const along = v.dotProduct(n);
    if (std::fabs(along) <= 1e-6f)
        return false;
    vector3df const p = eye + v * ((n.dotProduct(t.pointA) - n.dotProduct(eye)) / along);
    float const length = v.getLengthSQ();
    return t.isPointInside(p) && length >= (p - eye).getLengthSQ() && length >= (p - centre).getLengthSQ();
}

} // namespace

float ScenePortal::TestVisibilityFrom(vector3df const& eye, PortalCurtains& world)
{
    // The count wraps rather than overflowing; only every eighth call casts a ray.
    s_visibilityTestId = static_cast<int>((static_cast<unsigned>(s_visibilityTestId) + 1u) & 0x7FFFFFFFu);
    // The counter is shared by all portals, so the rays are spread over their calls and a given
    // portal may go longer without one.
    if (s_visibilityTestId % 8 == 0) {
        m_targetVisibility = 1.0f;
        vector3df const centre = GetCenter();
        vector3df const v = centre - eye;
        lumora::core::triangle3df hit;
        // The triangle that blocked the view last time is tried first, which often spares the ray
        // through the world.
        if (StillBlocks(m_occluder, eye, centre, v)) {
            m_targetVisibility = 0.0f;
        } else if (world.CollideRay(eye, v, hit)) {
            m_targetVisibility = 0.0f;
            m_occluder = hit;
        }
    }
    // Runs on every call and closes a fifth of the gap, so changes fade in: from 1 towards 0 the
    // values are 0.8, 0.64, 0.512.
    m_visibility += (m_targetVisibility - m_visibility) * 0.2f;
    return m_visibility;
}

bool ScenePortal::IntersectViewFrustum(SPortalViewFrustum& frustum) const
{
    lumora::scene::ICameraSceneNode const* camera = m_sceneManager->getActiveCamera().get();
    if (!camera)
        return false;
    vector3df const cam = camera->getAbsolutePosition();
    // From within the widened box the opening counts as seen and the frustum is left as it is.
    if (m_box.isPointInside(cam))
        return true;
    // Read once: later changes of the clip distance do not move it.
    if (s_maxPortalDistanceSQ < 0.0f)
        s_maxPortalDistanceSQ = m_sceneManager->GetFarClip() * m_sceneManager->GetFarClip();
    vector3df const c = GetCenter();
    float const dx = cam.X - c.X;
    float const dz = cam.Z - c.Z;
    if (dx * dx + dz * dz > s_maxPortalDistanceSQ)
        return false;

    lumora::core::matrix4 const& projection = camera->getProjectionMatrix();
    lumora::core::matrix4 const& view = camera->getViewMatrix();
    // An identity matrix on either side saves the multiplication.
    lumora::core::matrix4 const viewProjection = projection.getDefinitelyIdentityMatrix() ? view
                                                 : view.getDefinitelyIdentityMatrix()     ? projection
                                                                                           : projection * view;
    int codes[4] = {};
    float projectedX[4] = {};
    int first = -1;
    int all = 0;
    bool any16 = false;
    bool any32 = false;
    bool any8 = false;
    for (int i = 0; i < 4; ++i) {
        vector3df const& p = m_corners[static_cast<std::size_t>(i)];
        float const d0 = frustum.planes[0].Normal.dotProduct(p) + frustum.planes[0].D;
        float const d1 = frustum.planes[1].Normal.dotProduct(p) + frustum.planes[1].D;
        float const d2 = frustum.planes[2].Normal.dotProduct(p) + frustum.planes[2].D;
        // Codes: 2 is inside, 1 outside the left plane, 4 outside the right plane. A corner beyond
        // the near plane gets 8, plus 16 or 32 for left or right, and is never projected.
        int code = 2;
        if (d0 > k_epsilon) {
            code = 8 | (d1 > k_epsilon ? 16 : 0) | (d2 > k_epsilon ? 32 : 0);
            any8 = true;
            any16 = any16 || (code & 16);
            any32 = any32 || (code & 32);
        } else if (d1 > k_epsilon) {
            code = 1;
        } else if (d2 > k_epsilon) {
            code = 4;
        } else {
            if (first < 0)
                first = i;
            lumora::core::vector4df v(p.X, p.Y, p.Z, 1.0f);
            viewProjection.transformVect(v);
            projectedX[i] = v.W != 0.0f ? v.X / v.W : v.X;
        }
        codes[i] = code;
        all |= code;
    }
    int const l = all & ~(8 | 16 | 32);
    // Nothing left means that all four corners lie beyond the near plane.
    if (l == 0)
        return false;
    if (!any8 && dx * m_normal.X + dz * m_normal.Z > 0.0f)
        return false;
    // The other corners are all off to the left, so the opening can cross the view only if a
    // corner beyond the near plane is off to the right. Codes 1, 1, 40, 40 combine to 41, l is 1,
    // and any32 makes it visible. The case below mirrors this.
    if (l == 1)
        return any32;
    if (l == 4)
        return any16;
    // s records which sides the opening overruns: bit 1 for left, bit 4 for right. A plane on an
    // overrun side already cuts the opening and stays; with both overrun, nothing is narrowed.
    int s = l & ~2;
    if (any16)
        s |= 1;
    if (any32)
        s |= 4;
    if (s == 5)
        return true;
    if (first < 0)
        return true;
    // The opening begins inside the view, so the left plane moves to the inside corner with the
    // smallest projected X. The point 10 units above it makes the plane vertical through that
    // corner and the camera.
    if (!(s & 1)) {
        int best = first;
        for (int i = first + 1; i < 4; ++i)
            if (codes[i] == 2 && projectedX[i] < projectedX[best])
                best = i;
        vector3df const& corner = m_corners[static_cast<std::size_t>(best)];
        frustum.planes[1].setPlane(cam, corner + vector3df(0.0f, 10.0f, 0.0f), corner);
    }
    if (s & 4)
        return true;
    int best = first;
    for (int i = first + 1; i < 4; ++i)
        if (codes[i] == 2 && projectedX[i] > projectedX[best])
            best = i;
    vector3df const& corner = m_corners[static_cast<std::size_t>(best)];
    // The helper point lies below the corner here, which reverses the plane's normal so that the
    // outside is on the right.
    frustum.planes[2].setPlane(cam, corner - vector3df(0.0f, 10.0f, 0.0f), corner);
    return true;
}

int ScenePortal::ComputeOtherRoomPortalMask()
{
    m_portalToPortalMask = 0;
    int invisible = 0;
    SceneRoom const* back = m_linkedPortal ? m_linkedPortal->m_room : nullptr;
    for (int k = 0; k < m_room->GetNumPortals(); ++k) {
        ScenePortal const* x = m_room->GetPortal(k);
        // Portals leading back into the room this view comes from are skipped, and count neither
        // as visible nor as invisible.
        if (x->GetType() != k_portal || x->m_room == back)
            continue;
        if (m_room->ComputePortalVisibilityFrom(*this, *x)) {
            // The mask has 32 bits: a visible portal with a higher index gets no bit, but is not
            // counted as invisible either. If portal 0 leads back, 1 is visible and 2 is not, the
            // mask is 2 and the result 1.
            if (k < 32)
                m_portalToPortalMask |= 1u << k;
        } else {
            ++invisible;
        }
    }
    return invisible;
}
