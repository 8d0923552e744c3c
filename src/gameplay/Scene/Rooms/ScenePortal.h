#pragma once
// One side of an opening between two rooms: a vertical quad standing in the opening, sitting in
// one room's portal list and leading into the other room. Each opening has two portals, twins
// leading opposite ways; after linking each one's normal points into the room it leads into.
// A bypass portal has no node and passes every frustum test.
#include "Scene/Rooms/BoxedNode.h"
#include "Scene/Rooms/PortalViewFrustum.h"

#include "lumora/core/triangle3d.h"

#include <array>
#include <cstdint>

class GameObject;
class PortalCurtains;
class SceneRoom;

class ScenePortal : public BoxedNode {
public:
    static constexpr int k_maxBorderObjects = 32;
    enum Type { k_portal = 0, k_bypass = 1 };

    ScenePortal(boost::intrusive_ptr<lumora::scene::ISceneNode> const& node, SceneRoom* room, CustomSceneManager* sceneManager);
    ~ScenePortal() override;

    virtual int GetType() const { return k_portal; }
    // Whether the camera may see through the portal within frustum, which is then narrowed.
    virtual bool IntersectViewFrustum(SPortalViewFrustum& frustum) const;

    // Orients and pairs the twin portals of one opening; false when no room lies in front of it.
    static bool LinkPortals(ScenePortal& a, ScenePortal& b);
    void PairWithPortal(ScenePortal& other);
    void MoveCenter(lumora::core::vector3df const& p);
    lumora::core::vector3df GetCenter() const { return (m_corners[0] + m_corners[2]) * 0.5f; }
    float GetDistanceSQFromPosition(lumora::core::vector3df const& p) const;
    void Open();
    void Close();
    bool IsOpen() const { return m_open; }
    bool IsFacingCamera() const;
    bool IsCrossingPortal(lumora::core::vector3df const& from, lumora::core::vector3df const& to) const;

    // Where the segment from start to end passes through the quad, strictly between its ends
    // and not within 1e-6 of parallel: the point, its squared distance from start and the
    // half of the quad hit.
    bool GetIntersectionWithLine(lumora::core::vector3df const& start, lumora::core::vector3df const& end,
                                 lumora::core::vector3df& point, float& distanceSQ, lumora::core::triangle3df& triangle) const;

    // False when the portal already holds k_maxBorderObjects.
    bool AddObject(GameObject* object);
    void RemoveObject(GameObject* object);
    GameObject* const* GetBorderObjects() const { return m_borderObjects.data(); }
    int GetNumBorderObjects() const { return m_numBorderObjects; }

    SceneRoom* GetRoom() const { return m_room; }
    ScenePortal* GetLinkedPortal() const { return m_linkedPortal; }
    std::array<lumora::core::vector3df, 4> const& GetCorners() const { return m_corners; }
    lumora::core::vector3df const& GetNormal() const { return m_normal; }
    std::uint32_t GetPortalToPortalMask() const { return m_portalToPortalMask; }
    void SetPortalToPortalMask(std::uint32_t mask) { m_portalToPortalMask = mask; }
    // Number of portal pairs (this one, one of the room behind it) found invisible.
    int ComputeOtherRoomPortalMask();
    // The portal's visibility from eye, 0 to 1, eased towards the last measure; a ray from the
    // eye to the portal's centre measures it again on every eighth call over all portals.
    float TestVisibilityFrom(lumora::core::vector3df const& eye, PortalCurtains& world);
    float GetVisibility() const { return m_visibility; }

    // Set while the scene manager walks through the portal: cycles end here.
    bool m_visiting = false;

protected:
    // The segment's parameter range [0, 1] clipped by the box; false when empty.
    static bool ClipSegmentToBox(lumora::core::aabbox3df const& box, lumora::core::vector3df const& from,
                                 lumora::core::vector3df const& to);
    void QuadFromBox();

    SceneRoom* m_room;
    ScenePortal* m_linkedPortal = nullptr;
    std::uint32_t m_portalToPortalMask = 0xFFFFFFFFu;
    std::array<lumora::core::vector3df, 4> m_corners{};
    lumora::core::vector3df m_normal{1.0f, 0.0f, 0.0f};
    bool m_open = true;
    std::array<GameObject*, k_maxBorderObjects> m_borderObjects{};
    int m_numBorderObjects = 0;
    // Curtain visibility: eased value, last measure and the last triangle found in the way.
    float m_visibility = 0.0f;
    float m_targetVisibility = 0.0f;
    lumora::core::triangle3df m_occluder{};
    static int s_visibilityTestId;
};

class ScenePortalBypass : public ScenePortal {
public:
    ScenePortalBypass(SceneRoom* room, CustomSceneManager* sceneManager) : ScenePortal(nullptr, room, sceneManager) {}
    int GetType() const override { return k_bypass; }
    bool IntersectViewFrustum(SPortalViewFrustum&) const override { return true; }
};
