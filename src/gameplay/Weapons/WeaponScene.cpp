// The weapon's scene side: the nodes of its model that the game moves and the cameras it looks
// through in iron sight.
#include "Weapons/Weapon.h"
#include "Weapons/WeaponAttachment.h"

#include "Characters/Character.h"
#include "Characters/Equipment/CharacterArms.h"
#include "Characters/Context/CharacterContext.h"
#include "Data/FileManager.h"
#include "Effects/BulletTraceManager.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Objects/SceneNodeChildren.h"
#include "Scene/Objects/SceneNodeSearch.h"
#include "Scene/Objects/SceneObject.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/AnimScript.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include "lumora/core/CMatrix4.h"
#include "lumora/scene/camera/ICameraSceneNode.h"
#include "lumora/scene/node/ISceneNode.h"
#include "lumora/video/image/SColor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using lumora::scene::ICameraSceneNode;
using lumora::scene::ISceneNode;

namespace {

// The sights' overlays fade through their vertex colours' alpha.
lumora::video::SColor WhiteAt(float opacity)
{
    // The clamp keeps the alpha within 0 to 255, and the cast cuts the fraction off: 0.5 gives
    // 127.
    auto const alpha = static_cast<std::uint32_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
    return lumora::video::SColor(alpha, 255, 255, 255);
}

} // namespace

CharacterArms* Weapon::OwnerArms() const
{
    Character* owner = GetOwnerCharacter();
    return owner ? CharacterArms::Of(owner->GetFPArms()) : nullptr;
}

// Sets the stored node pointers anew for the given tree, since those into the previous tree must
// not be used any longer. UnbindModel calls it with a null model for that purpose.
void Weapon::BindScene(ISceneNode* model, CustomSceneManager* scene)
{
    m_model = model;
    m_scene = scene;
    m_camera = nullptr;
    m_upNode = nullptr;
    // The camera dummy of the new tree, while a part is mounted.
    bool const mounted = std::any_of(m_attachments.begin(), m_attachments.end(), [](auto* a) { return a != nullptr; });
    m_attachCamNode = mounted ? SceneObject::FindNodeByNameInThisLSDBOnly(model, "attCam") : nullptr;
    Character* owner = GetOwnerCharacter();
    if (owner && owner->IsMain()) {
        // Only the main character's weapon gets a camera. One in the weapon's own model comes
        // first; otherwise the arms' weapon camera is borrowed, which IsUsingFPArmWeaponCamera
        // later recognises by comparing pointers.
        m_camera = FirstCameraIn(model);
        if (m_camera) {
            if (scene) {
                // The weapon's own camera takes over the scene's clip distances, so the visible
                // range stays the same when the view changes to it.
                m_camera->setNearValue(scene->GetNearClip());
                m_camera->setFarValue(scene->GetFarClip());
            }
            m_upNode = SceneObject::FindNodeByNameInThisLSDBOnly(model, "UpVector");
        } else if (CharacterArms* arms = OwnerArms()) {
            m_camera = arms->GetWeaponCamera();
            m_upNode = arms->GetCameraUpNode();
        }
    }
    m_muzzleNode = FirstNodeWithPrefix(model, "muzzle_");
    if (m_muzzleNode) {
        // UpdateMuzzle builds each flash pose from this stored one. Reading the node again at that
        // point would pile one flash's turn and scale on the next.
        m_muzzleBaseRotation = m_muzzleNode->getRotation();
        m_muzzleBaseScale = IsTurret() ? vec3(1.0f, 1.0f, 1.0f) : m_muzzleNode->getScale();
    }
    m_muzzleLightNode = FirstNodeWithPrefix(model, "muzzleLight_");
    m_redDotNode = FirstNodeWithPrefix(model, "red_dot");
    m_redDotNode2 = FirstNodeWithPrefix(model, "reddot");
    m_launcherRedDotNode = FirstNodeWithPrefix(model, "l0_RPG01_red_dot");
    m_infraNode = FirstNodeWithPrefix(model, "infra_occlusion");
    // The sights glow by themselves.
    for (ISceneNode* sight : {m_redDotNode, m_launcherRedDotNode, m_infraNode})
        if (sight)
            SceneObject::DisableLighting(sight);
    m_attachTarget = nullptr;
    // The first other object whose name begins with the target name is taken, so "gun" also
    // matches "gun_02". An empty name would match everything, hence no search is made for it.
    GameObjectManager* objects = m_world && !m_attachTargetName.empty() ? m_world->GetGameObjectManager() : nullptr;
    for (GameObject* o = objects ? objects->Head() : nullptr; o && !m_attachTarget; o = o->m_next)
        if (o != this && o->m_name.compare(0, m_attachTargetName.size(), m_attachTargetName) == 0)
            m_attachTarget = o;
    // Flashes glow by themselves.
    SceneObject::CallRecursively(
        [](ISceneNode* n, void*) {
            if (char const* name = n->getName(); name && std::strncmp(name, "muzzle_", 7) == 0)
                SceneObject::DisableLighting(n);
            return true;
        },
        nullptr, model);
    // The new tree hangs on no hand yet; until AttachToOwner succeeds, Synchronize3dObject leaves
    // its placing to the base class.
    m_attached = false;
}

void Weapon::BindToModel()
{
    LevelSceneObject* model = Get3DObject();
    ISceneNode* root = model ? model->GetSceneNode() : nullptr;
    // Without a scene node the binding and its flag stay as they are, so a later call can still
    // bind.
    if (!root)
        return;
    BindScene(root, m_world ? m_world->GetScene().GetSceneManager() : nullptr);
    m_boundToModel = true;
}

void Weapon::Initialize()
{
    GameObject::Initialize();
    // The owner and the other objects are in place now: cameras and attach targets are found.
    BindToModel();
    // Starts on the coarse level; UpdateSights changes to level 0 during the zoom into the sight.
    SelectLOD(1);
}

void Weapon::On3dObjectChanged()
{
    GameObject::On3dObjectChanged();
    BindToModel();
    SelectLOD(1);
}

void Weapon::SelectLOD(int level)
{
    Character* owner = GetOwnerCharacter();
    // Other characters' weapons keep the level they have. For the main character the mounted parts
    // follow the weapon, so both show the same level.
    if (!owner || !owner->IsMain())
        return;
    if (LevelSceneObject* model = Get3DObject())
        model->SelectLOD(level);
    for (WeaponAttachment* attachment : m_attachments)
        if (LevelSceneObject* part = attachment ? attachment->Get3DObject() : nullptr)
            part->SelectLOD(level);
}

// The weapon's own level counts first, though only for the main character, then that of the first
// mounted part that has one. The answer -1 means no level is known, and UpdateSights then switches
// nothing.
int Weapon::GetLOD() const
{
    Character* owner = GetOwnerCharacter();
    LevelSceneObject const* model = Get3DObject();
    if (owner && owner->IsMain() && model && model->GetLOD() >= 0)
        return model->GetLOD();
    for (WeaponAttachment const* attachment : m_attachments)
        if (LevelSceneObject const* part = attachment ? attachment->Get3DObject() : nullptr; part && part->GetLOD() >= 0)
            return part->GetLOD();
    return -1;
}

void Weapon::On3dObjectLost()
{
    GameObject::On3dObjectLost();
    // The tree is someone else's now: nothing of it may be driven from here.
    UnbindModel();
}

void Weapon::UnbindModel()
{
    if (!m_boundToModel)
        return;
    // The node must be detached before BindScene, which clears both m_model and m_attached. The
    // scene is passed back in so that it outlives the unbinding.
    if (m_attached && m_model && m_model->getParent())
        SceneObject::DetachNodeFrom(m_model, m_model->getParent());
    BindScene(nullptr, m_scene);
    m_boundToModel = false;
}

void Weapon::KeepModelBinding()
{
    LevelSceneObject* model = Get3DObject();
    // Catches a model whose scene node was replaced or is gone. In the second case BindToModel
    // finds no root, and the weapon stays unbound.
    if (!m_boundToModel || (model && model->GetSceneNode() == m_model))
        return;
    UnbindModel();
    BindToModel();
}

void Weapon::Synchronize3dObject()
{
    if (!m_attached || !m_model) {
        GameObject::Synchronize3dObject();
        return;
    }
    Validate3DObject();
    m_model->setVisible((m_flags & VISIBLE) != 0);
    // The parent node carries an attached weapon, so its local pose is held at zero; writing the
    // object's world position here would push it away from the hand.
    m_model->setPosition(vec3(0.0f, 0.0f, 0.0f));
    m_model->setRotation(lumora::core::quaternion());
    m_status &= ~static_cast<std::uint32_t>(DIRTY);
}

// ---- animations ----

void Weapon::ResolveWeaponAnims()
{
    m_shootAnims.ResolveAnims("Shoot", *this);
    m_idleAnims.ResolveAnims("Idle", *this);
    LevelSceneObject const* model = Get3DObject();
    int const shoot = m_shootAnims.GetAnimId(0);
    int const length = model && shoot >= 0 ? model->GetAnimLength(shoot) : 0;
    // An unknown length is stored as 1, so GetShootAnimLength has a positive fallback until the
    // model can tell the real one.
    m_shootAnimLength = length > 0 ? length : 1;
}

int Weapon::GetShootAnimLength() const
{
    // A set's lengths are known only after the level's animations were compiled.
    LevelSceneObject const* model = Get3DObject();
    int const shoot = m_shootAnims.GetAnimId(0);
    int const length = model && shoot >= 0 ? model->GetAnimLength(shoot) : 0;
    return length > 0 ? length : m_shootAnimLength;
}

int Weapon::GetSettingsAnimLength(char const* suffix) const
{
    LevelSceneObject const* model = Get3DObject();
    int const id = FileManager::s_mgr && model ? FileManager::s_mgr->_GetId((m_animPrefix + suffix).c_str()) : -1;
    // A valid id already implies a model, since the line above yields -1 without one; model needs
    // no second test here.
    int const anim = id >= 0 ? model->FindAnim(id) : -1;
    return anim >= 0 ? model->GetAnimLength(anim) : 0;
}

int Weapon::GetFireSound(bool* loop) const
{
    AnimScript const* script = GetAnimScript();
    AnimScript::AnimDopeSheetSet const* set = script ? script->Set() : nullptr;
    if (!set)
        return -1;
    auto shotIn = [](AnimScript::Row const* row) -> Structs::AnimDope const* {
        // A missing row ends the loop at once, so GetRow may answer null for an animation without
        // one.
        for (std::size_t i = 0; row && i < row->events.size(); ++i)
            if (row->events[i].type == Structs::AnimDope::kShot)
                return &row->events[i];
        return nullptr;
    };
    // The shoot animation's own row is preferred; only when it has no shot event are the set's
    // rows searched in order for the first one.
    Structs::AnimDope const* shot = shotIn(set->GetRow(m_shootAnims.GetAnimId(0)));
    for (int r = 0; !shot && r < set->RowCount(); ++r)
        shot = shotIn(set->GetRow(r));
    if (!shot)
        return -1;
    // The caller's flag is written only when a shot was found; on -1 it keeps its old value, so
    // callers should set it beforehand.
    if (loop)
        *loop = shot->values[2] != 0;
    return HasSilencer(false) ? shot->values[1] : shot->values[0];
}

bool Weapon::IsInShootAnim() const
{
    LevelSceneObject const* model = Get3DObject();
    if (!model || !model->HasAnimSet())
        return false;
    for (int i = 0; i < m_shootAnims.Count(); ++i)
        if (m_shootAnims.GetAnimId(i) == model->GetCurrentAnim())
            return true;
    return false;
}

bool Weapon::IsShootAnimOver() const
{
    LevelSceneObject const* model = Get3DObject();
    // The end counts one time unit early: a length of 500 is over from 499. Any other current
    // animation answers false, even when it has run out.
    return IsInShootAnim() && model && model->GetAnimTime() >= model->GetAnimLength(model->GetCurrentAnim()) - 1.0f;
}

void Weapon::SwitchToShootAnim()
{
    int const shoot = m_shootAnims.GetAnimId(0);
    if (shoot < 0 || !Get3DObject())
        return;
    SwitchAnim(shoot, 0);
    m_currentAnim = shoot;
    m_animSpeed = 1.0f;
}

void Weapon::SwitchToDefaultAnim()
{
    LevelSceneObject* model = Get3DObject();
    if (!model)
        return;
    if (int const idle = m_idleAnims.GetAnimId(0); idle >= 0) {
        SwitchAnim(idle, 0);
        m_currentAnim = idle;
        return;
    }
    int const shoot = m_shootAnims.GetAnimId(0);
    if (shoot < 0)
        return;
    // The shoot animation's first frame stands still.
    SwitchAnim(shoot, 0);
    // The update by 0 ms poses the model on the first frame before the animation is taken away
    // with -1. Without it the switch alone would not have applied that pose.
    model->Update(0);
    model->SwitchAnim(-1, 0);
    m_currentAnim = -1;
}

bool Weapon::HasCameraFocus() const
{
    return m_camera && m_scene && m_scene->getActiveCamera().get() == m_camera;
}

bool Weapon::IsUsingFPArmWeaponCamera() const
{
    CharacterArms* arms = OwnerArms();
    // The test of m_camera keeps two null pointers from counting as a match.
    return arms && m_camera && m_camera == arms->GetWeaponCamera();
}

void Weapon::UpdateAfterProcessedCamera()
{
    CharacterArms* arms = OwnerArms();
    // IsUsingFPArmWeaponCamera is true only with arms present, so arms can be used without a test
    // of its own after it.
    if (!m_upNode || !m_camera || !IsUsingFPArmWeaponCamera() || !arms->GetCamera())
        return;
    m_upNode->updateAbsolutePosition(false);
    m_camera->updateAbsolutePosition(false);
    // The up direction is the difference of two world positions, so both nodes are brought up to
    // date first; a stale one would tilt the view.
    m_camera->setUpVector(m_upNode->getAbsolutePosition() - m_camera->getAbsolutePosition());
    // A point ahead of the eye where it looks: the eye looks at its target, which the view
    // places along the player's direction whatever the rig's turn.
    lumora::scene::ICameraSceneNode const& eye = *arms->GetCamera();
    vec3 ahead = eye.getTarget() - eye.getAbsolutePosition();
    // A target lying on the eye gives no direction to normalise, so the old target is kept.
    if (ahead.getLengthSQ() <= 0.0f)
        return;
    ahead.normalize();
    // The point lies 100 units from the arms' eye, not from the weapon camera, so both cameras aim
    // at the same spot even when they stand apart.
    m_camera->setTarget(eye.getAbsolutePosition() + ahead * 100.0f);
}

GameObject::vec3 Weapon::ComputeBulletOrigin() const
{
    if (!m_muzzleNode)
        return m_position;
    SceneObject::ForceUpdateAbsoluteTransformation(m_muzzleNode);
    return m_muzzleNode->getAbsolutePosition();
}

bool Weapon::AttachToOwner(char const* node)
{
    if (!m_model || !node)
        return false;
    ISceneNode* targetModel = nullptr;
    // A named attach target takes precedence over the owner. Only a weapon can serve as one;
    // another kind of object leaves targetModel null.
    if (m_attachTarget) {
        if (auto const* weapon = dynamic_cast<Weapon const*>(m_attachTarget))
            targetModel = weapon->GetModelNode();
    } else {
        Character* owner = GetOwnerCharacter();
        if (!owner || (owner->m_status & MODEL_RELEASED))
            return false;
        // The arms while they hold the view, else the owner's own model (a soldier's hand).
        CharacterArms* arms = OwnerArms();
        if (arms && arms->HasCameraFocus())
            targetModel = arms->GetModelNode();
        else if (LevelSceneObject* own = owner->Get3DObject())
            targetModel = own->GetSceneNode();
    }
    ISceneNode* at = SceneObject::FindNodeByNameInThisLSDBOnly(targetModel, node);
    if (!at)
        return false;
    SceneObject::AttachNodeTo(m_model, at);
    // The local pose is cleared after the change of parent, so the weapon sits exactly on the hand
    // node instead of keeping an offset from its former place.
    m_model->setPosition(vec3(0.0f, 0.0f, 0.0f));
    m_model->setRotation(lumora::core::quaternion());
    m_model->updateAbsolutePosition(true);
    m_attached = true;
    return true;
}

void Weapon::MountModel(WeaponAttachment& attachment)
{
    char const* node = attachment.m_attachNodeName.c_str();
    if (attachment.Get3DObject()) {
        // The weapon's own part under that dummy gives way to the mounted one.
        ISceneNode* dummy = m_model && *node ? SceneObject::FindNodeByNameInThisLSDBOnly(m_model, node) : nullptr;
        // The hiding comes before the attaching, so that the loop can't hide the newly mounted
        // part along with the weapon's own.
        for (auto const& child : ChildrenOf(dummy))
            child->setVisible(false);
        attachment.AttachToObject(this, node);
    }
    // The search runs after the mounting, on the tree as it then stands; when it finds nothing, an
    // earlier node is kept.
    if (ISceneNode* camera = m_model ? SceneObject::FindNodeByNameInThisLSDBOnly(m_model, "attCam") : nullptr)
        m_attachCamNode = camera;
}

void Weapon::UnmountModel(WeaponAttachment& attachment)
{
    char const* node = attachment.m_attachNodeName.c_str();
    if (attachment.Get3DObject()) {
        // Detaching comes first, so the loop below shows the weapon's own parts without touching
        // the one being removed.
        attachment.Detach();
        ISceneNode* dummy = m_model && *node ? SceneObject::FindNodeByNameInThisLSDBOnly(m_model, node) : nullptr;
        for (auto const& child : ChildrenOf(dummy))
            child->setVisible(true);
    }
    if (m_model && SceneObject::FindNodeByNameInThisLSDBOnly(m_model, "attCam"))
        m_attachCamNode = nullptr;
}

void Weapon::UpdateMuzzle()
{
    Character* owner = GetOwnerCharacter();
    // A flash hider takes away the flash and its light except on the main character's weapon,
    // where both still appear.
    bool const othersHidden = HasFlashHider(false) && !(owner && owner->IsMain());
    m_muzzleLightOn = m_muzzleFlashTime > 0 && !othersHidden;
    if (m_muzzleLightOn && m_muzzleLightNode && m_world)
        m_world->RegisterPointLight(m_muzzleLightNode, m_muzzleLightColor);
    if (!m_muzzleNode)
        return;
    bool const shown = m_muzzleFlashTime >= 1 && !othersHidden;
    m_muzzleNode->setVisible(shown);
    if (!shown)
        return;
    // The base pose turned about the flash's own X axis, then scaled, as the shot drew them.
    m_muzzleNode->setRotation(lumora::core::quaternion(m_muzzleTurn, 0.0f, 0.0f) * m_muzzleBaseRotation);
    m_muzzleNode->setScale(m_muzzleBaseScale * m_muzzleScale);
}

void Weapon::PlayBulletTrace(vec3 const& start, vec3 const& direction)
{
    // Without a muzzle node the trace starts from the model's root; with neither, none is drawn.
    ISceneNode* from = m_muzzleNode ? m_muzzleNode : m_model;
    BulletTraceManager* tracers = m_world ? m_world->GetBulletTraceManager() : nullptr;
    if (!from || !tracers)
        return;
    SceneObject::ForceUpdateAbsoluteTransformation(from);
    for (vec3 const& end : BulletTraceEnds(start, direction))
        tracers->PlayBulletTrace(from, end, m_traceWidth, m_traceLength);
}

void Weapon::StartIronSightTransition(bool entering)
{
    // For both fade clocks 0 or more means running and -1 stopped, so this restarts them and
    // UpdateSights carries them on.
    m_infraFadeTime = 0;
    m_redDotFadeTime = 0;
    m_ironSightEntering = entering;
    if (entering && m_model) {
        // Searched again here, which picks up an overlay node that joined the tree after
        // BindScene.
        m_infraNode = FirstNodeWithPrefix(m_model, "infra_occlusion");
        if (m_infraNode)
            SceneObject::DisableLighting(m_infraNode);
    }
}

void Weapon::UpdateSights(int ms)
{
    Character* owner = GetOwnerCharacter();
    if (!owner || !owner->IsMain())
        return;
    if (m_infraFadeTime >= 0 && m_infraNode && HasInfra()) {
        m_infraFadeTime += ms;
        float const t = static_cast<float>(m_infraFadeTime) / 1000.0f;
        // On entering, the overlay stays opaque for 200 ms and clears by 300 ms: at 250 ms it is 1
        // - (0.25 - 0.2) / 0.1 = 0.5. On leaving, it closes within 100 ms, with 0.5 at 50 ms.
        float const opacity = std::clamp(m_ironSightEntering ? 1.0f - (t - 0.2f) / 0.1f : t / 0.1f, 0.0f, 1.0f);
        // Thermal vision comes on once the overlay begins to clear and goes off only when it is
        // opaque again, so the overlay covers the change on the way out.
        if (m_scene && m_ironSightEntering && opacity < 1.0f && !m_scene->IsThermalVision())
            m_scene->EnableThermalVision(true);
        if (m_scene && !m_ironSightEntering && opacity >= 1.0f && m_scene->IsThermalVision())
            m_scene->EnableThermalVision(false);
        // The exact comparison works because the clamp returns its bounds unchanged; the clock
        // stops in the same update that reaches the end value.
        if (opacity == (m_ironSightEntering ? 0.0f : 1.0f))
            m_infraFadeTime = -1;
        m_infraOpacity = opacity;
        SceneObject::OverrideVertexColor(m_infraNode, WhiteAt(opacity));
        m_infraNode->setVisible(opacity != 0.0f);
    }
    // A clock with nothing to fade stops.
    if (!m_infraNode || !HasInfra())
        m_infraFadeTime = -1;
    if (!m_launcherRedDotNode)
        m_redDotFadeTime = -1;
    if (m_redDotFadeTime >= 0) {
        m_redDotFadeTime = std::min(kRedDotFadeMs, m_redDotFadeTime + ms);
        float const f = static_cast<float>(m_redDotFadeTime) / static_cast<float>(kRedDotFadeMs);
        // On entering, the dot rises from 0.4 to 1, with 0.7 half-way; on leaving, it falls from 1
        // to 0. The min above keeps f from passing 1 after a long frame.
        m_launcherRedDotAlpha = m_ironSightEntering ? 0.4f + 0.6f * f : 1.0f - f;
        SceneObject::OverrideVertexColor(m_launcherRedDotNode, WhiteAt(m_launcherRedDotAlpha));
        if (m_redDotFadeTime >= kRedDotFadeMs)
            m_redDotFadeTime = -1;
    }
    // The fine model once the zoom into the sight is far enough, the coarse one once the zoom
    // out is.
    if (m_scene) {
        // The level test makes each switch happen once per change of sight, and the -1 of an
        // unknown level matches neither branch.
        int const lod = GetLOD();
        float const zoom = m_scene->GetFovProgress();
        if (owner->IsInIronSight() && lod == 1 && zoom > m_lodSwitchIronSight)
            SelectLOD(0);
        else if (!owner->IsInIronSight() && lod == 0 && zoom > m_lodSwitchHip)
            SelectLOD(1);
    }
    // The dots stay on the sight unless a camera blend away from it runs; while the player
    // toggles the sight they stay too.
    bool const dots = owner->IsInIronSight() || !m_scene || owner->Context().ironSightToggle ||
                      (m_scene->IsInterpolationPositionComplete() && m_scene->IsInterpolationFOVComplete());
    // The launcher's dot is not switched here, as its alpha fade above already governs how it
    // shows.
    for (ISceneNode* dot : {m_redDotNode, m_redDotNode2})
        if (dot)
            dot->setVisible(dots);
}
