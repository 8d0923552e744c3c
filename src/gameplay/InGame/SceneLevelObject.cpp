// A level object's model over the real scene object: its animations, its set-up at load and the
// dummies the game reads and turns. The stand-in's bookkeeping (current animation, time, loop) is
// kept as well, so the world's questions get the same answers whichever layer runs.
#include "InGame/GameWorldScene.h"

#include "Scene/Objects/SceneAnimationSet.h"
#include "Scene/Objects/LODSelector.h"
#include "Scene/Objects/SceneObject.h"

#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"

#include <algorithm>
#include <cmath>

using lumora::scene::ISceneNode;

// ---- animations ----

int SceneLevelObject::FindAnim(int animResId) const
{
    return m_object->FindAnim(animResId);
}

int SceneLevelObject::GetNumAnims() const
{
    return m_object->GetNumAnims();
}

// Animation 0 answers with the object's own resource id, provided it has any animation. Numbers
// from 3 up are looked up in the animation set, while 1, 2 and negative numbers give -1.
int SceneLevelObject::GetAnimResId(int anim) const
{
    if (anim == 0)
        return m_object->GetNumAnims() > 0 ? ResId() : -1;
    SceneAnimationSet const* set = m_object->GetAnimationSet();
    SceneAnimationSet::Anim const* record = set && anim >= 3 ? set->GetAnim(anim) : nullptr;
    return record ? record->id : -1;
}

int SceneLevelObject::FindAndLoadAnim(int animResId)
{
    return m_object->FindAndLoadAnim(animResId);
}

int SceneLevelObject::FindMixedAnim(int a, int b)
{
    return m_object->FindMixedAnim(a, b);
}

// Drops the fraction of the length, so 1033.7 becomes 1033, and answers 0 for a zero or negative
// length. UpdateBackgroundAnim relies on that 0 to skip its cycle arithmetic.
int SceneLevelObject::GetAnimLength(int anim) const
{
    float const length = m_object->GetAnimLength(anim);
    return length > 0.0f ? static_cast<int>(length) : 0;
}

void SceneLevelObject::SwitchAnim(int anim, int blendMs)
{
    LevelSceneObject::SwitchAnim(anim, blendMs);
    // Any negative number reaches the scene object as -1, while the bookkeeping above receives it
    // unchanged.
    m_object->SwitchAnim(anim < 0 ? -1 : anim, blendMs, SceneObject::TB_RESET_TIME);
}

// Plays an animation taken from a node of another model. The bookkeeping switches to kCutsceneAnim
// in any case, but the scene object changes only if the other model is a SceneLevelObject and the
// node number is known to it.
void SceneLevelObject::SwitchAnimToNode(LevelSceneObject const* model, int node)
{
    LevelSceneObject::SwitchAnim(kCutsceneAnim, 0);
    auto const* other = dynamic_cast<SceneLevelObject const*>(model);
    if (ISceneNode* cutsceneNode = other ? other->NodeOf(node) : nullptr)
        m_object->SwitchAnim(cutsceneNode);
}

bool SceneLevelObject::Update(int dt)
{
    // The loop flag belongs to the bookkeeping and is copied over before the step, so that both
    // layers treat the end of the animation alike within this same update.
    if (m_object->IsLooping() != IsAnimLooping())
        m_object->SetAnimLoopEnabled(IsAnimLooping());
    // The returned wrap comes from the bookkeeping alone; the scene object's step has no say in
    // it.
    bool const wrapped = LevelSceneObject::Update(dt);
    // A step of 0 poses the model at its time.
    if (GetCurrentAnim() >= 0 && dt >= 0)
        m_object->Update(dt);
    return wrapped;
}

void SceneLevelObject::ResetToInitialState()
{
    LevelSceneObject::ResetToInitialState();
    m_object->ResetToInitialState();
}

void SceneLevelObject::EnableHeat(bool on)
{
    m_object->EnableHeat(on);
}

bool SceneLevelObject::HasParticles() const
{
    return m_object->HasParticles();
}

void SceneLevelObject::ResetAllParticlesForNewPosition()
{
    m_object->ResetAllParticlesForNewPosition();
}

void SceneLevelObject::KillAllParticles()
{
    m_object->KillAllParticles();
}

bool SceneLevelObject::CollideRay(lumora::core::vector3df const& start, lumora::core::vector3df const& direction,
                                  lumora::core::vector3df& point, lumora::core::triangle3df& triangle)
{
    return m_object->CollideRay(start, direction, point, triangle);
}

void SceneLevelObject::RegisterOrphanParticles()
{
    m_object->RegisterOrphanParticles();
}

void SceneLevelObject::UnregisterOrphanParticles()
{
    m_object->UnregisterOrphanParticles();
}

void SceneLevelObject::SetMixedAnimWeight(float w0, float w1)
{
    // The weights go to the animation the bookkeeping holds as current, so the mixed animation has
    // to be switched to first.
    m_object->SetMixedAnimWeight(GetCurrentAnim(), w0, w1);
}

void SceneLevelObject::SwitchBackgroundAnim(int anim, int blendMs)
{
    LevelSceneObject::SwitchBackgroundAnim(anim, blendMs);
    // The background animators are set up before the switch that uses them. Stopping with a
    // negative number needs no set-up.
    if (anim >= 0)
        m_object->InitBackgroundAnimators(true, true);
    m_object->SwitchBackgroundAnim(anim < 0 ? -1 : anim, blendMs);
}

void SceneLevelObject::SetBackgroundMixedAnimWeight(float w0, float w1)
{
    LevelSceneObject::SetBackgroundMixedAnimWeight(w0, w1);
    m_object->SetBackgroundMixedAnimWeight(GetCurrentBackgroundAnim(), w0, w1);
}

bool SceneLevelObject::UpdateBackgroundAnim(float dt)
{
    bool const wrapped = LevelSceneObject::UpdateBackgroundAnim(dt);
    // Written as a negated comparison so that a NaN step is turned away too, along with zero and
    // negative ones. The carry stays untouched then.
    if (GetCurrentBackgroundAnim() < 0 || !(dt > 0.0f))
        return wrapped;
    // The scene object counts whole milliseconds: the rest waits for the next step.
    float total = dt + m_backgroundCarry;
    // A jump of many cycles (a teleport) keeps the phase, and the step fits an int.
    int const length = GetAnimLength(GetCurrentBackgroundAnim());
    // Whole cycles are dropped but one is added back, so a long jump still runs through the
    // animation's end. With a length of 1000 and a total of 5300.5, the remainder 300.5 becomes
    // 1300.5.
    if (length > 0 && total >= static_cast<float>(length))
        total = std::fmod(total, static_cast<float>(length)) + static_cast<float>(length);
    // Also bounds the step when the length is 0 and no cycle could be taken off, which keeps the
    // conversion to int in range.
    total = std::min(total, 1.0e6f);
    int const step = static_cast<int>(total);
    // The fraction is kept for the next call: a total of 1300.5 steps 1300 and carries 0.5.
    // Without it, steps of 16.6 would lose 0.6 each time and the model would fall behind the
    // bookkeeping.
    m_backgroundCarry = total - static_cast<float>(step);
    m_object->UpdateBackgroundAnim(step);
    return wrapped;
}

void SceneLevelObject::SetMotionFilterEnabled(bool on)
{
    LevelSceneObject::SetMotionFilterEnabled(on);
    m_object->SetMotionFilterEnabled(on);
}

void SceneLevelObject::CompileFilter(char const* const* bones, int count)
{
    LevelSceneObject::CompileFilter(bones, count);
    // An empty list reaches only the bookkeeping; the scene object keeps the filter it has.
    if (bones && count > 0)
        m_object->CompileFilter(bones, count);
}

void SceneLevelObject::EnableAnimate(bool on)
{
    LevelSceneObject::EnableAnimate(on);
    m_object->EnableAnimate(on);
}

// ---- set-up ----

bool SceneLevelObject::HasSegmentGroup() const
{
    return m_object->GetSegmentGroup() != nullptr;
}

void SceneLevelObject::SetLighting(bool on)
{
    LevelSceneObject::SetLighting(on);
    if (on)
        SceneObject::EnableLighting(m_object->GetRootNode());
    else
        SceneObject::DisableLighting(m_object->GetRootNode());
}

void SceneLevelObject::SetFog(bool on)
{
    LevelSceneObject::SetFog(on);
    SceneObject::EnableFog(m_object->GetRootNode(), on);
}

void SceneLevelObject::EnableGameData(int bits)
{
    LevelSceneObject::EnableGameData(bits);
    SceneObject::EnableGameData(m_object->GetRootNode(), static_cast<std::uint32_t>(bits), true);
}

// Uses the same scene call as EnableGameData, with false to take the bits away.
void SceneLevelObject::DisableGameData(int bits)
{
    LevelSceneObject::DisableGameData(bits);
    SceneObject::EnableGameData(m_object->GetRootNode(), static_cast<std::uint32_t>(bits), false);
}

void SceneLevelObject::EnableGlow(bool on, bool effectOnly)
{
    LevelSceneObject::EnableGlow(on, effectOnly);
    m_object->EnableGlow(on, effectOnly);
}

void SceneLevelObject::InitCollisionMesh(char const* node)
{
    LevelSceneObject::InitCollisionMesh(node);
    m_object->InitCollisionMesh(node);
}

void SceneLevelObject::InitLOD(bool enabled, std::vector<float> const& distances)
{
    LevelSceneObject::InitLOD(enabled, distances);
    // The record's distances as they are: the detail levels square them themselves.
    std::vector<float> copy(distances);
    m_object->InitLOD(enabled, copy.empty() ? nullptr : copy.data(), static_cast<int>(copy.size()));
}

void SceneLevelObject::UpdateLOD()
{
    LevelSceneObject::UpdateLOD();
    m_object->UpdateLOD();
}

// Fails when the object has no selector or just one level, since there is nothing to choose
// between. GetLOD answers -1 in the same cases.
bool SceneLevelObject::SelectLOD(int level)
{
    LODSelector* lod = m_object->GetLODSelector();
    return lod && lod->GetNumLevels() > 1 && lod->SelectLevel(level);
}

int SceneLevelObject::GetLOD() const
{
    LODSelector const* lod = m_object->GetLODSelector();
    return lod && lod->GetNumLevels() > 1 ? lod->GetCurrentLevel() : -1;
}

void SceneLevelObject::InitAnimators(bool on, bool extra)
{
    LevelSceneObject::InitAnimators(on, extra);
    // Trees over the animation set (found with the first animation looked up): mixing with
    // the flag, timed transitions with the extra one.
    m_object->InitAnimators(on, extra);
}

void SceneLevelObject::SetTransitionBlendingMaxDistance(float d)
{
    LevelSceneObject::SetTransitionBlendingMaxDistance(d);
    m_object->SetTransitionBlendingMaxDistance(d);
}

void SceneLevelObject::ForceInterpolation(bool on)
{
    LevelSceneObject::ForceInterpolation(on);
    m_object->ForceInterpolation(on);
}

int SceneLevelObject::ResolveModules(int mask) const
{
    return m_object->ResolveModules(mask);
}

void SceneLevelObject::UpdateModules(int word)
{
    LevelSceneObject::UpdateModules(word);
    m_object->UpdateModules(word);
}

// ---- nodes ----

ISceneNode* SceneLevelObject::GetSceneNode() const
{
    return m_object->GetRootNode();
}

// Turns a node number into its scene node. Numbers above kRootNode are positions in m_dummies
// counted from 1, so 1 is m_dummies[0]; a negative or too large number gives null.
ISceneNode* SceneLevelObject::NodeOf(int node) const
{
    if (node == kRootNode)
        return m_object->GetRootNode();
    if (node < kRootNode || node > static_cast<int>(m_dummies.size()))
        return nullptr;
    return m_dummies[static_cast<std::size_t>(node) - 1].node.get();
}

// An empty name is refused here because FindNode would answer it with the root. A successful check
// also enters the node in m_dummies.
bool SceneLevelObject::HasNode(char const* name) const
{
    return name && *name && FindNode(name) > kRootNode;
}

// No name means the root, whereas a name that is not found gives -1. Callers have to tell these
// two apart.
int SceneLevelObject::FindNode(char const* name) const
{
    if (!name || !*name)
        return kRootNode;
    return DummyOf(m_object->FindNodeByNameInThisLSDBOnly(name));
}

int SceneLevelObject::FindNodeByPrefix(char const* prefix) const
{
    if (!prefix || !*prefix)
        return kRootNode;
    return DummyOf(m_object->FindNodeByPrefix(prefix));
}

// Gives a found node its number, entering it in m_dummies the first time. Later lookups of the
// same node, by name or by prefix, return the same number. Entries are only appended here, so
// numbers already handed out stay valid.
int SceneLevelObject::DummyOf(ISceneNode* found) const
{
    if (!found)
        return -1;
    for (std::size_t i = 0; i < m_dummies.size(); ++i)
        if (m_dummies[i].node.get() == found)
            return static_cast<int>(i) + 1;
    // The rotation at this first lookup becomes the rest pose on which SetNodeTurn builds, so a
    // node should be looked up before anything else turns it.
    m_dummies.push_back({found, found->getRotation(), {}});
    return static_cast<int>(m_dummies.size());
}

LevelSceneObject::matrix4 SceneLevelObject::GetNodeAbsolute(int node) const
{
    ISceneNode* n = NodeOf(node);
    // An unknown node gets the bookkeeping's answer for the root instead of a failure.
    if (!n)
        return LevelSceneObject::GetNodeAbsolute(kRootNode);
    // Brings the node's absolute matrix up to date before it is read; otherwise it could still be
    // the one from an earlier update.
    SceneObject::ForceUpdateAbsoluteTransformation(n);
    return n->getAbsoluteTransformation();
}

// Fills the box in either case and returns false if it is inverted on any axis, for example with a
// minimum X of 1 and a maximum X of -1. A flat box, equal on an axis, still counts.
bool SceneLevelObject::GetWorldBox(lumora::core::aabbox3df& box) const
{
    box = m_object->GetBoundingBox();
    return box.MinEdge.X <= box.MaxEdge.X && box.MinEdge.Y <= box.MaxEdge.Y && box.MinEdge.Z <= box.MaxEdge.Z;
}

LevelSceneObject::matrix4 SceneLevelObject::GetNodeRelative(int node) const
{
    ISceneNode* root = m_object->GetRootNode();
    ISceneNode* n = NodeOf(node);
    if (!root || !n || n == root)
        return matrix4();
    // The chain from the node up to the root, so the root's own place plays no part.
    matrix4 relative;
    // Each parent is multiplied on the left: for a node N under P under the root, the result is
    // first N and then P * N. The loop stops before the root's own matrix.
    for (ISceneNode* at = n; at && at != root; at = at->getParent())
        relative = at->getRelativeTransformation() * relative;
    return relative;
}

// Turns a dummy away from its rest pose. The turn replaces the previous one instead of adding to
// it, so repeating a call with the same value changes nothing. The root cannot be turned this way.
void SceneLevelObject::SetNodeTurn(int node, lumora::core::quaternion const& turn)
{
    if (node <= kRootNode || node > static_cast<int>(m_dummies.size()))
        return;
    Dummy& dummy = m_dummies[static_cast<std::size_t>(node) - 1];
    dummy.turn = turn;
    dummy.node->setRotation(dummy.rest * turn);
}

lumora::core::quaternion SceneLevelObject::GetNodeRotation(int node) const
{
    ISceneNode const* n = node > kRootNode ? NodeOf(node) : nullptr;
    return n ? n->getRotation() : lumora::core::quaternion();
}

// Writes the rotation directly and leaves the stored rest and turn alone. GetNodeTurn therefore
// does not report it, and the next SetNodeTurn overwrites it.
void SceneLevelObject::SetNodeRotation(int node, lumora::core::quaternion const& rotation)
{
    if (ISceneNode* n = node > kRootNode ? NodeOf(node) : nullptr)
        n->setRotation(rotation);
}

// Returns the turn last given to SetNodeTurn, not the node's actual rotation; it is a default
// quaternion for the root and for unknown numbers.
lumora::core::quaternion SceneLevelObject::GetNodeTurn(int node) const
{
    if (node <= kRootNode || node > static_cast<int>(m_dummies.size()))
        return {};
    return m_dummies[static_cast<std::size_t>(node) - 1].turn;
}
