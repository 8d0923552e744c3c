#pragma once
// A movie shown on a mesh of the 3-D scene. The node hangs under a mesh node whose first mesh
// buffer is a quad (two triangles, texture coordinates 0..1); each frame it draws the display
// objects attached to it into a render-target texture that the mesh's material samples, and
// it maps the pointer's ray onto the quad back to movie coordinates, so pointer queries and
// dragging work on the 3-D surface.
#include <boost/intrusive_ptr.hpp>

#include <cstdint>

#include "lumora/core/CMatrix4.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/core/line3d.h"
#include "lumora/core/triangle3d.h"
#include "lumora/scene/node/ISceneNode.h"
#include "vecta/core/Array.h"
#include "vecta/core/Point.h"

namespace lumora::video {
class CTextureManager;
class ITexture;
class IRenderTarget;
} // namespace lumora::video

namespace lumora::scene {
class IMesh;
}

namespace vecta {

class Character;
class Player;

// The name of the node under its mesh node; later attachments find it by this name.
extern char const* const SCENE_NODE_NAME;

struct SceneNodeParameters {
    int width = 256;  // render-target size in pixels
    int height = 256;
    bool depthBuffer = false; // also a 16-bit depth buffer
    bool reset = false;       // empty the node's attached list before attaching
};

class SceneNode : public lumora::scene::ISceneNode {
public:
    // Movie coordinates reported while the pointer's ray misses the quad.
    static constexpr float kMissed = -100000.0f;

    SceneNode(Player* player, lumora::scene::ISceneNode* meshNode, SceneNodeParameters const& parameters);
    ~SceneNode() override;

    // Draws the attached display objects into the texture; false when none is visible.
    bool onRegisterSceneNode(const void* context) override;
    void render(void*) override {}
    const lumora::core::aabbox3df& getBoundingBox() const override { return mBox; }
    boost::intrusive_ptr<lumora::scene::ISceneNode> clone() const override { return nullptr; }

    void attach(Character* c);
    // Removes the first entry equal to c.
    void detach(Character* c);
    void clearAttached();
    array<Character*> const& getAttached() const { return mAttached; }

    // The texture coordinates where the ray (world space) meets the quad; false on a miss.
    bool getCollisionUV(lumora::core::line3df const& ray, Point& uv) const;
    // Refreshes the pointer in movie coordinates when the pointer or the mesh moved.
    void updateInverseTransform();
    // The pointer in movie pixels (truncated).
    void getWorldMouse(int& x, int& y);
    // The pointer in twips in the space of ch's parent (movie twips without a live parent).
    void getLocalMouse(Character* ch, float& x, float& y);

    lumora::video::ITexture* getTexture() const { return mTexture.get(); }
    lumora::video::IRenderTarget* getRenderTarget() const { return mRenderTarget.get(); }
    std::uint16_t getTextureParameter() const { return mTextureParameter; }
    Point const& getPointerInMovie() const { return mPointerInMovie; }

private:
    void initCorners();
    // The texture coordinates of the first count indices of mesh buffer 0, dequantised.
    int collectUVs(boost::intrusive_ptr<const lumora::scene::IMesh> const& mesh, Point* out, unsigned count) const;
    void buildDlist(Character* c);

    // Not counted: this node is the mesh node's child, so the mesh node outlives it, and a
    // count both ways would keep both alive for ever.
    lumora::scene::ISceneNode* mMeshNode = nullptr;
    boost::intrusive_ptr<lumora::video::ITexture> mTexture;
    lumora::video::CTextureManager* mTextures = nullptr; // the driver's, which outlives the scene
    boost::intrusive_ptr<lumora::video::IRenderTarget> mRenderTarget;
    std::uint16_t mTextureParameter = 0xFFFF;
    lumora::core::triangle3df mTriangles[2];
    int mTriangleCount = 0;
    lumora::core::vector3df mVertices[6];
    std::uint16_t mCorners[4] = {0, 0, 0, 0}; // A (v axis), O (origin), C, B (u axis)
    lumora::core::CMatrix4<float> mCachedTransform;
    lumora::core::aabbox3df mBox;
    Player* mPlayer = nullptr;
    array<Character*> mAttached;
    array<Character*> mDrawList;
    Point mLastPointer{-1.0f, -1.0f};
    Point mPointerInMovie{kMissed, kMissed};
};

} // namespace vecta
