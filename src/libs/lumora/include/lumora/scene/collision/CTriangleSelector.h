#pragma once
// A flat list of triangles read once from a mesh. Attached to a scene node, it keeps the
// triangles in the node's local space and places them with the node's absolute transformation
// at every query, unless that transformation was baked in when the mesh was read.
//
// The box and line queries are const but work through the query fields below (one query at a
// time per selector); the octree selector's walks read the same fields.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/core/line3d.h"
#include "lumora/core/triangle3d.h"
#include "lumora/memory/LumoraAllocator.h"
#include "lumora/scene/collision/ITriangleSelector.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace lumora::scene {

class IMesh;
class ISceneNode;

class CTriangleSelector : public ITriangleSelector {
public:
    using TriangleArray = std::vector<core::triangle3df, memory::LumoraAllocator<core::triangle3df>>;

    // The triangles of the mesh's triangle-list buffers; with bake and a node, placed once by the
    // node's absolute transformation of this moment. The mesh must not be null.
    CTriangleSelector(const boost::intrusive_ptr<const IMesh>& mesh, const ISceneNode* node, bool bakeTransformation);
    CTriangleSelector(const ISceneNode* node, bool bakeTransformation);
    // The box is not read: the selector is empty.
    CTriangleSelector(const core::aabbox3df& box, const ISceneNode* node, bool bakeTransformation);
    ~CTriangleSelector() override = default;

    int getTriangleCount() const override { return static_cast<int>(Triangles.size()); }
    void getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                      const core::matrix4* transform) const override;
    void getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount, const core::aabbox3df& box,
                      const core::matrix4* transform) const override;
    void getTriangles(core::triangle3df* triangles, int arraySize, int& outTriangleCount,
                      const core::line3df& line, const core::matrix4* transform) const override;

    const ISceneNode* getSceneNode() const { return SceneNode; }
    bool isTransformationBaked() const { return BakedTransformation; }

protected:
    // Sets the output fields and QueryTransform; false when the array has no room.
    bool beginQuery(core::triangle3df* triangles, int arraySize, const core::matrix4* transform) const;
    // QueryBox: the box in local space. False when the node's transformation has no inverse.
    bool setQueryBox(const core::aabbox3df& box) const;
    // QueryLine, its squared length, direction and box, in local space. False as above.
    bool setQueryLine(const core::line3df& line) const;

    // The cheap rejection: the triangle's bounding box misses QueryBox.
    bool isOutsideQueryBox(const core::triangle3df& triangle) const
    {
        const core::vector3df& mn = QueryBox.MinEdge;
        const core::vector3df& mx = QueryBox.MaxEdge;
        const core::vector3df& a = triangle.pointA;
        const core::vector3df& b = triangle.pointB;
        const core::vector3df& c = triangle.pointC;
        return (a.X < mn.X && b.X < mn.X && c.X < mn.X) || (a.X > mx.X && b.X > mx.X && c.X > mx.X)
            || (a.Y < mn.Y && b.Y < mn.Y && c.Y < mn.Y) || (a.Y > mx.Y && b.Y > mx.Y && c.Y > mx.Y)
            || (a.Z < mn.Z && b.Z < mn.Z && c.Z < mn.Z) || (a.Z > mx.Z && b.Z > mx.Z && c.Z > mx.Z);
    }
    // The segment test against QueryLine, after the box rejection.
    bool isCrossedByQueryLine(const core::triangle3df& triangle) const;
    // Writes one triangle moved by QueryTransform; true when the array is then full.
    bool writeTriangle(const core::triangle3df& triangle) const
    {
        core::triangle3df& out = QueryOutput[QueryOutputCount];
        if (QueryTransform.getDefinitelyIdentityMatrix()) {
            out = triangle;
        } else {
            QueryTransform.transformVect(out.pointA, triangle.pointA);
            QueryTransform.transformVect(out.pointB, triangle.pointB);
            QueryTransform.transformVect(out.pointC, triangle.pointC);
        }
        return ++QueryOutputCount >= QueryOutputSize;
    }

    const ISceneNode* SceneNode;
    TriangleArray Triangles;
    bool BakedTransformation;

    mutable core::line3df QueryLine;
    mutable float QueryLineLengthSQ = 0.0f;
    mutable core::vector3df QueryDirection;
    mutable core::aabbox3df QueryBox;
    mutable core::matrix4 QueryTransform;
    mutable core::triangle3df* QueryOutput = nullptr;
    mutable int QueryOutputSize = 0;
    mutable int QueryOutputCount = 0;

private:
    void readMesh(const IMesh& mesh);
    // The node's transformation that places the stored triangles, or null when none applies.
    const core::matrix4* liveTransformation() const;
};

} // namespace lumora::scene
