/*
 * Draws chosen characters of a movie into a texture on a mesh in a 3D scene, and maps the screen
 * pointer back through that mesh into the movie. The constructor creates the texture and its
 * render target and records the mesh's triangles and corners, which the pointer mapping relies on.
 * When the scene registers the node, the attached characters are gathered in drawing order and
 * drawn into the target. For the pointer, a ray is cast at the triangles, the hit becomes texture
 * coordinates, and the root turns these into movie pixels; the result is cached until the pointer
 * or the mesh's transform changes.
 */
#include "vecta/display/SceneNode.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/collision/CTriangleSelector.h"
#include "lumora/scene/collision/ISceneCollisionManager.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/node/IMeshSceneNode.h"
#include "lumora/video/driver/IMultipleRenderTarget.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/mesh/CMeshBuffer.h"
#include "lumora/video/mesh/IMesh.h"
#include "lumora/video/mesh/VertexReading.h"
#include "lumora/video/texture/CTextureManager.h"
#include "vecta/display/Character.h"
#include "vecta/display/Root.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/Player.h"

namespace vecta {

char const* const SCENE_NODE_NAME = "vecta_render_node";

namespace lv = lumora::video;
namespace lc = lumora::core;
namespace ls = lumora::scene;

namespace {

// The mesh of a mesh node, or null for any other node.
boost::intrusive_ptr<ls::IMesh> meshOf(ls::ISceneNode* node)
{
    auto* meshNode = dynamic_cast<ls::IMeshSceneNode*>(node);
    return meshNode ? meshNode->getMesh() : nullptr;
}

bool sameTransform(lc::matrix4 const& a, lc::matrix4 const& b)
{
    // Two matrices flagged as identity need no comparison. Otherwise the elements must match
    // exactly, so even a tiny movement counts as a change.
    if (a.getDefinitelyIdentityMatrix() && b.getDefinitelyIdentityMatrix())
        return true;
    for (int i = 0; i < 16; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Whether all three corners lie on the same outer side of the box on some axis.
bool outside(lc::triangle3df const& t, lc::aabbox3df const& box)
{
    // A quick rejection: true means that triangle and box cannot touch, while false still needs
    // the exact test. The comparisons are strict, so a box with no thickness, as around a ray
    // along an axis, does not reject a triangle lying in its plane.
    lc::vector3df const p[3] = {t.pointA, t.pointB, t.pointC};
    auto allBelow = [&](auto get, float edge) { return get(p[0]) < edge && get(p[1]) < edge && get(p[2]) < edge; };
    auto allAbove = [&](auto get, float edge) { return get(p[0]) > edge && get(p[1]) > edge && get(p[2]) > edge; };
    auto x = [](lc::vector3df const& v) { return v.X; };
    auto y = [](lc::vector3df const& v) { return v.Y; };
    auto z = [](lc::vector3df const& v) { return v.Z; };
    return allBelow(x, box.MinEdge.X) || allAbove(x, box.MaxEdge.X) || allBelow(y, box.MinEdge.Y) ||
           allAbove(y, box.MaxEdge.Y) || allBelow(z, box.MinEdge.Z) || allAbove(z, box.MaxEdge.Z);
}

bool sameSide(lc::vector3df const& p1, lc::vector3df const& p2, lc::vector3df const& a, lc::vector3df const& b)
{
    // Both cross products point the same way when p1 and p2 are on one side of the line through a
    // and b. Zero is accepted, so a point on the edge counts as inside.
    lc::vector3df const ab = b - a;
    return (ab.crossProduct(p1 - a)).dotProduct(ab.crossProduct(p2 - a)) >= 0.0f;
}

} // namespace

SceneNode::SceneNode(Player* player, ls::ISceneNode* meshNode, SceneNodeParameters const& parameters)
    : ls::ISceneNode(-1), mMeshNode(meshNode),
      mBox(lc::vector3df(FLT_MAX, FLT_MAX, FLT_MAX), lc::vector3df(-FLT_MAX, -FLT_MAX, -FLT_MAX)), mPlayer(player)
{
    setName(SCENE_NODE_NAME);
    mCachedTransform.makeIdentity();
    // Without a mesh node there is no texture, target or triangle; the other methods check for
    // that.
    if (!meshNode)
        return;
    initCorners();

    ls::CSceneManager* scene = meshNode->getSceneManager();
    lv::IVideoDriver* driver = scene ? scene->getVideoDriver() : nullptr;
    lv::CTextureManager* textures = driver ? driver->getTextureManager() : nullptr;
    auto* gl = dynamic_cast<lv::COpenGLES2Driver*>(driver);
    int const width = parameters.width > 0 ? parameters.width : 1;
    int const height = parameters.height > 0 ? parameters.height : 1;
    if (textures && gl) {
        // The option belongs to the whole driver, so it is switched off just for this texture and
        // then put back to its former value.
        bool const mipmaps = driver->getOption(lv::EVDO_GENERATE_MIPMAPS);
        driver->setOption(lv::EVDO_GENERATE_MIPMAPS, false);
        lv::STextureDesc desc;
        desc.Type = lv::ETT_2D;
        desc.Format = lv::EPF_R8G8B8A8;
        desc.Size = lc::dimension2d<int>(width, height);
        desc.Depth = 1;
        desc.HasMipmaps = false;
        desc.IsRenderTarget = true;
        char name[32];
        // The mesh's own id names the texture, cut to 31 characters by the buffer; without an id
        // the name is built from the node's address.
        std::snprintf(name, sizeof name, "%s", meshNode->getUID() ? meshNode->getUID() : "");
        if (!name[0])
            std::snprintf(name, sizeof name, "vecta_render_node_%p", static_cast<void*>(meshNode));
        mTexture = textures->addTexture(name, desc, false);
        mTextures = textures;
        driver->setOption(lv::EVDO_GENERATE_MIPMAPS, mipmaps);
    }
    if (mTexture) {
        // gl is not null here, since the texture is created only in the branch that has checked
        // it.
        boost::intrusive_ptr<lv::IMultipleRenderTarget> target = gl->createMultipleRenderTarget(lv::EAAS_DEFAULT);
        // The target is kept only if the colour texture could be attached. A missing depth buffer
        // is accepted, and drawing goes on without it.
        if (target && target->addTarget(lv::IRenderTarget::EAT_COLOR, mTexture, lv::ETCMF_POSITIVE_X, 0)) {
            if (parameters.depthBuffer) {
                boost::intrusive_ptr<lv::IRenderBuffer> depth =
                    gl->createRenderBuffer(lc::dimension2d<int>(width, height), lv::EPF_DEPTH16);
                if (depth)
                    target->addTarget(lv::IRenderTarget::EAT_DEPTH, depth);
            }
            mRenderTarget = target;
        }
        boost::intrusive_ptr<ls::IMesh> mesh = meshOf(meshNode);
        boost::intrusive_ptr<lv::CMaterial> material =
            mesh && mesh->getMeshBufferCount() > 0 ? mesh->getMaterial(0) : nullptr;
        if (material && material->getMaterialRenderer()) {
            mTextureParameter = material->getMaterialRenderer()->getParameterID(lv::ESPT_TEXTURE, 0, false);
            // 0xFFFF is treated as no such parameter. Otherwise the mesh's first material now
            // shows the texture that the characters are drawn into.
            if (mTextureParameter != 0xFFFF)
                material->setParameter(mTextureParameter, 0u, mTexture);
        }
    }
}

SceneNode::~SceneNode()
{
    // The characters must not point at a node that is gone.
    clearAttached();
    mDrawList.clear();
    // The target refers to the texture and goes first. Our own reference to the texture is dropped
    // last, because removeTexture() still needs it.
    mRenderTarget.reset();
    // The manager lets the texture go once no one else holds it.
    if (mTextures)
        mTextures->removeTexture(mTexture);
    mTexture.reset();
}

// The list holds plain pointers, so a character must be detached before it is destroyed.
void SceneNode::attach(Character* c)
{
    if (!c)
        return;
    if (mAttached.size() == mAttached.capacity())
        mAttached.reserve(mAttached.size() + mAttached.size() / 2 + 1);
    mAttached.push_back(c);
    c->setSceneNode(this);
}

void SceneNode::detach(Character* c)
{
    for (int i = 0; i < mAttached.size(); ++i) {
        if (mAttached[i] == c) {
            // Moves the later entries down by one and so keeps the order of attachment.
            for (int j = i + 1; j < mAttached.size(); ++j)
                mAttached[j - 1] = mAttached[j];
            mAttached.resize(mAttached.size() - 1);
            break;
        }
    }
    // A character that has since been linked to another node keeps that link.
    if (c && c->getSceneNode() == this)
        c->setSceneNode(nullptr);
}

void SceneNode::clearAttached()
{
    for (int i = 0; i < mAttached.size(); ++i) {
        if (mAttached[i]->getSceneNode() == this)
            mAttached[i]->setSceneNode(nullptr);
    }
    mAttached.clear();
}

// Takes at most two triangles, enough for a flat rectangle, and finds out which vertex is which
// corner by its texture coordinates. The coordinates are read in the order of the triangle
// corners, so the number j means the same vertex in uvs and in mVertices.
void SceneNode::initCorners()
{
    boost::intrusive_ptr<ls::IMesh> mesh = meshOf(mMeshNode);
    if (!mesh)
        return;
    ls::CTriangleSelector selector(mesh, nullptr, false);
    selector.getTriangles(mTriangles, 2, mTriangleCount, nullptr);
    if (mTriangleCount < 0)
        mTriangleCount = 0;
    for (int t = 0; t < mTriangleCount; ++t) {
        mVertices[t * 3] = mTriangles[t].pointA;
        mVertices[t * 3 + 1] = mTriangles[t].pointB;
        mVertices[t * 3 + 2] = mTriangles[t].pointC;
    }
    Point uvs[6];
    int const read = collectUVs(mesh, uvs, static_cast<unsigned>(3 * mTriangleCount));
    for (int j = 0; j < read; ++j) {
        float const u = uvs[j].x;
        float const v = uvs[j].y;
        // Sorts by halves: (0, 1) goes to corner 0, (0, 0) to 1, (1, 1) to 2 and (1, 0) to 3.
        // Vertices shared by both triangles occur twice, and the later one is kept.
        // getCollisionUV() measures from corner 1.
        if (u < 0.5f)
            mCorners[v > 0.5f ? 0 : 1] = static_cast<std::uint16_t>(j);
        else
            mCorners[v > 0.5f ? 2 : 3] = static_cast<std::uint16_t>(j);
    }
}

// Reads texture coordinates in index order from the first mesh buffer into out, which must have
// room for count points. Returns how many were read; this can be fewer than asked for, and is 0
// for a layout it does not handle.
int SceneNode::collectUVs(boost::intrusive_ptr<const ls::IMesh> const& mesh, Point* out, unsigned count) const
{
    if (!mesh || mesh->getMeshBufferCount() == 0)
        return 0;
    boost::intrusive_ptr<ls::CMeshBuffer> buffer = mesh->getMeshBuffer(0);
    if (!buffer || !buffer->getVertexStreams())
        return 0;
    lv::CPrimitiveStream const& primitives = buffer->getPrimitiveStream();
    if (count > primitives.IndexCount)
        count = primitives.IndexCount;
    lv::CVertexStreams const& streams = *buffer->getVertexStreams();
    lv::SVertexStream const* stream = streams.findStream(lv::EVA_TEXCOORD0);
    if (!stream || !stream->Buffer || stream->ComponentCount != 2)
        return 0;
    lv::IBuffer const* indexBuffer = primitives.IndexBuffer.get();
    // Stays null for a mesh without an index buffer; the running number is then the vertex number
    // itself.
    unsigned char const* indices = nullptr;
    if (indexBuffer) {
        indices = static_cast<unsigned char const*>(indexBuffer->map(lv::EBRMA_READ));
        if (!indices)
            return 0;
    }
    int read = 0;
    lv::IBuffer const& vertexBuffer = *stream->Buffer;
    if (auto const* vertices = static_cast<unsigned char const*>(vertexBuffer.map(lv::EBRMA_READ))) {
        lv::withAttributeReader(vertices, vertexBuffer.getSize(), *stream, [&](auto const& reader) {
            for (unsigned i = 0; i < count; ++i) {
                std::uint32_t index = i;
                // A failed read leaves the loop but not the method, so that both buffers are still
                // unmapped below.
                if (indices && !lv::readIndex(indices, indexBuffer->getSize(), primitives.Offset,
                                              primitives.IndexType, i, index))
                    break;
                lc::vector3df uv;
                if (!reader.read(index, uv))
                    break;
                out[read++] = Point{uv.X, uv.Y};
            }
        });
        vertexBuffer.unmap();
    }
    if (indices)
        indexBuffer->unmap();
    // The stream's dequantisation (texture set 0 has record 1).
    if (streams.getRecordCount() > 1) {
        auto const& record = streams.getRecords()[1];
        if (record.Scale.X != 0.0f && record.Scale.Y != 0.0f) {
            for (int i = 0; i < read; ++i) {
                // With an offset of 0.5 and a scale of 2, a stored 0.25 becomes 1. A scale of zero
                // on either axis leaves the values as they were read.
                out[i].x = record.Offset.X + record.Scale.X * out[i].x;
                out[i].y = record.Offset.Y + record.Scale.Y * out[i].y;
            }
        }
    }
    return read;
}

// Finds the hit nearest to the start of the ray and turns it into texture coordinates. On failure
// uv is left untouched.
bool SceneNode::getCollisionUV(lc::line3df const& ray, Point& uv) const
{
    if (!mMeshNode || mTriangleCount == 0)
        return false;
    lc::matrix4 const& world = mMeshNode->getAbsoluteTransformation();
    lc::vector3df const start = ray.start;
    lc::vector3df const end = ray.end;
    lc::vector3df d = end - start;
    float const length = d.getLength();
    if (length > 0.0f)
        d /= length;
    float const segmentSQ = start.getDistanceFromSQ(end);
    // The box around the segment allows triangles far from it to be dropped before the costlier
    // tests.
    lc::aabbox3df box(start, start);
    box.addInternalPoint(end);

    float best = FLT_MAX;
    bool hit = false;
    lc::vector3df bestPoint;
    for (int t = 0; t < mTriangleCount; ++t) {
        lc::triangle3df tri = mTriangles[t];
        world.transformVect(tri.pointA);
        world.transformVect(tri.pointB);
        world.transformVect(tri.pointC);
        if (outside(tri, box))
            continue;
        if (start.getDistanceFromSQ(tri.pointA) > best && start.getDistanceFromSQ(tri.pointB) > best &&
            start.getDistanceFromSQ(tri.pointC) > best)
            continue;
        lc::vector3df normal = (tri.pointB - tri.pointA).crossProduct(tri.pointC - tri.pointA);
        normal.normalize();
        float const dn = d.dotProduct(normal);
        // Drops triangles parallel to the ray, for which the division below has no useful result.
        // The negated form also drops a value that is not a number.
        if (!(std::fabs(dn) > 1e-6f))
            continue;
        // The distance along d at which the ray meets the triangle's plane. d has unit length, so
        // s is in world units.
        float const s = (tri.pointA.dotProduct(normal) - start.dotProduct(normal)) / dn;
        lc::vector3df const p = start + d * s;
        bool const inside = sameSide(p, tri.pointA, tri.pointB, tri.pointC) &&
                            sameSide(p, tri.pointB, tri.pointA, tri.pointC) &&
                            sameSide(p, tri.pointC, tri.pointA, tri.pointB);
        if (!inside)
            continue;
        // A point on the line that is nearer to both ends than they are to each other lies between
        // them. This discards hits behind the start and beyond the end.
        if (!(p.getDistanceFromSQ(start) < segmentSQ) || !(p.getDistanceFromSQ(end) < segmentSQ))
            continue;
        float const distance = p.getDistanceFromSQ(start);
        if (distance < best) {
            best = distance;
            bestPoint = p;
            hit = true;
        }
    }
    if (!hit)
        return false;
    // The triangles were tested in world space, but mVertices holds the mesh's own coordinates, so
    // the hit is taken back there first.
    lc::matrix4 inverse;
    if (world.getInverse(inverse))
        inverse.transformVect(bestPoint);
    lc::vector3df const o = mVertices[mCorners[1]];
    lc::vector3df const uAxis = mVertices[mCorners[3]] - o;
    lc::vector3df const vAxis = mVertices[mCorners[0]] - o;
    float const uu = uAxis.dotProduct(uAxis);
    float const vv = vAxis.dotProduct(vAxis);
    if (!(uu > 0.0f) || !(vv > 0.0f))
        return false;
    // Projects the hit onto the edge and divides by the edge's squared length, which gives 0 at
    // corner 1 and 1 at the far end. For an edge of length 4 and a hit 1 along it, that is 4 / 16,
    // or 0.25.
    uv.x = (bestPoint - o).dotProduct(uAxis) / uu;
    uv.y = (bestPoint - o).dotProduct(vAxis) / vv;
    return true;
}

void SceneNode::updateInverseTransform()
{
    Root* root = mPlayer ? mPlayer->getRoot() : nullptr;
    if (!root || !mMeshNode)
        return;
    Point const pointer = root->getLastPointer();
    lc::matrix4 const& world = mMeshNode->getAbsoluteTransformation();
    if (pointer.x == mLastPointer.x && pointer.y == mLastPointer.y && sameTransform(world, mCachedTransform))
        return;
    ls::CSceneManager* scene = mMeshNode->getSceneManager();
    ls::ISceneCollisionManager* collisions = scene ? scene->getSceneCollisionManager() : nullptr;
    Point uv;
    bool hit = false;
    // Checked before the casts below, because converting a value that is not finite to int is
    // undefined.
    if (collisions && std::isfinite(pointer.x) && std::isfinite(pointer.y)) {
        lc::line3df const ray = collisions->getRayFromScreenCoordinates(
            lc::vector2d<int>(static_cast<int>(pointer.x), static_cast<int>(pointer.y)), nullptr);
        hit = getCollisionUV(ray, uv);
    }
    if (hit) {
        // The texture stands for the whole viewport: with a width of 800, a u of 0.25 is pixel
        // 200, which screenToLogical() then turns into movie pixels.
        Point movie{uv.x * static_cast<float>(root->getViewportWidth()),
                    uv.y * static_cast<float>(root->getViewportHeight())};
        root->screenToLogical(movie);
        mPointerInMovie = movie;
    } else {
        mPointerInMovie = Point{kMissed, kMissed};
    }
    // Stored after a miss as well, so an unmoved pointer beside the mesh does not cast the ray
    // again.
    mCachedTransform = world;
    mLastPointer = pointer;
}

void SceneNode::getWorldMouse(int& x, int& y)
{
    updateInverseTransform();
    x = static_cast<int>(mPointerInMovie.x);
    y = static_cast<int>(mPointerInMovie.y);
}

// Gives the pointer in twips in the space of the character's parent, the space in which the
// character's own matrix places it. Without a parent the movie's coordinates are returned.
void SceneNode::getLocalMouse(Character* ch, float& x, float& y)
{
    updateInverseTransform();
    Point p{mPointerInMovie.x * 20.0f, mPointerInMovie.y * 20.0f};
    if (Character* parent = ch ? ch->getParent() : nullptr) {
        Matrix inverse;
        inverse.setInverse(parent->getWorldMatrix());
        p = inverse.transform(p);
    }
    x = p.x;
    y = p.y;
}

// Walks the tree depth first and parents before children, so that mDrawList ends up in drawing
// order whatever the order of attachment. A hidden character ends the walk for its whole subtree.
void SceneNode::buildDlist(Character* c)
{
    if (!c || !c->getVisible() || c->getWorldCxForm().m[3][0] < 0.0f)
        return;
    for (int i = 0; i < mAttached.size(); ++i) {
        if (mAttached[i] == c) {
            mDrawList.push_back(c);
            break;
        }
    }
    // The class check is what makes the static cast below valid.
    if (c->is(SpriteInstance::kClassId)) {
        DisplayList& list = static_cast<SpriteInstance*>(c)->getDisplayList();
        for (int i = 0; i < list.size(); ++i)
            buildDlist(list.get(i));
    }
}

bool SceneNode::onRegisterSceneNode(const void*)
{
    bool visible = false;
    for (int i = 0; i < mAttached.size() && !visible; ++i)
        visible = mAttached[i]->getVisible();
    // With nothing visible the node reports false and leaves the texture as it is. The true
    // returned further down does not mean that something was drawn: it is also given without a
    // driver, target or root.
    if (!visible)
        return false;
    Root* root = mPlayer ? mPlayer->getRoot() : nullptr;
    mDrawList.clear();
    // A single character needs no order, so the walk through the movie is skipped.
    if (mAttached.size() == 1)
        mDrawList.push_back(mAttached[0]);
    else if (root)
        buildDlist(root->getRootMovie());

    ls::CSceneManager* scene = mMeshNode ? mMeshNode->getSceneManager() : nullptr;
    lv::IVideoDriver* driver = scene ? scene->getVideoDriver() : nullptr;
    if (!driver || !mRenderTarget || !root)
        return true;
    // Pushed and popped as a pair around the loop, with no return in between, so the driver gets
    // its former target back.
    driver->pushRenderTarget(mRenderTarget);
    driver->clearBuffers(1);
    for (int i = 0; i < mDrawList.size(); ++i) {
        // Holds the character through display(), which may run callbacks that let go of it.
        smart_ptr<Character> c(mDrawList[i]);
        // Unlinked for the call, so the display path draws it instead of leaving it to us.
        c->setSceneNode(nullptr);
        // A begin and end for each character flushes its buffered text into this target before the
        // next one is drawn.
        root->beginDisplay();
        c->display();
        root->endDisplay();
        c->setSceneNode(this);
    }
    driver->popRenderTarget();
    return true;
}

} // namespace vecta
