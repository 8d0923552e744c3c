/*
 * Finds a model's detail levels by node name, then shows one by switching the visibility of its
 * nodes. The constructor gathers and hides the levels in order from 0, and SelectLevel afterwards
 * keeps at most one visible by hiding the former before showing the next. Distance selection
 * compares squared values and ends in SelectLevel too. The levels hold plain pointers to the scene
 * nodes, so the model must outlive the selector.
 */
#include "Scene/Objects/LODSelector.h"

#include "Scene/Objects/SceneNodeKinds.h"
#include "Scene/Objects/SceneObject.h"

#include "lumora/scene/node/ISceneNode.h"

#include <cstdio>
#include <cstring>
#include <string>

using lumora::scene::ISceneNode;

float const LODSelector::k_dummyDistances[16] = {};

namespace {

// The closing underscore keeps the numbers apart: "l1_" does not match a node named "l10_".
std::string LevelPrefix(int level)
{
    char text[16];
    std::snprintf(text, sizeof text, "l%d_", level);
    return text;
}

bool HasPrefix(ISceneNode const* node, std::string const& prefix)
{
    char const* name = node->getName();
    return name && std::strncmp(name, prefix.c_str(), prefix.size()) == 0;
}

// Depth first, testing the node itself before its children; null when the subtree has none of that
// type.
ISceneNode* FirstOfType(ISceneNode* node, lumora::scene::E_SCENE_NODE_TYPE type)
{
    if (node->getType() == type)
        return node;
    for (ISceneNode const& child : node->getChildren())
        if (ISceneNode* found = FirstOfType(const_cast<ISceneNode*>(&child), type))
            return found;
    return nullptr;
}

} // namespace

std::vector<ISceneNode*> LODSelector::FindNodesForLevel(ISceneNode* root, int level)
{
    struct Walk {
        std::string prefix;
        std::vector<ISceneNode*> found;
    } walk{LevelPrefix(level), {}};
    // The callback captures nothing, so the prefix and the results travel through the data
    // pointer.
    SceneObject::CallRecursively(
        [](ISceneNode* node, void* data) {
            auto* w = static_cast<Walk*>(data);
            if (HasPrefix(node, w->prefix))
                w->found.push_back(node);
            return true;
        },
        &walk, root);
    return walk.found;
}

int LODSelector::CountNodesForLevel(ISceneNode* root, int level)
{
    return static_cast<int>(FindNodesForLevel(root, level).size());
}

bool LODSelector::HasLOD(ISceneNode* root)
{
    return CountNodesForLevel(root, 0) > 0;
}

LODSelector::Level::Level(ISceneNode* root, int level, float distance)
    : m_nodes(FindNodesForLevel(root, level)), m_distanceSQ(distance * distance)
{
    m_numNodes = static_cast<int>(m_nodes.size());
    for (ISceneNode* node : m_nodes) {
        // The order of types is a preference within one node's subtree: a plain mesh wins over a
        // skinned one even if it lies deeper. A later node is searched only when the earlier ones
        // hold none of the three, and m_meshNode stays null if no node does.
        for (auto type : {scenekinds::kMesh, scenekinds::kSkinned, scenekinds::kModular}) {
            m_meshNode = FirstOfType(node, type);
            if (m_meshNode)
                return;
        }
    }
}

void LODSelector::Level::Activate()
{
    for (ISceneNode* node : m_nodes)
        node->setVisible(true);
}

void LODSelector::Level::Desactivate()
{
    for (ISceneNode* node : m_nodes)
        node->setVisible(false);
}

LODSelector::LODSelector(ISceneNode* root, float const* distances, int count)
{
    int limit = count;
    if (!distances) {
        distances = k_dummyDistances;
        limit = 16;
    }
    // The level array holds k_maxLevels: further levels are left as the model has them.
    if (limit > k_maxLevels)
        limit = k_maxLevels;
    // Stops at the first gap: with "l0_", "l1_" and "l3_" there are two levels, and the "l3_"
    // nodes keep the visibility they had.
    for (int k = 0; root && k < limit && CountNodesForLevel(root, k) > 0; ++k) {
        m_levels[k] = std::make_unique<Level>(root, k, distances[k]);
        // Each level must start hidden, because SelectLevel hides only the level it is leaving.
        m_levels[k]->Desactivate();
        ++m_numLevels;
    }
    SelectLevel(-1);
}

LODSelector::~LODSelector() = default;

// False also for a number out of range, which leaves the shown level as it is.
bool LODSelector::SelectLevel(int level)
{
    if (level == m_currentLevel)
        return false;
    if (level >= m_numLevels || level < -1)
        return false;
    if (m_currentLevel >= 0)
        m_levels[m_currentLevel]->Desactivate();
    m_currentLevel = level;
    if (level >= 0)
        m_levels[level]->Activate();
    return true;
}

bool LODSelector::SelectLevelByDistanceSQ(float distanceSQ)
{
    // Searches from the coarsest level down, so thresholds should rise with the level. With 0, 10
    // and 30, a distance of 20 comes in as 400: it misses 900, reaches 100 and picks level 1. If
    // no threshold is reached, the current level stays.
    for (int k = m_numLevels - 1; k >= 0; --k)
        if (distanceSQ >= m_levels[k]->m_distanceSQ)
            return SelectLevel(k);
    return false;
}

ISceneNode* LODSelector::GetCurrentMeshNode() const
{
    return GetMeshForLevel(m_currentLevel);
}

// Null while no level is shown, since the current level is then -1, and for a level without a
// mesh.
ISceneNode* LODSelector::GetMeshForLevel(int level) const
{
    if (level < 0 || level >= m_numLevels)
        return nullptr;
    return m_levels[level]->m_meshNode;
}
