/*
 * Keeps the scene tree and what flows down it: transforms, visibility and the scene manager.
 * Setters store a component and raise flags; updateAbsolutePosition later combines the parent's
 * world matrix with the node's relative one, so parents must be updated before their children. The
 * world box is worked out only when it is asked for. Each child link owns one reference, and
 * linking a node hands it the parent's manager and visibility. When the manager has a culler, it
 * is told about changes to links, animators and visibility.
 */
#include "lumora/scene/node/ISceneNode.h"

#include "lumora/core/getStrings.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/node/SceneNodeTraversals.h"

#include "scene/node/SceneNodeMath.h"

#include <bit>
#include <cassert>
#include <cstring>
#include <cwchar>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace lumora::scene {

namespace {

// One null test on the result covers both a missing manager and a missing culler.
ICuller* cullerOf(const CSceneManager* manager)
{
    return manager != nullptr ? manager->getCuller() : nullptr;
}

// Sets visibleInherited to Value below a node whose effective visibility changed; a node whose
// own effective visibility does not change (it hides itself) ends the walk in its branch.
struct SPropagateVisibility : STraversalNoLeave {
    // One value serves the whole walk, because the walk goes below a node only when that node has
    // just changed too.
    bool Value;

    explicit SPropagateVisibility(bool value) : Value(value) {}
    EWalkStep reach(ISceneNode* node)
    {
        const bool before = node->isVisible();
        node->setFlag(ISceneNode::EF_VISIBLE_INHERITED, Value);
        const bool now = node->isVisible();
        if (now == before)
            return EWalkStep::Skip;
        node->onVisibilityChange(now);
        // Visibility is read again because onVisibilityChange may have changed it back, and then
        // the nodes below have nothing to follow.
        return node->isVisible() != before ? EWalkStep::Visit : EWalkStep::Skip;
    }
};

} // namespace

// Each node stores its own manager pointer, so the walk skips no branch. The pointer is set before
// the hook runs, so onChangedSceneManager already sees the new manager.
struct ISceneNode::SSetSceneManager : STraversalNoLeave {
    CSceneManager* Manager;

    explicit SSetSceneManager(CSceneManager* manager) : Manager(manager) {}
    EWalkStep reach(ISceneNode* node)
    {
        node->SceneManager = Manager;
        node->onChangedSceneManager();
        return EWalkStep::Visit;
    }
};

ISceneNode::ISceneNode(int id, const core::vector3df& position, const core::quaternion& rotation,
                       const core::vector3df& scale)
    : Position(position), Rotation(rotation), Scale(scale), ID(id)
{
    // Most nodes start at the origin, unrotated and unscaled: their matrices already hold the
    // identity that the update would compute, bit for bit.
    static const core::vector3df Origin(0.0f, 0.0f, 0.0f);
    // The test below compares bytes, so -0.0f does not pass for 0.0f: such a node takes the full
    // update and keeps its sign bits.
    static const core::quaternion Unrotated(0.0f, 0.0f, 0.0f, 1.0f);
    static const core::vector3df Unscaled(1.0f, 1.0f, 1.0f);
    // The arguments are compared, not the members just written from them: reading those back
    // waits on the stores into a cell that is usually cold.
    if (std::memcmp(&position, &Origin, sizeof Origin) == 0 &&
        std::memcmp(&rotation, &Unrotated, sizeof Unrotated) == 0 &&
        std::memcmp(&scale, &Unscaled, sizeof Unscaled) == 0) {
        // The mark stays off although the values are the identity, just as buildRelative leaves
        // it, so both ways through the constructor give the same matrix state.
        AbsoluteTransformation.setDefinitelyIdentityMatrix(false);
        Flags &= ~static_cast<std::uint32_t>(EF_COMPONENTS_CHANGED);
        Flags |= EF_BOX_STALE;
        return;
    }
    updateAbsolutePosition(false);
}

namespace {

// Children whose last reference a dying node held, waiting for the outermost destructor of this
// thread to release them: releasing them from inside their parent's destructor would nest one
// destructor per tree level, and a deep chain would exhaust the stack.
thread_local std::vector<ISceneNode*>* PendingReleases = nullptr;

} // namespace

ISceneNode::~ISceneNode()
{
    std::vector<ISceneNode*> pending;
    // A null pointer means no other node destructor is running on this thread. In a chain A, B, C,
    // A queues B and drops it in its loop; B's destructor queues C and returns, and A drops C. The
    // nesting stays at two destructors however long the chain is.
    const bool outermost = PendingReleases == nullptr;
    if (outermost)
        PendingReleases = &pending;

    // removeAll, with the last references handed to the loop below.
    while (!Children.empty()) {
        ISceneNode* child = &Children.front();
        Children.pop_front();
        child->Parent = nullptr;
        if (ICuller* culler = cullerOf(SceneManager))
            culler->notifyHierarchyChanged(this, child);
        // A count of 1 means the list's reference is the last, and it passes to the queue. A child
        // that is held elsewhere only loses this reference and lives on without a parent.
        if (child->getReferenceCount() == 1)
            PendingReleases->push_back(child);
        else
            child->drop();
    }
    UserData.reset();
    TriangleSelector.reset();
    Animators.clear();
    delete RelativeKept;

    // The loop uses an index, not an iterator, because a drop can make the vector grow and move
    // its storage.
    if (outermost) {
        // Each release may queue its own children behind the end.
        for (std::size_t i = 0; i < pending.size(); ++i)
            pending[i]->drop();
        // Cleared only after the loop, so nested destructors find the queue, and before the vector
        // dies, so no later destructor on this thread writes to it.
        PendingReleases = nullptr;
    }
}

// Here the animators get their onUnbind call; the destructor just clears the list without it.
void ISceneNode::onDelete()
{
    removeAnimators();
}

bool ISceneNode::onRegisterSceneNode(const void*)
{
    return true;
}

bool ISceneNode::onRegisterSceneNodeCompile(const void* context)
{
    return onRegisterSceneNode(context);
}

void ISceneNode::onAnimate(float time)
{
    if (!hasFlag(EF_ANIMATION_ENABLED))
        return;
    // animateNode must not take its own animator off this node, since the loop still stands on
    // that list entry.
    for (const auto& animator : Animators)
        animator->animateNode(this, time);
}

bool ISceneNode::onAnimate(unsigned int)
{
    return false;
}

void ISceneNode::onUpdateTime(float time)
{
    if (!hasFlag(EF_ANIMATION_ENABLED))
        return;
    for (const auto& animator : Animators)
        animator->updateTime(time);
}

bool ISceneNode::onUpdateTime(unsigned int)
{
    return false;
}

void ISceneNode::renderCompile(void* context)
{
    render(context);
}

// Turns the given record into a group that holds a record for this node first and then one filled
// by each child. A node with two children gives three entries. The records come from the pool, so
// the tree has to go back through SRenderTree::release.
void ISceneNode::getRenderTree(SRenderTree* tree)
{
    if (tree == nullptr)
        return;
    tree->Kind = SRenderTree::EK_GROUP;
    SRenderTree* self = SRenderTree::allocate();
    self->Node = this;
    tree->Children.push_back(self);
    for (auto& child : Children) {
        SRenderTree* record = SRenderTree::allocate();
        child.getRenderTree(record);
        tree->Children.push_back(record);
    }
}

int ISceneNode::getRenderVertexCount(void*) const
{
    return -1;
}

const char* ISceneNode::getName() const
{
    return Name.c_str();
}

void ISceneNode::setName(const char* name)
{
    Name = name != nullptr ? name : "";
}

void ISceneNode::setName(const std::string& name)
{
    Name = name;
}

const core::aabbox3df& ISceneNode::getTransformedBoundingBox() const
{
    // The cached box is redone only when this flag is set. Code that changes the local box without
    // raising the flag will keep getting the old world box.
    if (hasFlag(EF_BOX_STALE)) {
        TransformedBoundingBox = transformBox(getBoundingBox(), AbsoluteTransformation);
        Flags &= ~EF_BOX_STALE;
    }
    return TransformedBoundingBox;
}

void ISceneNode::getTransformedBoundingBox(const void*, core::aabbox3df& out) const
{
    out = getTransformedBoundingBox();
}

const core::matrix4& ISceneNode::getAbsoluteTransformation() const
{
    return AbsoluteTransformation;
}

void ISceneNode::setVisible(bool visible)
{
    if (hasFlag(EF_VISIBLE_SELF) == visible)
        return;
    const bool before = isVisible();
    setFlag(EF_VISIBLE_SELF, visible);
    const bool now = isVisible();
    // Under a hidden parent the node's own switch changes nothing that can be seen. The flags
    // below it are right already, so there is no walk and no notice.
    if (now == before)
        return;
    // While hidden the position traversals skipped this subtree and may have missed moves of
    // its ancestors: recompute it on the next update.
    if (now)
        Flags |= EF_TRANSFORM_CHANGED;
    if (SceneManager == nullptr)
        return;
    for (auto& child : Children) {
        SPropagateVisibility propagate(now);
        walkSubtree(&child, propagate);
    }
    if (ICuller* culler = cullerOf(SceneManager))
        culler->notifyVisibilityChanged(this);
}

bool ISceneNode::isVisible(const void*) const
{
    return isEffectivelyVisible(Flags);
}

void ISceneNode::getCullingData(ICullingDataConsumer&) {}

int ISceneNode::getID() const
{
    return ID;
}

void ISceneNode::setID(int id)
{
    ID = id;
}

const char* ISceneNode::getUID() const
{
    return "";
}

const char* ISceneNode::getScopeID() const
{
    return "";
}

// The list's reference is taken before remove() gives up the old parent's, so the node cannot die
// between the two. Adding a node again to the same parent moves it to the end of the list. Null
// and the node itself are ignored.
void ISceneNode::addChild(const boost::intrusive_ptr<ISceneNode>& child)
{
    if (!child || child.get() == this)
        return;
    ISceneNode* node = child.get();
    // The list's reference.
    node->grab();
    node->remove();
    linkChild(node);
}

// The node must arrive without a parent and with the list's reference already counted. If it still
// had a parent, setParent would call remove() after the push.
void ISceneNode::linkChild(ISceneNode* node)
{
    Children.push_back(*node);
    node->setParent(this);

    const bool before = node->isVisible();
    node->setFlag(EF_VISIBLE_INHERITED, isVisible());
    bool changed = node->isVisible() != before;
    if (changed) {
        node->onVisibilityChange(node->isVisible());
        // The hook may undo the change, so the node is asked again before its subtree is walked.
        // The walk starts at its children because its own flag is already set.
        changed = node->isVisible() != before;
        if (changed) {
            for (auto& grandChild : node->Children) {
                SPropagateVisibility propagate(isVisible());
                walkSubtree(&grandChild, propagate);
            }
        }
    }

    if (ICuller* culler = cullerOf(SceneManager)) {
        culler->notifyHierarchyChanged(this, node);
        if (changed)
            culler->notifyVisibilityChanged(this);
    }
}

// The parent test is what allows the erase: s_iterator_to needs a node that really is in this
// list. The removed node keeps its scene manager and inherited visibility until it is linked
// again.
bool ISceneNode::removeChild(const boost::intrusive_ptr<ISceneNode>& child)
{
    if (!child || child->Parent != this)
        return false;
    ISceneNode* node = child.get();
    Children.erase(SceneNodeList::s_iterator_to(*node));
    node->Parent = nullptr;
    // The caller holds child, so the list's reference is never the last one here.
    node->drop();
    if (ICuller* culler = cullerOf(SceneManager))
        culler->notifyHierarchyChanged(this, node);
    return true;
}

void ISceneNode::removeAll()
{
    auto it = Children.begin();
    while (it != Children.end()) {
        boost::intrusive_ptr<ISceneNode> child(&*it);
        // Step on before removing, because the erase unlinks the element the iterator stands on.
        ++it;
        removeChild(child);
    }
}

void ISceneNode::remove()
{
    // A node without a parent has nothing to leave: no reference traffic for it.
    if (Parent == nullptr)
        return;
    // self keeps the node alive through removeChild. If the list held the last other reference,
    // the node dies when self goes out of scope, so a caller without its own reference must not
    // touch it afterwards.
    boost::intrusive_ptr<ISceneNode> self(this);
    Parent->removeChild(self);
}

// parent must not be null: its manager is read below.
void ISceneNode::setParent(ISceneNode* parent)
{
    // Only addChild calls this, holding the list's reference, so the node outlives remove().
    if (Parent != nullptr)
        remove();
    Parent = parent;
    Flags |= EF_TRANSFORM_CHANGED;
    // The subtree is walked only when the manager really differs, which spares moves within one
    // scene.
    if (parent->SceneManager != SceneManager)
        setSceneManager(parent->SceneManager);
}

// Duplicates are not filtered: an animator added twice is listed and bound twice, and
// removeAnimator takes off one entry per call.
void ISceneNode::addAnimator(const boost::intrusive_ptr<ISceneNodeAnimator>& animator)
{
    if (!animator)
        return;
    Animators.push_back(animator);
    animator->onBind(this);
    if (ICuller* culler = cullerOf(SceneManager))
        culler->notifyHierarchyChanged(nullptr, this);
}

void ISceneNode::removeAnimator(const boost::intrusive_ptr<ISceneNodeAnimator>& animator)
{
    for (auto it = Animators.begin(); it != Animators.end(); ++it) {
        if (it->get() != animator.get())
            continue;
        // Keeps the animator alive through onUnbind when the list holds the last reference.
        boost::intrusive_ptr<ISceneNodeAnimator> held(*it);
        held->onUnbind(this);
        Animators.erase(it);
        if (ICuller* culler = cullerOf(SceneManager))
            culler->notifyHierarchyChanged(nullptr, this);
        return;
    }
}

// Unbinds the animators first and empties the list in one go, so the culler gets a single notice
// instead of one per animator.
void ISceneNode::removeAnimators()
{
    for (const auto& animator : Animators)
        animator->onUnbind(this);
    Animators.clear();
    if (ICuller* culler = cullerOf(SceneManager))
        culler->notifyHierarchyChanged(nullptr, this);
}

boost::intrusive_ptr<video::CMaterial> ISceneNode::getMaterial(unsigned int) const
{
    return {};
}

unsigned int ISceneNode::getMaterialCount() const
{
    return 0;
}

const core::vector3df& ISceneNode::getScale() const
{
    return Scale;
}

// Only stores and marks. The scale bit tells getRelativeTransformation what to rebuild, and
// EF_TRANSFORM_CHANGED makes the next update redo the world matrix; until then
// getAbsoluteTransformation returns the old one. Rotation and position work the same way.
void ISceneNode::setScale(const core::vector3df& scale)
{
    Scale = scale;
    Flags |= EF_SCALE_CHANGED | EF_TRANSFORM_CHANGED;
}

const core::quaternion& ISceneNode::getRotation() const
{
    return Rotation;
}

void ISceneNode::setRotation(const core::quaternion& rotation)
{
    Rotation = rotation;
    Flags |= EF_ROTATION_CHANGED | EF_TRANSFORM_CHANGED;
}

const core::vector3df& ISceneNode::getPosition() const
{
    return Position;
}

void ISceneNode::setPosition(const core::vector3df& position)
{
    Position = position;
    Flags |= EF_POSITION_CHANGED | EF_TRANSFORM_CHANGED;
}

void ISceneNode::setAutomaticCulling(const void*, E_CULLING_TYPE type)
{
    setAutomaticCulling(type);
}

E_CULLING_TYPE ISceneNode::getAutomaticCulling(const void*) const
{
    return static_cast<E_CULLING_TYPE>(Flags & EF_CULLING_MASK);
}

void ISceneNode::setAutomaticCulling(E_CULLING_TYPE type)
{
    // Three bits hold every culling type, frustum_box_3 included.
    const std::uint32_t value = type <= EAC_FRUSTUM_BOX_3 ? type : EAC_OFF;
    // The type is stored unshifted in the mask's bits, and the other flags are kept. A value past
    // the last type has already become EAC_OFF, so it cannot spill into them.
    Flags = (Flags & ~static_cast<std::uint32_t>(EF_CULLING_MASK)) | value;
}

const char* ISceneNode::getUserProperty() const
{
    return nullptr;
}

const char* ISceneNode::getUserPropertyStr() const
{
    return nullptr;
}

void ISceneNode::setTriangleSelector(const boost::intrusive_ptr<ITriangleSelector>& selector)
{
    TriangleSelector = selector;
}

namespace {

// The relative matrix of the components, all of it: the rotation-scale part, then the move.
// Written a column at a time: the walks read it back in columns right away, and a column read
// over several smaller writes still on their way waits for them.
void buildRelative(core::matrix4& m, const core::vector3df& position, const core::quaternion& rotation,
                   const core::vector3df& scale)
{
    float c[16];
    // Unturned (+0, +0, +0, 1) and unscaled, as most nodes are: the rotation-scale part the
    // builder makes is the identity's values, bit for bit.
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    // 0x3F800000 is the bit pattern of 1.0f, so the XOR gives zero only for a W of exactly 1. A
    // component of -0.0f has its sign bit set and takes the long way.
    if ((bits(rotation.X) | bits(rotation.Y) | bits(rotation.Z) | (bits(rotation.W) ^ 0x3F800000u)) == 0 &&
        scale.X == 1.0f && scale.Y == 1.0f && scale.Z == 1.0f) {
        for (int i = 0; i < 12; ++i)
            c[i] = i % 5 == 0 ? 1.0f : 0.0f;
    } else {
        // setRotationScale's terms in its order.
        const float X = rotation.X, Y = rotation.Y, Z = rotation.Z, W = rotation.W;
        // These terms expect a unit quaternion. For a quarter turn about Z, Z and W are about
        // 0.7071 and X and Y are 0: c[0] is 1 - 2 * 0.5 = 0 and c[1] is 2 * 0.5 = 1, so the first
        // row is (0, 1, 0) and the second (-1, 0, 0).
        c[0] = 1.0f - 2.0f * Y * Y - 2.0f * Z * Z;
        c[1] = 2.0f * X * Y + 2.0f * Z * W;
        c[2] = 2.0f * X * Z - 2.0f * Y * W;
        c[3] = 0.0f;
        c[4] = 2.0f * X * Y - 2.0f * Z * W;
        c[5] = 1.0f - 2.0f * X * X - 2.0f * Z * Z;
        c[6] = 2.0f * Y * Z + 2.0f * X * W;
        c[7] = 0.0f;
        c[8] = 2.0f * X * Z + 2.0f * Y * W;
        c[9] = 2.0f * Y * Z - 2.0f * X * W;
        c[10] = 1.0f - 2.0f * X * X - 2.0f * Y * Y;
        c[11] = 0.0f;
        if (scale.X != 1.0f || scale.Y != 1.0f || scale.Z != 1.0f) {
            const float s[3] = {scale.X, scale.Y, scale.Z};
            // Each scale factor multiplies one whole row: scale.X goes to c[0] to c[2], scale.Y to
            // c[4] to c[6]. That is why row lengths can give the scale back.
            for (int r = 0; r < 3; ++r)
                for (int i = 0; i < 3; ++i)
                    c[4 * r + i] *= s[r];
        }
    }
    c[12] = position.X;
    c[13] = position.Y;
    c[14] = position.Z;
    c[15] = 1.0f;
    float* e = m.pointer();
#if defined(__SSE2__)
    // Neither array is known to be 16-byte aligned, hence the unaligned load and store.
    for (int k = 0; k < 16; k += 4)
        _mm_storeu_ps(e + k, _mm_loadu_ps(c + k));
#else
    std::memcpy(e, c, sizeof c);
#endif
    m.setDefinitelyIdentityMatrix(false);
}

} // namespace

// The matrix is allocated the first time it is needed, belongs to the node and is deleted in its
// destructor. buildRelative fills all sixteen values, so it can start out unset.
core::matrix4& ISceneNode::keptRelative() const
{
    if (RelativeKept == nullptr) {
        RelativeKept = new core::matrix4(core::matrix4::EM4CONST_NOTHING);
        buildRelative(*RelativeKept, Position, Rotation, Scale);
        Flags &= ~static_cast<std::uint32_t>(EF_COMPONENTS_CHANGED);
    }
    return *RelativeKept;
}

const core::matrix4& ISceneNode::getRelativeTransformation() const
{
    if (RelativeKept == nullptr)
        return keptRelative();
    core::matrix4& kept = *RelativeKept;
    if ((Flags & EF_COMPONENTS_CHANGED) == 0)
        return kept;
    // The upper part is rebuilt only after a turn or a scale. A node that just moved keeps the
    // part it has, including a shear that the components could not express.
    if (Flags & (EF_ROTATION_CHANGED | EF_SCALE_CHANGED))
        setRotationScale(kept, Rotation, Scale);
    kept[12] = Position.X;
    kept[13] = Position.Y;
    kept[14] = Position.Z;
    kept.setDefinitelyIdentityMatrix(false);
    Flags &= ~static_cast<std::uint32_t>(EF_COMPONENTS_CHANGED);
    return kept;
}

// The result may refer to scratch or to the kept matrix, so scratch must live as long as the
// result is used. Clearing the component bits loses nothing without a kept matrix, because
// keptRelative builds a new one from the components anyway.
const core::matrix4& ISceneNode::relativeMatrixBuilt(core::matrix4& scratch) const
{
    if (RelativeKept != nullptr)
        return getRelativeTransformation();
    buildRelative(scratch, Position, Rotation, Scale);
    Flags &= ~static_cast<std::uint32_t>(EF_COMPONENTS_CHANGED);
    return scratch;
}

bool ISceneNode::updateAbsolutePositionInternal()
{
    const core::matrix4* parentMatrix = nullptr;
    bool parentMoved = false;
    if (Parent != nullptr) {
        // A parent whose flag is still up has moved in this update, so this node must follow even
        // if it did not change itself. The parent's matrix is used as it stands, so the parent has
        // to be updated first.
        parentMoved = Parent->hasFlag(EF_TRANSFORM_CHANGED);
        parentMatrix = &Parent->getAbsoluteTransformation();
    }
    if (!hasFlag(EF_TRANSFORM_CHANGED) && !parentMoved)
        return false;
    core::matrix4 scratch(core::matrix4::EM4CONST_NOTHING);
    const core::matrix4& relative = relativeMatrix(scratch);
    // A matrix marked as identity saves the product: the other one is copied. Otherwise the parent
    // stands on the left: a parent moved by (10, 0, 0) and a child at (1, 2, 3) give (11, 2, 3).
    if (parentMatrix == nullptr || parentMatrix->getDefinitelyIdentityMatrix())
        AbsoluteTransformation = relative;
    else if (relative.getDefinitelyIdentityMatrix())
        AbsoluteTransformation = *parentMatrix;
    else
        AbsoluteTransformation.setbyproduct(*parentMatrix, relative);
    Flags |= EF_BOX_STALE;
    return true;
}

void ISceneNode::updateAbsolutePosition(bool recursive)
{
    if (recursive) {
        SUpdateAbsolutePositionTraversal traversal;
        traversal.traverse(this);
        return;
    }
    // Without recursion only the direct children are marked. Nodes further down follow when those
    // children are updated in turn.
    if (updateAbsolutePositionInternal())
        for (auto& child : Children)
            child.Flags |= EF_TRANSFORM_CHANGED;
}

void ISceneNode::setRelativeTransformation(const core::matrix4& m)
{
    setPosition(core::vector3df(m[12], m[13], m[14]));
    setRotation(quaternionFromMatrix(m));
    setScale(rowLengths(m));
    // The setters above raised the component bits. The given matrix is stored exactly and the bits
    // are cleared last, or the next read would rebuild it from the components.
    // EF_TRANSFORM_CHANGED stays up, so the world matrix still follows.
    keptRelative() = m;
    Flags &= ~static_cast<std::uint32_t>(EF_COMPONENTS_CHANGED);
}

// Sets the world matrix and, under a parent, works out the local one as the parent's inverse times
// m. With the parent at (10, 0, 0) and m at (12, 0, 0), the local position is (2, 0, 0).
void ISceneNode::setAbsoluteTransformation(const core::matrix4& m)
{
    AbsoluteTransformation = m;
    // The world box follows the new matrix.
    Flags |= EF_BOX_STALE;
    if (Parent == nullptr)
        return;
    const core::matrix4& parent = Parent->getAbsoluteTransformation();
    core::matrix4 inverse(core::matrix4::EM4CONST_NOTHING);
    bool haveInverse = true;
    // An identity is its own inverse. The copy carries the mark along, so the test further down
    // can skip the product too.
    if (parent.getDefinitelyIdentityMatrix())
        inverse = parent;
    else
        haveInverse = parent.getInverse(inverse);

    core::matrix4 local(core::matrix4::EM4CONST_NOTHING);
    if (!haveInverse) {
        // A singular parent maps no local transform onto m: keep m as it is.
        local = m;
    } else if (inverse.getDefinitelyIdentityMatrix()) {
        local = m;
    } else if (m.getDefinitelyIdentityMatrix()) {
        local = inverse;
    } else {
        local.setbyproduct(inverse, m);
    }
    Position.set(local[12], local[13], local[14]);
    Scale = rowLengths(local);
    // The scale is divided out of the rows first, so the quaternion is taken from the rotation
    // alone.
    Rotation = quaternionFromMatrix(withUnitRows(local));
    // Kept as it is: built from the components above it could differ in its last bits (and a
    // shear or a singular parent's matrix has no components that make it). The component bits
    // stay as they were.
    if (RelativeKept == nullptr)
        RelativeKept = new core::matrix4(local);
    else
        *RelativeKept = local;
    for (auto& child : Children)
        child.Flags |= EF_TRANSFORM_CHANGED;
}

core::vector3df ISceneNode::getAbsolutePosition() const
{
    return core::vector3df(AbsoluteTransformation[12], AbsoluteTransformation[13], AbsoluteTransformation[14]);
}

void ISceneNode::setIsDebugObject(bool debugObject)
{
    setFlag(EF_DEBUG_OBJECT, debugObject);
}

E_SCENE_NODE_TYPE ISceneNode::getType() const
{
    return ESNT_UNKNOWN;
}

void ISceneNode::setCameraOffset(float offset)
{
    CameraOffset = offset;
}

float ISceneNode::getCameraOffset() const
{
    return CameraOffset;
}

void ISceneNode::setRenderingLayer(int layer)
{
    RenderingLayer = layer;
}

int ISceneNode::getRenderingLayer() const
{
    return RenderingLayer;
}

void ISceneNode::resetTransform(bool) {}

void ISceneNode::setAsShadowCaster(bool) {}

// Hands the manager to this node and everything below it, then tells the new manager's culler once
// for the whole subtree. With a null manager there is no notice.
void ISceneNode::setSceneManager(CSceneManager* manager)
{
    SSetSceneManager hand(manager);
    walkSubtree(this, hand);
    if (ICuller* culler = cullerOf(manager))
        culler->notifySceneManagerChanged(manager, this);
}

void ISceneNode::onVisibilityChange(bool) {}

void ISceneNode::onChangedSceneManager() {}

// A search without a match leaves a null result, which becomes an empty pointer. The other
// single-node searches below do the same.
boost::intrusive_ptr<ISceneNode> ISceneNode::getSceneNodeFromType(E_SCENE_NODE_TYPE type)
{
    SGetSceneNodeFromTypeTraversal search(type);
    search.traverse(this);
    return boost::intrusive_ptr<ISceneNode>(search.Result);
}

boost::intrusive_ptr<ISceneNode> ISceneNode::getSceneNodeFromUID(const char* uid)
{
    SGetSceneNodeFromUIDTraversal search(uid);
    search.traverse(this);
    return boost::intrusive_ptr<ISceneNode>(search.Result);
}

boost::intrusive_ptr<ISceneNode> ISceneNode::getSceneNodeFromScopeID(const char* scopeId)
{
    SGetSceneNodeFromScopeIDTraversal search(scopeId);
    search.traverse(this);
    return boost::intrusive_ptr<ISceneNode>(search.Result);
}

boost::intrusive_ptr<ISceneNode> ISceneNode::getSceneNodeFromName(const char* name)
{
    SGetSceneNodeFromNameTraversal search(name);
    search.traverse(this);
    return boost::intrusive_ptr<ISceneNode>(search.Result);
}

void ISceneNode::getSceneNodesFromType(E_SCENE_NODE_TYPE type, std::vector<boost::intrusive_ptr<ISceneNode>>& out)
{
    SGetSceneNodesFromTypeTraversal collect(&out, type);
    collect.traverse(this);
}

void ISceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (out == nullptr)
        return;
    const std::uint32_t type = getType();
    // The type code is written as four characters, lowest byte first, with a terminating zero:
    // 0x64636261 would give "abcd".
    const char typeText[5] = {static_cast<char>(type & 0xFF), static_cast<char>((type >> 8) & 0xFF),
                              static_cast<char>((type >> 16) & 0xFF), static_cast<char>((type >> 24) & 0xFF), 0};
    out->addString("Type", typeText, true);
    out->addString("Name", getName(), false);
    out->addString("UID", getUID(), false);
    out->addString("ScopeID", getScopeID(), false);
    out->addInt("Id", ID, false);
    out->addVector3d("Position", getPosition(), false);
    out->addQuaternion("Rotation", getRotation(), false);
    out->addVector3d("Scale", getScale(), false);
    out->addBool("Visible", isEffectivelyVisible(Flags), false);
    out->addEnum("AutomaticCulling", static_cast<int>(Flags & EF_CULLING_MASK), core::getStrings<E_CULLING_TYPE>(),
                 false);
    out->addBool("IsDebugObject", isDebugObject(), false);
    // deserializeAttributes tests the same condition for these two values, so the two methods have
    // to change together.
    if (options != nullptr && options->Flags == 2) {
        out->addFloat("Camera Offset", getCameraOffset(), false);
        out->addInt("Rendering Layer", getRenderingLayer(), false);
    }
}

void ISceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (in == nullptr)
        return;
    // A scene file may leave attributes out: what is missing keeps its current value.
    if (in->existsAttribute("Name"))
        setName(in->getString("Name"));
    if (in->existsAttribute("Id"))
        ID = in->getInt("Id");
    if (in->existsAttribute("Position"))
        setPosition(in->getVector3d("Position"));
    if (in->existsAttribute("Rotation")) {
        // A rotation can be stored in two forms. One typed vector3d holds Euler angles in degrees
        // and is converted; anything else is read as a quaternion.
        const wchar_t* kind = in->getAttributeTypeString("Rotation");
        if (kind != nullptr && std::wcscmp(kind, L"vector3d") == 0) {
            const core::vector3df degrees = in->getVector3d("Rotation");
            setRotation(quaternionFromEulerDegrees(degrees));
        } else {
            setRotation(in->getQuaternion("Rotation"));
        }
    }
    if (in->existsAttribute("Scale"))
        setScale(in->getVector3d("Scale"));
    if (in->existsAttribute("Visible"))
        setVisible(in->getBool("Visible"));
    if (in->existsAttribute("AutomaticCulling")) {
        const int culling = in->getEnum("AutomaticCulling", core::getStrings<E_CULLING_TYPE>());
        // A negative result is not a type, so the current culling is kept.
        if (culling >= 0)
            setAutomaticCulling(static_cast<E_CULLING_TYPE>(culling));
    }
    if (in->existsAttribute("IsDebugObject"))
        setIsDebugObject(in->getBool("IsDebugObject"));
    if (options != nullptr && options->Flags == 2) {
        if (in->existsAttribute("Camera Offset"))
            setCameraOffset(in->getFloat("Camera Offset"));
        if (in->existsAttribute("Rendering Layer"))
            setRenderingLayer(in->getInt("Rendering Layer"));
    }
    // The setters above only raised flags. This brings the node's own world matrix up to date and
    // marks its direct children.
    updateAbsolutePosition(false);
}

// Meant for a freshly made copy: children and animators are added to what is there, not put in
// place of it. The triangle selector is shared with the source, while children and animators are
// cloned.
void ISceneNode::cloneMembers(const ISceneNode* other)
{
    Name = other->getName();
    AbsoluteTransformation = other->AbsoluteTransformation;
    if (other->RelativeKept != nullptr) {
        if (RelativeKept == nullptr)
            RelativeKept = new core::matrix4(*other->RelativeKept);
        else
            *RelativeKept = *other->RelativeKept;
    } else {
        // The source has no kept matrix, so an old one here must go, or it would be returned in
        // place of the copied components.
        delete RelativeKept;
        RelativeKept = nullptr;
    }
    Position = other->Position;
    Rotation = other->Rotation;
    Scale = other->Scale;
    ID = other->ID;
    setTriangleSelector(other->TriangleSelector);
    setAutomaticCulling(static_cast<E_CULLING_TYPE>(other->Flags & EF_CULLING_MASK));
    // The copy's world box is not cached yet, whatever the source's flag says.
    Flags = other->Flags | EF_BOX_STALE;
    // The copy belongs to no scene until it is linked. This has to come before the children are
    // added, because addChild passes the manager on to them.
    SceneManager = nullptr;
    UserData = other->UserData;
    for (const auto& child : other->Children) {
        boost::intrusive_ptr<ISceneNode> copy = child.clone();
        addChild(copy);
    }
    // An animator whose clone comes back null is left out. The others go through addAnimator, so
    // each is bound to the copy and not to the source.
    for (const auto& animator : other->Animators) {
        boost::intrusive_ptr<ISceneNodeAnimator> copy = animator->clone();
        if (copy)
            addAnimator(copy);
    }
}

} // namespace lumora::scene
