#pragma once
// A node of a database's visual scene that carries no content of its own: an empty node whose
// name, identity and rest transformation come from its record, and which keeps the database
// loaded while it lives. Base of the root scene node and the database billboard.
#include "lumora/collada/construction/IObject.h"
#include "lumora/collada/construction/SceneObjectPool.h"
#include "lumora/collada/file/SCollada.h"
#include "lumora/scene/node/CEmptySceneNode.h"

namespace lumora::collada {

class CSceneNode : public scene::CEmptySceneNode, public IObject {
public:
    LUMORA_POOLED_SCENE_OBJECT
    static constexpr scene::E_SCENE_NODE_TYPE Type = static_cast<scene::E_SCENE_NODE_TYPE>(vnf::FourCC("daen"));

    // With a record the node takes its name and rest transformation.
    CSceneNode(CColladaDatabase database, const SNode* record);
    // With the world matrix's values left for the maker to write (ISceneNode::SWorldLater), the
    // handle made of a hold on the file the record lies in.
    CSceneNode(SWorldLater, SHeldFile file, const SNode& record);
    ~CSceneNode() override;

    const SNode* getNodeRecord() const { return Record; }
    // The record's name is read where the database holds it (the node keeps the database
    // loaded), not copied; a name set later replaces it.
    const char* getName() const override { return RecordName != nullptr ? RecordName : CEmptySceneNode::getName(); }
    void setName(const char* name) override;
    void setName(const std::string& name) override;
    const char* getUID() const override;
    const char* getScopeID() const override;
    // The user-property text; null when the node has none.
    const char* getUserProperty() const override;
    const char* getUserPropertyStr() const override { return getUserProperty(); }
    const SUserProperty* getUserPropertyRecord() const;
    scene::E_SCENE_NODE_TYPE getType() const override { return Type; }
    // Back to the record's transformation (through the virtual setters), then the children's.
    void resetTransform(bool recursive) override;

    // The local box from the boxes of the mesh nodes below (database group nodes recompute
    // theirs first); nodes of other kinds do not count. Unchanged when none counts.
    virtual void computeBoundingBox();

    // The walk of updatePositionsAndBoxes over this node's subtree alone, for a subtree of plain
    // groups and database mesh nodes without children (the caller knows) just attached to a root
    // that the walk will find moved with the matrix it has now: what the root's walk would do to
    // it, done while the subtree is in the cache. Adds the subtree's box to the root's (first:
    // the root's first child). rootIdentity: the root's world matrix holds the identity's values
    // (holdsIdentityValues).
    void walkAsAttachedToRoot(core::aabbox3df& rootBox, bool first, bool rootIdentity);
    // walkAsAttachedToRoot on a group made from its record just now whose children are all
    // database mesh nodes made just now with their mesh left to first use (at rest, without
    // children), as the construction makes most records of a large scene; the group and its
    // children may have been made with their worlds left to write (SWorldLater), which the walk
    // writes as the at-rest constructors and its own steps would leave them. oneChildBox: the box
    // a single child gives its group (the same for every mesh node of a mesh record), known
    // from an earlier group; null to work it out.
    void walkLeafAsAttachedToRoot(core::aabbox3df& rootBox, bool first, bool rootIdentity,
                                  const core::aabbox3df* oneChildBox = nullptr);
    // walkLeafAsAttachedToRoot(rootBox, first, rootIdentity, &childBox) on such a group with one
    // child, whose box has six finite edges, in its commonest case; false, with nothing done,
    // past it. In line where the scene builder calls it (collada/node/SLeafWalk.h).
    bool walkKnownLeaf(core::aabbox3df& rootBox, bool first, bool rootIdentity, const core::aabbox3df& childBox);
    // The worlds the at-rest constructors write, into this group made with SWorldLater and its
    // mesh node children made so, for when something but the leaf walks may read them first.
    void writeLeafRestWorlds();
    // The identity's values, bit for bit (+0 off the diagonal).
    static bool holdsIdentityValues(const core::matrix4& m);

protected:
    // updateAbsolutePosition(true), then computeBoundingBox(), with the same results. While the
    // walk meets only plain groups and database mesh nodes without children, both are done in
    // that one walk: such a group's box reads only its children's boxes and rest transforms,
    // never a world transform. Past any other node the boxes are computed afterwards as usual.
    void updatePositionsAndBoxes();
    // updatePositionsAndBoxes on a root whose children were all walked as they were attached
    // (walkAsAttachedToRoot), with the box they gave: only the root's own step is left.
    void finishWalkOfRoot(const core::aabbox3df& box);

private:
    // walkAsAttachedToRoot's walk; moving: the walk has not passed a node it leaves as it is;
    // parentIdentity: the parent's world matrix holds the identity's values.
    void walkPlain(bool moving, bool parentIdentity);
    // walkLeafAsAttachedToRoot past its common case (a group that only moves), out of its way so
    // that case keeps a small frame.
    [[gnu::noinline]] void walkLeafTheGeneralWay(core::aabbox3df& rootBox, bool first, bool rootIdentity,
                                                 const core::aabbox3df* oneChildBox);
    // This node's box from its children's; descend: compute the boxes of groups below first.
    void boxFromChildren(bool descend);

    // The constructors' steps past the handle: the record's name and rest transformation.
    void takeRecord(const SNode& record);

    const SNode* Record = nullptr;
    const char* RecordName = nullptr;
};

} // namespace lumora::collada
