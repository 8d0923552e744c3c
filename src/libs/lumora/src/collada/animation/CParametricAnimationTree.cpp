/*
 * Builds a tree of scene node animators from nested records and steers its blend weights
 * afterwards. Construction recurses between createAnimator and createAnimatorBlender, noting on
 * the way each blender that a controller or a track-weight table of the set drives. Later, a
 * parameter given to a controller is turned into clips and weights for its blender, and bind
 * attaches the root to a scene and fills the track weights, which need the scene's nodes. Depth,
 * Budget and Refused are shared by the whole recursion and keep damaged records from running it
 * without end.
 */
#include "lumora/collada/animation/CParametricAnimationTree.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/animation/CParametricAnimationSet.h"
#include "lumora/collada/animation/CSceneNodeAnimatorBlender.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSnapShot.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSynchronizedBlender.h"
#include "lumora/collada/animation/CSceneNodeAnimatorTrackBlender.h"
#include "lumora/os/Printer.h"

#include <cstring>

namespace lumora::collada {

namespace {

// Limits nested blenders, and with them the call stack. The root is at depth 0, so animators at
// depths 0 to 31 are built and one at depth 32 refuses the tree.
constexpr int MaxDepth = 32;

} // namespace

CParametricAnimationTree::CParametricAnimationTree(CParametricAnimationSet& set,
                                                   const parametric_animation_set::SAnimationTree& record)
{
    const CColladaDatabase& db = set.getDatabase();
    // The tree keeps its own handle because the weight tables hold references into the file that
    // are resolved only in bind.
    Database = db;
    // Depth alone does not bound the work: twenty levels of two records, both pointing at the next
    // level's blender, are only 40 records but would unfold to over a million animators. Without
    // an image the budget is 0 and the root is refused.
    const res::File* image = db.getResFile() ? &db.getResFile()->getImage() : nullptr;
    // A tree has at most as many animators as its file has animator records.
    Budget = image ? image->recordCapacity(sizeof(parametric_animation_set::SAnimator)) : 0;
    RootAnimator = createAnimator(set, record.Root);
    if (Refused) {
        const char* name = db.text(record.Name);
        os::Printer::logf(ELL_ERROR, "Parametric animation tree %s: its records loop or nest too deep; no tree",
                          name ? name : "");
        // A refused tree is emptied completely, so no half-built part of it can be bound or
        // steered.
        RootAnimator.reset();
        WeightsControllers.clear();
        WeightsTables.clear();
    }
}

CParametricAnimationTree::~CParametricAnimationTree()
{
    // The table entries hold names and references into the file's data, so they go before the
    // database handle.
    WeightsTables.clear();
    WeightsControllers.clear();
    RootAnimator.reset();
    Database = CColladaDatabase();
}

boost::intrusive_ptr<ISceneNodeAnimator>
CParametricAnimationTree::createAnimator(CParametricAnimationSet& set, const parametric_animation_set::SAnimator& record)
{
    // Once one record is refused, the remaining calls return at once and the recursion unwinds
    // quickly.
    if (Refused)
        return nullptr;
    if (Budget == 0 || Depth >= MaxDepth) {
        Refused = true;
        return nullptr;
    }
    --Budget;
    boost::intrusive_ptr<ISceneNodeAnimator> animator;
    switch (record.Kind) {
    case 0: {
        boost::intrusive_ptr<CSceneNodeAnimatorSet> player(new CSceneNodeAnimatorSet(set.getAnimationSet()));
        // The zero scale applies only while the player is being set up; the record's own time
        // scale replaces it after the switch.
        if (player->getTimelineCtrl())
            player->getTimelineCtrl()->setScale(0.0f);
        player->setCurrentAnimation(0);
        animator = player;
        break;
    }
    case 1: animator = new CSceneNodeAnimatorSnapShot(set.getAnimationSet()); break;
    case 2:
        // Only blenders recurse, so only they raise the depth; their children are created one
        // level further down.
        ++Depth;
        animator = createAnimatorBlender(set, record);
        --Depth;
        break;
    // An unknown kind drops just this animator. It does not set Refused, so its siblings and
    // parents are still built.
    default: return nullptr;
    }
    if (!animator)
        return nullptr;
    // The number from the file is checked before the cast, so the animator only receives modes
    // within the enumeration's range.
    if (record.InterpolationMode >= EIM_DEFAULT && record.InterpolationMode <= EIM_LINEAR) {
        animator->setInterpolationMode(static_cast<E_INTERPOLATION_MODE>(record.InterpolationMode));
    } else {
        os::Printer::logf(ELL_ERROR, "Parametric animation tree: unknown interpolation mode %d; default used",
                          record.InterpolationMode);
        animator->setInterpolationMode(EIM_DEFAULT);
    }
    if (animator->getTimelineCtrl())
        animator->getTimelineCtrl()->setScale(record.TimeScale);
    return animator;
}

std::span<const parametric_animation_set::SAnimator>
CParametricAnimationTree::children(CParametricAnimationSet& set, const parametric_animation_set::SBlender& blender) const
{
    // No children is a valid, silent case; a negative count or a range outside the file is logged
    // and treated as empty.
    if (blender.ChildCount == 0)
        return {};
    std::span<const parametric_animation_set::SAnimator> out;
    if (blender.ChildCount > 0)
        out = set.getDatabase().get(blender.Children, blender.ChildCount);
    if (out.empty())
        os::Printer::logf(ELL_ERROR, "Parametric animation tree: %d child animators do not lie in the file",
                          blender.ChildCount);
    return out;
}

boost::intrusive_ptr<ISceneNodeAnimator>
CParametricAnimationTree::createAnimatorBlender(CParametricAnimationSet& set,
                                                const parametric_animation_set::SAnimator& record)
{
    const CColladaDatabase& db = set.getDatabase();
    const parametric_animation_set::SBlender* blender = db.get(record.Blender);
    if (!blender) {
        os::Printer::logf(ELL_ERROR, "Parametric animation tree: a blender animator has no blender record");
        return nullptr;
    }
    // The name is reached in two steps, a reference to a string record and then its text. If
    // either fails the name is null, and the set's lookups then find nothing.
    const res::String* nameRef = db.get(blender->Name);
    const char* name = nameRef ? db.text(*nameRef) : nullptr;
    switch (blender->Kind) {
    case EBK_PLAIN: {
        boost::intrusive_ptr<CSceneNodeAnimatorBlender> plain(new CSceneNodeAnimatorBlender());
        plain->setAdditive(blender->Additive != 0);
        // Children that could not be built are skipped and the later ones move up: if the second
        // of three fails, the third becomes animator 1 and takes the controller's weight 1.
        for (const auto& child : children(set, *blender))
            if (boost::intrusive_ptr<ISceneNodeAnimator> animator = createAnimator(set, child))
                plain->addAnimator(animator);
        // Gives the first child full weight so that the blender has something to play before a
        // parameter is set.
        if (plain->getAnimatorCount() > 0)
            plain->setWeight(0, 1.0f);
        if (boost::intrusive_ptr<IParametricController> controller = set.getParametricController(name))
            WeightsControllers.push_back({controller, EBK_PLAIN, plain});
        return plain;
    }
    case EBK_SYNCHRONIZED: {
        boost::intrusive_ptr<CSceneNodeAnimatorSynchronizedBlender> synchronized(
            new CSceneNodeAnimatorSynchronizedBlender(set.getAnimationSet()));
        synchronized->setAdditive(blender->Additive != 0);
        if (boost::intrusive_ptr<IParametricController> controller = set.getParametricController(name)) {
            // A synchronized blender reads no child records. It gets one slot per weight instead,
            // three for a two-dimensional controller and four for a three-dimensional one, and its
            // clips arrive with the first parameter.
            synchronized->setAnimatorCount(controller->getType() == EPCT_2D ? 3 : 4);
            synchronized->setWeight(0, 1.0f);
            WeightsControllers.push_back({controller, EBK_SYNCHRONIZED, synchronized});
        }
        return synchronized;
    }
    case EBK_TRACK: {
        boost::intrusive_ptr<CSceneNodeAnimatorTrackBlender> track(new CSceneNodeAnimatorTrackBlender());
        track->setAdditive(blender->Additive != 0);
        boost::intrusive_ptr<ISceneNodeAnimator> first, second;
        for (const auto& child : children(set, *blender)) {
            // A track blender takes exactly two animators. The first two that can be built are
            // used, since a null result leaves its slot open for the next child, and further
            // records are not built.
            if (second)
                break;
            boost::intrusive_ptr<ISceneNodeAnimator> animator = createAnimator(set, child);
            if (!first)
                first = animator;
            else
                second = animator;
        }
        if (first && second) {
            track->setAnimators(first, second);
            track->setWeight(0, 1.0f);
            track->setWeight(1, 1.0f);
        }
        if (const parametric_animation_set::STrackWeightTable* table = set.getTrackWeights(name)) {
            const char* tableName = db.text(table->Name);
            // Only the reference to the weights is stored here, as their nodes can't be looked up
            // until a scene is bound. A missing name becomes an empty string because it may be
            // printed later.
            WeightsTables.push_back({tableName ? tableName : "", table->Count, table->Weights, track});
        }
        return track;
    }
    default: return nullptr;
    }
}

// The index returned is the one setWeightsControllerParameter takes. A plain blender registers
// after its children, so a controlled child of a controlled root has index 0 and the root index 1.
int CParametricAnimationTree::getWeightsControllerIndex(const char* name) const
{
    if (!name)
        return -1;
    for (std::size_t i = 0; i < WeightsControllers.size(); ++i)
        if (std::strcmp(WeightsControllers[i].Controller->getId(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

bool CParametricAnimationTree::setWeightsControllerParameter(int index, const core::vector3df& parameter)
{
    if (index < 0 || static_cast<std::size_t>(index) >= WeightsControllers.size())
        return false;
    SWeightsController& entry = WeightsControllers[static_cast<std::size_t>(index)];
    SAnimationWeight weights[4];
    const int n = entry.Controller->getAnimationWeights(parameter, weights);
    // When the controller gives no weights for this parameter, the blender keeps its present clips
    // and weights.
    if (n <= 0)
        return false;
    switch (entry.BlenderKind) {
    case EBK_PLAIN: {
        // BlenderKind was stored together with the blender, which is what makes these static casts
        // valid.
        auto* blender = static_cast<CSceneNodeAnimatorBlender*>(entry.Blender.get());
        // The smaller of the two counts decides: with four weights and three animators the fourth
        // weight is dropped, and with six animators the last two are left as they are.
        for (int i = 0; i < n && i < blender->getAnimatorCount(); ++i) {
            // Only players take clips; another kind of child keeps what it plays.
            if (auto* player = dynamic_cast<CSceneNodeAnimatorSet*>(blender->getAnimator(i).get())) {
                player->setCurrentAnimation(weights[i].Animation);
                player->setAnimationClip(weights[i].Clip);
            }
            blender->setWeight(i, weights[i].Weight);
        }
        break;
    }
    case EBK_SYNCHRONIZED: {
        auto* blender = static_cast<CSceneNodeAnimatorSynchronizedBlender*>(entry.Blender.get());
        for (int i = 0; i < n && i < blender->getAnimatorCount(); ++i) {
            blender->setCurrentAnimation(i, weights[i].Animation, weights[i].Clip);
            blender->setWeight(i, weights[i].Weight);
        }
        break;
    }
    default: break;
    }
    return true;
}

void CParametricAnimationTree::bind(CRootSceneNode* root)
{
    if (!root)
        return;
    if (RootAnimator)
        root->addAnimator(RootAnimator);
    for (SWeightsTable& table : WeightsTables) {
        auto* blender = static_cast<CSceneNodeAnimatorTrackBlender*>(table.Blender.get());
        // The weights start from 0, and the nodes listed in the table then get their own values,
        // keyed by node address. They therefore belong to this scene's nodes and can't be reused
        // for another root.
        boost::intrusive_ptr<CAnimationTrackWeights> weights(new CAnimationTrackWeights(table.Blender));
        weights->setWeight(0.0f);
        std::span<const parametric_animation_set::STrackWeight> entries;
        if (table.Count > 0)
            entries = Database.get(table.Entries, table.Count);
        if (table.Count != 0 && entries.empty())
            os::Printer::logf(ELL_ERROR, "Parametric animation tree: the %d weights of table %s do not lie in the file",
                              table.Count, table.Name);
        for (const auto& entry : entries) {
            const char* uid = Database.text(entry.Node);
            boost::intrusive_ptr<scene::ISceneNode> node = uid ? root->getSceneNodeFromUID(uid) : nullptr;
            // A node that this scene does not contain is passed over without a message, so one
            // table can serve scenes that hold only some of its nodes.
            if (node)
                weights->setWeight(static_cast<void*>(node.get()), entry.Weight);
        }
        blender->setTrackWeights(weights);
    }
}

} // namespace lumora::collada
