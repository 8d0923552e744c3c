// Playback of a scene object: the model file's own animation, the blend trees over the
// animation set (transitions, mixed records, the background animation), cutscene playback by
// copying another model's transforms, and root motion.
#include "Scene/Objects/SceneObject.h"

#include "Scene/Objects/AnimatorTreeSelector.h"

#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneAnimationSet.h"
#include "Scene/Objects/SceneNodeChildren.h"

#include "Core/AngleFunctions.h"
#include "Data/FileManager.h"

#include "lumora/collada/animation/CSceneNodeAnimatorSet.h"
#include "lumora/scene/animator/ITimelineController.h"
#include "lumora/collada/node/CSceneNode.h"
#include "lumora/collada/root/CRootSceneNode.h"

#include <cmath>
#include <cstdlib>
#include <iterator>

using namespace lumora;

namespace {

// Hamilton product a (x) b of (x, y, z, w) quaternions.
core::quaternion Hamilton(core::quaternion const& a, core::quaternion const& b)
{
    return core::quaternion(a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y,
                            a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
                            a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W,
                            a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z);
}

// Builds the quaternion of a turn about Y from the half angle: an angle of pi gives (0, 1, 0, 0),
// and an angle of 0 gives the identity.
core::quaternion YRotation(float angle)
{
    core::quaternion q(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
    return q.normalize();
}

// Reads the turn about Y with the sign opposite to YRotation. For q = YRotation(a) the arguments
// reduce to -sin a and cos a, so the result is -a. UpdateMotion relies on this sign: multiplying
// by YRotation of the heading takes the turn out instead of doubling it.
float Heading(core::quaternion const& q)
{
    return std::atan2(2.0f * q.X * q.Z - 2.0f * q.Y * q.W, 1.0f - 2.0f * q.Y * q.Y - 2.0f * q.Z * q.Z);
}

bool HasTree(AnimatorTreeSelector const* trees)
{
    return trees && trees->Tree();
}

// Input 0 carries the new animation of a transition or the first component of a mix, input 1 the
// other one. A null blender is accepted, so callers can pass what the selector returns without a
// test.
void SetWeights(CustomSceneNodeAnimatorBlender* blender, float w0, float w1)
{
    // The blender keeps its count of non-zero weights itself.
    if (!blender)
        return;
    blender->setWeight(0, w0);
    blender->setWeight(1, w1);
}

// Points the trees' players at a record's library animations.
void PlayRecord(AnimatorTreeSelector& trees, SceneAnimationSet::Anim const& record, bool transition)
{
    // The tree is selected before the players are set. A record past kLoaded takes the mixed tree,
    // and its second library index is used for kMixed alone.
    trees.SelectTree(record.state > SceneAnimationSet::kLoaded, transition, false);
    if (trees.FirstSet())
        trees.FirstSet()->setCurrentAnimation(record.libraryIndex);
    if (record.state == SceneAnimationSet::kMixed && trees.SecondSet())
        trees.SecondSet()->setCurrentAnimation(record.secondLibraryIndex);
}

// One step of a running transition: the new animation (first input) fades in linearly over the
// blend time; at the end the tree without transition is selected. False when none runs.
bool StepTransition(AnimatorTreeSelector& trees, int& time, int& timeLeft, int step)
{
    // Without a transition blender, or with no time left, nothing is touched and the caller learns
    // that no blend is running.
    if (!trees.IsTransition() || !trees.TransitionBlender() || timeLeft < 1)
        return false;
    timeLeft -= step;
    if (timeLeft > 0) {
        // With a blend time of 200 and a first step of 50, 150 remain: w is 0.75, so the old pose
        // weighs 0.75 and the new animation 0.25.
        const float w = static_cast<float>(timeLeft) / static_cast<float>(time);
        SetWeights(trees.TransitionBlender(), 1.0f - w, w);
    } else {
        time = timeLeft = 0;
        // A mixed animation must stay on its mixed tree once the fade is over, hence the test for
        // the set blender instead of a plain false.
        trees.SelectTree(trees.SetBlender() && trees.IsMixed(), false, true);
    }
    return true;
}

} // namespace

// ---- look-up ----

int SceneObject::FindAnim(int resId)
{
    // Index 0 is the model file's own animation, 1 the background animation, 2 cutscene playback,
    // and 3 upwards are records of the animation set. The model's own id is tested before the set,
    // so it is found even when the object has no set.
    if (resId == -1)
        return -1;
    if (resId == m_resId)
        return 0;
    FileManager const* table = FileManager::s_mgr;
    if (!m_animationSet) {
        if (!table || resId < 0 || resId >= table->_GetNumMappings())
            return -1;
        // The set is looked up on first need, from the file name of the requested animation, and
        // then kept. Later look-ups go to that same set, whatever name their id has.
        m_animationSet = SceneAnimationSet::GetAnimationSetFromAnimName(table->_GetName(resId));
        if (!m_animationSet)
            return -1;
    }
    return m_animationSet->FindAnim(resId);
}

// Indices below 3 have no library to load, so they are returned as found, as is -1 for an unknown
// animation.
int SceneObject::FindAndLoadAnim(int resId)
{
    const int index = FindAnim(resId);
    if (index >= 3 && m_animationSet)
        m_animationSet->LoadAnim(index);
    return index;
}

int SceneObject::FindMixedAnim(int a, int b)
{
    return m_animationSet ? m_animationSet->FindMixedAnim(a, b) : -1;
}

int SceneObject::GetNumAnims() const
{
    if (m_animationSet)
        return m_animationSet->GetNumAnims();
    return m_ownAnimator ? 1 : 0;
}

float SceneObject::GetAnimLength(int index) const
{
    if (index == 0)
        return m_ownAnimator ? m_ownAnimator->getLength() : 0.0f;
    return m_animationSet ? m_animationSet->GetAnimLength(index) : 0.0f;
}

// The switch mirrors the index scheme of FindAnim. Having no animation (-1) gives the model file's
// name, like index 0, and an id outside the file table gives an empty string instead of reading
// past it.
char const* SceneObject::GetAnimName(int index) const
{
    switch (index) {
    case -1:
    case 0:
        if (FileManager::s_mgr && m_resId >= 0 && m_resId < FileManager::s_mgr->_GetNumMappings())
            return FileManager::s_mgr->_GetName(m_resId);
        return "";
    case 1:
        return "&";
    case 2:
        return "cutscene";
    default:
        return m_animationSet ? m_animationSet->GetAnimName(index) : "";
    }
}

// Cutscene playback (2) has no animator because Animate copies transforms for it, and neither has
// -1. Callers must therefore expect null even on an object with working trees.
collada::ISceneNodeAnimator* SceneObject::GetCurrentAnimator() const
{
    if (m_currentAnim == 0)
        return m_ownAnimator.get();
    if ((m_currentAnim == 1 || m_currentAnim >= 3) && HasTree(m_animatorTrees.get()))
        return m_animatorTrees->Tree()->GetAnimator();
    return nullptr;
}

bool SceneObject::IsInMixedAnim() const
{
    return m_animatorTrees && m_animatorTrees->SetBlender() && m_animatorTrees->IsMixed();
}

// The length follows the selected tree, so it can change when a transition starts or ends. It is 0
// when nothing plays.
float SceneObject::GetAnimLength() const
{
    collada::ISceneNodeAnimator const* animator = GetCurrentAnimator();
    return animator ? animator->getLength() : 0.0f;
}

// The limit is the same length - 1 at which Update stops a time that does not loop. An animation
// of length 1000 halts at 999 and counts as finished there; a looping one never does.
bool SceneObject::IsAnimFinished() const
{
    return !m_loop && m_animTime >= GetAnimLength() - 1.0f;
}

// A mixed record stands for its first component, so callers can compare a mix with the plain
// animation it is built on. Other indices come back unchanged.
int SceneObject::MasterAnimOf(int index) const
{
    SceneAnimationSet::Anim const* anim = m_animationSet && index >= 3 ? m_animationSet->GetAnim(index) : nullptr;
    return anim && anim->state == SceneAnimationSet::kMixed ? anim->componentA : index;
}

int SceneObject::GetCurrentMasterAnim() const
{
    return MasterAnimOf(m_currentAnim);
}

int SceneObject::GetCurrentBackgroundMasterAnim() const
{
    return MasterAnimOf(m_currentBackgroundAnim);
}

void SceneObject::SetAnimStateFrom(SceneObject const& other)
{
    // An index means the same animation in both objects only when they share the set, so anything
    // else is left alone.
    if (!m_animationSet || m_animationSet != other.m_animationSet)
        return;
    SwitchAnim(other.m_currentAnim, 0, TB_RESET_TIME);
    // Copied after the switch, because TB_RESET_TIME has just set the time to 0.
    m_animTime = other.m_animTime;
}

// ---- switching ----

void SceneObject::SwitchAnim(int index, int blendMs, TimeBehavior behavior)
{
    // Leaving a cutscene: the root hangs under the cutscene node with a transform of its own. The
    // parent's absolute transform must be brought up to date and taken over before the root is
    // detached, since afterwards there is no parent to read it from.
    if (m_currentAnim == 2 && index != 2 && m_rootNode) {
        scene::ISceneNode* parent = m_rootNode->getParent();
        if (parent) {
            // The model stays where the cutscene left it.
            ForceUpdateAbsoluteTransformation(parent);
            m_rootNode->setRelativeTransformation(parent->getAbsoluteTransformation());
        }
        DetachNodeFrom(m_rootNode.get(), parent);
        if (m_cutsceneNode) {
            m_cutsceneNode->setPosition(core::vector3df(0.0f, 0.0f, 0.0f));
            m_cutsceneNode->setRotation(core::quaternion());
        }
        // The pose the cutscene left is not blended from, whatever blend time the caller asked
        // for.
        blendMs = 0;
    }
    m_transitionTime = m_transitionTimeLeft = 0;
    if (m_animatorTrees && m_animatorTrees->TransitionBlender()) {
        // Total and remaining time start equal, which makes the new animation's weight start at 0.
        // Without a transition blender both stay 0 and the switch is immediate.
        m_transitionTime = m_transitionTimeLeft = blendMs;
        // Far objects never capture a pose; no camera (a negative distance) keeps the blend.
        if (m_transitionBlendingMaxDistanceSQ > 0.0f && GetDistanceSQForLOD() > m_transitionBlendingMaxDistanceSQ)
            m_transitionTime = m_transitionTimeLeft = 0;
    }
    m_currentAnim = index;
    // The first real index is remembered for good, and ResetToInitialState plays it again to
    // restore the starting pose. Switching to -1 does not count as a first animation.
    if (m_firstAnim == -1)
        m_firstAnim = index;
    SceneAnimationSet::Anim const* record =
        index >= 3 && m_animationSet && HasTree(m_animatorTrees.get()) ? m_animationSet->GetAnim(index) : nullptr;
    if (record) {
        // The trees may be rebuilt here, so this has to precede PlayRecord, which sets the players
        // of the trees as they are then.
        PlayableTrees(*m_animatorTrees, index);
        PlayRecord(*m_animatorTrees, *record, m_transitionTimeLeft > 0);
        if (m_transitionTimeLeft > 0 && m_animatorTrees->SnapShot()) {
            // The blend starts from the pose as shown, with what the motion extraction removed.
            if (m_motionNode) {
                m_motionNode->setPosition(m_motionLastPosition);
                m_motionNode->setRotation(m_motionLastRotation);
            }
            // The nodes still hold the old pose, as the new animation is not evaluated until the
            // next Animate. Capturing any later would blend the new animation with itself.
            m_animatorTrees->SnapShot()->captureFrame();
        }
    }
    // Both modes that set the time also turn looping on. A caller wanting a single run must call
    // SetAnimLoopEnabled(false) after the switch, not before it.
    switch (behavior) {
    case TB_RESET_TIME:
        m_animTime = 0.0f;
        m_loop = true;
        break;
    case TB_BACKGROUND_TIME:
        m_animTime = m_backgroundAnimTime;
        m_loop = true;
        break;
    case TB_KEEP_TIME:
        break;
    }
    // The new animation's motion node may stand anywhere. Without a fresh reference, the jump from
    // the old animation to the new one would be reported as movement.
    NeedsResetMotion();
}

// Works like the main switch, with two differences: the background time is left running, and an
// unknown (negative) distance drops the blend instead of keeping it. A maximum distance of 0 or
// less means no distance limit.
void SceneObject::SwitchBackgroundAnim(int index, int blendMs)
{
    AnimatorTreeSelector* trees = m_backgroundAnimatorTrees.get();
    m_backgroundTransitionTime = m_backgroundTransitionTimeLeft = blendMs;
    if (blendMs > 0 && trees && trees->TransitionBlender() && m_transitionBlendingMaxDistanceSQ > 0.0f) {
        const float distanceSQ = GetDistanceSQForLOD();
        if (distanceSQ < 0.0f || distanceSQ > m_transitionBlendingMaxDistanceSQ)
            m_backgroundTransitionTime = m_backgroundTransitionTimeLeft = 0;
    }
    m_currentBackgroundAnim = index;
    SceneAnimationSet::Anim const* record =
        index > 2 && m_animationSet && HasTree(trees) ? m_animationSet->GetAnim(index) : nullptr;
    // The index has been stored by now, so the background counts as switched even when there is no
    // record or tree to play it with.
    if (!record)
        return;
    PlayableTrees(*trees, index);
    PlayRecord(*trees, *record, m_backgroundTransitionTimeLeft > 0);
    if (m_backgroundTransitionTimeLeft >= 1 && trees->SnapShot())
        trees->SnapShot()->captureFrame();
}

// May be called again to ask for more kinds of tree. Comparing the tree before and after the call
// tells whether CreateTrees replaced it.
void SceneObject::InitAnimators(bool mixed, bool transition)
{
    if (!m_animationSet || !m_rootNode)
        return;
    if (!m_animatorTrees)
        m_animatorTrees = std::make_unique<AnimatorTreeSelector>();
    AnimatorTreeNode* const before = m_animatorTrees->Tree();
    m_animatorTrees->CreateTrees(m_rootNode.get(), m_animationSet->GetEngineSet(), mixed, transition);
    // New trees lose the motion node's filter: compile it again.
    if (m_motionNode && m_animatorTrees->Tree() != before) {
        m_animatorTrees->CompileFilter(m_motionNode->getName());
        m_animatorTrees->EnableFilter(m_motionFilterEnabled);
    }
}

// Makes sure the trees can play the record before it is selected. Trees already built over the
// set's present engine set are fine, and so are older ones that hold the libraries the record
// needs, both of them for a mixed record. Only otherwise are they remade, which keeps running
// trees in place as long as possible.
void SceneObject::PlayableTrees(AnimatorTreeSelector& trees, int index)
{
    SceneAnimationSet::Anim const* record = m_animationSet ? m_animationSet->GetAnim(index) : nullptr;
    if (!record || !m_rootNode || trees.PlayedSet() == m_animationSet->GetEngineSet())
        return;
    bool const held = trees.HoldsLibrary(record->libraryIndex) &&
                      (record->state != SceneAnimationSet::kMixed || trees.HoldsLibrary(record->secondLibraryIndex));
    if (held)
        return;
    trees.RemakeOver(m_rootNode.get(), m_animationSet->GetEngineSet());
}

// Background trees are made once. A later call returns early, so the flags of the first successful
// call decide whether mixes and transitions are available.
void SceneObject::InitBackgroundAnimators(bool mixed, bool transition)
{
    if (!m_animationSet || !m_rootNode || m_backgroundAnimatorTrees)
        return;
    m_backgroundAnimatorTrees = std::make_unique<AnimatorTreeSelector>();
    m_backgroundAnimatorTrees->CreateTrees(m_rootNode.get(), m_animationSet->GetEngineSet(), mixed, transition);
}

// Acts on existing trees only, so it has to come after InitAnimators.
void SceneObject::CompileFilter(char const* const* boneNames, int count)
{
    if (m_animatorTrees)
        m_animatorTrees->CompileFilter(boneNames, count);
}

// The wish is stored as well as applied, because Update chooses the interpolation anew whenever
// there is a tree and would otherwise undo it.
void SceneObject::ForceInterpolation(bool on)
{
    m_forceInterpolation = on;
    if (m_animatorTrees)
        m_animatorTrees->EnableInterpolation(on);
}

// The index is ignored: the weights go to the set blender of the trees, whichever mix it plays.
// New weights shift the motion node without any time passing, so the motion reference has to be
// read again.
void SceneObject::SetMixedAnimWeight(int, float w0, float w1)
{
    if (m_animatorTrees)
        SetWeights(m_animatorTrees->SetBlender(), w0, w1);
    NeedsResetMotion();
}

void SceneObject::SetBackgroundMixedAnimWeight(int, float w0, float w1)
{
    if (m_backgroundAnimatorTrees)
        SetWeights(m_backgroundAnimatorTrees->SetBlender(), w0, w1);
}

int SceneObject::GetCurrentBackgroundAnimFrame() const
{
    if (m_currentBackgroundAnim == -1 || !HasTree(m_backgroundAnimatorTrees.get()))
        return -1;
    const float length = m_backgroundAnimatorTrees->Tree()->GetAnimator()->getLength();
    // The added 1 keeps a time equal to the length on the last frame and avoids a zero divisor.
    // With length 1000, time 1000 still gives 1000, while 1001 wraps to 0.
    return static_cast<int>(std::fmod(m_backgroundAnimTime, length + 1.0f) / k_animExportDT);
}

void SceneObject::SwitchAnim(scene::ISceneNode* cutsceneNode)
{
    if (!m_rootNode || !cutsceneNode)
        return;
    // Looks once for the child whose subtree will receive the cutscene's transforms. A single
    // child is taken as it is; otherwise the search below decides. If no child fits, the pointer
    // stays null and Animate copies nothing.
    if (!m_cutsceneNode) {
        auto const children = ChildrenOf(m_rootNode.get());
        if (children.size() == 1) {
            m_cutsceneNode = children.front().get();
        } else {
            for (auto const& child : children) {
                if (child->getChildren().empty())
                    continue;
                // A child is judged by what it wraps: a lone child is looked through, and so is a
                // lone childless grandchild. The child itself is stored, not the node tested.
                // There is no break, so the last match wins.
                scene::ISceneNode* tested = child.get();
                if (child->getChildren().size() == 1) {
                    scene::ISceneNode* g = FirstChildOf(child.get());
                    tested = g;
                    if (g->getChildren().size() == 1 && FirstChildOf(g)->getChildren().empty())
                        tested = FirstChildOf(g);
                }
                if (tested->getType() == collada::CSceneNode::Type)
                    m_cutsceneNode = child.get();
            }
        }
    }
    // The rest transform must be saved on the first cutscene, before it is zeroed below. On a
    // later cutscene the node would already hold the zeros left by the earlier one.
    if (!m_cutsceneParent) {
        m_cutsceneParent = cutsceneNode;
        if (m_cutsceneNode) {
            m_cutsceneNodeRestPosition = m_cutsceneNode->getPosition();
            m_cutsceneNodeRestRotation = m_cutsceneNode->getRotation();
        }
    }
    SwitchAnim(2, 0, TB_RESET_TIME);
    // With its own transform cleared, the root coincides with the cutscene node it is attached to,
    // and the copied children land where the cutscene has them.
    m_rootNode->setPosition(core::vector3df(0.0f, 0.0f, 0.0f));
    m_rootNode->setRotation(core::quaternion());
    if (m_cutsceneNode) {
        m_cutsceneNode->setPosition(core::vector3df(0.0f, 0.0f, 0.0f));
        m_cutsceneNode->setRotation(core::quaternion());
    }
    AttachNodeTo(m_rootNode.get(), cutsceneNode);
}

void SceneObject::SetAnimLoopEnabled(bool loop)
{
    const float length = GetAnimLength();
    // A looping time grows without limit, and Update would clamp it straight to the end once
    // looping is off. Folding it first lets the current round play out: with length 1000, a time
    // of 3250 becomes 250.
    if (m_loop && !loop && length != 0.0f)
        m_animTime = std::fmod(m_animTime, length);
    m_loop = loop;
}

// ---- time ----

bool SceneObject::Update(int dtMs)
{
    if (HasTree(m_animatorTrees.get())) {
        // Playing backwards still moves a transition forward, so the blend uses the size of the
        // step.
        const int step = std::abs(dtMs);
        // Steps of an exported frame or more (and a step of 0) sample keys as they are.
        const float a = static_cast<float>(step);
        m_animatorTrees->EnableInterpolation(m_forceInterpolation || IsInMixedAnim() ||
                                             (a > 0.0f && a < k_animExportDT));
        // Changing weights move the motion node too. Renewing the reference on each blend step
        // keeps that shift out of the reported movement.
        if (StepTransition(*m_animatorTrees, m_transitionTime, m_transitionTimeLeft, step))
            NeedsResetMotion();
    }
    if (m_motionNode && m_needsResetMotion) {
        // Must run before the time advances: it samples the pose at the old time, so the
        // difference measured after Animate covers this step alone.
        ResetMotion();
        m_needsResetMotion = false;
    }
    const float old = m_animTime;
    const float length = GetAnimLength();
    m_animTime += static_cast<float>(dtMs);
    if (!m_loop) {
        // Stopping 1 short of the length matters because Animate wraps a time equal to the length
        // to 0, which would show the first pose instead of the last.
        if (dtMs >= 0 && m_animTime > length - 1.0f)
            m_animTime = length - 1.0f;
        else if (dtMs < 0 && m_animTime < 0.0f)
            m_animTime = 0.0f;
    }
    Animate();
    bool looped = false;
    if (length > 0.0f) {
        // A wrap shows as a change in the number of whole rounds: with length 1000, going from 950
        // to 1050 takes the quotient from 0 to 1.
        const int now = static_cast<int>(m_animTime / length);
        const int before = static_cast<int>(old / length);
        looped = dtMs >= 0 ? now > before : before > now;
    }
    // A wrap makes the motion node jump back: that step is not movement.
    if (m_motionNode)
        UpdateMotion(!looped);
    return looped;
}

// Advances the background's blend and time but poses nothing; Animate applies the result. The time
// runs on even with no background animation, and the return value tells whether the animation
// wrapped.
bool SceneObject::UpdateBackgroundAnim(int dtMs)
{
    AnimatorTreeSelector* trees = m_backgroundAnimatorTrees.get();
    if (trees)
        StepTransition(*trees, m_backgroundTransitionTime, m_backgroundTransitionTimeLeft, dtMs);
    const float old = m_backgroundAnimTime;
    m_backgroundAnimTime += static_cast<float>(dtMs);
    if (m_currentBackgroundAnim == -1 || !HasTree(trees))
        return false;
    const float length = trees->Tree()->GetAnimator()->getLength();
    return length > 0.0f && static_cast<int>(m_backgroundAnimTime / length) > static_cast<int>(old / length);
}

bool SceneObject::Animate()
{
    if (!m_animateEnabled || !m_rootNode)
        return false;
    if (m_currentAnim == 2) {
        // The root is itself a child of the cutscene node, so it is passed as the one to skip.
        // Otherwise it would be paired with one of its own nodes.
        if (m_cutsceneNode && m_rootNode->getParent())
            RecursivelyCopyTransformations(m_cutsceneNode, m_rootNode->getParent(), m_rootNode.get());
        m_motionFilterApplied = false;
        SetSkinningDirty(true);
        return true;
    }
    if (m_motionNode) {
        // UpdateMotion left this node at the origin. Putting it back to rest gives the right value
        // if the animation has no track for it.
        m_motionNode->setPosition(m_motionRestPosition);
        m_motionNode->setRotation(m_motionRestRotation);
    }
    bool animated = false;
    // The background first: the main animation's tracks win where both animate a node.
    if (m_currentBackgroundAnim != -1 && HasTree(m_backgroundAnimatorTrees.get())) {
        m_backgroundAnimatorTrees->Tree()->GetAnimator()->animateNode(m_rootNode.get(), m_backgroundAnimTime);
        m_motionFilterApplied = m_motionFilterEnabled;
        SetSkinningDirty(true);
        animated = true;
    }
    collada::ISceneNodeAnimator* animator = GetCurrentAnimator();
    // The background alone may have posed the nodes, so its result is returned, not a plain false.
    if (!animator)
        return animated;
    SetSkinningDirty(true);
    float t = m_animTime;
    const float length = animator->getLength();
    // Backward play counts from the end: with length 1000, a time of -250 becomes 750. A time of
    // -1000 gives 1000, which the wrap below turns into 0.
    if (t < 0.0f && length > 0.0f)
        t = length + std::fmod(t, length);
    // A looping time runs past the length; the pose is the one inside the animation.
    if (t >= length && length > 0.0f)
        t = std::fmod(t, length);
    // The set's timeline takes t as a position in the animation, not a step.
    animator->animateNode(m_rootNode.get(), t);
    m_motionFilterApplied = m_motionFilterEnabled;
    return true;
}

// Pairs children by their order, not by name, and stops when the source runs out. A pair is
// descended into only when both have the same number of children, so differing branches keep their
// pose. The skipped node matters at the top level only.
void SceneObject::RecursivelyCopyTransformations(scene::ISceneNode* destination, scene::ISceneNode const* source,
                                                 scene::ISceneNode const* skip)
{
    auto const to = ChildrenOf(destination);
    auto const from = ChildrenOf(source);
    auto s = from.begin();
    for (auto const& d : to) {
        if (s != from.end() && s->get() == skip)
            ++s;
        if (s == from.end())
            break;
        d->setPosition((*s)->getPosition());
        d->setRotation((*s)->getRotation());
        if (d->getChildren().size() == (*s)->getChildren().size())
            RecursivelyCopyTransformations(d.get(), s->get(), nullptr);
        ++s;
    }
}

// Restores the starting pose by replaying rather than from a stored copy. The motion filter goes
// off first, since under it only the motion node would be posed.
void SceneObject::ResetToInitialState()
{
    SetMotionFilterEnabled(false);
    if (m_firstAnim != -1) {
        if (m_cutsceneParent) {
            SwitchAnim(m_cutsceneParent);
            Update(0);
            // Leaving the cutscene zeroes the cutscene node, so its rest transform can be restored
            // only after this switch.
            SwitchAnim(-1, 0, TB_RESET_TIME);
            if (m_cutsceneNode) {
                m_cutsceneNode->setPosition(m_cutsceneNodeRestPosition);
                m_cutsceneNode->setRotation(m_cutsceneNodeRestRotation);
            }
        }
        if (m_firstAnim != 2) {
            // Update(0) after a time reset evaluates the pose at time 0 without advancing. The
            // switch to -1 that follows leaves the nodes in that pose.
            SwitchAnim(m_firstAnim, 0, TB_RESET_TIME);
            Update(0);
        }
    }
    SwitchAnim(-1, 0, TB_RESET_TIME);
    if (m_motionNode)
        ResetMotion();
    ResetLOD();
    UnregisterOrphanParticles();
}

// ---- root motion ----

void SceneObject::InitMotion(char const* nodeName, bool extractHeading, float headingOffset)
{
    CustomSceneManager* manager = CustomSceneManager::Get();
    // Motion is set up once: with a node found, later calls change nothing, not even the heading
    // options. A failed look-up leaves the node null, so another name can be tried.
    if (m_motionNode || !m_rootNode || !manager || !nodeName)
        return;
    m_motionNode = manager->getSceneNodeFromName(nodeName, m_rootNode.get());
    m_motionHeadingEnabled = extractHeading;
    m_motionHeadingOffset = headingOffset;
    if (!m_motionNode)
        return;
    // The rest transform has to be read before UpdateMotion moves the node to the origin.
    m_motionRestPosition = m_motionNode->getPosition();
    m_motionRestRotation = m_motionNode->getRotation();
    UpdateMotion(false);
    // Under the motion filter only this node's tracks are evaluated.
    if (m_animatorTrees)
        m_animatorTrees->CompileFilter(nodeName);
    ComputeBoundingBox();
}

// Turns the node's animated motion into deltas for the object. It measures the change since the
// last reference, stores the new reference, then takes the motion out of the node so that the
// model does not move twice. Without accumulate the reference moves on and the deltas keep their
// former values.
void SceneObject::UpdateMotion(bool accumulate)
{
    if (!m_motionNode)
        return;
    const core::vector3df p = m_motionNode->getPosition();
    const core::quaternion q = m_motionNode->getRotation();
    const float h = Heading(q) - m_motionHeadingOffset;
    if (accumulate) {
        core::vector3df delta = p - m_motionLastPosition;
        if (m_motionHeadingEnabled) {
            // Into the object's frame of the previous update: minus the last heading.
            const double r = static_cast<double>(m_motionLastHeading * -57.295776f) * 0.017453292519943295;
            const float c = static_cast<float>(std::cos(r));
            const float s = static_cast<float>(std::sin(r));
            const float x = c * delta.X - s * delta.Z;
            const float z = c * delta.Z + s * delta.X;
            delta.X = x;
            delta.Z = z;
            m_motionDeltaHeading = GetAngleDeltaRad(m_motionLastHeading, h);
        }
        m_motionDeltaPosition = delta;
    }
    // The values are stored as animated, before the node is cleared. The next difference needs
    // them, and so does the snapshot in SwitchAnim.
    m_motionLastPosition = p;
    m_motionLastRotation = q;
    m_motionLastHeading = h;
    m_motionNode->setPosition(core::vector3df(0.0f, 0.0f, 0.0f));
    if (m_motionHeadingEnabled)
        m_motionNode->setRotation(Hamilton(YRotation(h), q));
}

// The flag is kept even without trees, and InitAnimators applies it to trees made later.
void SceneObject::SetMotionFilterEnabled(bool on)
{
    m_motionFilterEnabled = on;
    if (m_animatorTrees)
        m_animatorTrees->EnableFilter(on);
}

// Re-reads the reference at the present time without reporting movement. The filter is forced on
// for that one evaluation, then put back to what SetMotionFilterEnabled asked for.
void SceneObject::ResetMotion()
{
    if (!m_motionNode)
        return;
    // Only the motion node's tracks are needed to read the reference.
    if (m_animatorTrees)
        m_animatorTrees->EnableFilter(true);
    const bool animated = Animate();
    if (m_animatorTrees)
        m_animatorTrees->EnableFilter(m_motionFilterEnabled);
    if (animated) {
        UpdateMotion(false);
    } else {
        // Nothing was posed, so the rest position serves as the reference for the next difference.
        m_motionLastPosition = m_motionRestPosition;
        m_motionNode->setPosition(core::vector3df(0.0f, 0.0f, 0.0f));
    }
}

// Moves the reference along with the node, so that a placement by hand is not measured as movement
// by the next update.
void SceneObject::SetMotionNodePosition(core::vector3df const& p)
{
    if (!m_motionNode)
        return;
    m_motionNode->setPosition(p);
    m_motionLastPosition = p;
}

void SceneObject::SetMotionNodeRotation(float heading)
{
    if (!m_motionNode)
        return;
    const core::quaternion r = Hamilton(YRotation(heading - m_motionLastHeading), m_motionNode->getRotation());
    m_motionNode->setRotation(r);
    // The placed rotation and heading become the reference for the next update.
    m_motionLastRotation = r;
    m_motionLastHeading = heading;
}
