#include "lumora/collada/node/CSceneNode.h"

#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/scene/node/SceneNodeTraversals.h"

#include "collada/node/SLeafWalk.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <typeinfo>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace lumora::collada {

namespace {

bool isType(std::uint32_t type, const char (&code)[5])
{
    return type == vnf::FourCC(code);
}

// A box through a child's rest matrix: the child's box in its parent's space.
core::aabbox3df boxInParent(const core::aabbox3df& local, const core::matrix4& rest)
{
    const float* m = rest.pointer();
#if defined(__SSE2__)
    // The three axes at once, in lanes: the same products, the same pairs picked and the same
    // sums in the same order as below (min_ps(b, a) picks as std::min(a, b) does, NaN and signed
    // zeros included), with no branch on the matrix's values. The fourth lane is discarded.
    const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8);
    const __m128 move = _mm_loadu_ps(m + 12);
    const __m128 a0 = _mm_mul_ps(c0, _mm_set1_ps(local.MinEdge.X)), b0 = _mm_mul_ps(c0, _mm_set1_ps(local.MaxEdge.X));
    const __m128 a1 = _mm_mul_ps(c1, _mm_set1_ps(local.MinEdge.Y)), b1 = _mm_mul_ps(c1, _mm_set1_ps(local.MaxEdge.Y));
    const __m128 a2 = _mm_mul_ps(c2, _mm_set1_ps(local.MinEdge.Z)), b2 = _mm_mul_ps(c2, _mm_set1_ps(local.MaxEdge.Z));
    const __m128 lo = _mm_add_ps(_mm_add_ps(_mm_add_ps(move, _mm_min_ps(b0, a0)), _mm_min_ps(b1, a1)), _mm_min_ps(b2, a2));
    const __m128 hi = _mm_add_ps(_mm_add_ps(_mm_add_ps(move, _mm_max_ps(b0, a0)), _mm_max_ps(b1, a1)), _mm_max_ps(b2, a2));
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, lo);
    _mm_store_ps(h, hi);
    return core::aabbox3df(l[0], l[1], l[2], h[0], h[1], h[2]);
#else
    const float mins[3] = {local.MinEdge.X, local.MinEdge.Y, local.MinEdge.Z};
    const float maxs[3] = {local.MaxEdge.X, local.MaxEdge.Y, local.MaxEdge.Z};
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        const float a0 = m[i] * mins[0], b0 = m[i] * maxs[0];
        const float a1 = m[i + 4] * mins[1], b1 = m[i + 4] * maxs[1];
        const float a2 = m[i + 8] * mins[2], b2 = m[i + 8] * maxs[2];
        lo[i] = ((m[12 + i] + std::min(a0, b0)) + std::min(a1, b1)) + std::min(a2, b2);
        hi[i] = ((m[12 + i] + std::max(a0, b0)) + std::max(a1, b1)) + std::max(a2, b2);
    }
    return core::aabbox3df(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
#endif
}

core::aabbox3df boxInParent(const scene::ISceneNode& child)
{
    core::matrix4 scratch(core::matrix4::EM4CONST_NOTHING);
    return boxInParent(child.getBoundingBox(), child.relativeMatrix(scratch));
}

// In line: the walk at attach calls it once per node.
[[gnu::always_inline]] inline void gather(core::aabbox3df& box, const core::aabbox3df& child, bool& first)
{
    if (first) {
        box = child;
    } else {
        // addInternalBox written out (its maximum edge, then its minimum edge, each compared
        // as addInternalPoint does): each a single max or min, with no call.
        const auto take = [](float& edge, float p, bool larger) {
            edge = (larger ? p > edge : p < edge) ? p : edge;
        };
        for (const core::vector3df* p : {&child.MaxEdge, &child.MinEdge}) {
            take(box.MaxEdge.X, p->X, true);
            take(box.MaxEdge.Y, p->Y, true);
            take(box.MaxEdge.Z, p->Z, true);
            take(box.MinEdge.X, p->X, false);
            take(box.MinEdge.Y, p->Y, false);
            take(box.MinEdge.Z, p->Z, false);
        }
    }
    first = false;
}

// gather(box, boxInParent(local, rest), first), the two boxes' edges in lanes: max_ps(p, edge)
// and min_ps(p, edge) pick as gather's comparisons do (p only when it is larger or smaller, so
// NaN and signed zeros come out the same), each axis in the same order.
[[gnu::always_inline]] inline void gatherInParent(core::aabbox3df& box, const core::aabbox3df& local,
                                                  const core::matrix4& rest, bool& first)
{
#if defined(__SSE2__)
    const float* m = rest.pointer();
    const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8);
    const __m128 move = _mm_loadu_ps(m + 12);
    const __m128 a0 = _mm_mul_ps(c0, _mm_set1_ps(local.MinEdge.X)), b0 = _mm_mul_ps(c0, _mm_set1_ps(local.MaxEdge.X));
    const __m128 a1 = _mm_mul_ps(c1, _mm_set1_ps(local.MinEdge.Y)), b1 = _mm_mul_ps(c1, _mm_set1_ps(local.MaxEdge.Y));
    const __m128 a2 = _mm_mul_ps(c2, _mm_set1_ps(local.MinEdge.Z)), b2 = _mm_mul_ps(c2, _mm_set1_ps(local.MaxEdge.Z));
    __m128 lo = _mm_add_ps(_mm_add_ps(_mm_add_ps(move, _mm_min_ps(b0, a0)), _mm_min_ps(b1, a1)), _mm_min_ps(b2, a2));
    __m128 hi = _mm_add_ps(_mm_add_ps(_mm_add_ps(move, _mm_max_ps(b0, a0)), _mm_max_ps(b1, a1)), _mm_max_ps(b2, a2));
    if (!first) {
        const __m128 edgeMin = _mm_setr_ps(box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z, 0.0f);
        const __m128 edgeMax = _mm_setr_ps(box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z, 0.0f);
        // The child's maximum edge first, then its minimum edge.
        const __m128 newMax = _mm_max_ps(lo, _mm_max_ps(hi, edgeMax));
        const __m128 newMin = _mm_min_ps(lo, _mm_min_ps(hi, edgeMin));
        lo = newMin;
        hi = newMax;
    }
    // The six edges written straight: the minimum edge (its fourth lane falls on the maximum
    // edge's X, written next), then the maximum edge's three.
    static_assert(sizeof(core::aabbox3df) == 6 * sizeof(float));
    float* edges = &box.MinEdge.X;
    _mm_storeu_ps(edges, lo);
    _mm_storel_pi(reinterpret_cast<__m64*>(edges + 3), hi);
    _mm_store_ss(edges + 5, _mm_movehl_ps(hi, hi));
    first = false;
#else
    gather(box, boxInParent(local, rest), first);
#endif
}

// The rest matrix of a node made at the origin, unturned and unscaled: the identity's values,
// and no hint (as its builder leaves it).
const core::matrix4& atRestMatrix()
{
    static const core::matrix4 AtRest = [] {
        core::matrix4 m;
        m.setDefinitelyIdentityMatrix(false);
        return m;
    }();
    return AtRest;
}

// The identity's values, bit for bit (+0 off the diagonal).
bool identityValues(const core::matrix4& m)
{
    constexpr std::uint32_t One = 0x3F800000u;
    const float* v = m.pointer();
#if defined(__SSE2__)
    // Four columns at once: each holds One at its place on the diagonal and +0 elsewhere.
    __m128i off = _mm_setzero_si128();
    for (int c = 0; c < 4; ++c) {
        const __m128i column = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 4 * c));
        const int one32 = static_cast<int>(One);
        const __m128i one = _mm_setr_epi32(c == 0 ? one32 : 0, c == 1 ? one32 : 0, c == 2 ? one32 : 0, c == 3 ? one32 : 0);
        off = _mm_or_si128(off, _mm_xor_si128(column, one));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi32(off, _mm_setzero_si128())) == 0xFFFF;
#else
    std::uint32_t off = 0;
    for (int i = 0; i < 16; ++i)
        off |= std::bit_cast<std::uint32_t>(v[i]) ^ (i % 5 == 0 ? One : 0u);
    return off == 0;
#endif
}

// Every value finite and none -0. The product of such a matrix and one holding the identity's
// values (in either order) is that matrix bit for bit: each sum is its value and zeros, +0 or -0.
bool ordinaryValues(const core::matrix4& m)
{
    const float* v = m.pointer();
#if defined(__SSE2__)
    const __m128i exponent = _mm_set1_epi32(0x7F800000), negativeZero = _mm_set1_epi32(static_cast<int>(0x80000000u));
    __m128i bad = _mm_setzero_si128();
    for (int c = 0; c < 4; ++c) {
        const __m128i column = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 4 * c));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi32(_mm_and_si128(column, exponent), exponent));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi32(column, negativeZero));
    }
    return _mm_movemask_epi8(bad) == 0;
#else
    std::uint32_t bad = 0;
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(v[i]);
        bad |= static_cast<std::uint32_t>((bits & 0x7F800000u) == 0x7F800000u) |
               static_cast<std::uint32_t>(bits == 0x80000000u);
    }
    return bad == 0;
#endif
}

} // namespace

// In line in both constructors.
[[gnu::always_inline]] inline void CSceneNode::takeRecord(const SNode& record)
{
    // The name starts empty: an empty one is not kept.
    if (const char* name = Database.text(record.Name); name != nullptr && name[0] != 0)
        RecordName = name;
    // What the three setters (this class's, while it is being made) do, without the calls.
    // Tested and written from locals: reading the members back would wait on their stores.
    const core::vector3df position(record.Position[0], record.Position[1], record.Position[2]);
    const core::quaternion rotation(record.Rotation[0], record.Rotation[1], record.Rotation[2], record.Rotation[3]);
    const core::vector3df scale(record.Scale[0], record.Scale[1], record.Scale[2]);
    Position = position;
    Rotation = rotation;
    Scale = scale;
    // The rest matrix is built from these where it is used (the node keeps none), so the
    // component bits stay clear as the setters' marks would be once it was built.
    Flags |= EF_TRANSFORM_CHANGED;
}

CSceneNode::CSceneNode(CColladaDatabase database, const SNode* record)
    : CEmptySceneNode(0), collada::IObject(std::move(database), record ? database.text(record->Id) : nullptr),
      Record(record)
{
    ID = 0;
    if (record != nullptr)
        takeRecord(*record);
}

CSceneNode::CSceneNode(SWorldLater, SHeldFile file, const SNode& record)
    : CEmptySceneNode(SWorldLater{}, 0), collada::IObject(file, file.File->getImage().text(record.Id)), Record(&record)
{
    takeRecord(record);
}

CSceneNode::~CSceneNode()
{
    removeAll();
    releaseDatabase();
}

void CSceneNode::setName(const char* name)
{
    RecordName = nullptr;
    CEmptySceneNode::setName(name);
}

void CSceneNode::setName(const std::string& name)
{
    RecordName = nullptr;
    CEmptySceneNode::setName(name);
}

const char* CSceneNode::getUID() const
{
    return getId();
}

const char* CSceneNode::getScopeID() const
{
    const char* scope = Record ? Database.text(Record->ScopeId) : nullptr;
    return scope ? scope : "";
}

const SUserProperty* CSceneNode::getUserPropertyRecord() const
{
    return Record ? Database.get(Record->UserProperty) : nullptr;
}

const char* CSceneNode::getUserProperty() const
{
    const SUserProperty* property = getUserPropertyRecord();
    return property ? Database.text(property->Text) : nullptr;
}

void CSceneNode::resetTransform(bool recursive)
{
    if (Record != nullptr) {
        setPosition(core::vector3df(Record->Position[0], Record->Position[1], Record->Position[2]));
        setRotation(
            core::quaternion(Record->Rotation[0], Record->Rotation[1], Record->Rotation[2], Record->Rotation[3]));
        setScale(core::vector3df(Record->Scale[0], Record->Scale[1], Record->Scale[2]));
    }
    if (!recursive)
        return;
    for (scene::ISceneNode& child : Children)
        child.resetTransform(true);
}

void CSceneNode::computeBoundingBox()
{
    boxFromChildren(true);
}

bool CSceneNode::holdsIdentityValues(const core::matrix4& m)
{
    return identityValues(m);
}

void CSceneNode::walkAsAttachedToRoot(core::aabbox3df& rootBox, bool first, bool rootIdentity)
{
    walkPlain(true, Parent != nullptr && rootIdentity);
    core::matrix4 scratch(core::matrix4::EM4CONST_NOTHING);
    gatherInParent(rootBox, Box, relativeMatrix(scratch), first);
}

void CSceneNode::writeLeafRestWorlds()
{
    writeRestWorld();
    for (scene::ISceneNode& child : Children)
        static_cast<CMeshSceneNode&>(child).writeRestWorld();
}

void CSceneNode::walkLeafAsAttachedToRoot(core::aabbox3df& rootBox, bool first, bool rootIdentity,
                                          const core::aabbox3df* oneChildBox)
{
    // walkPlain's steps on what is known here: every child is a mesh node whose rest matrix holds
    // the identity's values (made at the origin, unturned, unscaled) and whose box is its record's.
    const bool moves = leafwalk::walkMoves(Flags);
    // Most records: a group that only moves, to an ordinary place, under a root whose world holds
    // the identity's values (or its hint). Its world is its rest matrix, built in place, and each
    // child's world a copy of it (a product with the identity's values), as the steps below give.
    if (moves && !keepsRelativeMatrix() && unturnedUnscaled() && leafwalk::ordinaryPosition(Position) &&
        (hasFlag(EF_TRANSFORM_CHANGED) || Parent->hasFlag(EF_TRANSFORM_CHANGED)) &&
        (rootIdentity || Parent->getAbsoluteTransformation().getDefinitelyIdentityMatrix())) {
        // relativeMatrix's steps for such a node (its rest matrix built into the world).
        setIdentityMoved(AbsoluteTransformation, Position);
        const core::matrix4& world = AbsoluteTransformation;
        Flags = (Flags & ~static_cast<std::uint32_t>(EF_COMPONENTS_CHANGED)) | EF_BOX_STALE | EF_TRANSFORM_CHANGED;
        bool firstChild = true;
        for (scene::ISceneNode& child : Children) {
            auto& mesh = static_cast<CMeshSceneNode&>(child);
            if (leafwalk::walkMoves(mesh.Flags)) {
                mesh.AbsoluteTransformation = world;
                mesh.Flags = (mesh.Flags | EF_BOX_STALE) & ~static_cast<std::uint32_t>(EF_TRANSFORM_CHANGED);
            } else {
                mesh.writeRestWorld();
            }
            if (oneChildBox == nullptr) {
                const core::matrix4& rest = mesh.keepsRelativeMatrix() ? mesh.getRelativeTransformation() : atRestMatrix();
                gatherInParent(Box, mesh.CMeshSceneNode::getBoundingBox(), rest, firstChild);
            }
        }
        if (oneChildBox != nullptr)
            Box = *oneChildBox;
        Flags &= ~static_cast<std::uint32_t>(EF_TRANSFORM_CHANGED);
#if defined(__SSE2__)
        if (leafwalk::gatherMoved(rootBox, Box, _mm_loadu_ps(world.pointer() + 12), first))
            return;
#endif
        gatherInParent(rootBox, Box, world, first);
        return;
    }
    walkLeafTheGeneralWay(rootBox, first, rootIdentity, oneChildBox);
}

void CSceneNode::walkLeafTheGeneralWay(core::aabbox3df& rootBox, bool first, bool rootIdentity,
                                       const core::aabbox3df* oneChildBox)
{
    // Past the common case the steps below may leave worlds as they were made.
    writeLeafRestWorlds();
    const bool moves = leafwalk::walkMoves(Flags);
    bool ordinaryWorld = false;
    core::matrix4 scratch(core::matrix4::EM4CONST_NOTHING);
    const core::matrix4& groupRest = relativeMatrix(scratch);
    if (moves && (hasFlag(EF_TRANSFORM_CHANGED) || Parent->hasFlag(EF_TRANSFORM_CHANGED))) {
        const core::matrix4& rest = groupRest;
        const core::matrix4& parent = Parent->getAbsoluteTransformation();
        if (parent.getDefinitelyIdentityMatrix()) {
            AbsoluteTransformation = rest;
            // The children's products with this world are then copies of it (a product with the
            // identity's values is the ordinary matrix itself, bit for bit).
            ordinaryWorld = !rest.getDefinitelyIdentityMatrix() && ordinaryValues(rest);
        } else if (rest.getDefinitelyIdentityMatrix()) {
            AbsoluteTransformation = parent;
        } else if (rootIdentity && ordinaryValues(rest)) {
            AbsoluteTransformation = rest;
            ordinaryWorld = true;
        } else {
            AbsoluteTransformation.setbyproduct(parent, rest);
        }
        Flags |= EF_BOX_STALE | EF_TRANSFORM_CHANGED;
    }
    bool firstChild = true;
    for (scene::ISceneNode& child : Children) {
        auto& mesh = static_cast<CMeshSceneNode&>(child);
        // Made just now at rest, so it keeps no matrix of its own.
        const core::matrix4& rest = mesh.keepsRelativeMatrix() ? mesh.getRelativeTransformation() : atRestMatrix();
        if (moves && leafwalk::walkMoves(mesh.Flags)) {
            if (mesh.hasFlag(EF_TRANSFORM_CHANGED) || hasFlag(EF_TRANSFORM_CHANGED)) {
                if (AbsoluteTransformation.getDefinitelyIdentityMatrix())
                    mesh.AbsoluteTransformation = rest;
                else if (rest.getDefinitelyIdentityMatrix() || ordinaryWorld)
                    mesh.AbsoluteTransformation = AbsoluteTransformation;
                else
                    mesh.AbsoluteTransformation.setbyproduct(AbsoluteTransformation, rest);
                mesh.setFlag(EF_BOX_STALE, true);
            }
            mesh.setFlag(EF_TRANSFORM_CHANGED, false);
        }
        if (oneChildBox == nullptr)
            gatherInParent(Box, mesh.CMeshSceneNode::getBoundingBox(), rest, firstChild);
    }
    if (oneChildBox != nullptr)
        Box = *oneChildBox;
    if (moves)
        Flags &= ~static_cast<std::uint32_t>(EF_TRANSFORM_CHANGED);
    gatherInParent(rootBox, Box, groupRest, first);
}

void CSceneNode::walkPlain(bool moving, bool parentIdentity)
{
    // The steps of updatePositionsAndBoxes's walk in its order, on a subtree whose kinds are
    // known: plain groups (by typeid) and database mesh nodes without children. None of them
    // overrides the calls made here, so they are made without the virtual look-ups. Their
    // parents (such groups or the root) keep their world matrix in AbsoluteTransformation.
    // The rest matrices are built where they are read (most nodes keep none).
    core::matrix4 scratch(core::matrix4::EM4CONST_NOTHING);
    const bool moves = moving && leafwalk::walkMoves(Flags);
    // This node's world is a copy of a rest matrix with only ordinary values.
    bool ordinaryWorld = false;
    if (moves) {
        // ISceneNode::updateAbsolutePositionInternal, copying where the product is the copy.
        if (hasFlag(EF_TRANSFORM_CHANGED) || (Parent != nullptr && Parent->hasFlag(EF_TRANSFORM_CHANGED))) {
            const core::matrix4& rest = relativeMatrix(scratch);
            const core::matrix4* parent = Parent != nullptr ? &Parent->getAbsoluteTransformation() : nullptr;
            if (parent == nullptr || parent->getDefinitelyIdentityMatrix()) {
                AbsoluteTransformation = rest;
            } else if (rest.getDefinitelyIdentityMatrix()) {
                AbsoluteTransformation = *parent;
            } else if (parentIdentity && ordinaryValues(rest)) {
                AbsoluteTransformation = rest;
                ordinaryWorld = true;
            } else {
                AbsoluteTransformation.setbyproduct(*parent, rest);
            }
            Flags |= EF_BOX_STALE | EF_TRANSFORM_CHANGED;
        }
    }
    bool first = true;
    for (scene::ISceneNode& child : Children) {
        // Only the two kinds: the type code tells them apart (a typeid of another class is a
        // string comparison).
        if (child.getType() == CSceneNode::Type) {
            auto& group = static_cast<CSceneNode&>(child);
            group.walkPlain(moves, false);
            gatherInParent(Box, group.Box, group.relativeMatrix(scratch), first);
            continue;
        }
        auto& mesh = static_cast<CMeshSceneNode&>(child);
        const core::matrix4& rest = mesh.relativeMatrix(scratch);
        if (moves && leafwalk::walkMoves(mesh.getFlags())) {
            // As above, with this node as the parent.
            if (mesh.hasFlag(EF_TRANSFORM_CHANGED) || hasFlag(EF_TRANSFORM_CHANGED)) {
                if (AbsoluteTransformation.getDefinitelyIdentityMatrix())
                    mesh.AbsoluteTransformation = rest;
                else if (rest.getDefinitelyIdentityMatrix())
                    mesh.AbsoluteTransformation = AbsoluteTransformation;
                else if (ordinaryWorld && identityValues(rest))
                    mesh.AbsoluteTransformation = AbsoluteTransformation;
                else
                    mesh.AbsoluteTransformation.setbyproduct(AbsoluteTransformation, rest);
                mesh.setFlag(EF_BOX_STALE, true);
            }
            mesh.setFlag(EF_TRANSFORM_CHANGED, false);
        }
        gatherInParent(Box, mesh.CMeshSceneNode::getBoundingBox(), rest, first);
    }
    if (moves)
        Flags &= ~static_cast<std::uint32_t>(EF_TRANSFORM_CHANGED);
}

void CSceneNode::finishWalkOfRoot(const core::aabbox3df& box)
{
    // The walk marks the root moved while it is in it and clears the mark on leaving it.
    updateAbsolutePositionInternal();
    setFlag(EF_TRANSFORM_CHANGED, false);
    if (!Children.empty())
        Box = box;
}

void CSceneNode::updatePositionsAndBoxes()
{
    // The rule of updateAbsolutePosition(true)'s walk, which does not enter a hidden node that
    // skips when hidden or one not animated; this walk enters them without moving them.
    struct SRule {
        CSceneNode* Top = nullptr;
        scene::ISceneNode* Unmoved = nullptr;
        bool Boxing = true;

        // A plain group or a database mesh node without children (whose box is its mesh's).
        // One virtual call, and a type comparison that is a pointer comparison when it holds.
        static bool plain(const scene::ISceneNode& node)
        {
            const scene::E_SCENE_NODE_TYPE type = node.getType();
            if (type == CSceneNode::Type)
                return typeid(node) == typeid(CSceneNode);
            return type == CMeshSceneNode::Type && typeid(node) == typeid(CMeshSceneNode) && node.getChildren().empty();
        }

        scene::EWalkStep reach(scene::ISceneNode* node)
        {
            if (Boxing && node != Top && !plain(*node))
                Boxing = false;
            if (Unmoved == nullptr) {
                if ((node->hasFlag(EF_SKIP_WHEN_HIDDEN) && !node->isVisible()) || !node->hasFlag(EF_ANIMATION_ENABLED))
                    Unmoved = node;
                else if (node->updateAbsolutePositionInternal())
                    node->setFlag(EF_TRANSFORM_CHANGED, true);
            }
            return scene::EWalkStep::Visit;
        }
        void leave(scene::ISceneNode* node)
        {
            if (Unmoved == nullptr)
                node->setFlag(EF_TRANSFORM_CHANGED, false);
            else if (Unmoved == node)
                Unmoved = nullptr;
            // While boxing, a node with children is the top or a plain group, and every child is
            // done: its box (a group's, just computed) and its rest transform. A group without
            // children keeps its box.
            if (Boxing && !node->getChildren().empty())
                static_cast<CSceneNode*>(node)->boxFromChildren(false);
        }
    };
    SRule rule;
    rule.Top = this;
    scene::walkSubtree(this, rule);
    if (!rule.Boxing)
        computeBoundingBox();
}

void CSceneNode::boxFromChildren(bool descend)
{
    bool first = true;
    for (scene::ISceneNode& child : Children) {
        // One virtual call per child: this walk covers every node of a freshly built scene.
        const auto type = static_cast<std::uint32_t>(child.getType());
        if (isType(type, "daen") || isType(type, "daeb")) {
            if (descend) {
                // Plain groups skip the costly cross-cast; derived groups still take it.
                CSceneNode* group = typeid(child) == typeid(CSceneNode) ? static_cast<CSceneNode*>(&child)
                                                                        : dynamic_cast<CSceneNode*>(&child);
                if (group != nullptr)
                    group->computeBoundingBox();
            }
        } else if (!isType(type, "daes") && !isType(type, "daem") && !isType(type, "daeM")) {
            continue;
        }
        gather(Box, boxInParent(child), first);
    }
}

} // namespace lumora::collada
