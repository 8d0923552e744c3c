#pragma once
// A live animator tree made from one tree record of a parametric animation set: players and
// snapshots at the leaves, blenders inside. Blenders named after a parametric controller are
// remembered as weights controllers: handing such a controller a parameter point chooses the
// clips and weights of its blender. Track blenders named after a track-weight table get their
// per-track weights when the tree is bound.
//
// The records come from a file: a child list or blender that does not lie in the image makes
// nothing (logged), and a tree nested deeper or larger than its file could hold is refused.
#include "lumora/collada/animation/IParametricController.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/SAnimation.h"
#include "lumora/core/IReferenceCounted.h"

#include <boost/intrusive_ptr.hpp>

#include <span>
#include <vector>

namespace lumora::collada {

class CParametricAnimationSet;
class CRootSceneNode;
class ISceneNodeAnimator;

class CParametricAnimationTree : public IReferenceCounted {
public:
    enum E_BLENDER_KIND {
        EBK_PLAIN = 0,
        EBK_SYNCHRONIZED = 1,
        EBK_TRACK = 2,
    };

    struct SWeightsController {
        boost::intrusive_ptr<IParametricController> Controller;
        int BlenderKind = EBK_PLAIN;
        boost::intrusive_ptr<ISceneNodeAnimator> Blender;
    };

    struct SWeightsTable {
        const char* Name = "";
        std::int32_t Count = 0;
        res::Ref<parametric_animation_set::STrackWeight> Entries;
        boost::intrusive_ptr<ISceneNodeAnimator> Blender;
    };

    CParametricAnimationTree(CParametricAnimationSet& set, const parametric_animation_set::SAnimationTree& record);
    ~CParametricAnimationTree() override;
    CParametricAnimationTree(const CParametricAnimationTree&) = delete;
    CParametricAnimationTree& operator=(const CParametricAnimationTree&) = delete;

    // The first weights controller whose controller has that id; -1 when none.
    int getWeightsControllerIndex(const char* name) const;
    // Gives the controller's clips and weights to its blender; false (nothing changed) for an
    // index outside the weights controllers or a point outside the blend space.
    bool setWeightsControllerParameter(int index, const core::vector3df& parameter);
    // Installs the root animator on root and attaches the track blenders' per-track weights.
    void bind(CRootSceneNode* root);

    const boost::intrusive_ptr<ISceneNodeAnimator>& getRootAnimator() const { return RootAnimator; }
    const std::vector<SWeightsController>& getWeightsControllers() const { return WeightsControllers; }
    const std::vector<SWeightsTable>& getWeightsTables() const { return WeightsTables; }

protected:
    boost::intrusive_ptr<ISceneNodeAnimator> createAnimator(CParametricAnimationSet& set,
                                                            const parametric_animation_set::SAnimator& record);
    boost::intrusive_ptr<ISceneNodeAnimator> createAnimatorBlender(CParametricAnimationSet& set,
                                                                   const parametric_animation_set::SAnimator& record);

private:
    std::span<const parametric_animation_set::SAnimator>
    children(CParametricAnimationSet& set, const parametric_animation_set::SBlender& blender) const;

    boost::intrusive_ptr<ISceneNodeAnimator> RootAnimator;
    std::vector<SWeightsController> WeightsControllers;
    std::vector<SWeightsTable> WeightsTables;
    // Keeps the records the weights tables point into loaded.
    CColladaDatabase Database;
    // Guards against records that loop back on themselves.
    int Depth = 0;
    std::size_t Budget = 0;
    bool Refused = false;
};

} // namespace lumora::collada
