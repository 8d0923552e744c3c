/*
 * Carries one level object through its life: loaded from a record, initialised, updated each
 * frame, and unspawned and respawned in place. Load builds the model and state machine; Initialize
 * then restores the flags and finds target, floor and room. Update runs the state machine, or a
 * plain animation when there is none, and settles attachment, floor, obstruction and room
 * afterwards. The machine calls back through the SA_ methods, which choose targets and animations
 * and run script instructions. m_flags is the working copy of m_initialFlags, while m_status holds
 * internal marks such as DIRTY, which Synchronize3dObject clears once the place has gone to the
 * model.
 */
#include "World/Objects/GameObject.h"

#include "Core/AngleFunctions.h"
#include "Core/MathConstants.h"
#include "Data/DataStream.h"
#include "Data/FileManager.h"
#include "Level/LevelCharacter.h"
#include "Level/WorldQueries.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Scene/Rooms/SceneRoom.h"
#include "World/States/AnimScript.h"
#include "World/Objects/GameObjectManager.h"
#include "World/States/CharacterWeaponState.h"
#include "World/States/GameObjectState.h"
#include "World/States/IdleState.h"
#include "World/States/MoveState.h"
#include "World/Objects/IterationCondition.h"
#include "World/Objects/ObjectConditionSet.h"
#include "World/States/ScriptInstructionSet.h"
#include "World/GameplayHud.h"
#include "World/World.h"
#include "World/WorldScene.h"

#include <vnf/text/String.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

int s_liveObjects = 0;

// Half size of the box of an object without model bounds, before its scale.
constexpr float kDefaultHalfSize = 50.0f;
// Metatypes that stay with neither their owner's unspawn nor its respawn, and those that are
// not moved to their owner on respawn.
constexpr int kDetachedMetatype = 1515;
// Objects of this metatype with a skeleton hide the scene for a few frames when they switch.
constexpr int kHidingMetatype = 106;
// Asked by MoveOwnedOnRespawn: owned objects of these metatypes respawn where they stand, while
// others are first moved to their owner.
bool StaysInPlace(int metatype)
{
    return metatype == 48 || metatype == 49 || metatype == 224 || metatype == kDetachedMetatype;
}

std::string Lowered(std::string text)
{
    // The cast to unsigned char is required: tolower is undefined for the negative values a plain
    // char can hold.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A record's text into an object's: most are empty, taken without a call.
void CopyRecordText(std::string& to, std::string const& from)
{
    if (from.empty())
        to.clear();
    else
        to = from;
}

void CopyRecordTextLowered(std::string& to, std::string const& from)
{
    CopyRecordText(to, from);
    // The program keeps the C locale, where only A-Z have lower forms: folded in place rather
    // than a library call a letter.
    for (char& c : to)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

int WorldTime(World const* world)
{
    return world ? world->GetTime() : 0;
}

// Null without a world as well as without a manager, so callers make a single test.
GameObjectManager* Manager(World const* world)
{
    return world ? world->GetGameObjectManager() : nullptr;
}

} // namespace

int GameObject::s_loadedObjectsCount = 0;

GameObject::GameObject(int type, GameObject* owner, World* world)
    : m_type(type), m_owner(owner), m_world(world)
{
    // Reports the pooled objects it needs once, when the world sizes its pools.
    m_status |= NEW;
    // Marks the owner so that its unspawn and respawn search the object list for what it owns;
    // without the mark both skip that search.
    if (owner)
        owner->m_status |= HAS_OWNED_OBJECTS;
    ++s_liveObjects;
}

GameObject::~GameObject()
{
    LeavePortal();
    // Followers never outlive what they follow: deletions send no notices, so the world's
    // followers are looked at here.
    // One pass over the slots: this object's own slot is freed, its followers stop following.
    if (m_world)
        m_world->ForgetFollowerObject(*this);
    // Objects attached to this one let go; while the manager itself goes, they go too.
    if (GameObjectManager* manager = m_hasAttachments ? Manager(m_world) : nullptr)
        for (GameObject* o = manager->Head(); o; o = o->m_next)
            if (o != this && o->m_attachObject == this && o->m_attachNode >= 0)
                o->Detach();
    // The machine was built with a reference to this object, so it is destroyed here, while every
    // member is still alive.
    m_stateMachine.reset();
    --s_liveObjects;
}

int GameObject::LiveCount()
{
    return s_liveObjects;
}

namespace {

// A character's or vehicle's record (nearly always of one of those two layouts) as a character's.
Structs::Character const* CharacterFieldsOf(Structs::GameObjectBasic const* record)
{
    return Structs::RecordAs<Structs::Character const, Structs::Vehicle>(record);
}

} // namespace

int GameObject::GetCharacterFlags() const
{
    // An object that is no character answers 0, which a caller cannot tell from a character
    // without flags.
    auto const* character = IsCharacter() ? CharacterFieldsOf(m_record.get()) : nullptr;
    return character ? character->CharacterFlags() : 0;
}

int GameObject::GetFaction() const
{
    auto const* character = IsCharacter() ? CharacterFieldsOf(m_record.get()) : nullptr;
    return character ? character->Faction() : 0;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void GameObject::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    // The object keeps the record after loading, because the character flags and the faction are
    // read from it on demand.
    m_record = std::move(record);
    if (!m_record)
        return;
    Structs::GameObjectBasic const& r = *m_record;
    m_metatype = r.metatype;
    m_name = r.name;
    NameChanged();
    m_initialFlags = m_flags = static_cast<std::uint32_t>(r.flags);
    m_triggers = 0;
    // The last place too: a first update must not see the whole way from the origin as movement
    // (a zone's boxes were moved by it a second time).
    // Each made once in registers: a chained assignment reads every member back from a store
    // that has not landed yet.
    vec3 const position(static_cast<float>(r.posX), static_cast<float>(r.posY), static_cast<float>(r.posZ));
    // Records hold degrees and the object works in radians: 90 becomes about 1.571.
    vec3 const rotation =
        vec3(static_cast<float>(r.rotX), static_cast<float>(r.rotY), static_cast<float>(r.rotZ)) * kDegToRad;
    m_position = position;
    m_initialPosition = position;
    m_lastPosition = position;
    vec3 const scale(r.ScaleX(), r.ScaleY(), r.ScaleZ());
    m_scale = scale;
    m_rotation = rotation;
    m_initialRotation = rotation;
    m_lastRotation = rotation;
    CopyRecordText(m_targetName, r.targetName);
    // The counter is shared by all objects. One without a record has returned above and takes no
    // number.
    m_loadIndex = s_loadedObjectsCount++;
    if ((m_type == kTypeWeapon || m_type == kTypeTurret) && m_owner && m_owner->IsMainCharacter()) {
        // Set in both words, because Initialize and Respawn overwrite m_flags with m_initialFlags
        // and would drop a bit set in m_flags alone.
        m_flags |= PLAYER_OWNED;
        m_initialFlags |= PLAYER_OWNED;
    }
    // Read before the mesh is made, since On3dObjectChanged applies this mask to the new model.
    m_moduleMask = r.moduleMask;
    if (r.meshId != -1 && CreateAndAddMesh(r.meshId)) {
        SetUpModel(r);
        On3dObjectChanged();
    }

    // No model bounds here: a box of the default size, widened to hold its corners turned by the
    // yaw; the height is not turned. Taken from the values in registers, not read back from the
    // members just stored in other widths (the loads wait for the stores to land).
    float const hx = kDefaultHalfSize * scale.X, hy = kDefaultHalfSize * scale.Y;
    float const hz = kDefaultHalfSize * scale.Z;
    m_localBox = box3(-hx, -hy, -hz, hx, hy, hz);
    float const yaw = rotation.Y;
    if (yaw != 0.0f) {
        float const c = std::cos(yaw), s = std::sin(yaw);
        float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
        float const xs[2] = {-hx, hx}, zs[2] = {-hz, hz};
        bool first = true;
        // Turns the four corners and keeps their extremes. With half sizes of 50 and a yaw of 45
        // degrees, the corner (50, -50) lands at x = 50 * 0.707 + 50 * 0.707 = 70.7, so the box
        // widens from 50 to 70.7 each way.
        for (float x : xs) {
            for (float z : zs) {
                float const tx = x * c - z * s, tz = z * c + x * s;
                minX = first ? tx : std::min(minX, tx);
                maxX = first ? tx : std::max(maxX, tx);
                minZ = first ? tz : std::min(minZ, tz);
                maxZ = first ? tz : std::max(maxZ, tz);
                first = false;
            }
        }
        m_localBox = box3(minX, -hy, minZ, maxX, hy, maxZ);
    }

    CopyRecordTextLowered(m_animPrefix, r.animPrefix);
    CopyRecordTextLowered(m_baseAnim, r.baseAnim);
    m_scriptValue = r.scriptValue;
    m_scriptArg = r.scriptArg;

    auto const& ids = r.stateMachineIds;
    if (!ids.empty()) {
        // The machine loads with the lowered animation prefix, so m_animPrefix has to be set by
        // now. If the load is refused the object lives on without a machine, and Update plays its
        // current animation directly.
        m_stateMachine = std::make_unique<StateAutomat>(*this, nullptr);
        if (!m_stateMachine->Load(ids.data(), static_cast<int>(ids.size()), m_animPrefix.c_str())) {
            std::fprintf(stderr, "object %s: its state machine %d is refused\n", m_name.c_str(), ids[0]);
            m_stateMachine.reset();
        }
    }

    // Needs the model made above, as ResolveStateAnims returns at once without one. Characters,
    // vehicles and arms leave this step with their state animations unresolved.
    if (m_type != kTypeCharacter && m_type != kTypeVehicle && m_type != kTypeFPArms)
        ResolveStateAnims();
    // The table is dropped at the end of the block, so only what resolving does to the object and
    // its model remains.
    if (!m_baseAnim.empty() && !m_stateMachine) {
        GameObjectStateAnimId once;
        once.ResolveAnims(m_baseAnim.c_str(), *this);
    }

    CopyRecordText(m_collisionMeshName, r.collisionMeshName);
    // Obstruction is applied by Initialize, once the object's place is known.
    m_flags &= ~static_cast<std::uint32_t>(OBSTRUCT);
    m_damage = r.damage;
    m_publicValue = r.publicValue;
    m_targetListWraps = r.targetListWraps != 0;
    CopyRecordText(m_attachNodeName, r.attachNodeName);
    // A negative size means the record gives none, and the member keeps the value it had; the same
    // goes for depth and height.
    if (r.sizeWidth >= 0)
        m_sizeWidth = r.sizeWidth;
    if (r.sizeDepth >= 0)
        m_sizeDepth = r.sizeDepth;
    if (r.sizeHeight >= 0)
        m_sizeHeight = r.sizeHeight;
    m_movementType = r.movementType;
    m_localObstructor = r.localObstructor != 0;
    m_status |= DIRTY;
}

// Movement per second, with the frame time in ms: 5 units in a 20 ms frame give 5 / 20 * 1000 =
// 250. Without a world or with no time passed the velocity is zero, which also keeps the division
// away from 0.
GameObject::vec3 GameObject::GetLastVelocity() const
{
    if (!m_world || m_world->GetFrameTime() <= 0)
        return {};
    return GetLastMovement() / static_cast<float>(m_world->GetFrameTime()) * 1000.0f;
}

bool GameObject::IsOwnedByMain() const
{
    return m_owner && m_owner->IsMainCharacter();
}

// Uses m_3dObject without a test, so it may be called only once CreateAndAddMesh has returned a
// model.
void GameObject::SetUpModel(Structs::GameObjectBasic const& r)
{
    LevelSceneObject& model = *m_3dObject;
    // The two tests differ in who they cover. A turret of the main character passes false to
    // InitLOD but keeps its distances, while a weapon attachment passes true with an empty list.
    bool const playerOwned = (m_type == kTypeWeapon || m_type == kTypeTurret) && IsOwnedByMain();
    bool const noDistances = (m_type == kTypeWeapon && IsOwnedByMain()) || m_type == kTypeWeaponAttachment;
    std::vector<float> distances;
    if (!noDistances)
        distances.assign(r.lodDistances.begin(), r.lodDistances.end());
    model.InitLOD(!playerOwned, distances);
    // A model with a segment group keeps its own lighting and fog settings: neither this switch
    // nor the fog one below touches it.
    if ((m_flags & NO_LIGHTING) && !model.HasSegmentGroup())
        model.SetLighting(false);
    if (m_flags & GAME_DATA_64)
        model.EnableGameData(64);
    if (!model.HasSegmentGroup())
        model.SetFog(!(m_flags & NO_FOG));
    if (m_flags & PLAYER_OWNED)
        model.EnableGameData(16);
    if (m_flags & SHINE)
        model.EnableGlow(true, (m_flags & SHINE_MODE) != 0);
    if (!r.collisionMeshName.empty())
        model.InitCollisionMesh(r.collisionMeshName.c_str());
}

void GameObject::InitModelMotion()
{
    LevelSceneObject& model = *m_3dObject;
    if (m_initialFlags & ANIMATORS) {
        model.InitAnimators(true, (m_initialFlags & ANIMATORS_EXTRA) != 0);
        if (m_type != kTypeFPArms)
            model.SetTransitionBlendingMaxDistance(10000.0f);
    } else {
        model.InitAnimators(false, false);
    }
    if (m_initialFlags & FORCE_INTERPOLATION)
        model.ForceInterpolation(true);
    // The collision mesh name also picks what InitMotion works on, so an object without that name
    // gets no motion.
    if (m_collisionMeshName.empty())
        return;
    // Characters and arms turn with their motion a quarter turn off; other objects take the
    // heading the motion node gives them.
    if ((m_initialFlags & CHARACTER_MOTION) || m_type == kTypeCharacter || m_type == kTypeFPArms)
        model.InitMotion(m_collisionMeshName.c_str(), false, kPi / 2);
    else
        model.InitMotion(m_collisionMeshName.c_str(), true, 0.0f);
}

void GameObject::Initialize()
{
    // Brings back OBSTRUCT, which Load took out of m_flags, so that UpdateObstruction below sees
    // it with the place known.
    m_flags = m_initialFlags;
    m_status |= INITIALIZED;
    // Looks among the other objects by name, so the possible targets should be loaded before this
    // runs.
    SetTargetByName(m_targetName.c_str());
    m_triggers = 0;
    Validate3DObject();
    if (m_3dObject)
        InitModelMotion();
    InitAnimScripts();
    if (!IsUnspawned()) {
        InitFloor();
        // During the load the world places every object in one pass once all are initialised,
        // so the list keeps the file's order while targets are looked up by name.
        if (m_world && m_world->IsStarted())
            InitRoom();
        Reset3dObjectToInitialState();
    }
    // An object that starts unspawned gets the fixed time 1; Respawn sets the real one when it
    // comes into play.
    m_spawnTime = IsUnspawned() ? 1 : WorldTime(m_world);
    m_lastUpdateTime = m_spawnTime;
    if (m_3dObject)
        Synchronize3dObject();
    UpdateObstruction();
    m_status |= DIRTY;
    SnapOnFloor(false);
}

void GameObject::Activate(GameObject* user, bool on)
{
    // DIRTY is raised only when the state changes, but the user is set on every call, so a target
    // named "user" is looked up again even when the object was already on.
    if (on != ((m_flags & ACTIVE) != 0))
        m_status |= DIRTY;
    if (on)
        m_flags |= ACTIVE;
    else
        m_flags &= ~static_cast<std::uint32_t>(ACTIVE);
    SetUser(user);
}

void GameObject::Update(int dt)
{
    ++m_updateCount;
    Validate3DObject();
    // Saved before anything turns the object this frame: a follower takes the difference between
    // rotation and last rotation as the turn to copy.
    m_lastRotation = m_rotation;
    // While its owner is a spawn point the mark stays set and no respawn happens here.
    if ((m_status & RESPAWN_PENDING) && (!m_owner || m_owner->m_type != kTypeSpawnPoint)) {
        m_status &= ~static_cast<std::uint32_t>(RESPAWN_PENDING);
        Respawn();
    }
    // The player's weapons and their parts are always seen close.
    if (m_3dObject && !(m_type == kTypeWeaponAttachment || (m_type == kTypeWeapon && IsOwnedByMain())))
        m_3dObject->UpdateLOD();
    // An elapsed time of -1 means that no timed warp is running.
    if (m_warpElapsed >= 0)
        UpdateWarpTo(dt);
    // Other objects are measured before their animation moves them, so this frame's movement shows
    // in the next update's delta. Characters are measured further down, after the machine has
    // moved them.
    if (!IsCharacter()) {
        m_positionDelta = m_position - m_lastPosition;
        m_lastPosition = m_position;
    }
    if (m_stateMachine) {
        if (!m_stateMachine->IsEntered())
            m_stateMachine->Enter();
        // A state may respawn the object from inside this update. The mark makes Respawn enter the
        // machine again at once; left exited, it would look finished to the test below and the
        // object would be unspawned.
        m_stateUpdating = true;
        m_stateMachine->Update(dt);
        m_stateUpdating = false;
        // A machine that has left its last state is done, and its object goes out of play with it.
        if (!m_stateMachine->IsEntered())
            Unspawn(false);
        if (m_followObject)
            m_status |= DIRTY;
    } else if (m_3dObject && m_currentAnim >= 0) {
        // The model's clock runs at m_animSpeed: 20 ms at a speed of 1.5 advance it by 30, with
        // any fraction cut off.
        bool const looped = m_3dObject->Update(static_cast<int>(static_cast<float>(dt) * m_animSpeed));
        if (m_3dObject->HasMotionNode())
            MoveFromAnimationMotion(dt);
        AdvanceAnimScript(looped);
        m_status |= DIRTY;
    }
    if (IsCharacter()) {
        m_positionDelta = m_position - m_lastPosition;
        m_lastPosition = m_position;
    }
    // An attached object takes its place from the attachment. Otherwise this method moves a
    // follower only while a cutscene is being skipped.
    if (IsAttached())
        UpdateAttachment();
    else if (m_world && m_world->IsSkippingCutscene())
        UpdateFollower();
    if (m_flags & FACE_CAMERA)
        FaceCamera();
    // Floor, obstruction and room come after every step above that can move the object, so they
    // are settled for its final place in this frame.
    UpdateFloor(true);
    UpdateObstruction();
    UpdateRoom(false);
    // Its room stays awake, and those of what it follows or hangs on.
    if ((m_flags & ACTIVATE_ROOMS) && m_room) {
        m_room->Activate(this);
        if (m_followObject && m_followObject->m_room)
            m_followObject->m_room->Activate(this);
        if (IsAttached() && m_attachObject->m_room)
            m_attachObject->m_room->Activate(this);
    }
}

void GameObject::Synchronize3dObject()
{
    if (Validate3DObject()) {
        LevelSceneObject::Place place;
        place.visible = (m_flags & VISIBLE) != 0;
        for (int i = 0; i < 3; ++i) {
            place.position[i] = (&m_position.X)[i];
            place.rotation[i] = (&m_rotation.X)[i];
            place.scale[i] = (&m_scale.X)[i];
        }
        m_3dObject->SetPlace(place);
    }
    // Cleared even when there is no model, so an object without one does not stay dirty.
    m_status &= ~static_cast<std::uint32_t>(DIRTY);
}

LevelSceneObject* GameObject::CreateAndAddMesh(int meshId)
{
    // Remembered for Validate3DObject, which asks the world for the same mesh after the model was
    // released.
    m_meshId = meshId;
    if (!m_world)
        return nullptr;
    // A shared model is tried first unless the object demands its own. When none comes back the
    // object makes and owns one, and OWNS_3D_OBJECT then keeps Invalidate3DObject from handing it
    // to the world.
    if (!(m_flags & UNIQUE_MODEL))
        m_3dObject = m_world->GetShared3DObject(meshId, this);
    if (!m_3dObject) {
        m_own3dObject = m_world->Add3DObject(meshId);
        m_3dObject = m_own3dObject.get();
        if (m_3dObject)
            m_status |= OWNS_3D_OBJECT;
    }
    return m_3dObject;
}

// Rebuilds bits 12 to 27 from two lower groups of four: bits 4 to 7 are copied to 12 and 16, bits
// 8 to 11 to 20 and 24. The rest passes unchanged. For example 0x210 has low 1 and high 2 and
// becomes 0x02211210.
int GameObject::ModuleWord(int resolved)
{
    auto const r = static_cast<std::uint32_t>(resolved);
    std::uint32_t const low = (r >> 4) & 0xF, high = (r >> 8) & 0xF;
    std::uint32_t const rebuilt = (low << 12) | (low << 16) | (high << 20) | (high << 24);
    return static_cast<int>((r & ~0x0FFFF000u) | rebuilt);
}

// Brings a new model into line with this object: any attachment is dropped, the model is reset,
// and the module mask and the place are applied to it.
void GameObject::On3dObjectChanged()
{
    if (!m_3dObject)
        return;
    Detach();
    Reset3dObjectToInitialState();
    m_3dObject->UpdateModules(ModuleWord(m_3dObject->ResolveModules(m_moduleMask)));
    Synchronize3dObject();
    m_status &= ~static_cast<std::uint32_t>(RENDERED);
}

void GameObject::Reset3dObjectToInitialState()
{
    if (!m_3dObject)
        return;
    m_3dObject->ResetToInitialState();
    if (m_3dObject->HasParticles()) {
        // The place goes to the model first, because the particles are then reset for the position
        // the model has.
        Synchronize3dObject();
        m_3dObject->ResetAllParticlesForNewPosition();
    }
}

void GameObject::InitAnimationUsage()
{
    // The word belongs to the model, so bits are added with "or": marks already there, perhaps
    // from another object that shares the model, stay.
    unsigned* usage = m_3dObject ? m_3dObject->AnimationUsage() : nullptr;
    if (!usage || !(m_initialFlags & ANIMATORS))
        return;
    *usage |= 1u << 2;
    if (m_initialFlags & ANIMATORS_EXTRA)
        *usage |= 1u << 1;
}

// Hands a shared model back to the world. An owned model, one already released, or an object
// without a world is left as it is.
void GameObject::Invalidate3DObject()
{
    if (m_3dObject && !(m_status & (OWNS_3D_OBJECT | MODEL_RELEASED)) && m_world) {
        m_world->Release3DObject(m_meshId, this);
        m_3dObject = nullptr;
        m_status |= MODEL_RELEASED;
    }
}

// Fetches a released model when it is next needed. If the world has none to give, MODEL_RELEASED
// stays set and the next call tries again.
LevelSceneObject* GameObject::Validate3DObject()
{
    if ((m_status & MODEL_RELEASED) && m_world) {
        m_3dObject = m_world->GetShared3DObject(m_meshId, this);
        if (m_3dObject) {
            // Cleared before On3dObjectChanged, which comes back here through Synchronize3dObject;
            // with the bit still set the two would call each other without end.
            m_status &= ~static_cast<std::uint32_t>(MODEL_RELEASED);
            // The model handed back may have been used since, so it starts without an animation
            // and the object forgets which one it was playing.
            m_3dObject->SwitchAnim(-1, 0);
            m_currentAnim = -1;
            On3dObjectChanged();
        }
    }
    return m_3dObject;
}

void GameObject::SwitchAnim(int animId, int blendMs)
{
    if (!m_3dObject)
        return;
    // The cutscene id does not name an animation to start: it ties the model to a node of the
    // current target.
    if (animId == LevelSceneObject::kCutsceneAnim) {
        SwitchAnimToCutsceneObject(m_target, GetCutsceneNodeName());
        return;
    }
    bool const leavingCutscene = m_3dObject->GetCurrentAnim() == LevelSceneObject::kCutsceneAnim;
    if (leavingCutscene) {
        m_attachNode = -1;
        m_attachObject = nullptr;
    }
    m_3dObject->SwitchAnim(animId, blendMs);
    // The script is told of the new animation at once, with -1 for the time, as AdvanceAnimScript
    // does for an animation without length.
    if (m_animScript)
        m_animScript->AdvanceTo(m_3dObject->GetCurrentAnim(), -1, false);
    // The larger count wins, so a longer hiding already running is not cut short: 5 frames stay 5,
    // 1 becomes 3.
    if (m_metatype == kHidingMetatype && m_world && m_3dObject->FindNode("Bip01") > LevelSceneObject::kRootNode)
        m_world->SetHiddenFrames(std::max(m_world->GetHiddenFrames(), 3));
    if (leavingCutscene) {
        // It faces where the cutscene left it: the motion's turn is taken off its yaw.
        vec3 rotation = GetRotation();
        rotation.Y -= m_3dObject->GetMotionNodeRotation();
        SetRotation(rotation);
        // Going through -1 makes the model leave the animation chosen above and take it again now
        // that the yaw is corrected.
        m_3dObject->SwitchAnim(-1, 0);
        m_3dObject->SwitchAnim(animId, blendMs);
    }
}

char const* GameObject::GetCutsceneNodeName() const
{
    if (m_type == kTypeFPArms)
        return "Bip01";
    return m_attachNodeName.c_str();
}

// Expects a model of its own, which SwitchAnim has tested. A missing object, model or node gives
// node -1, and the switch is still made with that.
void GameObject::SwitchAnimToCutsceneObject(GameObject* object, char const* nodeName)
{
    LevelSceneObject const* model = object ? object->Get3DObject() : nullptr;
    int const node = model ? model->FindNode(nodeName) : -1;
    m_attachObject = object;
    m_attachNode = node;
    m_3dObject->SwitchAnimToNode(model, node);
    if (object && m_world && m_world->GetGameObjectManager())
        m_world->GetGameObjectManager()->ObjectsDependsOn(this, object);
    // Tells the other object's destructor to look for attachments. Without the mark it skips that
    // search and this object would keep a pointer to a deleted one.
    if (object)
        object->m_hasAttachments = true;
}

// Derives the script's file name from the model or an animation and returns its id. Every step
// that finds nothing, including an id outside the file table, ends in -1, and InitAnimScripts then
// makes no script.
int GameObject::GetDopeFileId() const
{
    FileManager const* files = FileManager::s_mgr;
    if (!m_3dObject || !files || m_3dObject->GetNumAnims() <= 0)
        return -1;
    std::string name;
    // A model with a single animation takes the script named after the model itself, its name
    // followed by "dope".
    if (m_3dObject->GetNumAnims() == 1) {
        int const model = m_3dObject->ResId();
        if (model < 0 || model >= files->_GetNumMappings())
            return -1;
        name = std::string(files->_GetName(model)) + "dope";
    } else {
        int const anim = m_3dObject->GetAnimResId(3);
        if (anim < 0 || anim >= files->_GetNumMappings())
            return -1;
        // The folder above the animations names the script. "data/chars/Guard/animations/walk" is
        // cut to "data/chars/Guard", its last slash becomes an underscore, and what follows the
        // slash still left is lowered, giving "chars_guard_animations_dope".
        std::string path = files->_GetDvdName(anim);
        std::size_t cut = path.find("/animations/");
        if (cut == std::string::npos)
            cut = path.find("/Animations/");
        if (cut == std::string::npos)
            return -1;
        path.resize(cut);
        std::size_t const slash = path.rfind('/');
        if (slash != std::string::npos)
            path[slash] = '_';
        std::size_t const last = path.rfind('/');
        name = Lowered(last == std::string::npos ? path : path.substr(last + 1)) + "_animations_dope";
    }
    return files->_GetId(name.c_str());
}

void GameObject::InitAnimScripts()
{
    if (!m_3dObject)
        return;
    // Dropped before the lookup, so a model that has no script does not go on with the one made
    // before.
    m_animScript.reset();
    int const id = GetDopeFileId();
    if (id != -1)
        m_animScript = std::make_unique<AnimScript>(id, *this);
}

void GameObject::AdvanceAnimScript(bool looped)
{
    if (!m_animScript || !m_3dObject)
        return;
    // The model's time can pass the end of a looping animation: 2300 in one of 1000 is event time
    // 300. A length of 0 gives -1 instead of a division by zero.
    int const length = m_3dObject->GetAnimLength(m_3dObject->GetCurrentAnim());
    // Event times are in ms from the animation's start.
    int const time = length > 0 ? m_3dObject->GetAnimTime() % length : -1;
    m_animScript->AdvanceTo(m_3dObject->GetCurrentAnim(), time, looped);
}

// Takes the object out of play without deleting it, so that Respawn can bring it back later.
void GameObject::Unspawn(bool)
{
    m_status &= ~static_cast<std::uint32_t>(UNSPAWN_PENDING);
    // The main character is never taken out: he is only marked, and a later Update respawns him
    // where he is.
    if (IsMainCharacter()) {
        m_status |= RESPAWN_PENDING;
        return;
    }
    m_flags = 0;
    // Owner and UNSPAWNED are both settled before the owned objects are walked, so owners that
    // form a ring cannot call back into this object without end.
    m_owner = nullptr;
    m_instigator = nullptr;
    m_status &= ~static_cast<std::uint32_t>(RENDERED);
    m_status |= UNSPAWNED;
    if ((m_status & OWNS_3D_OBJECT) && m_3dObject)
        SwitchAnim(-1, 0);
    Detach();
    // OBSTRUCT is clear now: the tiles are given back.
    UpdateObstruction();
    GameObjectManager* manager = Manager(m_world);
    if ((m_status & HAS_OWNED_OBJECTS) && manager) {
        IterationConditionOwner owned(this);
        for (GameObject* o = manager->Head(); o; o = o->m_next)
            if (o != this && !o->IsUnspawned() && owned.IsRespected(*o) && o->m_metatype != kDetachedMetatype)
                o->Unspawn(false);
    }
    // The slots are emptied along with the count, so no pointer to a former target stays behind in
    // the array.
    for (int i = 0; i < m_targetCount; ++i)
        m_targetList[i] = nullptr;
    m_targetCount = 0;
    // An object flagged ROOMLESS has just left play, so the manager's list of unroomed objects no
    // longer holds.
    if ((m_initialFlags & ROOMLESS) && manager)
        manager->SetUnroomedListStale();
}

void GameObject::MoveOwnedOnRespawn()
{
    GameObjectManager* manager = Manager(m_world);
    if (!(m_status & HAS_OWNED_OBJECTS) || !manager)
        return;
    // The owned objects are collected first and respawned afterwards, so changes their respawns
    // make to the manager's list do not disturb the loop. At most kMaxOwned are taken.
    GameObject* owned[kMaxOwned];
    int count = 0;
    IterationConditionOwner filter(this);
    manager->FillList(&filter, kMaxOwned, owned, count, true);
    for (int i = 0; i < count; ++i) {
        GameObject* o = owned[i];
        if (o == this || o->m_metatype == kDetachedMetatype)
            continue;
        if (!StaysInPlace(o->m_metatype))
            o->SetPosition(m_position);
        o->Respawn();
    }
}

void GameObject::Respawn()
{
    // Owned objects respawn with their owner; a chain of owners that closes on itself stops.
    if (m_respawning)
        return;
    // Held until the reset near the end, with no return in between. A return added there would
    // leave the object unable to respawn again.
    m_respawning = true;
    m_spawnTime = m_lastUpdateTime = WorldTime(m_world);
    // Releasing and fetching again sends a shared model through On3dObjectChanged, which resets it
    // and applies the modules and the place. An owned model is not affected by this pair.
    Invalidate3DObject();
    Validate3DObject();
    MoveOwnedOnRespawn();
    m_flags = m_initialFlags;
    m_status &= ~static_cast<std::uint32_t>(UNSPAWNED | RESPAWN_PENDING);
    // Cleared by hand, because SetTargetByName leaves the target alone when the name is empty.
    m_target = nullptr;
    SetTargetByName(m_targetName.c_str());
    ClearTriggers();
    if ((m_flags & (SNAP_TO_FLOOR | OBSTRUCT | CASTS_SHADOW)) != 0 || m_type == kTypeTriggerZone || m_type == kTypeWeaponRack ||
        m_type == kTypePickable)
        InitFloor();
    InitRoom();
    Reset3dObjectToInitialState();
    m_status |= DIRTY;
    // A respawned object's start is where it respawned.
    m_initialPosition = m_lastPosition = m_position;
    m_initialRotation = m_lastRotation = m_rotation;
    // Only the player riding a rail keeps his ride through a respawn.
    if (m_followObject && !(IsMainCharacter() && m_world && WorldQueries::IsInRailMode(*m_world)))
        SetFollowObject(nullptr, 0);
    // The machine starts over. Normally the next Update enters it; when the respawn comes from
    // inside a state's update it is entered here, before Update tests whether it has ended.
    if (m_stateMachine && m_stateMachine->IsEntered()) {
        m_stateMachine->Exit();
        if (m_stateUpdating)
            m_stateMachine->Enter();
    }
    if ((m_initialFlags & ROOMLESS) && Manager(m_world))
        Manager(m_world)->SetUnroomedListStale();
    m_respawning = false;
    SnapOnFloor(false);
}

// Gives back what others hold for this object ahead of its deletion: the shared model, the tiles
// and its place among the world's followers. The flags go to 0 first so that UpdateObstruction
// finds OBSTRUCT clear.
void GameObject::PreDelete()
{
    Invalidate3DObject();
    m_flags = 0;
    m_owner = nullptr;
    UpdateObstruction();
    if (m_followObject)
        SetFollowObject(nullptr, 0);
}

void GameObject::OnObjectDeleted(GameObject* object)
{
    if (object == m_target)
        SetTarget(nullptr);
}

void GameObject::OnCharacterSpawned(GameObject* character)
{
    // Only an object still waiting for its named target takes the newcomer; one that already has a
    // target keeps it.
    if (!character || IsUnspawned() || m_target || m_targetName.empty() || !character->GetName())
        return;
    // Compares over the length of the target name and ignores case, so the name "guard" accepts a
    // character called "Guard_03".
    if (vnf::Strnicmp(character->GetName(), m_targetName.c_str(), m_targetName.size()) == 0)
        SetTarget(character);
}

// ---------------------------------------------------------------------------------------------
// State machine answers

Structs::SA_State* GameObject::SA_CreateStateData(int type, DataStream& stream)
{
    return GameObjectState::ReadRecord(type, stream);
}

StateAutomat::State* GameObject::SA_CreateState(StateAutomat&, Structs::SA_State const& record)
{
    // A record of another kind gives a null state. The casts to GameObjectState in the other SA_
    // methods rely on every state having come through here.
    auto const* data = dynamic_cast<Structs::GameObjectState const*>(&record);
    if (!data)
        return nullptr;
    // Animations are resolved once the machine is loaded (ResolveStateAnims).
    GameObjectState* state = GameObjectState::Create(*data);
    if (state)
        state->ResolveSounds(*this);
    return state;
}

void GameObject::SA_RecycleState(StateAutomat&, StateAutomat::State& state)
{
    // A shared state adopted by this object plays its sounds for it.
    if (auto* own = dynamic_cast<GameObjectState*>(&state))
        own->ResolveSounds(*this);
}

namespace {

// Every state of the machine and of the sub-machines its states refer to, however deep. Machines
// come from level data and may refer back up the chain: each is walked once.
void ResolveStateAnimsR(GameObject& object, StateAutomat* machine, std::vector<StateAutomat*>& walked)
{
    if (!machine || std::find(walked.begin(), walked.end(), machine) != walked.end())
        return;
    walked.push_back(machine);
    // GetState returns null past the last state, which ends the loop. A subAutomat of -1 means the
    // state refers to no further machine.
    for (int i = 0; auto* state = static_cast<GameObjectState*>(machine->GetState(i)); ++i) {
        state->ResolveAnims(object);
        if (state->m_record->subAutomat != -1)
            ResolveStateAnimsR(object, machine->FindSubAutomat(state->m_record->subAutomat), walked);
    }
}

} // namespace

void GameObject::ResolveStateAnims()
{
    if (!m_stateMachine || !m_3dObject)
        return;
    std::vector<StateAutomat*> walked;
    ResolveStateAnimsR(*this, m_stateMachine.get(), walked);
}

// Loads the base animation's files ahead of use and remembers the id that stands for the base
// animation.
void GameObject::PreloadBaseAnimations()
{
    if (m_baseAnim.empty() || !m_3dObject)
        return;
    GameObjectStateAnimId table;
    GameObjectStateAnimId::AnimNames names;
    if (table.ResolveAnimNames(m_baseAnim.c_str(), *this, names, true)) {
        for (int i = 0; i < names.count; ++i)
            if (names.ids[i] >= 0)
                m_3dObject->FindAndLoadAnim(names.ids[i]);
    }
    // Prefix "grd_" and base "idle" give "grd_idle_lsdb". When there is no file manager, or it
    // does not know the name, m_baseAnimId becomes -1.
    std::string const name = m_animPrefix + m_baseAnim + "_lsdb";
    int const id = FileManager::s_mgr ? FileManager::s_mgr->_GetId(name.c_str()) : -1;
    m_baseAnimId = id >= 0 ? m_3dObject->FindAnim(id) : -1;
}

namespace {

constexpr int kTurretClass = 8;

} // namespace

GameObject* GameObject::GetStateWeapon() const
{
    // Arms carry no weapon of their own and answer with their owner's; an object that is no
    // character has none.
    GameObject const* character = m_type == kTypeFPArms ? m_owner : this;
    LevelCharacter const* c = AsLevelCharacter(character);
    return c ? c->GetCurrentWeapon() : nullptr;
}

// Picks the animation id for a state, or -1 when it has none for this object. Both weights start
// at 1, and only the two movement cases hand them on to be changed.
int GameObject::GetStateAnim(GameObjectState const& state, float& weight, float& weight2, GameObject* weapon)
{
    weight = weight2 = 1.0f;
    // Stance and weapon flags come from characters; other objects stand, unarmed.
    switch (state.Data().type) {
    case GameObjectState::kWeapon: {
        int const weaponClass = CharacterWeaponState::ClassOf(weapon);
        if (weaponClass < 0)
            return -1;
        auto const& weaponState = static_cast<CharacterWeaponState const&>(state);
        LevelCharacter const* c = m_type == kTypeFPArms ? nullptr : AsLevelCharacter(this);
        if (c && c->IsCrouched()) {
            int const crouched = weaponState.GetSecAnimIdFromWeapon(weaponClass);
            // A negative pick means there is no crouched version, and the standing animation is
            // used instead.
            if (crouched >= 0)
                return crouched;
        }
        return weaponState.GetAnimIdFromWeapon(weaponClass, false);
    }
    case GameObjectState::kIdle:
        return static_cast<IdleState const&>(state).GetAnimId(false, false, false, false, false);
    case GameObjectState::kMoveEvade: {
        float speed = 1.0f;
        return static_cast<MoveState const&>(state).GetAnimFromDir(GetEvadeDirection(), false, speed, weight, weight2);
    }
    case GameObjectState::kMoveSidestep: {
        float speed = 1.0f;
        // Without a target the side is picked at random.
        vec3 dir(std::rand() % 2 ? 1.0f : -1.0f, 0.0f, 0.0f);
        if (m_target) {
            vec3 d = m_position - m_target->m_position;
            d.Y = 0;
            // Turns the offset from the target into this object's own frame to see which side it
            // lies on. At yaw 0, with the object at x 5 and the target at x 2, x is 3 and the step
            // goes to -1, towards the target's side.
            float const c = std::cos(-m_rotation.Y), s = std::sin(-m_rotation.Y);
            float const x = d.X * c - d.Z * s;
            dir = vec3(x > 0 ? -1.0f : 1.0f, 0.0f, 0.0f);
        }
        return static_cast<MoveState const&>(state).GetAnimFromDir(dir, false, speed, weight, weight2);
    }
    case GameObjectState::kCurrentAnim:
        return state.GetAnimId(false, false, false, m_3dObject ? m_3dObject->GetCurrentAnim() : -1);
    default: {
        // A crouched character plays the state's secondary table when it has a pick.
        LevelCharacter const* c = m_type == kTypeFPArms ? nullptr : AsLevelCharacter(this);
        if (c && c->IsCrouched() && state.HasSecAnim()) {
            int const crouched = state.GetSecAnimId(false);
            if (crouched >= 0)
                return crouched;
        }
        return state.GetAnimId(false, false, false, -1);
    }
    }
}

// False as soon as one transition waits for the animation to end, because looping would then be
// wrong for the state.
bool GameObject::SA_OnEnterAnimCanLoop(StateAutomat::State& state)
{
    int* cursor = nullptr;
    for (int t = 0; t < state.m_record->transitionCount; ++t) {
        cursor = state.m_record->transitions[t];
        if (StateAutomat::HasEndOfAnimConditions(state, cursor))
            return false;
    }
    return true;
}

void GameObject::SA_AnimOnFocusGain(StateAutomat::State& base)
{
    auto& state = static_cast<GameObjectState&>(base);
    // The state stores its speed in percent: 150 gives 1.5.
    float const speed = static_cast<float>(state.Data().speed) * 0.01f;
    bool const weaponState = state.Data().type == GameObjectState::kWeapon;
    bool const armed = IsCharacter() || m_type == kTypeFPArms;
    GameObject* weapon = armed ? GetStateWeapon() : nullptr;
    bool switched = false;
    if (m_3dObject && state.HasAnim()) {
        // Cleared first, so a state whose pick fails leaves the object with no current animation
        // rather than the previous one.
        m_currentAnim = -1;
        float weight = 1.0f, weight2 = 1.0f;
        // A weapon state is first asked for the weapon in hand. When that yields nothing it is
        // asked again without one.
        int id = weaponState && weapon ? GetStateAnim(state, weight, weight2, weapon) : -1;
        if (id == -1)
            id = GetStateAnim(state, weight, weight2);
        // Id 1 is a placeholder for the object's base animation.
        if (id == 1)
            id = GetBaseAnimId();
        int current = m_3dObject->GetCurrentAnim();
        // A finished animation counts as none, so entering a state with the same id plays it
        // again; one still running is left to go on.
        if (m_3dObject->IsAnimFinished())
            current = -1;
        // Id 2 counts as a change while the object is not attached, or when its target is no
        // longer what it is attached to, so the switch below is made again.
        if (id == 2 && current == 2 && (!m_attachObject || m_target != m_attachObject))
            current = -1;
        if (id != -1)
            m_currentAnim = id;
        if (id != -1 && id != current) {
            // The blend time is scaled by the speed as well: 200 at a speed of 0.5 blends over
            // 100.
            SwitchAnim(id, static_cast<int>(static_cast<float>(state.Data().blendTime) * speed));
            m_animSpeed = speed;
            m_motionScale = 1.0f;
            switched = true;
            // When a transition waits for the end, ANIM_FINISHED is evaluated once at the moment
            // of the switch; the answer is not used here.
            if (!SA_OnEnterAnimCanLoop(state))
                SA_CheckCondition(state, ObjectConditionSet::ANIM_FINISHED);
        }
    }
    if (!armed || !weapon)
        return;
    // The weapon in hand plays its own part of the state.
    bool const weaponAnim = weaponState && static_cast<CharacterWeaponState&>(state).HasWeaponAnim();
    LevelSceneObject* weaponModel = weapon->Get3DObject();
    if (weaponAnim) {
        if (!weaponModel)
            return;
        int const id = static_cast<CharacterWeaponState&>(state).GetWeaponAnimIdFromWeapon(CharacterWeaponState::ClassOf(weapon));
        weapon->m_currentAnim = id;
        // Arms restart the weapon's animation each time the state is entered. For others it goes
        // on undisturbed while the same one is still running.
        bool const playing = weaponModel->GetCurrentAnim() == id && !weaponModel->IsAnimFinished();
        if (id != -1 && (m_type == kTypeFPArms || !playing)) {
            weapon->SwitchAnim(id, static_cast<int>(static_cast<float>(state.Data().blendTime) * speed));
            weapon->m_animSpeed = speed;
        }
    } else if (!switched) {
        // The holder kept its animation, so the weapon keeps its own too. The exception is a
        // turret-class weapon still animating while the state's main table is empty: it is
        // stopped.
        if (CharacterWeaponState::ClassOf(weapon) == kTurretClass && weaponModel && weaponModel->GetCurrentAnim() > 0 &&
            state.m_main.Count() == 0)
            weapon->SwitchAnim(-1, 0);
    } else if (m_type == kTypeFPArms || !IsMainCharacter()) {
        // The main character's body does not reset the weapon; his arms do that when they enter
        // their own state.
        weapon->SwitchToDefaultAnim();
    }
}

GameObjectState* GameObject::GetCurrentState() const
{
    return m_stateMachine ? static_cast<GameObjectState*>(m_stateMachine->GetCurrentState()) : nullptr;
}

int GameObject::SA_CheckCondition(StateAutomat::State const& state, int condition)
{
    return ObjectConditionSet::Evaluate(*this, static_cast<GameObjectState const&>(state), condition);
}

void GameObject::SA_OnFocusGain(StateAutomat::State& state)
{
    auto const& data = static_cast<GameObjectState&>(state).Data();
    if ((m_status & MODEL_RELEASED) && data.instruction == 54) {
        SetVisible(true);
        Validate3DObject();
    }
    // The target is set before the animation is chosen, because sidesteps and the tie to a
    // cutscene node both read m_target.
    SetTargetByName(data.stateTarget.c_str());
    SA_AnimOnFocusGain(state);
    // An instruction of -1 means none. An argument of 0 counts as not given, and the object's own
    // m_scriptArg takes its place.
    if (data.instruction != -1)
        ProcessScriptInstruction(data.instruction, data.instructionArg != 0 ? data.instructionArg : m_scriptArg);
}

// The machine's counterpart to the plain animation branch of Update. A state without an animation
// leaves the model where it is.
void GameObject::SA_OnUpdate(StateAutomat::State& base, int dt)
{
    if (!m_3dObject)
        return;
    if (static_cast<GameObjectState&>(base).HasAnim()) {
        bool const looped = m_3dObject->Update(static_cast<int>(static_cast<float>(dt) * m_animSpeed));
        if (m_3dObject->HasMotionNode())
            MoveFromAnimationMotion(dt);
        AdvanceAnimScript(looped);
        m_status |= DIRTY;
    }
}

// With a machine the current state's table decides, and m_currentAnim is not looked at.
bool GameObject::IsPlayingAnim() const
{
    if (m_stateMachine) {
        GameObjectState const* state = GetCurrentState();
        return state && state->HasAnim();
    }
    return m_currentAnim >= 0;
}

int GameObject::ProcessScriptInstruction(int opcode, int arg)
{
    return ScriptInstructionSet::Run(*this, opcode, arg);
}

// ---------------------------------------------------------------------------------------------
// Place

GameObject::vec3 GameObject::GetDirection() const
{
    // Yaw 0 looks along +Z and a quarter turn along -X. Pitch is ignored, so the height part is 0
    // at all times.
    return vec3(-std::sin(m_rotation.Y), 0.0f, std::cos(m_rotation.Y));
}

// Yaw is measured from +X here, while GetDirection has yaw 0 along +Z: the direction (1, 0, 0)
// gives yaw 0. The pitch is split over X and Z by the yaw; at yaw 0 it sits wholly in Z, with its
// sign turned.
void GameObject::SetDirection(vec3 const& d, float pitchOffset)
{
    float const yaw = std::atan2(d.Z, d.X);
    float const pitch = std::atan2(d.Y, std::sqrt(d.X * d.X + d.Z * d.Z)) + pitchOffset;
    m_rotation.Y = yaw;
    m_rotation.X = pitch * std::sin(yaw);
    m_rotation.Z = -pitch * std::cos(yaw);
}

GameObject::vec3 GameObject::GetSize() const
{
    vec3 const extent = m_localBox.MaxEdge - m_localBox.MinEdge;
    return vec3(extent.X * m_scale.X, extent.Y * m_scale.Y, extent.Z * m_scale.Z);
}

int GameObject::GetLifeTime() const
{
    return WorldTime(m_world) - m_spawnTime;
}

int GameObject::GetTimeSinceLastUpdate() const
{
    return WorldTime(m_world) - m_lastUpdateTime;
}

bool GameObject::WasUpdatedLastFrame() const
{
    return m_world && m_lastUpdateTime >= m_world->GetPreviousTime();
}

bool GameObject::IsOrIsOwnedByMainCharacter() const
{
    // Owner chains come from scripts: one this long has closed on itself.
    constexpr int kMaxOwnerChain = 1024;
    int steps = 0;
    for (GameObject const* o = this; o && steps < kMaxOwnerChain; o = o->m_owner, ++steps)
        if (o->IsMainCharacter())
            return true;
    return false;
}

bool GameObject::IsObjAt(GameObject const& object, float offset, float maxAngle) const
{
    // atan2 counts from +X and yaw from +Z, hence the quarter turn taken off: an object straight
    // ahead along +Z gives pi/2 - pi/2 = 0, which matches yaw 0.
    float const a = std::atan2(object.m_position.Z - m_position.Z, object.m_position.X - m_position.X) - kPi / 2;
    return std::fabs(GetAngleDeltaRad(m_rotation.Y + offset, a)) < maxAngle;
}

void GameObject::SetVisible(bool on)
{
    if (on)
        m_flags |= VISIBLE;
    else
        m_flags &= ~static_cast<std::uint32_t>(VISIBLE);
    m_status |= DIRTY;
}

// Changes the flag only; the obstruction itself follows at the next UpdateObstruction, which every
// Update calls.
void GameObject::SetObstruct(bool on)
{
    if (on)
        m_flags |= OBSTRUCT;
    else
        m_flags &= ~static_cast<std::uint32_t>(OBSTRUCT);
}

// Takes an available object of the metatype from the world and returns null when there is none.
// The place is set before Respawn, which makes the current place the initial one and moves owned
// objects there.
GameObject* GameObject::SpawnObject(int metatype, vec3 const* position, vec3 const* rotation)
{
    GameObject* object = m_world ? m_world->GetAvailableObject(metatype) : nullptr;
    if (!object)
        return nullptr;
    if (position)
        object->SetPosition(*position);
    if (rotation)
        object->SetRotation(*rotation);
    object->Respawn();
    return object;
}

// The distance is measured from this object, not from the character whose allies are searched.
// Without a result it returns null and leaves outDistanceSq at -1.
GameObject* GameObject::GetClosestAlly(GameObject* character, int& outDistanceSq)
{
    outDistanceSq = -1;
    if (!m_world)
        return nullptr;
    WorldQueries queries(*m_world);
    queries.CacheAllCharacters();
    int count = 0;
    GameObject* const* allies = queries.GetCharacterAllies(character, count);
    GameObject* closest = nullptr;
    float best = 0.0f;
    for (int i = 0; i < count; ++i) {
        GameObject* ally = allies[i];
        LevelCharacter const* living = AsLevelCharacter(ally);
        // Only a health below 0 rules an ally out; one at exactly 0 still counts.
        if (!ally || ally == character || ally->IsUnspawned() || (living && living->GetCurrentHealth() < 0.0f))
            continue;
        float const d = m_position.getDistanceFromSQ(ally->m_position);
        if (!closest || d < best) {
            closest = ally;
            best = d;
        }
    }
    // Beyond about 46000 units the square leaves the int range: it stays at the largest int.
    constexpr float kIntLimit = 2147483520.0f;
    if (closest)
        outDistanceSq = best < kIntLimit ? static_cast<int>(best) : INT_MAX;
    return closest;
}

// ---------------------------------------------------------------------------------------------
// Targets and triggers

void GameObject::SetTargetByName(char const* name)
{
    // An empty name keeps the present target, while a name that finds nothing clears it, since the
    // null answer is passed on to SetTarget.
    if (name && *name)
        SetTarget(GetTargetByName(name));
}

GameObject* GameObject::GetTargetListObject(int i) const
{
    // The index may stand one past the end, where "next" leaves it in a list that does not wrap;
    // that gives null here.
    return i >= 0 && i < m_targetCount ? m_targetList[i] : nullptr;
}

GameObject* GameObject::GetFirstTarget() const
{
    return m_targetCount > 0 ? m_targetList[0] : m_target;
}

GameObject* GameObject::GetRandomTarget() const
{
    return m_targetCount > 0 ? m_targetList[std::rand() % m_targetCount] : m_target;
}

void GameObject::SetTargetListSize(int count)
{
    // Growing replaces the array and loses the old entries, with the new ones starting null.
    // Callers therefore fill every slot after this call. Shrinking keeps the larger array for
    // later use.
    if (count > m_targetCapacity) {
        m_targetList = std::make_unique<GameObject*[]>(static_cast<std::size_t>(count));
        m_targetCapacity = count;
    }
    m_targetCount = count;
}

void GameObject::CopyTargetList(GameObject** objects, int count)
{
    // A negative count is taken as 0, which empties the list and clears the target.
    count = std::max(count, 0);
    SetTargetListSize(count);
    for (int i = 0; i < count; ++i)
        m_targetList[i] = objects[i];
    SetTarget(count > 0 ? m_targetList[0] : nullptr);
    m_targetIndex = 0;
}

void GameObject::SetUser(GameObject* user)
{
    m_user = user;
    // An object that targets its user has to look the target up again whenever the user changes.
    if (m_targetName == "user")
        SetTargetByName(m_targetName.c_str());
}

GameObject* GameObject::ResolveWildcardTargets(char const* pattern)
{
    // The list is emptied before the manager is asked for, so a failed lookup leaves no old
    // targets behind. A list longer than kMaxWildcardTargets is cut to that length.
    m_targetCount = 0;
    m_targetIndex = 0;
    GameObjectManager* manager = Manager(m_world);
    if (!manager)
        return nullptr;
    GameObject* found[kMaxWildcardTargets];
    int count = 0;
    // The name up to its "*" is the prefix: compared whole, the star would match no name.
    IterationConditionPrefix prefix(pattern, static_cast<int>(std::strcspn(pattern, "*")));
    manager->FillList(&prefix, kMaxWildcardTargets, found, count, false);
    SetTargetListSize(count);
    for (int i = 0; i < count; ++i)
        m_targetList[i] = found[i];
    return count > 0 ? m_targetList[0] : nullptr;
}

// Fills the list from names that count up: "guard%d" tries guard0, guard1 and so on, and stops at
// the first one missing. With guard0 to guard2 present the list holds three.
GameObject* GameObject::ResolveNumberedTargets(char const* pattern)
{
    GameObjectManager* manager = Manager(m_world);
    if (!manager)
        return nullptr;
    char name[kMaxTargetName + 1];
    // The pattern is level data: only one or two integer conversions are honoured.
    int conversions = 0;
    for (char const* p = pattern; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // The pattern becomes the format of snprintf with two int arguments, so anything but
        // flags, a width and d or i is refused: "%s" would read an int as a pointer.
        while (*p && std::strchr("0123456789-+ #", *p))
            ++p;
        if (*p != 'd' && *p != 'i')
            return nullptr;
        ++conversions;
    }
    if (conversions < 1 || conversions > 2)
        return nullptr;
    auto format = [&](int i, int n) {
        std::snprintf(name, sizeof name, pattern, i, n);
        return manager->GetGameObjectByName(name);
    };
    int n = 0;
    // The first gap ends the count, and kMaxFound bounds it.
    while (n < GameObjectList::kMaxFound && format(n, 0))
        ++n;
    // When the same objects are found again the index is kept, so looking the pattern up
    // repeatedly does not send "next" back to the start.
    if (n == m_targetCount && m_targetIndex >= 0 && m_targetIndex < n) {
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = m_targetList[i] == format(i, n);
        if (same)
            return m_targetList[m_targetIndex];
    }
    SetTargetListSize(n);
    for (int i = 0; i < n; ++i)
        m_targetList[i] = format(i, n);
    m_targetIndex = 0;
    return n > 0 ? m_targetList[0] : nullptr;
}

// More than a lookup: the words for list positions move m_targetIndex, and patterns refill the
// list. Fixed words are tried first, so an object named like one of them cannot be reached by that
// name.
GameObject* GameObject::GetTargetByName(char const* name)
{
    if (!name || !*name)
        return nullptr;
    // The first character alone decides: a name beginning with 0 empties the list and answers
    // null, which through SetTargetByName clears the target.
    if (name[0] == '0') {
        m_targetCount = 0;
        return nullptr;
    }
    std::string_view const key = name;
    if (key == "owner")
        return m_owner;
    if (key == "user")
        return m_user;
    if (key == "triggerer")
        return m_triggerer;
    if (key == "CutsceneStarter")
        return m_world ? m_world->GetCutsceneObject() : nullptr;
    if (key == "first") {
        m_targetIndex = 0;
        return m_targetCount > 0 ? m_targetList[0] : nullptr;
    }
    if (key == "last") {
        m_targetIndex = m_targetCount - 1;
        return m_targetCount > 0 ? m_targetList[m_targetIndex] : nullptr;
    }
    if (key == "previous") {
        // Steps back and wraps whatever m_targetListWraps says: from index 0 in a list of three it
        // goes to 2.
        if (--m_targetIndex < 0)
            m_targetIndex = m_targetCount - 1;
        return m_targetCount > 0 ? m_targetList[m_targetIndex] : nullptr;
    }
    if (key == "current")
        return GetTargetListObject(m_targetIndex);
    if (key == "next") {
        if (m_targetCount <= 0)
            return nullptr;
        if (++m_targetIndex >= m_targetCount) {
            // Without wrapping the index stays one past the end: "current" and a further "next"
            // give null, and "previous" returns the last entry.
            if (!m_targetListWraps) {
                m_targetIndex = m_targetCount;
                return nullptr;
            }
            m_targetIndex = 0;
        }
        return m_targetList[m_targetIndex];
    }
    if (key == "fromtarget")
        return m_target ? m_target->GetRandomTarget() : nullptr;
    if (key == "targetstarget")
        return m_target ? m_target->GetFirstTarget() : nullptr;
    if (key == "initial") {
        // With no name of its own, an object made by a spawn point uses that spawn point's target
        // name, resolved from the spawn point's side.
        if (m_targetName.empty()) {
            if (m_owner && m_owner->m_type == kTypeSpawnPoint && !m_owner->m_targetName.empty() &&
                m_owner->m_targetName != "initial")
                return m_owner->GetTargetByName(m_owner->m_targetName.c_str());
            return nullptr;
        }
        // "initial" naming itself would never end.
        return m_targetName == "initial" ? nullptr : GetTargetByName(m_targetName.c_str());
    }
    if (key == "self")
        return this;
    if (key == "shoot" || key == "grenade" || key == "pinned")
        return nullptr;  // answered by characters
    // Longer names would not fit the buffer that ResolveNumberedTargets writes its names into.
    if (key.size() > kMaxTargetName)
        return nullptr;
    if (key.find('*') != std::string_view::npos)
        return ResolveWildcardTargets(name);
    if (key.find('%') != std::string_view::npos)
        return ResolveNumberedTargets(name);
    GameObjectManager* manager = Manager(m_world);
    // A plain name is matched as a prefix and one of the matches is picked at random, so "guard"
    // may give guard1 in one call and guard2 in the next.
    return manager ? manager->GetRandomGameObjectByPrefix(name) : nullptr;
}

void GameObject::Trigger(GameObject* user, int bit, GameObject* triggerer)
{
    // Only the low 8 bits choose the trigger: 259 is trigger 3. Numbers from 32 to 255 set no bit,
    // but the user and the triggerer are still recorded.
    int const b = bit & 255;
    if (b < 32)
        m_triggers |= 1u << b;
    SetUser(user);
    if (triggerer)
        m_triggerer = triggerer;
}

// Asking consumes: all triggers are cleared, so a second call reports false until something
// triggers the object again.
bool GameObject::TriggeredAny()
{
    bool const any = m_triggers != 0;
    m_triggers = 0;
    return any;
}

bool GameObject::Triggered(int bit)
{
    int const b = bit & 255;
    if (b >= 32)
        return false;
    std::uint32_t const mask = 1u << b;
    bool const set = (m_triggers & mask) != 0;
    // Only the bit asked about is consumed; other triggers wait for their own question.
    m_triggers &= ~mask;
    return set;
}

// ---------------------------------------------------------------------------------------------
// Following and warps

void GameObject::SetFollowObject(GameObject* followed, int keepTurnPercent)
{
    // The share of the followed object's turn that is taken over: 25 percent kept gives 0.75, and
    // 0 gives the full turn. It is set before the early return, so a call with the same object
    // changes just this.
    m_followYawRatio = static_cast<float>(100 - keepTurnPercent) / 100.0f;
    m_followYawLag = m_followYawSpeed = 0.0f;
    if (followed == m_followObject)
        return;
    GameObject const* const left = m_followObject;
    // Taken off the world's list before the new object is set and added again below, so a direct
    // change from one to another does not enter this follower twice.
    if (m_world && m_followObject)
        m_world->RemoveFollower(this);
    m_followObject = followed;
    // The player riding a vehicle gets its display, and his walking one back when he leaves.
    bool const player = IsMainCharacter();
    if (followed) {
        if (player && followed->m_type == kTypeVehicle)
            if (GameplayHud* hud = GameplayHud::OfWorld(m_world))
                hud->ActivateVehicleDisplay();
        if (m_world)
            m_world->AddFollower(this);
        // The followed model must have its current place before its nodes are read below, or the
        // seat would be found where it was last drawn.
        followed->Synchronize3dObject();
        // A named node of the followed model is where this object rides (a vehicle's seat).
        m_followNode = -1;
        if (LevelSceneObject const* model = followed->Get3DObject()) {
            int const node = m_attachNodeName.empty() ? -1 : model->FindNodeByPrefix(m_attachNodeName.c_str());
            if (node > LevelSceneObject::kRootNode) {
                LevelSceneObject::matrix4 const m = model->GetNodeAbsolute(node);
                m_position = m.getTranslation();
                m_rotation.Y = std::atan2(m[2], m[0]);
                m_status |= DIRTY;
                m_followNode = node;
            }
        }
        // A crouched player rides as low as his view stands.
        if (player)
            m_position.Y += FollowCrouchDrop();
        m_followWorldPosition = m_position;
        // The offset in the followed object's frame is what UpdateFollower turns back into a world
        // position, so it is taken after the seat and crouch adjustments.
        m_followLocalPosition = followed->GetLocalPosition(m_position, m_followNode);
        if (player) {
            SnapArmsToThis();
            if (CustomSceneManager* scene = m_world ? m_world->GetRoomScene() : nullptr)
                scene->ResetCameraRoom();
        }
        // While following, FREE_ROOM is borrowed from the followed object; on leaving, the other
        // branch takes it back from m_initialFlags.
        m_flags = (m_flags & ~static_cast<std::uint32_t>(FREE_ROOM)) | (followed->m_flags & FREE_ROOM);
    } else {
        m_followNode = -1;
        m_flags = (m_flags & ~static_cast<std::uint32_t>(FREE_ROOM)) | (m_initialFlags & FREE_ROOM);
        if (player && left && left->m_type == kTypeVehicle)
            if (GameplayHud* hud = GameplayHud::OfWorld(m_world))
                hud->ActivateNormalDisplay();
    }
}

void GameObject::UpdateFollower()
{
    GameObject* followed = m_followObject;
    // Something else decides the place of an attached object, or of the main character in a
    // cutscene, and following would overwrite it.
    if (!followed || m_attachObject || (IsMainCharacter() && IsInCutscene()))
        return;
    if (m_followNode > LevelSceneObject::kRootNode)
        followed->Synchronize3dObject();
    m_position = followed->GetAbsolutePosition(m_followLocalPosition, m_followNode);
    float const d = followed->GetRotation().Y - followed->GetLastRotation().Y;
    // Only a followed character's turn can be reduced by the ratio; anything else, such as a
    // vehicle, passes its whole turn on.
    if (!followed->IsCharacter() || m_followYawRatio == 1.0f) {
        m_rotation.Y += d;
    } else if (m_smoothFollow) {
        // Smooths the turn: e is what is wanted, f what is made, and the rest collects in the lag,
        // of which 5 percent is repaid each time. Starting from zero with e = 0.1, the speed
        // becomes 0.1, f is 0.1 * 0.1 = 0.01 and the lag 0.09. Turns under 0.05 let the speed
        // fade.
        float const e = d * m_followYawRatio;
        m_followYawSpeed += std::fabs(e);
        if (std::fabs(e) < 0.05f)
            m_followYawSpeed *= 0.95f;
        m_followYawSpeed = std::clamp(m_followYawSpeed, -2.0f, 2.0f);
        float const f = 0.05f * m_followYawLag + e * m_followYawSpeed;
        m_rotation.Y += f;
        m_followYawLag += e - f;
    } else {
        m_rotation.Y += d * m_followYawRatio;
    }
    m_status |= DIRTY;
    if (IsMainCharacter())
        SnapArmsToThis();
    // Drawn where it rides this frame, not a frame behind what it follows.
    Synchronize3dObject();
    m_followWorldPosition = m_position;
    m_followLocalPosition = followed->GetLocalPosition(m_position, m_followNode);
}

// Only the yaw is applied, not pitch, roll or scale. At a quarter turn the local point (0, 0, 1)
// lands one unit towards -X, the way GetDirection points.
GameObject::vec3 GameObject::GetAbsolutePosition(vec3 const& p) const
{
    float const c = std::cos(m_rotation.Y), s = std::sin(m_rotation.Y);
    return m_position + vec3(p.X * c - p.Z * s, p.Y, p.Z * c + p.X * s);
}

// Undoes the method above by turning the offset through the opposite yaw. The two must use the
// same signs, or followers would drift from what they follow.
GameObject::vec3 GameObject::GetLocalPosition(vec3 const& world) const
{
    vec3 const d = world - m_position;
    float const c = std::cos(m_rotation.Y), s = std::sin(m_rotation.Y);
    return vec3(d.X * c + d.Z * s, d.Y, d.Z * c - d.X * s);
}

GameObject::vec3 GameObject::GetAbsolutePosition(vec3 const& p, int node) const
{
    // Without a real node or a model the yaw-only version answers. GetLocalPosition makes the same
    // test, so both directions use the same frame.
    if (node <= LevelSceneObject::kRootNode || !m_3dObject)
        return GetAbsolutePosition(p);
    vec3 out = p;
    m_3dObject->GetNodeAbsolute(node).transformVect(out);
    return out;
}

GameObject::vec3 GameObject::GetLocalPosition(vec3 const& world, int node) const
{
    if (node <= LevelSceneObject::kRootNode || !m_3dObject)
        return GetLocalPosition(world);
    // A node squashed flat has no inverse: the point is taken as it is.
    LevelSceneObject::matrix4 inverse;
    (void)m_3dObject->GetNodeAbsolute(node).getInverse(inverse);
    vec3 out = world;
    inverse.transformVect(out);
    return out;
}

void GameObject::WarpToObjectNode(GameObject* object)
{
    if (!object)
        return;
    LevelSceneObject const* model = object->Get3DObject();
    int const node = object->FindDummy(m_attachNodeName.c_str());
    // A missing node leaves the object where it is, but floor and room are still brought up to
    // date.
    if (model && node >= 0) {
        m_position = model->GetNodeAbsolute(node).getTranslation();
        m_status |= DIRTY;
    }
    UpdateFloor(false);
    UpdateRoom(false);
}

void GameObject::WarpToObject(GameObject* object, int durationMs, bool withRotation)
{
    if (!object)
        return;
    if (durationMs != 0) {
        // The destination is copied now, so the object glides to where the other one stood at the
        // call, even if that one moves on.
        m_warpFromPosition = m_position;
        m_warpToPosition = object->m_position;
        if (withRotation) {
            m_warpFromRotation = m_rotation;
            m_warpToRotation = object->GetRotation();
            // Passing the object already followed changes nothing but the turn ratio, which goes
            // back to the full turn with its lag cleared.
            SetFollowObject(m_followObject, 0);
        }
        m_warpDuration = durationMs;
        m_warpElapsed = 0;
        m_warpRotates = withRotation;
        return;
    }
    m_position = object->m_position;
    if (withRotation) {
        // From arms only the yaw is taken, so their pitch does not tilt this object.
        if (object->m_type == kTypeFPArms)
            m_rotation.Y = object->GetRotation().Y;
        else
            m_rotation = object->GetRotation();
    }
    m_status |= DIRTY;
}

void GameObject::UpdateWarpTo(int dt)
{
    m_warpElapsed += dt;
    // Ends exactly on the destination instead of overshooting: at 80 of 100 ms a step of 40 would
    // otherwise give 1.2 times the way. A negative duration ends at the first update.
    if (m_warpDuration <= 0 || m_warpElapsed >= m_warpDuration) {
        m_position = m_warpToPosition;
        if (m_warpRotates)
            m_rotation = m_warpToRotation;
        // Stops Update from calling this again.
        m_warpElapsed = -1;
        m_status |= DIRTY;
        return;
    }
    // The share of the way done, from the start and not from the last frame: 25 of 100 ms give
    // 0.25, so rounding does not add up over frames.
    float const t = static_cast<float>(m_warpElapsed) / static_cast<float>(m_warpDuration);
    m_position = m_warpFromPosition + (m_warpToPosition - m_warpFromPosition) * t;
    if (m_warpRotates)
        m_rotation = InterpolateAngleRad(m_warpFromRotation, m_warpToRotation, t);
    m_status |= DIRTY;
}
