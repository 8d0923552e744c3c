// Aiming down the sights: the view blends into the weapon's sight camera and back to the
// first-person camera. Weapons without a camera of their own look through the arms' weapon
// camera, which starts where the first-person camera is and narrows its field of view.
#include "Weapons/Weapon.h"

#include "Characters/Character.h"
#include "Characters/Equipment/CharacterArms.h"
#include "Characters/Context/CharacterContext.h"
#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/scene/camera/ICameraSceneNode.h"

// A sight toggled by the player with an arms-camera weapon puts the weapon in the left hand,
// at its grip for the weapons whose sight animation holds it there.
void Weapon::MoveToLeftHandForSight(int ms)
{
    Character* owner = GetOwnerCharacter();
    if (ms <= 0 || IsTurret() || m_moveAnimVariant || !owner || !owner->Context().ironSightToggle ||
        !IsUsingFPArmWeaponCamera())
        return;
    bool const grip = m_weaponId == kGripSightWeaponId || m_sightAnimVariant || m_attachmentSightVariant;
    AttachToOwner(grip ? "HandLeftGunHold_Grip" : "HandLeftGunHold");
    owner->SetRightHand(false);
}

bool Weapon::SwitchIronSightCamera(bool enter, int ms)
{
    CharacterArms* arms = OwnerArms();
    Character* owner = GetOwnerCharacter();
    if (!arms || !m_scene || !m_camera || !owner)
        return false;
    lumora::scene::ICameraSceneNode* fpCamera = arms->GetCamera();
    bool const armsCamera = IsUsingFPArmWeaponCamera();
    if (enter) {
        if (!arms->HasCameraFocus())
            return false;
        if (ms < 0)
            ms = IronSightEnterMs();
        arms->StopAllCameraShake();
        MoveToLeftHandForSight(ms);
        if (armsCamera && fpCamera) {
            arms->ResetCamera();
            CustomSceneManager::CloneCamera(m_camera, fpCamera);
            m_camera->setPosition(fpCamera->getPosition());
            m_camera->setRotation(fpCamera->getRotation());
            m_camera->updateAbsolutePosition(false);
            m_scene->setActiveCameraWithFOVInterpolation(m_camera, ms, GetIronsightFOV());
            m_scene->SetIronSightDOF(m_ironSightDof);
            m_scene->SetWeaponCameraActive(true);
        } else {
            if (GetIronsightFOV() > 0.0f)
                m_camera->setFOV(GetIronsightFOV());
            m_scene->setActiveCameraWithInterpolation(m_camera, ms);
        }
        owner->PlaySound(kEnterSightSound, false, false, 0, 1.0f);
        return true;
    }
    if (!HasCameraFocus() || !fpCamera)
        return false;
    if (ms < 0)
        ms = IronSightExitMs();
    arms->StopShootingDamping();
    if (ms > 0) {
        MoveToLeftHandForSight(ms);
        if (armsCamera)
            m_scene->setActiveCameraWithFOVInterpolation(fpCamera, ms, fpCamera->getFOV());
        else
            m_scene->setActiveCameraWithInterpolation(fpCamera, ms);
    } else {
        m_scene->setActiveCamera(boost::intrusive_ptr<lumora::scene::ICameraSceneNode>(fpCamera));
    }
    // The sight's own depth of field ends with the sight.
    m_scene->SetWeaponCameraActive(false);
    owner->PlaySound(kExitSightSound, false, false, 0, 1.0f);
    return true;
}
