#pragma once
// The world's side of the curtains hung over portals between rooms of different light: the
// scene's portal walk decides where they go and how strong they are; the world draws them and
// answers whether anything stands between the eye and a portal.
#include "lumora/core/triangle3d.h"
#include "lumora/core/vector3d.h"
#include "lumora/video/image/SColor.h"

class PortalCurtains {
public:
    enum Type { k_blend = 0, k_additive = 1, k_glow = 2 };

    // One curtain of the frame over the quad (four corners in order around it).
    virtual void RegisterCurtain(Type type, lumora::core::vector3df const* corners,
                                 lumora::video::SColor const& colour) = 0;
    // The world's ray query from eye along ray, starting in the camera's room: true and the
    // triangle hit when something stands in the way.
    virtual bool CollideRay(lumora::core::vector3df const& eye, lumora::core::vector3df const& ray,
                            lumora::core::triangle3df& hit) = 0;

protected:
    ~PortalCurtains() = default;
};
