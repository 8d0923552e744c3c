#include "lumora/collada/node/CSceneNode.h"

#include "lumora/collada/node/CMeshSceneNode.h"
#include "lumora/scene/node/SceneNodeTraversals.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace lumora::collada {

namespace {

bool isType(std::uint32_t type, const char (&code)[5])
{
    return type == vnf::FourCC(code);
}

} // namespace

CSceneNode::CSceneNode(CColladaDatabase database, const SNode* record)
    : CEmptySceneNode(0), collada::IObject(std::move(database), record ? database.text(record->Id) : nullptr),
      Record(record)
{
    ID = 0;
    if (record == nullptr)
        return;
    const char* name = Database.text(record->Name);
    setName(name ? name : "");
    setPosition(core::vector3df(record->Position[0], record->Position[1], record->Position[2]));
    setRotation(core::quaternion(record->Rotation[0], record->Rotation[1], record->Rotation[2], record->Rotation[3]));
    setScale(core::vector3df(record->Scale[0], record->Scale[1], record->Scale[2]));
}

CSceneNode::~CSceneNode()
{
    removeAll();
    releaseDatabase();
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
        const core::aabbox3df& local = child.getBoundingBox();
        const float* m = child.getRelativeTransformation().pointer();
        const float mins[3] = {local.MinEdge.X, local.MinEdge.Y, local.MinEdge.Z};
        const float maxs[3] = {local.MaxEdge.X, local.MaxEdge.Y, local.MaxEdge.Z};
        // Written out (same sums, same order): the loop form is not unrolled and this walk
        // touches every node of a freshly built scene.
        float lo[3], hi[3];
        const auto axis = [&](int i) {
            const float a0 = m[i] * mins[0], b0 = m[i] * maxs[0];
            const float a1 = m[i + 4] * mins[1], b1 = m[i + 4] * maxs[1];
            const float a2 = m[i + 8] * mins[2], b2 = m[i + 8] * maxs[2];
            lo[i] = ((m[12 + i] + std::min(a0, b0)) + std::min(a1, b1)) + std::min(a2, b2);
            hi[i] = ((m[12 + i] + std::max(a0, b0)) + std::max(a1, b1)) + std::max(a2, b2);
        };
        axis(0);
        axis(1);
        axis(2);
        const core::aabbox3df box(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
        if (first)
            Box = box;
        else
            Box.addInternalBox(box);
        first = false;
    }
}

} // namespace lumora::collada
