// Loading a character from its record, initialising it once the level exists, and taking it out
// of and back into play.
#include "Characters/Character.h"
#include "Characters/CharacterSkillIds.h"
#include "World/LevelData/RecordFields.h"
#include "Characters/Equipment/CharacterArms.h"
#include "Core/MathConstants.h"

#include "Characters/Context/CharacterContext.h"
#include "Characters/Limbs/SceneLimbModel.h"
#include "Data/StringMgr.h"
#include "Scene/Manager/CustomSceneManager.h"
#include "Characters/Equipment/CharacterInventory.h"
#include "World/Objects/GameObjectManager.h"
#include "AI/AwarenessManager.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/World.h"
#include "World/Zones/SpawnPoint.h"
#include "World/WorldScene.h"

#include <algorithm>
#include <cmath>

namespace {

float SquaredOrNegative(int v)
{
    return v >= 0 ? static_cast<float>(v) * static_cast<float>(v) : static_cast<float>(v);
}

}  // namespace

bool Character::IsMatchPlayer() const
{
    return IsMain() && (m_context->inMatch || (m_world && m_world->IsMultiplayer()));
}

void Character::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    auto const* character = dynamic_cast<Structs::Character const*>(record.get());
    GameObject::Load(std::move(record));
    if (character)
        Load(*character);
}

void Character::Load(Structs::Character const& r)
{
    InitFireEmitters();
    // Characters stand upright: only the yaw of the record is kept.
    m_rotation.X = m_rotation.Z = 0.0f;
    m_initialRotation.X = m_initialRotation.Z = 0.0f;
    m_lastRotation = m_rotation;

    m_health = static_cast<float>(r.Param(CharacterField::health));
    if (!m_context->multiplayerMap && !r.healthByDifficulty.empty()) {
        std::size_t const d = static_cast<std::size_t>(Difficulty());
        // A list shorter than the difficulties keeps the plain value for the missing ones.
        if (d < r.healthByDifficulty.size())
            m_health = static_cast<float>(r.healthByDifficulty[d]);
    }
    m_resistances.assign(r.reals.begin(), r.reals.end());
    m_characterFlags = m_initialCharacterFlags = static_cast<std::uint32_t>(r.CharacterFlags());
    m_maxHealth = static_cast<int>(m_health);

    m_faction = r.Param(CharacterField::faction);
    m_flinchChance = r.Param(CharacterField::flinchChance);
    m_burstTimeMax = m_burstTimeLeft = r.Param(CharacterField::burstTimeMax);
    m_burstTimeMin = r.Param(CharacterField::burstTimeMin);
    m_burstMax = r.Param(CharacterField::burstMax);
    m_burstMin = r.Param(CharacterField::burstMin);
    m_reactChance = m_reactChanceRecord = r.Param(CharacterField::reactChance);
    m_reactRollPeriod = r.Param(CharacterField::reactRollPeriod);
    m_lastStandChance = m_initialLastStandChance = r.Param(CharacterField::lastStandChance);
    m_weaponLastStandChance = m_initialWeaponLastStandChance = r.Param(CharacterField::weaponLastStandChance);
    m_weaponLastStandMax = r.Param(CharacterField::weaponLastStandMax);
    m_weaponLastStandMin = r.Param(CharacterField::weaponLastStandMin);
    m_attackRange = r.Param(CharacterField::attackRange);
    m_revealsOnAttack = r.Param(CharacterField::revealsOnAttack);
    m_behaviourVariantRecord = r.Param(CharacterField::behaviourVariant);
    m_rolledChanceRecord = r.Param(CharacterField::rolledChance);
    m_coverStayMax = r.Param(CharacterField::coverStayMax);
    m_coverStayMin = r.Param(CharacterField::coverStayMin);
    m_coverStayTimer = m_coverStayMin;
    if (m_coverStayMin > 0 && m_coverStayMax > m_coverStayMin)
        m_coverStayTimer = m_coverStayMin + m_context->Rand() % (m_coverStayMax - m_coverStayMin);

    if (r.ArmsMetatype() != -1)
        m_fpArms = SpawnOwnObject(r.ArmsMetatype());
    GameObjectManager* manager = m_world ? m_world->GetGameObjectManager() : nullptr;
    // Weapons: one spawned object per entry when the level can make them; the slots exist either way.
    m_weapons.assign(r.weapons.size(), nullptr);
    for (std::size_t i = 0; i < r.weapons.size(); ++i)
        m_weapons[i] = SpawnOwnObject(r.weapons[i]);
    m_unlockedWeaponCount = r.Param(CharacterField::unlockedWeaponCount);
    std::size_t const unlocked =
        m_unlockedWeaponCount < 0 ? m_weapons.size() : std::min(m_weapons.size(), std::size_t(m_unlockedWeaponCount));
    m_unlockedWeapons.assign(m_weapons.size(), false);
    std::fill(m_unlockedWeapons.begin(), m_unlockedWeapons.begin() + static_cast<std::ptrdiff_t>(unlocked), true);
    if (!m_weapons.empty() && m_unlockedWeaponCount != 0)
        m_currentWeapon = ChooseStartWeapon();

    if (r.Param(CharacterField::turretWeaponMetatype) >= 0)
        m_turretWeapon = SpawnOwnObject(r.Param(CharacterField::turretWeaponMetatype));
    m_namedTargetPrefix = r.text91;
    CharacterInventory(*this).SetAvailableWeapons(r, IsMatchPlayer());

    // One grenade of the stock's kind is made now so that the level's pool holds its class.
    int const pooledGrenade = m_grenades[0] > 0 ? 197 : m_grenades[1] > 0 ? 194 : m_grenades[3] > 0 ? 186 : -1;
    if (pooledGrenade >= 0 && manager && manager->MetatypesLoaded())
        manager->SpawnGameObjectForPooling(pooledGrenade);

    m_aimTimeFactor = static_cast<float>(r.Param(CharacterField::aimTimePercent)) * 0.01f;
    LoadAiRecord(r);
    // The machine's states find their animations in the model now that the record is read.
    ResolveStateAnims();
    m_awarenessTimer = m_context->Rand() % 500;
    m_linkedObjectName = r.text48;
    m_characterName = r.characterName;
    // A named character whose record gives a string id shows that text, whatever its length.
    if (!r.characterName.empty() && r.NameStringId() >= 0)
        if (StringMgr const* strings = StringMgr::Get())
            SetCharacterName(strings->GetString(r.NameStringId()));

    m_visibilityHalfAngle = static_cast<float>(r.Param(CharacterField::visibilityAngle)) * kDegToRad * 0.5f;
    m_visibilityDistSq = SquaredOrNegative(r.Param(CharacterField::visibilityDistance));
    m_alertVisibilityDistSq = SquaredOrNegative(r.Param(CharacterField::alertVisibilityDistance));
    float const hearingRange = static_cast<float>(r.Param(CharacterField::hearingRange));
    m_hearingRangeSq = hearingRange * hearingRange;

    // Knives: two for the player's hands, one for a soldier while a match connection runs.
    if (IsMain()) {
        m_knife = SpawnOwnObject(241);
        m_knifeR = SpawnOwnObject(242);
    } else if (IsHuman() && m_context->networkActive) {
        m_knife = SpawnOwnObject(240);
    }
    for (GameObject* knife : {m_knife, m_knifeR})
        if (knife)
            knife->SetVisible(false);

    m_rolledChance = m_context->Percent() < m_rolledChanceRecord;
    m_skillMask = 0;
    if (IsHuman() && IsRemoteCopy())
        m_skillLevels.assign(kSkills, 0);
    // A person shows warm in thermal vision.
    if (IsHuman())
        if (LevelSceneObject* model = Get3DObject())
            model->EnableHeat(true);
}

GameObject* Character::SpawnOwnObject(int metatype)
{
    GameObjectManager* manager = m_world ? m_world->GetGameObjectManager() : nullptr;
    if (!manager || !manager->MetatypesLoaded())
        return nullptr;
    GameObject* object = manager->SpawnGameObject(metatype, this);
    if (object)
        object->SetPosition(m_position);
    return object;
}

void Character::TakeTargetRoles()
{
    if (m_target && m_target->m_type == kTypeCoverZone)
        m_forcedCover = m_target;
    if (m_target && m_target->m_metatype == 1505)
        m_nearTurret = m_target;
}

int Character::ChooseStartWeapon()
{
    int const n = static_cast<int>(m_weapons.size());
    if (n == 0)
        return -1;
    int start = (IsMain() || n == 1) ? 0 : m_context->Rand() % (n - 1);
    // One lap at most: a character with no unlocked slot keeps none.
    for (int i = 0; i < n; ++i) {
        int const slot = (start + i) % n;
        if (m_unlockedWeapons[static_cast<std::size_t>(slot)])
            return slot;
    }
    return -1;
}

void Character::On3dObjectChanged()
{
    GameObject::On3dObjectChanged();
    LevelSceneObject const* model = Get3DObject();
    m_hasHeadBone = model && model->HasNode("Bip01_Head");
    m_hasSpineBone = model && model->HasNode("Bip01_Spine1");
    m_bones = {};
    // A person whose model is built of modules can lose limbs; the old model's cuts are put
    // back before its limb model goes.
    std::unique_ptr<CharacterLimbModel> limbs = IsHuman() ? SceneLimbModel::Of(Get3DObject()) : nullptr;
    if (limbs || m_sceneLimbs) {
        SetLimbModel(limbs.get());
        m_sceneLimbs = std::move(limbs);
    }
}

void Character::ApplyDifficultyToMainHealth()
{
    if (!IsMain() || m_context->multiplayerMap)
        return;
    static constexpr int kPercent[4] = {125, 100, 90, 80};
    int const d = Difficulty();
    if (!(d >= 2 && m_context->levelIndex == 4))
        m_health = m_health * static_cast<float>(kPercent[d]) / 100.0f;
    m_maxHealth = static_cast<int>(m_health);
}

void Character::Initialize()
{
    m_steerPoint = m_position;
    m_modelYaw = m_displayYaw = m_rotation.Y;
    GameObject::Initialize();
    TakeTargetRoles();
    if (HasFlag(CF_KEEP_STANDING))
        Stand();
    else if (HasFlag(CF_KEEP_CROUCHED))
        Crouch(true);
    m_previousCrouched = m_crouched;
    ApplyDifficultyToMainHealth();
    if (!m_linkedObjectName.empty() && m_world && m_world->GetGameObjectManager())
        m_linkedObject = m_world->GetGameObjectManager()->GetGameObjectByName(m_linkedObjectName.c_str());
    if (IsHuman() && IsRemoteCopy())
        InitRemoteModel();
    if (!IsHuman())
        m_characterFlags &= ~static_cast<std::uint32_t>(CF_PUSHED_BY_ENEMIES);
}

void Character::SetInCutscene(bool on)
{
    m_inCutscene = on;
    if (CharacterArms* arms = IsMain() ? CharacterArms::Of(m_fpArms) : nullptr)
        arms->SetOverlay(!on);
}

void Character::ResolveStateAnims()
{
    GameObject::ResolveStateAnims();
    if (m_fpArms)
        m_fpArms->ResolveStateAnims();
}

void Character::FirstSpawnMP()
{
    // No respawn request or report for this one: the maximum is 0 while it respawns.
    int const max = m_maxHealth;
    m_maxHealth = 0;
    Respawn();
    m_maxHealth = max;
    SetVisible(false);
    m_firstSpawnMP = true;
    if (IsMain() && m_context->IsMatchWithHud()) {
        GoToSpawnPoint(false);
        m_context->OnMainFirstSpawnMP();
    }
}

void Character::TakeSpawnPointValues(SpawnPoint const& point)
{
    Structs::SpawnPoint const& fields = point.Fields();
    // The point's character flags for this life (the character's own stay its initial ones).
    if (fields.respawnCharacterFlags >= 0)
        m_characterFlags = static_cast<std::uint32_t>(fields.respawnCharacterFlags);
    // The record's behaviour values the point overrides (the rush range comes squared).
    struct Override {
        int value;
        int Character::*member;
    } const overrides[] = {
        {fields.overrideParam36, &Character::m_seekCoverChance}, {fields.overrideParam43, &Character::m_reactChance},
        {fields.overrideParam44, &Character::m_reactRollPeriod}, {fields.overrideParam45, &Character::m_rushChance},
        {fields.overrideParam47, &Character::m_grenadeChance},   {fields.overrideParam56, &Character::m_frontCoverChance},
        {fields.overrideParam82, &Character::m_rushRangeSq},     {fields.overrideParam83, &Character::m_rushDuration},
        {fields.overrideParam87, &Character::m_grenade2Chance},
    };
    for (Override const& o : overrides)
        if (o.value >= 0)
            this->*o.member = o.value;
    if (GameObject* linked = point.GetLinkedObject())
        m_linkedObject = linked;
    // The point's linked object is the alarm its soldiers run to; a pooled soldier made again by a
    // point without one must not run to the last point's alarm.
    m_alarm = point.GetLinkedObject();
    if (GameObject* special = point.GetSpecialTarget())
        m_nearTurret = special;
}

bool Character::GoToSpawnPoint(bool startPoint, int modelSlot)
{
    GameObject* point = startPoint ? m_context->StartPointMP(*this, modelSlot, m_teamMP) : m_context->RandomSpawnPointMP(*this);
    if (!point)
        return false;
    vec3 at = point->GetPosition();
    CollisionResult const floor = CollideSafeFloor(at, nullptr, -1, true);
    if (floor.m_type == CollisionResult::k_floor)
        at.Y = floor.m_position.Y;
    SetPosition(at);
    SetRotation(point->GetRotation());
    RefreshFloor();
    // The camera finds its room again from the new place.
    if (IsMain() && m_world && m_world->GetRoomScene())
        m_world->GetRoomScene()->ResetCameraRoom();
    return true;
}

void Character::OnCharacterSpawned(GameObject* character)
{
    GameObject::OnCharacterSpawned(character);
    auto* c = dynamic_cast<Character*>(character);
    if (!c || IsUnspawned() || m_namedTargetPrefix.empty())
        return;
    if (m_namedTarget && !m_namedTarget->IsUnspawned())
        return;
    std::string const& name = c->m_name;
    if (name.size() < m_namedTargetPrefix.size())
        return;
    bool same = true;
    for (std::size_t i = 0; i < m_namedTargetPrefix.size() && same; ++i)
        same = std::tolower(static_cast<unsigned char>(name[i])) ==
               std::tolower(static_cast<unsigned char>(m_namedTargetPrefix[i]));
    if (same)
        m_namedTarget = c;
}

void Character::ResetAll()
{
    if (m_action == ACTION_SHOOT || m_action == ACTION_MELEE)
        EndAction();
    m_shootTarget = nullptr;
    m_namedTarget = nullptr;
    m_lostEnemy = nullptr;
    m_lookAtHolder = nullptr;
    LeaveProximityLists();
    m_health = 0.0f;
    m_attackers.clear();
    m_hasKillCamTarget = false;
    m_killCamTarget = nullptr;
    m_slowMotionTimer = 0;
    m_soundHeard = false;
    m_alarmed = false;
    m_faceObjective = false;
    m_jumpingDown = m_shouldJumpDown = false;
    m_landingKind = -1;
    m_antiJumpZones = m_antiJumpRailingZones = 0;
    m_snapToFloor = true;
    m_burstTimeLeft = m_burstTimeMax;
    m_interactionZone = nullptr;
    m_pathHoldTimer = -1;
    m_blindRunSide = -1;
    m_meleeTarget = nullptr;
    m_respawnPending = false;
    m_weaponLastStandTimer = 0;
    m_movementType = 0;
    m_rotation.X = m_initialRotation.X;
    m_rotation.Z = m_initialRotation.Z;
    m_sprintStamina = 100.0f;
    m_sprintCooldown = 0;
    m_transitionStop = false;
    m_stanceChangeTimer = 0;
    m_displayFaceObject = nullptr;
    m_displayYawOffset = 0.0f;
    // grenades, rockets and melee
    m_lastMeleeTarget = nullptr;
    if (m_heldGrenade || m_grabbedGrenade >= 0)
        ReleaseGrenade();
    if (m_rocket) {
        m_rocket->Unspawn(false);
        m_rocket = nullptr;
    }
    if (IsMain()) {
        m_context->StopSound(100, 1000);
        m_context->StopSound(94, 1000);
    }
    EndAction();
}

void Character::Unspawn(bool alsoOwned)
{
    m_context->LeaveObjectivesMP(*this, false);
    DestroySyncStateMP();
    m_fireSounds.Reset();
    // The point that made this character may make another in its place.
    if (!alsoOwned && m_owner != nullptr && m_owner->m_type == kTypeSpawnPoint) {
        if (auto* spawner = dynamic_cast<SpawnPoint*>(m_owner)) {
            spawner->DecSpawnedObjects(this);
            spawner->DecReadyObject(this);
        }
    }
    m_health = m_context->inMatch ? static_cast<float>(GetMaxHealthPoints()) : 0.0f;
    m_interactionZone = nullptr;
    m_deathType = DEATH_UNSPAWNED;
    m_inCutscene = false;
    m_currentWeapon = -1;
    m_action = ACTION_NONE;
    GameObject::Unspawn(false);
    m_rotation = m_lastRotation = m_initialRotation;
    ClearPathTiles();
    if (m_isUsingTurret) {
        StartAction_ReleaseTurret(m_nearTurret, true, alsoOwned);
        PerformAction_ReleaseTurret(0);
    }
    ReleaseCover();
    m_namedTarget = nullptr;
    DropAwarenessRecord();
    if (!alsoOwned)
        LeaveProximityLists();
}

void Character::LeaveProximityLists()
{
    if (AwarenessManager* awareness = m_world ? m_world->GetAwarenessManager() : nullptr)
        awareness->RemoveFromProximityLists(this);
}

void Character::DropAwarenessRecord()
{
    AwarenessInfo* record = m_awarenessInfo;
    if (!record)
        return;
    if (record->GetOwner() != this) {
        m_awarenessInfo = nullptr;
        return;
    }
    record->ResetAll();
    if (IsMain())
        record->SetOwner(this);
    else
        m_awarenessInfo = nullptr;
}

void Character::TakeAwarenessRecord()
{
    if (m_awarenessInfo || !IsAlive() || IsUnspawned() || !HasFlag(CF_PERCEPTION))
        return;
    if (m_context->inMatch && !IsMain() && !IsNetworkObjectMasterMP())
        return;
    if (AwarenessManager* awareness = m_world ? m_world->GetAwarenessManager() : nullptr)
        awareness->GetAwarenessInfo(this);
}

void Character::RestoreInitialValues()
{
    m_lastStandChance = m_initialLastStandChance;
    m_weaponLastStandChance = m_initialWeaponLastStandChance;
    m_reactChance = m_reactChanceRecord;
    m_behaviourVariant = m_behaviourVariantRecord != 0 ? m_behaviourVariantRecord : 1 + m_context->Rand() % 2;
}

void Character::Respawn()
{
    m_context->LeaveObjectivesMP(*this, false);
    // A match player comes back without the perks he had deployed, and as his team's VIP or not.
    bool const matchPlayer = m_context->inMatch && IsHuman() && !(m_initialFlags & NETWORK_OBJECT);
    if (matchPlayer) {
        m_context->UnspawnPerksOf(*this);
        m_isVip = m_context->IsVIP(*this);
    }
    // The player's first real spawn of a running match ends his wait in the armory (the
    // lobby's own respawn, without a maximum health, is not one).
    if (m_firstSpawnMP && m_maxHealth > 0 && IsMain() && m_context->inMatch && !m_context->IsMatchFinished())
        m_context->HideArmory();
    // A real spawn ends a match player's wait in the lobby (FirstSpawnMP sets it again after).
    m_firstSpawnMP = false;
    // A respawned body has all its limbs.
    RestoreDismemberment();
    ResetAll();
    m_target = nullptr;
    StopDeath();
    m_flinchType = FLINCH_NONE;
    m_wasHit = false;
    m_lastAttacker = m_lastAttackerWeapon = nullptr;
    m_inCutscene = false;
    m_inTakedown = false;
    m_crouched = m_previousCrouched = m_stanceChanged = false;
    m_slideRequested = m_sliding = false;
    m_sprintTime = m_sprintDecay = 0;
    m_sprintRampTime = kSprintRampMs;
    m_sprintExhausted = false;
    m_deathStamp = -1;
    RestoreInitialValues();
    m_difficultyHelpActive = false;
    m_difficultyHelpTimer = kDifficultyHelpStart[Difficulty()];
    m_rolledChance = m_context->Percent() < m_rolledChanceRecord;
    m_respawnFlag = m_context->Percent() < 25;
    DropAwarenessRecord();
    m_canChangeStance = true;
    m_sprintMode = m_manualSprint = m_autoSprint = false;
    m_flashTimer = m_stunTime = 0;
    // The player comes back without the last life's blood on his screen.
    if (IsMain())
        m_context->ClearHudDamage();
    m_spawnPerkTimer = 0;
    if (m_context->inMatch && HasSkill(SkillId::SPAWN_PROTECTION))
        m_spawnPerkTimer = s_spawnSkillBonuses[SkillLevel(SkillId::SPAWN_PROTECTION) > 0 ? 1 : 0].durationMs;
    ResetHP();
    m_modelYaw = m_displayYaw = m_rotation.Y;
    m_awarenessTimer = m_context->Rand() % 500;
    GameObject::Respawn();
    if (HasFlag(CF_KEEP_STANDING))
        Stand();
    else if (HasFlag(CF_KEEP_CROUCHED))
        Crouch(false);
    if (!m_weapons.empty() && UnlockedWeaponCount() > 0)
        m_currentWeapon = ChooseStartWeapon();
    // A match's player respawns with his armory preset's loadout.
    if (IsMatchPlayer())
        CharacterInventory(*this).SetMultiPlayerWeaponsAvailable(true);
    // The weapons come back with the character: the current one spawned and owned by it (its
    // unspawn let go of them), the others put away; in a match each is spawned afresh.
    if (m_context->inMatch)
        for (GameObject* weapon : m_weapons)
            if (weapon && !weapon->IsUnspawned())
                weapon->Unspawn(false);
    CharacterInventory(*this).UpdateWeaponSpawn();
    m_attackers.clear();
    m_shootTarget = nullptr;
    m_lostEnemy = nullptr;
    m_detectedEnemy = nullptr;
    m_assignedEnemy = nullptr;
    m_awarenessLevel = 0;
    m_characterFlags = m_initialCharacterFlags;
    m_heldGrenade = nullptr;
    m_coverZone = m_forcedCover = m_preferredCover = nullptr;
    TakeTargetRoles();
    if (IsMain()) {
        m_isPressingTrigger = false;
        EndAction();
    }
    if (matchPlayer && m_maxHealth > 0)
        m_context->OnPlayerRespawn(*this);
}

namespace {

// A shown knife rides the first-person arms' hand, or without arms the fallback holder's node.
void ShowKnifeOn(GameObject* knife, bool show, GameObject* arms, char const* armsNode, GameObject* holder, char const* holderNode)
{
    if (!knife)
        return;
    knife->SetVisible(show);
    if (!show)
        knife->Detach();
    else if (arms)
        knife->AttachToObject(arms, armsNode);
    else if (holder)
        knife->AttachToObject(holder, holderNode);
}

} // namespace

void Character::ShowKnife(bool show)
{
    ShowKnifeOn(m_knife, show, m_fpArms, "HandGunHoldLeft", this, "HandLeftGunHold");
}

void Character::ShowKnifeR(bool show)
{
    ShowKnifeOn(m_knifeR, show, m_fpArms, "HandGunHold", nullptr, nullptr);
}
