/*
 * Flattens a node tree into a list of entries, three per node, which stand for the transformations
 * an animation can drive. The tree comes either from live scene nodes or from a database's node
 * records, and both walks feed addEntries. A channel is then looked up by target name and
 * transformation group, which marks the matching entry, or its rest value is fetched through the
 * entries' database.
 */
#include "lumora/collada/animation/CAnimationSetTransformationTemplate.h"

#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/scene/node/ISceneNode.h"

#include <cstring>

namespace lumora::collada {

CAnimationSetTransformationTemplate::CAnimationSetTransformationTemplate(const char* /*name*/) {}

CAnimationSetTransformationTemplate::CAnimationSetTransformationTemplate(scene::ISceneNode* node,
                                                                       const CColladaDatabase& database)
    : Database(database)
{
    addTransformationTargets(node);
}

CAnimationSetTransformationTemplate::CAnimationSetTransformationTemplate(const CColladaDatabase& database)
    : Database(database)
{
    const SCollada* root = Database.getRoot();
    if (!root)
        return;
    for (const SVisualScene& scene : Database.get(root->VisualScenes))
        for (const SNode& node : Database.get(scene.Nodes, scene.NodeCount))
            addTransformationTargets(node);
}

void CAnimationSetTransformationTemplate::addEntries(scene::ISceneNode* node, const char* uid)
{
    // One entry per group, since channels are matched by group: a node with position and scale
    // channels gets two of its three entries marked.
    for (std::int32_t group : {EG_POSITION, EG_ROTATION, EG_SCALE}) {
        auto entry = std::make_unique<SAnimationTemplate>();
        entry->group = group;
        entry->node = node;
        entry->uid = uid ? uid : "";
        entry->database = &Database;
        Entries.push_back(std::move(entry));
    }
}

void CAnimationSetTransformationTemplate::addTransformationTargets(scene::ISceneNode* node)
{
    if (!node)
        return;
    addEntries(node, node->getUID());
    for (const scene::ISceneNode& child : node->getChildren())
        addTransformationTargets(const_cast<scene::ISceneNode*>(&child));
}

void CAnimationSetTransformationTemplate::addTransformationTargets(const SNode& record)
{
    // Entries made from records carry the record's id, which is the UID its node gets, and
    // the template's database.
    addEntries(nullptr, Database.text(record.Id));
    // A damaged file's child lists could loop: the walk stops at a depth and a node count no
    // real scene reaches.
    struct Walk {
        CAnimationSetTransformationTemplate& self;
        // The budget belongs to the whole walk, not to one level, so it bounds a wide tree as the
        // depth check bounds a deep one. It lets 65536 descendants through; the next one makes it
        // negative, and each enclosing loop then returns at its next child as well.
        int budget = 1 << 16;
        void children(const SNode& node, int depth)
        {
            if (depth > 256)
                return;
            for (const SNode& child : self.Database.get(node.Children, node.ChildCount)) {
                if (--budget < 0)
                    return;
                self.addEntries(nullptr, self.Database.text(child.Id));
                children(child, depth + 1);
            }
        }
    };
    Walk{*this}.children(record, 0);
}

std::int32_t CAnimationSetTransformationTemplate::groupOf(SChannel::Type kind)
{
    // As an unsigned number a negative kind would be very large and end at 0, as 14 does. Kind 7
    // gives EG_ROTATION.
    const auto k = static_cast<std::uint32_t>(kind);
    if (k >= 10 && k <= 13)
        return EG_SCALE;
    if (k >= 5 && k <= 9)
        return EG_ROTATION;
    if (k >= 1 && k <= 4)
        return EG_POSITION;
    return 0;
}

bool CAnimationSetTransformationTemplate::isAnimationExist(const SChannel* channel, const CColladaDatabase& owner)
{
    if (!channel)
        return false;
    const char* target = owner.text(channel->Target);
    const std::int32_t group = groupOf(channel->Kind);
    if (!target || group == 0)
        return false;
    for (auto& entry : Entries) {
        // A live node is asked for its UID at each lookup; the stored copy serves entries made
        // from records, whose node is null.
        const char* uid = entry->node ? entry->node->getUID() : entry->uid.c_str();
        if (!uid || std::strcmp(uid, target) != 0)
            continue;
        // On another group the search goes on, because the node's other entries carry the same
        // UID.
        if (entry->group == group) {
            entry->added = 1;
            return true;
        }
    }
    return false;
}

bool CAnimationSetTransformationTemplate::getDefaultValue(const SChannel* channel, const CColladaDatabase& owner,
                                                          std::uint32_t size, const void** value) const
{
    if (!channel || !value)
        return false;
    const char* target = owner.text(channel->Target);
    const char* parameter = CAnimationSet::hasParameterName(channel->Kind) ? owner.text(channel->parameter())
                                                                           : nullptr;
    // Every entry names the same database here, so the first answer is the only one.
    for (const auto& entry : Entries) {
        if (!entry->database)
            continue;
        // The entry's node and group play no part here. It only supplies the database, so an empty
        // list gives false and leaves value untouched.
        if (const void* found =
                CAnimationSet::getRestValue(*entry->database, target, *channel, parameter, size)) {
            *value = found;
            return true;
        }
    }
    return false;
}

} // namespace lumora::collada
