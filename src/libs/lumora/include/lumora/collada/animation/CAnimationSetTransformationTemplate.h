#pragma once
// A template that restricts an animation set to the transformation of a known node tree: only
// animations that move, turn or scale one of its nodes enter the set, and a track a library
// does not animate may take its rest value from the database the nodes came from.
//
// Entries come in threes per node (position, rotation, scale) in depth-first order: a node's
// three entries, then each child's subtree in child order.
#include "lumora/collada/animation/IAnimationSetTemplate.h"

namespace lumora::collada {

struct SNode;

class CAnimationSetTransformationTemplate : public IAnimationSetTemplate {
public:
    enum E_GROUP : std::int32_t { EG_POSITION = 1, EG_ROTATION = 5, EG_SCALE = 10 };

    // An empty template; the text is not used.
    explicit CAnimationSetTransformationTemplate(const char* name);
    // The subtree of `node`, whose nodes were built from `database`.
    CAnimationSetTransformationTemplate(scene::ISceneNode* node, const CColladaDatabase& database);
    // Every root node record of every visual scene of the database, with their subtrees.
    explicit CAnimationSetTransformationTemplate(const CColladaDatabase& database);

    void addTransformationTargets(scene::ISceneNode* node);
    void addTransformationTargets(const SNode& record);

    bool isAnimationExist(const SChannel* channel, const CColladaDatabase& owner) override;
    bool getDefaultValue(const SChannel* channel, const CColladaDatabase& owner, std::uint32_t size,
                         const void** value) const override;

    // The group of a channel kind: 1 for 1..4, 5 for 5..9, 10 for 10..13, else 0.
    static std::int32_t groupOf(SChannel::Type kind);

private:
    void addEntries(scene::ISceneNode* node, const char* uid);

    // Keeps the nodes' database loaded for the template's life.
    CColladaDatabase Database;
};

} // namespace lumora::collada
