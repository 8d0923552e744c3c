/*
 * Serialises an objective tree depth first: WriteNode appends a node and then its children to one
 * shared LevelWriter, whose bytes ObjectivesFile returns.
 */
#include "vntools/ObjectivesFile.h"

#include "vntools/LevelFile.h"

namespace vntools::gamedata {

namespace {

void WriteNode(LevelWriter& w, ObjectiveNode const& n)
{
    w.Int(n.kind).String(n.tagObjectName).Int(static_cast<std::int32_t>(n.hiddenObjectNames.size()));
    for (std::string const& name : n.hiddenObjectNames)
        w.String(name);
    w.Int(n.value5).Int(n.missionObjectiveId).Int(n.completionType).Int(n.titleTextId).Int(n.tagFlagB);
    w.Int(n.healthTargetNumber).String(n.healthTargetName).Int(n.indicatorTextId).Int(n.flagA).Int(n.tagFlagA);
    w.Int(n.soundId).String(n.targetName).Int(n.descriptionTextId);
    // A node of another kind ends after the common fields, without child counts, so children set
    // on it are not stored. Kind 1 writes both counts, even when they are zero.
    if (n.kind != 1)
        return;
    w.Int(static_cast<std::int32_t>(n.subObjectives.size()));
    for (ObjectiveNode const& child : n.subObjectives)
        WriteNode(w, child);
    w.Int(static_cast<std::int32_t>(n.restrictions.size()));
    for (ObjectiveNode const& child : n.restrictions)
        WriteNode(w, child);
}

} // namespace

std::string ObjectivesFile(ObjectiveNode const& root)
{
    LevelWriter w;
    WriteNode(w, root);
    return w.Data();
}

} // namespace vntools::gamedata
