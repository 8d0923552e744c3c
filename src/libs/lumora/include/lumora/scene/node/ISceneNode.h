#pragma once
// The base of every object in the scene graph. A node has a place in the tree (a parent and
// ordered children linked through a hook inside the node, so attaching allocates nothing), a
// local transform (position, rotation, scale) with lazily rebuilt relative and world matrices,
// a cached world box, visibility inherited down the tree, animators, identification, a culling
// type, and the camera offset and rendering layer the scene manager sorts by.
//
// Ownership: nodes are reference counted; a parent holds one reference per child and a node one
// per animator. Parent and scene-manager pointers do not own.
//
// Lazy matrices: a setter marks its component bit and transformChanged; the world matrix is
// rebuilt only when the node or its parent is marked moved, the world box only when boxStale is
// set. The relative matrix is kept only by the nodes that need it kept: those asked for it by
// reference (getRelativeTransformation, whose reference stays valid while the node lives) and
// those given one as a whole (the matrix setters, which may hold what the components cannot).
// It is rebuilt only when a component bit is set. Other nodes build it from their position,
// rotation and scale where it is used: most nodes of a scene never need it again, and each
// would carry 68 bytes for it. The traversals clear transformChanged as they leave each
// subtree, so children see their parent as moved while they are updated.
//
// Hierarchy walks (scene manager hand-over, visibility propagation, traversals) are iterative
// and allocate nothing; the tree may be arbitrarily deep. Main thread only. Animators and
// children must not be attached or detached from inside the node's own animator callbacks.
#include "lumora/core/CMatrix4.h"
#include "lumora/core/IObject.h"
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/IUserData.h"
#include "lumora/core/aabbox3d.h"
#include "lumora/core/quaternion.h"
#include "lumora/core/vector3d.h"
#include "lumora/io/IAttributes.h"
#include "lumora/scene/node/ESceneNodeTypes.h"
#include "lumora/scene/animator/ISceneNodeAnimator.h"
#include "lumora/scene/manager/SRenderTree.h"
#include "lumora/scene/collision/ITriangleSelector.h"
#include "lumora/scene/culling/ECullingTypes.h"
#include "lumora/video/driver/IRenderedNode.h"
#include "lumora/video/material/CMaterial.h"

#include <boost/intrusive/list.hpp>
#include <boost/intrusive_ptr.hpp>

#include <bit>
#include <cassert>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace lumora::scene {

class CSceneManager;
class ICullingDataConsumer;
class ISceneNode;

struct SSceneNodeListTag;
using SceneNodeListHook = boost::intrusive::list_base_hook<boost::intrusive::tag<SSceneNodeListTag>,
                                                           boost::intrusive::link_mode<boost::intrusive::safe_link>>;
using SceneNodeList = boost::intrusive::list<ISceneNode, boost::intrusive::base_hook<SceneNodeListHook>,
                                             boost::intrusive::constant_time_size<false>>;
using SceneNodeAnimatorList = std::list<boost::intrusive_ptr<ISceneNodeAnimator>>;

// The count is a plain first base rather than the attribute exchanger's virtual one: no node
// class shares it with another counted base, and without a virtual base each constructor in a
// node's chain does not write the hidden table pointers through a table of offsets again
// (scenes make thousands of nodes at once).
class ISceneNode : public IReferenceCounted,
                   public IObject,
                   public SceneNodeListHook,
                   public video::IRenderedNode {
public:
    // The flag word; other parts of the engine read these bits directly.
    enum E_FLAG : std::uint32_t {
        // Three bits: the culling type, up to EAC_FRUSTUM_BOX_3.
        EF_CULLING_MASK = 0x7,
        EF_VISIBLE_SELF = 0x8,
        EF_VISIBLE_INHERITED = 0x10,
        EF_VISIBLE_MASK = EF_VISIBLE_SELF | EF_VISIBLE_INHERITED,
        EF_SCALE_CHANGED = 0x20,
        EF_ROTATION_CHANGED = 0x40,
        EF_POSITION_CHANGED = 0x80,
        EF_COMPONENTS_CHANGED = EF_SCALE_CHANGED | EF_ROTATION_CHANGED | EF_POSITION_CHANGED,
        EF_TRANSFORM_CHANGED = 0x100,
        EF_DEBUG_OBJECT = 0x200,
        EF_BOX_STALE = 0x400,
        EF_ANIMATION_ENABLED = 0x1000,
        EF_SKIP_WHEN_HIDDEN = 0x2000,
        EF_SHADOW_CASTER = 0x4000,
        EF_DEFAULT = 0x31F8
    };

    ISceneNode(int id = -1, const core::vector3df& position = core::vector3df(0.0f, 0.0f, 0.0f),
               const core::quaternion& rotation = core::quaternion(),
               const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));
    // At the origin, unrotated and unscaled: the node the defaults above make, without
    // comparing them (scenes make thousands of such nodes).
    struct SAtRest {};
    // In line: a database scene makes two nodes a record, and its classes' constructors then
    // come down to one run of stores.
    ISceneNode(SAtRest, int id)
        : Position(0.0f, 0.0f, 0.0f), Rotation(0.0f, 0.0f, 0.0f, 1.0f), Scale(1.0f, 1.0f, 1.0f), ID(id)
    {
        // As the constructor above at the origin.
        AbsoluteTransformation.setDefinitelyIdentityMatrix(false);
        Flags &= ~static_cast<std::uint32_t>(EF_COMPONENTS_CHANGED);
        Flags |= EF_BOX_STALE;
    }
    // As SAtRest, the world matrix's values left unwritten (its hint cleared): for a node whose
    // maker writes them (writeRestWorld, or the walk that places it) before anything reads them.
    struct SWorldLater {};
    ISceneNode(SAtRest, SWorldLater, int id)
        : AbsoluteTransformation(core::matrix4::EM4CONST_NOTHING), Position(0.0f, 0.0f, 0.0f),
          Rotation(0.0f, 0.0f, 0.0f, 1.0f), Scale(1.0f, 1.0f, 1.0f), ID(id)
    {
        Flags &= ~static_cast<std::uint32_t>(EF_COMPONENTS_CHANGED);
        Flags |= EF_BOX_STALE;
    }
    ISceneNode(const ISceneNode&) = delete;
    ISceneNode& operator=(const ISceneNode&) = delete;

    // What io::IAttributeExchangingObject declares, for nodes.
    virtual void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const;
    virtual void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options);

    ~ISceneNode() override;

    // Registration with the scene manager for this frame; true lets the culler go on into the
    // children.
    virtual bool onRegisterSceneNode(const void* context);
    virtual bool onRegisterSceneNodeCompile(const void* context);
    virtual void onAnimate(float time);
    virtual bool onAnimate(unsigned int time);
    virtual void onUpdateTime(float time);
    virtual bool onUpdateTime(unsigned int time);
    virtual void render(void* context) = 0;
    virtual void renderCompile(void* context);
    virtual void getRenderTree(SRenderTree* tree);
    virtual int getRenderVertexCount(void* context) const;

    virtual const char* getName() const;
    virtual void setName(const char* name);
    virtual void setName(const std::string& name);

    // In the node's own space.
    virtual const core::aabbox3df& getBoundingBox() const = 0;
    // In world space; recomputed from the box and the world matrix when stale.
    const core::aabbox3df& getTransformedBoundingBox() const override;
    virtual void getTransformedBoundingBox(const void* context, core::aabbox3df& out) const;
    virtual const core::matrix4& getAbsoluteTransformation() const;

    virtual void setVisible(bool visible);
    // Effective visibility: the node and every ancestor are visible.
    virtual bool isVisible(const void* context = nullptr) const;
    virtual void getCullingData(ICullingDataConsumer& consumer);

    virtual int getID() const;
    virtual void setID(int id);
    virtual const char* getUID() const;
    virtual const char* getScopeID() const;

    // Ignores an empty child and the node itself; moves a child that has another parent.
    virtual void addChild(const boost::intrusive_ptr<ISceneNode>& child);
    // addChild for a node just made: no parent, a count of 0, known to no other thread. The
    // list's reference is its first and is set without a locked operation. In line (below).
    void addFreshChild(ISceneNode* child);
    // addFreshChild where the caller knows what it would check: child is a node just made (no
    // parent, a count of 0, no scene manager, its visibility the same whatever it inherits, as a
    // fresh node's inherited bit is set) and this node is in no scene manager's hands and
    // effectively visible. Then the link tells no culler and changes no one's visibility: it is
    // only its stores. In line (below).
    void linkFreshChildOutsideScene(ISceneNode* child);
    // False when child is not a child of this node.
    virtual bool removeChild(const boost::intrusive_ptr<ISceneNode>& child);
    virtual void removeAll();
    virtual void remove();

    virtual void addAnimator(const boost::intrusive_ptr<ISceneNodeAnimator>& animator);
    virtual void removeAnimator(const boost::intrusive_ptr<ISceneNodeAnimator>& animator);
    virtual void removeAnimators();

    virtual boost::intrusive_ptr<video::CMaterial> getMaterial(unsigned int index) const;
    virtual unsigned int getMaterialCount() const;

    virtual const core::vector3df& getScale() const;
    virtual void setScale(const core::vector3df& scale);
    virtual const core::quaternion& getRotation() const;
    virtual void setRotation(const core::quaternion& rotation);
    virtual const core::vector3df& getPosition() const;
    virtual void setPosition(const core::vector3df& position);

    virtual void setAutomaticCulling(const void* context, E_CULLING_TYPE type);
    virtual E_CULLING_TYPE getAutomaticCulling(const void* context = nullptr) const;

    virtual const char* getUserProperty() const;
    virtual const char* getUserPropertyStr() const;

    virtual void setTriangleSelector(const boost::intrusive_ptr<ITriangleSelector>& selector);
    const boost::intrusive_ptr<ITriangleSelector>& getTriangleSelector() const { return TriangleSelector; }

    // Recomputes the world matrix when this node or its parent is marked moved; true when it
    // did.
    virtual bool updateAbsolutePositionInternal();

    virtual E_SCENE_NODE_TYPE getType() const;
    // A deep copy of the subtree with fresh animators, in no scene until attached. May be
    // empty for node types that are not copied.
    virtual boost::intrusive_ptr<ISceneNode> clone() const = 0;

    virtual void setCameraOffset(float offset);
    virtual float getCameraOffset() const;
    virtual void setRenderingLayer(int layer);
    virtual int getRenderingLayer() const;

    virtual void resetTransform(bool recursive);
    virtual void setAsShadowCaster(bool caster);

    // Hands the scene manager to this node and its whole subtree, calling
    // onChangedSceneManager on each.
    virtual void setSceneManager(CSceneManager* manager);
    // Called on a descendant whose effective visibility changed, never on the node whose
    // setVisible started the change.
    virtual void onVisibilityChange(bool visibleNow);
    virtual void onChangedSceneManager();

    void setPosition(float x, float y, float z) { setPosition(core::vector3df(x, y, z)); }
    core::vector3df getAbsolutePosition() const;
    void setAutomaticCulling(E_CULLING_TYPE type);
    void setIsDebugObject(bool debugObject);
    bool isDebugObject() const { return (Flags & EF_DEBUG_OBJECT) != 0; }

    ISceneNode* getParent() const { return Parent; }
    CSceneManager* getSceneManager() const { return SceneManager; }
    const SceneNodeList& getChildren() const { return Children; }
    const SceneNodeAnimatorList& getAnimators() const { return Animators; }

    const core::matrix4& getRelativeTransformation() const;
    // The relative matrix's values, as getRelativeTransformation gives them (the component bits
    // cleared the same way), without keeping a matrix the node does not keep yet: built into
    // scratch then.
    // In line: the walks call it once per node.
    [[gnu::always_inline]] const core::matrix4& relativeMatrix(core::matrix4& scratch) const
    {
        if (RelativeKept == nullptr && unturnedUnscaled()) {
            // Most nodes only move: the builder's rotation-scale part is the identity's values.
            setIdentityMoved(scratch, Position);
            Flags &= ~static_cast<std::uint32_t>(EF_COMPONENTS_CHANGED);
            return scratch;
        }
        return relativeMatrixBuilt(scratch);
    }
    bool keepsRelativeMatrix() const { return RelativeKept != nullptr; }
    // A rotation of exactly (+0, +0, +0, 1) and a scale of exactly 1: the relative matrix built
    // from the components is the identity's values moved by the position.
    bool unturnedUnscaled() const
    {
        const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
        return (bits(Rotation.X) | bits(Rotation.Y) | bits(Rotation.Z) | (bits(Rotation.W) ^ 0x3F800000u)) == 0 &&
               Scale.X == 1.0f && Scale.Y == 1.0f && Scale.Z == 1.0f;
    }
    void setRelativeTransformation(const core::matrix4& m);
    // Keeps m as the world matrix and derives the local transform from the parent's.
    void setAbsoluteTransformation(const core::matrix4& m);
    // recursive: the whole subtree through the traversal; otherwise this node only, marking
    // its direct children moved when it changed.
    void updateAbsolutePosition(bool recursive);
    bool definitelyHaveAbsoluteTransformation() const { return !AbsoluteTransformation.getDefinitelyIdentityMatrix(); }
    // A matrix built from the components never carries the hint.
    bool definitelyHaveRelativeTransformation() const
    {
        return RelativeKept == nullptr || !RelativeKept->getDefinitelyIdentityMatrix();
    }

    // Look-ups over this node's subtree, the node itself tested first. Names, unique ids and
    // scope ids compare ignoring letter case; ESNT_ANY matches every node.
    boost::intrusive_ptr<ISceneNode> getSceneNodeFromType(E_SCENE_NODE_TYPE type);
    boost::intrusive_ptr<ISceneNode> getSceneNodeFromUID(const char* uid);
    boost::intrusive_ptr<ISceneNode> getSceneNodeFromScopeID(const char* scopeId);
    boost::intrusive_ptr<ISceneNode> getSceneNodeFromName(const char* name);
    void getSceneNodesFromType(E_SCENE_NODE_TYPE type, std::vector<boost::intrusive_ptr<ISceneNode>>& out);

    const boost::intrusive_ptr<IUserData>& getUserData() const { return UserData; }
    void setUserData(const boost::intrusive_ptr<IUserData>& data) { UserData = data; }

    // The flag word (E_FLAG); traversals and the scene manager read and set bits directly.
    std::uint32_t getFlags() const { return Flags; }
    bool hasFlag(std::uint32_t flag) const { return (Flags & flag) != 0; }
    void setFlag(std::uint32_t flag, bool on)
    {
        if (on)
            Flags |= flag;
        else
            Flags &= ~flag;
    }

protected:
    // m := the identity's values moved by t, no hint: a column at a time, since the walks read the
    // matrix back in columns at once (a column read over smaller writes still on their way waits).
    static void setIdentityMoved(core::matrix4& m, const core::vector3df& t)
    {
        float* e = m.pointer();
#if defined(__SSE2__)
        _mm_storeu_ps(e, _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f));
        _mm_storeu_ps(e + 4, _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f));
        _mm_storeu_ps(e + 8, _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f));
        _mm_storeu_ps(e + 12, _mm_setr_ps(t.X, t.Y, t.Z, 1.0f));
#else
        for (int i = 0; i < 12; ++i)
            e[i] = i % 5 == 0 ? 1.0f : 0.0f;
        e[12] = t.X;
        e[13] = t.Y;
        e[14] = t.Z;
        e[15] = 1.0f;
#endif
        m.setDefinitelyIdentityMatrix(false);
    }
    // The world matrix an at-rest node is made with: the identity's values, no hint.
    void writeRestWorld()
    {
        AbsoluteTransformation.makeIdentity();
        AbsoluteTransformation.setDefinitelyIdentityMatrix(false);
    }
    void onDelete() override;
    // Copies this node's state from other and deep-copies other's children and animators.
    void cloneMembers(const ISceneNode* other);

    // What the culler and the traversals read of every node comes first, next to the sibling
    // links, so a walk over many nodes touches one or two cache lines of each.
    mutable std::uint32_t Flags = EF_DEFAULT;
    mutable core::aabbox3df TransformedBoundingBox;
    ISceneNode* Parent = nullptr;
    SceneNodeList Children;
    std::string Name;
    core::matrix4 AbsoluteTransformation;
    core::vector3df Position;
    core::quaternion Rotation;
    core::vector3df Scale;
    SceneNodeAnimatorList Animators;
    int ID;
    CSceneManager* SceneManager = nullptr;
    boost::intrusive_ptr<ITriangleSelector> TriangleSelector;
    boost::intrusive_ptr<IUserData> UserData;
    float CameraOffset = 0.0f;
    int RenderingLayer = 0;

private:
    // The kept relative matrix (see the top); null while the components alone make it.
    mutable core::matrix4* RelativeKept = nullptr;

    struct SSetSceneManager;

    void setParent(ISceneNode* parent);
    // The kept relative matrix, made (from the components) when there is none yet.
    core::matrix4& keptRelative() const;
    const core::matrix4& relativeMatrixBuilt(core::matrix4& scratch) const;
    // The rest of addChild, once the list's reference is taken.
    void linkChild(ISceneNode* node);
};

inline bool isEffectivelyVisible(std::uint32_t flags)
{
    return (flags & ISceneNode::EF_VISIBLE_MASK) == ISceneNode::EF_VISIBLE_MASK;
}

[[gnu::always_inline]] inline void ISceneNode::addFreshChild(ISceneNode* child)
{
    if (child == nullptr || child == this)
        return;
    assert(child->getReferenceCount() == 0 && child->Parent == nullptr);
    // Outside any scene manager (a tree being built) with no change of visibility, linkChild
    // comes down to the plain link: no culler to tell, no manager to hand over.
    if (SceneManager == nullptr && child->SceneManager == nullptr &&
        isEffectivelyVisible(child->Flags) == isEffectivelyVisible(child->Flags | EF_VISIBLE_INHERITED) &&
        isEffectivelyVisible(Flags)) {
        linkFreshChildOutsideScene(child);
        return;
    }
    child->grabFirst();
    linkChild(child);
}

[[gnu::always_inline]] inline void ISceneNode::linkFreshChildOutsideScene(ISceneNode* child)
{
    assert(child != nullptr && child != this && child->getReferenceCount() == 0 && child->Parent == nullptr);
    assert(SceneManager == nullptr && child->SceneManager == nullptr && isEffectivelyVisible(Flags) &&
           isEffectivelyVisible(child->Flags) == isEffectivelyVisible(child->Flags | EF_VISIBLE_INHERITED));
    child->grabFirst();
    Children.push_back(*child);
    child->Parent = this;
    child->Flags |= EF_TRANSFORM_CHANGED | EF_VISIBLE_INHERITED;
}

} // namespace lumora::scene
