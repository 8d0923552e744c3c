#pragma once
// Collision triangles of a scene node; shared through its reference count. Every query copies
// triangles into the caller's array, never more than its size, and reports how many it wrote;
// a written point is the stored point placed by the node (when the selector follows one) and
// then moved by the optional transform.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/core/line3d.h"
#include "lumora/core/triangle3d.h"

namespace lumora::scene {

class ITriangleSelector : public virtual IReferenceCounted {
public:
    ~ITriangleSelector() override = default;

    virtual int getTriangleCount() const = 0;

    // All triangles, in stored order.
    virtual void getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                              const core::matrix4* transform) const = 0;
    // The triangles near a world-space box: every triangle whose bounding box touches it.
    virtual void getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                              const core::aabbox3df& box, const core::matrix4* transform) const = 0;
    // The triangles a world-space segment passes through (its end points excluded).
    virtual void getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                              const core::line3df& line, const core::matrix4* transform) const = 0;
};

} // namespace lumora::scene
