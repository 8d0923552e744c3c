#pragma once
// Levels of detail of one model: sibling subtrees whose root nodes are named "l<k>_" ("l0_" the
// most detailed). Exactly one level is shown at a time (or none); the level is picked from the
// squared camera distance against per-level thresholds. At most k_maxLevels levels; discovery
// stops at the first missing level number.
#include <memory>
#include <vector>

namespace lumora::scene {
class ISceneNode;
}

class LODSelector {
public:
    static constexpr int k_maxLevels = 8;
    // Thresholds when the creator gives none: every level qualifies at any distance.
    static float const k_dummyDistances[16];

    class Level {
    public:
        Level(lumora::scene::ISceneNode* root, int level, float distance);
        void Activate();
        void Desactivate();
        int m_numNodes = 0;
        std::vector<lumora::scene::ISceneNode*> m_nodes;
        float m_distanceSQ = 0.0f;
        lumora::scene::ISceneNode* m_meshNode = nullptr;
    };

    // distances (may be null) holds count thresholds, not squared.
    LODSelector(lumora::scene::ISceneNode* root, float const* distances, int count);
    virtual ~LODSelector();
    LODSelector(LODSelector const&) = delete;
    LODSelector& operator=(LODSelector const&) = delete;

    // Shows level (or none for -1) and hides the former one; false when it is already shown.
    bool SelectLevel(int level);
    // The coarsest level whose threshold the distance reaches; false when nothing changed.
    bool SelectLevelByDistanceSQ(float distanceSQ);
    int GetNumLevels() const { return m_numLevels; }
    int GetCurrentLevel() const { return m_currentLevel; }
    lumora::scene::ISceneNode* GetCurrentMeshNode() const;
    lumora::scene::ISceneNode* GetMeshForLevel(int level) const;

    static bool HasLOD(lumora::scene::ISceneNode* root);
    static int CountNodesForLevel(lumora::scene::ISceneNode* root, int level);
    // The nodes named with the level's prefix, in walk order (empty when none).
    static std::vector<lumora::scene::ISceneNode*> FindNodesForLevel(lumora::scene::ISceneNode* root, int level);

private:
    int m_numLevels = 0;
    std::unique_ptr<Level> m_levels[k_maxLevels];
    int m_currentLevel = -1;
};
