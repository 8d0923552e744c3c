/*
 * Scene nodes for the forces that act on particles: gravity, wind, vortex and deflector. Each
 * keeps its settings in a Data block that also points to the matrix placing the force. That
 * pointer starts at the node's own AbsoluteTransformation, and setTransformationPtr() chooses
 * between that matrix and the relative one of a holder node. Saving and loading go through one
 * attribute table per class, after the shared part in CForceSceneNode.
 */
#include "lumora/particles/forces/CForceSceneNode.h"

#include "lumora/io/IAttributes.h"

#include <limits>

namespace lumora::ps {

namespace {

constexpr float kMax = std::numeric_limits<float>::max();

// One attribute of a force's parameter block.
struct SAttribute {
    enum E_KIND { EK_FLOAT, EK_INT, EK_BOOL };
    const char* Name;
    E_KIND Kind;
    // Address of the live member, without its type: Kind has to name the real one, or the casts in
    // writeAttributes() and readAttributes() would touch the wrong bytes.
    void* Field;
};

template <std::size_t N>
void writeAttributes(io::IAttributes* out, const SAttribute (&table)[N])
{
    for (const SAttribute& a : table)
        switch (a.Kind) {
        case SAttribute::EK_FLOAT: out->addFloat(a.Name, *static_cast<const float*>(a.Field)); break;
        case SAttribute::EK_INT: out->addInt(a.Name, *static_cast<const int*>(a.Field)); break;
        case SAttribute::EK_BOOL: out->addBool(a.Name, *static_cast<const bool*>(a.Field)); break;
        }
}

template <std::size_t N>
void readAttributes(io::IAttributes* in, const SAttribute (&table)[N])
{
    for (const SAttribute& a : table) {
        // An attribute missing from the input leaves its field at the present value, so partial
        // data loads over the existing settings.
        if (!in->existsAttribute(a.Name))
            continue;
        switch (a.Kind) {
        case SAttribute::EK_FLOAT: *static_cast<float*>(a.Field) = in->getFloat(a.Name); break;
        case SAttribute::EK_INT: *static_cast<int*>(a.Field) = in->getInt(a.Name); break;
        case SAttribute::EK_BOOL: *static_cast<bool*>(a.Field) = in->getBool(a.Name); break;
        }
    }
}

// Defines both directions from the same entries, so a name or kind can't differ between saving and
// loading. The entries refer to the block as d, which each body declares before the table. The
// const_cast is needed because Field is a plain void*; writeAttributes() only reads through it.
// The base method runs first, and the stream is checked for null after it.
#define LUMORA_FORCE_ATTRIBUTES(Node, ...)                                                                       \
    void Node::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const          \
    {                                                                                                            \
        CForceSceneNode::serializeAttributes(out, options);                                                      \
        if (out == nullptr)                                                                                      \
            return;                                                                                              \
        auto& d = const_cast<Node*>(this)->Data;                                                                 \
        const SAttribute table[] = {__VA_ARGS__};                                                                \
        writeAttributes(out, table);                                                                             \
    }                                                                                                            \
    void Node::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)               \
    {                                                                                                            \
        CForceSceneNode::deserializeAttributes(in, options);                                                     \
        if (in == nullptr)                                                                                       \
            return;                                                                                              \
        auto& d = Data;                                                                                          \
        const SAttribute table[] = {__VA_ARGS__};                                                                \
        readAttributes(in, table);                                                                               \
    }

} // namespace

CForceSceneNode::CForceSceneNode(std::string id, bool absolute) : IForceSceneNode(-1), Id(std::move(id)), Absolute(absolute)
{
}

// Clearing the flag behind Alive tells code that shares it that this node is gone.
CForceSceneNode::~CForceSceneNode() { *Alive = false; }

const core::aabbox3df& CForceSceneNode::getBoundingBox() const
{
    // A force has no extent of its own: the inverted box adds nothing when merged with other
    // bounds.
    static const core::aabbox3df empty(kMax, kMax, kMax, -kMax, -kMax, -kMax);
    return empty;
}

void CForceSceneNode::setTransformationPtr(const boost::intrusive_ptr<scene::ISceneNode>& node)
{
    Holder = node.get();
    // The address of a matrix is passed on, not a copy, so later changes to it show through, and
    // its owner has to outlive that use. With no node, or with Absolute false, the force follows
    // its own AbsoluteTransformation.
    if (Absolute && node)
        setTransformation(&node->getRelativeTransformation());
    else
        setTransformation(&AbsoluteTransformation);
}

void CForceSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    if (out != nullptr)
        out->addBool("isAbsolute", Absolute);
}

void CForceSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    ISceneNode::deserializeAttributes(in, options);
    if (in == nullptr)
        return;
    if (in->existsAttribute("isAbsolute"))
        Absolute = in->getBool("isAbsolute");
    // Absolute may just have changed, and it helps decide which matrix is used, so the choice is
    // made again with the same holder. Without a holder this passes null, which selects the node's
    // own matrix.
    boost::intrusive_ptr<scene::ISceneNode> holder(Holder);
    setTransformationPtr(holder);
}

CGravityForceSceneNode::CGravityForceSceneNode(std::string id, bool absolute, const SGravityData& data)
    : CForceSceneNode(std::move(id), absolute), Data(data)
{
    // The copied block brings along whatever pointer its source held. It is aimed at this node's
    // own matrix instead, so the force has a placement before setTransformationPtr() is called.
    Data.Transformation = &AbsoluteTransformation;
}

LUMORA_FORCE_ATTRIBUTES(CGravityForceSceneNode, {"decay", SAttribute::EK_FLOAT, &d.Decay},
                        {"strength", SAttribute::EK_FLOAT, &d.Strength}, {"type", SAttribute::EK_INT, &d.Type})

CWindForceSceneNode::CWindForceSceneNode(std::string id, bool absolute, const SWindData& data)
    : CForceSceneNode(std::move(id), absolute), Data(data)
{
    Data.Transformation = &AbsoluteTransformation;
}

// Attributes are found by name, not position, so the entries may be reordered, but renaming one
// makes data saved under the old name lose that setting.
LUMORA_FORCE_ATTRIBUTES(CWindForceSceneNode, {"type", SAttribute::EK_INT, &d.Type},
                        {"strength", SAttribute::EK_FLOAT, &d.Strength}, {"decay", SAttribute::EK_FLOAT, &d.Decay},
                        {"turbulence", SAttribute::EK_FLOAT, &d.Turbulence},
                        {"frequency", SAttribute::EK_FLOAT, &d.Frequency}, {"scale", SAttribute::EK_FLOAT, &d.Scale})

CVortexForceSceneNode::CVortexForceSceneNode(std::string id, bool absolute, const SVortexData& data)
    : CForceSceneNode(std::move(id), absolute), Data(data)
{
    Data.Transformation = &AbsoluteTransformation;
}

// The two flags need EK_BOOL: as EK_INT, loading would write a whole int over a bool and past its
// end.
LUMORA_FORCE_ATTRIBUTES(CVortexForceSceneNode, {"axialDrop", SAttribute::EK_FLOAT, &d.AxialDrop},
                        {"adRange", SAttribute::EK_FLOAT, &d.AdRange}, {"adFalloff", SAttribute::EK_FLOAT, &d.AdFalloff},
                        {"adDamping", SAttribute::EK_FLOAT, &d.AdDamping},
                        {"orbitalSpeed", SAttribute::EK_FLOAT, &d.OrbitalSpeed},
                        {"osRange", SAttribute::EK_FLOAT, &d.OsRange}, {"osFalloff", SAttribute::EK_FLOAT, &d.OsFalloff},
                        {"osDamping", SAttribute::EK_FLOAT, &d.OsDamping},
                        {"orbitalMotionType", SAttribute::EK_INT, &d.OrbitalMotionType},
                        {"omAngularVelocity", SAttribute::EK_FLOAT, &d.OmAngularVelocity},
                        {"omRange", SAttribute::EK_FLOAT, &d.OmRange}, {"omFalloff", SAttribute::EK_FLOAT, &d.OmFalloff},
                        {"omDamping", SAttribute::EK_FLOAT, &d.OmDamping},
                        {"clockwise", SAttribute::EK_BOOL, &d.Clockwise},
                        {"limitedRange", SAttribute::EK_BOOL, &d.LimitedRange})

CDeflectorForceSceneNode::CDeflectorForceSceneNode(std::string id, bool absolute, const SDeflectorData& data)
    : CForceSceneNode(std::move(id), absolute), Data(data)
{
    Data.Transformation = &AbsoluteTransformation;
}

// Unlike the base version, this one doesn't look at Absolute: the holder's relative matrix is used
// whenever there is a holder.
void CDeflectorForceSceneNode::setTransformationPtr(const boost::intrusive_ptr<scene::ISceneNode>& node)
{
    Holder = node.get();
    setTransformation(node ? &node->getRelativeTransformation() : &AbsoluteTransformation);
}

// Transformation is left out of the table, since an address means nothing once saved.
LUMORA_FORCE_ATTRIBUTES(CDeflectorForceSceneNode, {"bounce", SAttribute::EK_FLOAT, &d.Bounce},
                        {"variation", SAttribute::EK_FLOAT, &d.Variation}, {"chaos", SAttribute::EK_FLOAT, &d.Chaos},
                        {"friction", SAttribute::EK_FLOAT, &d.Friction},
                        {"inheritVelocity", SAttribute::EK_FLOAT, &d.InheritVelocity},
                        {"width", SAttribute::EK_FLOAT, &d.Width}, {"length", SAttribute::EK_FLOAT, &d.Length})

} // namespace lumora::ps
