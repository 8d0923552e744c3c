#pragma once
// A blend space stored in a scene database, ready to play: its animation files gathered into
// one animation set, its clip names resolved to (animation, clip) pairs, its parametric
// controllers made, and animator trees built from its named tree records on request.
//
// The record comes from a file: lists that do not lie in the image are logged and taken as
// empty, and texts that are missing match nothing.
#include "lumora/collada/construction/IObject.h"
#include "lumora/collada/animation/IParametricController.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace lumora::collada {

class CAnimationSet;
class CParametricAnimationTree;

class CParametricAnimationSet : public IReferenceCounted, public IObject {
public:
    CParametricAnimationSet(const CColladaDatabase& db, const SParametricAnimationSet& record);
    ~CParametricAnimationSet() override;
    CParametricAnimationSet(const CParametricAnimationSet&) = delete;
    CParametricAnimationSet& operator=(const CParametricAnimationSet&) = delete;

    // Loads the record's animation files (named relative to the database's folder) into a new
    // animation set, compiles it and resolves the clips.
    void createAnimationSet();
    // A controller for a two-dimensional (planar or spherical) or three-dimensional record;
    // null for any other kind.
    boost::intrusive_ptr<IParametricController>
    createParametricController(const parametric_animation_set::SParametricController& record);

    // The first controller or track-weight table of that name; null when none.
    boost::intrusive_ptr<IParametricController> getParametricController(const char* name) const;
    const parametric_animation_set::STrackWeightTable* getTrackWeights(const char* name) const;
    // The tree of the last tree record of that name; null when none.
    boost::intrusive_ptr<CParametricAnimationTree> createAnimationTree(const char* name);

    const SParametricAnimationSet& getRecord() const { return *Record; }
    const boost::intrusive_ptr<CAnimationSet>& getAnimationSet() const { return AnimationSet; }
    const std::vector<SAnimationClipID>& getClipIDs() const { return ClipIDs; }
    const std::vector<boost::intrusive_ptr<IParametricController>>& getControllers() const { return Controllers; }

private:
    const SParametricAnimationSet* Record;
    boost::intrusive_ptr<CAnimationSet> AnimationSet;
    std::vector<SAnimationClipID> ClipIDs;
    std::vector<boost::intrusive_ptr<IParametricController>> Controllers;
};

} // namespace lumora::collada
