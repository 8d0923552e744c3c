#pragma once
// Grenades and rockets in the characters' world, flying against planes the test sets instead of
// a level's rooms: each plane is one triangle's plane, hit where the ray crosses it from the
// front or the back, with the triangle reported as a ray hit reports it.
#include "WeaponFixture.h"

#include "Weapons/Grenade.h"
#include "Weapons/Rocket.h"
#include "World/Objects/IterationCondition.h"

#include <cmath>
#include <optional>
#include <vector>

using vec3 = GameObject::vec3;
using Hit = PhysicalMap::CollisionResult;

// The plane of triangle a, b, c (infinite); or, with object set, that object hit at the plane.
struct Plane {
    vec3 a, b, c;
    GameObject* object = nullptr;
};

inline std::optional<Hit> CrossPlane(Plane const& p, vec3 const& start, vec3 const& ray)
{
    vec3 n = (p.b - p.a).crossProduct(p.c - p.a);
    float const along = ray.dotProduct(n);
    if (along == 0.0f)
        return std::nullopt;
    float const t = (p.a - start).dotProduct(n) / along;
    if (t <= 0.0f || t > 1.0f)
        return std::nullopt;
    Hit hit;
    hit.m_position = start + ray * t;
    hit.m_distance = ray.getLength() * t;
    hit.m_type = p.object ? Hit::k_object : Hit::k_room;
    hit.m_owner = p.object;
    hit.m_triangle = lumora::core::triangle3df(p.a, p.b, p.c);
    return hit;
}

// The nearest plane the ray meets among those the condition lets through (objects) or all
// (geometry); every ray is counted.
struct PlaneRays {
    std::vector<Plane> planes;
    int rays = 0;
    Hit Cast(vec3 const& start, vec3 const& ray, IterationCondition* condition)
    {
        ++rays;
        Hit best;
        for (Plane const& p : planes) {
            if (p.object && (!condition || !condition->IsRespected(*p.object)))
                continue;
            std::optional<Hit> const h = CrossPlane(p, start, ray);
            if (h && (best.m_distance <= 0.0f || h->m_distance < best.m_distance))
                best = *h;
        }
        return best;
    }
};

// The floor y = h, its triangle wound so its normal points up.
inline Plane FloorAt(float h)
{
    return {vec3(0, h, 0), vec3(0, h, 1), vec3(1, h, 0)};
}

struct TestGrenade : Grenade {
    TestGrenade(World* world, CharacterContext* context) : Grenade(kTypeGrenade, nullptr, world, context) {}
    CollisionResult CastRay(vec3 const& start, vec3 const& ray, IterationCondition* condition) override
    {
        return rays.Cast(start, ray, condition);
    }
    PlaneRays rays;
};

struct TestRocket : Rocket {
    TestRocket(World* world, CharacterContext* context) : Rocket(kTypeRocket, nullptr, world, context) {}
    CollisionResult CastRay(vec3 const& start, vec3 const& ray, IterationCondition* condition) override
    {
        return rays.Cast(start, ray, condition);
    }
    PlaneRays rays;
};

// A grenade record written by the game-data writer: size, sticky, fuse, gravity, stop speed.
inline gd::ObjectRecord GrenadeRecordOf(int metatype, int size, int sticky, int fuse, int gravity, int stopSpeed)
{
    gd::ObjectRecord r;
    r.head.type = GameObject::kTypeGrenade;
    r.head.metatype = metatype;
    r.head.name = "grenade";
    r.ints = {{1, size}, {2, sticky}, {3, fuse}, {4, gravity}, {5, stopSpeed}};
    return r;
}

struct ProjectileWorld : WeaponWorld {
    // A pooled, unspawned grenade of the record, free for the world to hand out.
    TestGrenade* PooledGrenade(int metatype, int fuse = 3000, int sticky = 0, int gravity = -1000, int stopSpeed = 50)
    {
        auto* g = new TestGrenade(&world, &context);
        g->Load(ReadRecordAs<Structs::Grenade>(GrenadeRecordOf(metatype, 20, sticky, fuse, gravity, stopSpeed)));
        g->m_status |= GameObject::POOLED | GameObject::UNSPAWNED;
        manager.Add(g, false);
        return g;
    }
    // A grenade in flight from p with velocity v, thrown by thrower.
    TestGrenade* Flying(int metatype, vec3 const& p, vec3 const& v, GameObject* thrower, int fuse = 3000)
    {
        TestGrenade* g = PooledGrenade(metatype, fuse);
        g->Respawn();
        g->m_position = p;
        g->Throw(thrower, v, -1);
        return g;
    }
    TestRocket* PooledRocket(int metatype, int speed = 1000, int inherit = 0)
    {
        gd::ObjectRecord r;
        r.head.type = GameObject::kTypeRocket;
        r.head.metatype = metatype;
        r.head.name = "rocket";
        r.ints = {{1, inherit}, {2, speed}};
        auto* rocket = new TestRocket(&world, &context);
        rocket->Load(ReadRecordAs<Structs::Rocket>(r));
        rocket->Initialize();
        rocket->m_status |= GameObject::POOLED | GameObject::UNSPAWNED;
        manager.Add(rocket, false);
        return rocket;
    }
};
