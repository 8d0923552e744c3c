#pragma once
// Generated room levels: rooms as boxes on a grid (room node "room_<i>_<j>..." shows a cube the
// size of the room; its first mesh child is a floor slab, the room's collision), and portals
// ("portal_<a>_<b>", a thin box in the shared wall) between neighbours chosen by the test.
#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/core/quaternion.h"
#include "lumora/core/triangle3d.h"
#include "lumora/scene/camera/CCameraSceneNode.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/video/mesh/GeometryCreator.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace roomlevel {

inline constexpr float kRoomSize = 1000.0f;
inline constexpr float kRoomHeight = 300.0f;
inline constexpr float kPortalWidth = 400.0f;
inline constexpr float kPortalHeight = 200.0f;

struct Builder {
    CustomSceneManager& manager;
    boost::intrusive_ptr<lumora::scene::IMesh> cube =
        lumora::scene::createCubeMesh(1u, manager.getVideoDriver(), 1.0f, lumora::video::EBU_NONE);
    boost::intrusive_ptr<lumora::scene::ISceneNode> root = manager.addSceneNode("empty", nullptr);

    boost::intrusive_ptr<lumora::scene::ISceneNode> Box(lumora::scene::ISceneNode* parent, std::string const& name,
                                                        lumora::core::vector3df const& centre,
                                                        lumora::core::vector3df const& size)
    {
        boost::intrusive_ptr<lumora::scene::ISceneNode> node(
            new lumora::scene::CMeshSceneNode(cube, -1, centre, lumora::core::quaternion(), size));
        node->setName(name);
        parent->addChild(node);
        node->updateAbsolutePosition(true);
        return node;
    }

    static lumora::core::vector3df Centre(int i, int j, float y = kRoomHeight / 2)
    {
        return lumora::core::vector3df(static_cast<float>(i) * kRoomSize, y, static_cast<float>(j) * kRoomSize);
    }

    // The room of tile (i, j) named "room_" + token; its floor lies at y = 0.
    lumora::scene::ISceneNode* Room(std::string const& token, int i, int j)
    {
        auto room = Box(root.get(), "room_" + token, Centre(i, j), {kRoomSize, kRoomHeight, kRoomSize});
        // In the room's scaled space: the bottom face, 6 units thick.
        auto floor = Box(room.get(), "floor_" + token, {0.0f, -0.5f, 0.0f}, {1.0f, 0.02f, 1.0f});
        return room.get();
    }

    // A portal in the wall between tiles (i, j) and (i + di, j + dj).
    lumora::scene::ISceneNode* Portal(std::string const& a, std::string const& b, int i, int j, int di, int dj)
    {
        lumora::core::vector3df const c = (Centre(i, j, kPortalHeight / 2) + Centre(i + di, j + dj, kPortalHeight / 2)) * 0.5f;
        lumora::core::vector3df const size = di != 0 ? lumora::core::vector3df(10.0f, kPortalHeight, kPortalWidth)
                                                     : lumora::core::vector3df(kPortalWidth, kPortalHeight, 10.0f);
        return Box(root.get(), "portal_" + a + "_" + b, c, size).get();
    }

    // Rooms "a", "b" and "c" in a row along x, joined a-b and b-c, made into the manager's rooms.
    void RowOfThree()
    {
        Room("a", 0, 0);
        Room("b", 1, 0);
        Room("c", 2, 0);
        Portal("a", "b", 0, 0, 1, 0);
        Portal("b", "c", 1, 0, 1, 0);
        manager.CreateRooms(root.get());
        manager.CreatePortals(root.get());
    }
};

// Brute force over every triangle: the nearest hit along start..start+dir as a fraction of the
// segment, and how far inside its triangle it lies (the smallest barycentric weight).
inline std::optional<std::pair<float, float>> NearestHit(std::vector<lumora::core::triangle3df> const& triangles,
                                                         lumora::core::vector3df const& start,
                                                         lumora::core::vector3df const& dir)
{
    std::optional<std::pair<float, float>> best;
    for (lumora::core::triangle3df const& t : triangles) {
        lumora::core::vector3df const e1 = t.pointB - t.pointA;
        lumora::core::vector3df const e2 = t.pointC - t.pointA;
        lumora::core::vector3df const p = dir.crossProduct(e2);
        double const det = e1.dotProduct(p);
        if (std::fabs(det) < 1e-9)
            continue;
        lumora::core::vector3df const s = start - t.pointA;
        double const u = s.dotProduct(p) / det;
        lumora::core::vector3df const q = s.crossProduct(e1);
        double const v = dir.dotProduct(q) / det;
        double const along = e2.dotProduct(q) / det;
        if (u < -1e-6 || v < -1e-6 || u + v > 1 + 1e-6 || along < 0 || along > 1)
            continue;
        float const margin = static_cast<float>(std::min({u, v, 1 - u - v}));
        if (!best || along < best->first)
            best = std::make_pair(static_cast<float>(along), margin);
    }
    return best;
}

// 400 random segments over the ground (x and z within 1100 of the origin, y from -200 to top)
// against a collision answering collide(start, dir, distance): every hit it reports lies at the
// brute-force nearest hit over triangles, and it misses no hit clearly inside a triangle.
// Answers the number of hits.
template <class Collide>
int CompareRaysWithBruteForce(std::vector<lumora::core::triangle3df> const& triangles, float top, Collide collide)
{
    std::mt19937 random(41);
    std::uniform_real_distribution<float> across(-1100.0f, 1100.0f);
    std::uniform_real_distribution<float> height(-200.0f, top);
    int hits = 0;
    for (int r = 0; r < 400; ++r) {
        lumora::core::vector3df const start(across(random), height(random), across(random));
        lumora::core::vector3df const end(across(random), height(random), across(random));
        lumora::core::vector3df const dir = end - start;
        std::optional<std::pair<float, float>> const expected = NearestHit(triangles, start, dir);
        float distance = -1.0f;
        SCOPED_TRACE(r);
        if (collide(start, dir, distance)) {
            if (!expected) {
                ADD_FAILURE() << "a hit where there is none";
                continue;
            }
            EXPECT_NEAR(distance, expected->first * dir.getLength(), 0.05f);
            ++hits;
        } else if (expected && expected->second > 1e-3f) {
            ADD_FAILURE() << "missed a hit at " << expected->first;
        }
    }
    return hits;
}

inline boost::intrusive_ptr<lumora::scene::CCameraSceneNode> Camera(CustomSceneManager& manager, lumora::core::vector3df const& at,
                                                                    lumora::core::vector3df const& target)
{
    boost::intrusive_ptr<lumora::scene::CCameraSceneNode> camera(new lumora::scene::CCameraSceneNode(-1, at, target, false));
    manager.getRootSceneNode()->addChild(camera);
    camera->setFarValue(CustomSceneManager::k_farClip);
    camera->updateAbsolutePosition(false);
    camera->recalculateMatrices();
    manager.setActiveCamera(camera);
    return camera;
}

} // namespace roomlevel
