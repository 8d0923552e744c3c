#pragma once
// A level's objectives resource: one node, recursively. A node is its kind (0 objective, 1 list),
// the tag object's name, the hidden objects (a count, then names), ten values and names in the
// game's order, and for a list its sub-objectives and then its restrictions, each a count and
// that many nodes. Ints are 32-bit little-endian; a name is an int length and its bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace vntools::gamedata {

struct ObjectiveNode {
    std::int32_t kind = 0;
    std::string tagObjectName;
    std::vector<std::string> hiddenObjectNames;
    std::int32_t value5 = 0;
    std::int32_t missionObjectiveId = 0;
    std::int32_t completionType = 0;
    std::int32_t titleTextId = -1;
    std::int32_t tagFlagB = 0;
    std::int32_t healthTargetNumber = 0;
    std::string healthTargetName;
    std::int32_t indicatorTextId = 0;
    std::int32_t flagA = 0;
    std::int32_t tagFlagA = 0;
    std::int32_t soundId = -1;
    std::string targetName;
    std::int32_t descriptionTextId = -1;
    std::vector<ObjectiveNode> subObjectives;
    std::vector<ObjectiveNode> restrictions;
};

std::string ObjectivesFile(ObjectiveNode const& root);

} // namespace vntools::gamedata
